// A private Xvfb for one test fixture: started with -displayfd, so it picks
// a free display number itself, and ended when the fixture is done.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::x11::testing {

class PrivateXvfb {
 public:
  // Starts it with the given screens (default: one of 1024x768x24) and
  // further arguments; Name() is empty when there is no Xvfb on PATH or it
  // did not come up, and Why() then says what happened. Once one has failed
  // to come up, later ones in the same program fail at once with the same
  // reason, so that a machine without a working Xvfb skips the tests in
  // seconds instead of waiting for each.
  PrivateXvfb();
  explicit PrivateXvfb(const std::vector<std::string>& screenArgs);
  // The server's process, for a test that ends it itself.
  pid_t Pid() const { return pid_; }
  // Ends the server and everything in its process group: SIGTERM, and
  // SIGKILL after a short grace for what ignores it.
  ~PrivateXvfb();
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& Why() const { return why_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  std::string why_;
};

// Ends a child process and its process group (it leads one): SIGTERM, then
// SIGKILL if it has not ended within the grace; always reaped.
void EndProcessGroup(pid_t leader);

}  // namespace platform::x11::testing
