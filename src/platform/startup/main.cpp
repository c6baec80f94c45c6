// The program's entry: its own options (program_options.h), else the
// desktop's host, then the program's WinMain with the command-line tail; the
// process exits with WinMain's result.
#include <csignal>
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

// First of all, before the shared libraries' initializers and the
// program's own static ones: a close signal from here on is the program's
// close request, never the end of the process by the signal; SIGALRM is
// caught, so that one from outside ends nothing (close_signals.h). Only
// the dynamic loader runs before this, and a signal then still has its
// default effect: nothing of the program exists yet to be left behind.
//
// SIGPIPE is ignored: a connection the other side dropped (an X server
// that closes new connections, one that went away) makes a write fail
// with EPIPE, which the connection's code handles as a lost connection,
// instead of ending the process by the signal.
void CatchSignalsFromTheStart(int, char**, char**) {
  std::signal(SIGPIPE, SIG_IGN);
  platform::desktop::CatchCloseSignals();
  platform::desktop::EndProcessAfterCloseSignalWithin(kCloseDeadlineMs);
}

// The executable's pre-initialization functions run before any shared
// object's initializers (the ELF gABI's DT_PREINIT_ARRAY).
[[gnu::section(".preinit_array"), gnu::used]] void (*const kCatchSignalsFromTheStart)(int, char**, char**) =
    CatchSignalsFromTheStart;
}  // namespace

int main(int argc, char** argv) {
  if (platform::AnswerProgramOption(argc, argv, stdout)) return 0;
  return platform::RunProgram(argc, argv, platform::CreateDesktopHost(argc, argv), WinMain);
}
