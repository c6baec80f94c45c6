// The program's entry: the SDL host, then the program's WinMain with the
// command-line tail; the process exits with WinMain's result.
#include "host/host_sdl.h"
#include "startup/run_program.h"

int main(int argc, char** argv) {
  return platform::RunProgram(argc, argv, platform::CreateSdlHost(), WinMain);
}
