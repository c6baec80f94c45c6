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
// Catching is process-wide. The program catches from the moment it starts
// choosing its host (desktop_host.h); each desktop host catches from its
// creation and gives the signals back (their earlier dispositions) when it
// is destroyed, so a process with no desktop host (the in-memory one of the
// tests) still ends on them as usual. A signal the process was started to
// ignore (nohup's SIGHUP, SIGINT in a background job) stays ignored.
#pragma once

namespace platform::desktop {

// Both idempotent.
void CatchCloseSignals();
void ReleaseCloseSignals();

// True once for the signals that arrived since the last call.
bool TakeCloseSignal();

// Readable while a signal waits to be taken; -1 before the first catch.
int CloseSignalFd();

}  // namespace platform::desktop
