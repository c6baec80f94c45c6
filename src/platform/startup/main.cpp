// The program's entry: the desktop's host, then the program's WinMain with
// the command-line tail; the process exits with WinMain's result.
#include "host/desktop_host.h"
#include "startup/run_program.h"

int main(int argc, char** argv) {
  return platform::RunProgram(argc, argv, platform::CreateDesktopHost(argc, argv), WinMain);
}
