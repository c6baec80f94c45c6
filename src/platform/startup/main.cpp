// The program's entry: its own options (program_options.h), else the
// desktop's host, then the program's WinMain with the command-line tail; the
// process exits with WinMain's result.
#include <cstdio>

#include "host/desktop_host.h"
#include "startup/program_options.h"
#include "startup/run_program.h"

int main(int argc, char** argv) {
  if (platform::AnswerProgramOption(argc, argv, stdout)) return 0;
  return platform::RunProgram(argc, argv, platform::CreateDesktopHost(argc, argv), WinMain);
}
