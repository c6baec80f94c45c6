// The program's entry: its own options (program_options.h), else the
// desktop's host, then the program's WinMain with the command-line tail; the
// process exits with WinMain's result.
#include <cstdio>

#include "host/desktop/close_signals.h"
#include "host/desktop_host.h"
#include "startup/program_options.h"
#include "startup/run_program.h"

namespace {
// How long the orderly close may take once a close signal came, before the
// process ends all the same: well within what screen lockers wait for a
// saver, and far more than a close takes on a server that answers.
constexpr int kCloseDeadlineMs = 500;
}  // namespace

int main(int argc, char** argv) {
  if (platform::AnswerProgramOption(argc, argv, stdout)) return 0;
  // First of all: a close signal from here on is the program's close
  // request, never the end of the process by the signal.
  platform::desktop::CatchCloseSignals();
  platform::desktop::EndProcessAfterCloseSignalWithin(kCloseDeadlineMs);
  return platform::RunProgram(argc, argv, platform::CreateDesktopHost(argc, argv), WinMain);
}
