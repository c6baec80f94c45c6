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
  // did not come up.
  PrivateXvfb();
  explicit PrivateXvfb(const std::vector<std::string>& screenArgs);
  // The server's process, for a test that ends it itself.
  pid_t Pid() const { return pid_; }
  ~PrivateXvfb();
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;

  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace platform::x11::testing
