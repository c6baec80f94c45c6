// SIGTERM, SIGINT and SIGHUP as the desktop's request to close the program's
// windows, instead of the end of the process.
//
// The handler only stores a flag (a volatile sig_atomic_t) and writes one
// byte to a non-blocking self-pipe, both async-signal-safe; it runs on
// whichever thread the kernel picks. The layer's thread sees the request by
// TakeCloseSignal (cheap: no system call unless a signal came) and, while it
// blocks for input, by poll() on CloseSignalFd, so a signal ends a wait at
// once. No thread of our own is needed.
//
// Catching is process-wide. A host catches while it lives and gives the
// signals back (their earlier dispositions) when it goes, so a process that
// only borrows a host (a test) still ends on them as usual afterwards; the
// program itself catches them from before its libraries' initializers run
// to its end (EndProcessAfterCloseSignalWithin). A signal the process was started to
// ignore (nohup's SIGHUP, SIGINT in a background job) stays ignored.
#pragma once

namespace platform::desktop {

// Both idempotent.
void CatchCloseSignals();
void ReleaseCloseSignals();

// For the program itself, once, right after its first catch: from the first
// close signal on, the process ends with 0 after `milliseconds` if the
// orderly close has not ended it by then (an X server that stopped answering
// keeps a read waiting for ever; the windows go with the connection). The
// signals stay caught for the rest of the process's life: a release does
// nothing after this, so a signal during the exit cannot end it otherwise.
// A later signal does not move the deadline.
//
// The deadline is a timer of the process's own that raises a real-time
// signal nothing else uses; where no such timer can be made (the user's
// limit of queued signals reached), alarm(), in whole seconds, the deadline
// rounded up. Either way only the timer ends the process: the same signal,
// or SIGALRM, sent from outside (kill, sigqueue, a stray alarm of another
// program's making) is caught and does nothing.
void EndProcessAfterCloseSignalWithin(int milliseconds);

// True once for the signals that arrived since the last call.
bool TakeCloseSignal();

// Readable while a signal waits to be taken; -1 before the first catch.
int CloseSignalFd();

}  // namespace platform::desktop
