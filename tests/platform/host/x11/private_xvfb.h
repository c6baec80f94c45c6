// A private Xvfb for one test fixture: started with -displayfd, so it picks
// a free display number itself, and ended when the fixture is done.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform::x11::testing {

class PrivateXvfb {
 public:
  // Starts it; Name() is empty when there is no Xvfb on PATH or it did not
  // come up.
  PrivateXvfb();
  ~PrivateXvfb();
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;

  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace platform::x11::testing
