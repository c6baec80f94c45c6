// The least of a window manager, for the boxes to meet one: it redirects
// the root window's children, says it follows the desktop conventions,
// maps a window only a while after it is asked to (as real managers, busy
// with frames and placement, do) and notes the activations asked of it.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::x11::testing {

class StandInWindowManager {
 public:
  StandInWindowManager(const std::string& server, std::chrono::milliseconds mapDelay);
  ~StandInWindowManager();
  StandInWindowManager(const StandInWindowManager&) = delete;
  StandInWindowManager& operator=(const StandInWindowManager&) = delete;

  bool Running() const { return display_ != nullptr && redirected_; }
  // The windows a _NET_ACTIVE_WINDOW request named, in order.
  std::vector<Window> ActivationsAsked() const;

 private:
  void Run();

  Display* display_ = nullptr;
  Window check_ = 0;
  bool redirected_ = false;
  std::chrono::milliseconds mapDelay_;
  int stop_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::vector<Window> activations_;
  std::thread thread_;
};

}  // namespace platform::x11::testing
