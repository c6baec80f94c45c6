// What the tests against stand-in compositors (libwayland-server) share: a
// runtime folder of their own as the environment's, and a stand-in's
// display served on a thread of its own while the host's side blocks (its
// connection's first round trips, say).
#pragma once

#include <gtest/gtest.h>
#include <wayland-server.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform::wayland::stand_in {

// A fresh folder as XDG_RUNTIME_DIR, WAYLAND_DISPLAY the given socket name
// in it (null: unset) and no WAYLAND_SOCKET; afterwards the folder is gone
// and the variables are as they were. Path() is empty if no folder could
// be made (the failure is the test's).
class PrivateRuntime {
 public:
  PrivateRuntime(const char* prefix, const char* display) {
    for (const char* name : {"XDG_RUNTIME_DIR", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"}) {
      const char* was = std::getenv(name);
      saved_.emplace_back(name, was != nullptr ? std::optional<std::string>(was) : std::nullopt);
    }
    std::string folder = "/tmp/quorvalin-" + std::string(prefix) + "-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
      ADD_FAILURE() << "no runtime folder " << folder;
      return;
    }
    path_ = folder;
    setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    if (display != nullptr) setenv("WAYLAND_DISPLAY", display, 1);
    else unsetenv("WAYLAND_DISPLAY");
    unsetenv("WAYLAND_SOCKET");
  }
  ~PrivateRuntime() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  PrivateRuntime(const PrivateRuntime&) = delete;
  PrivateRuntime& operator=(const PrivateRuntime&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Answers the display's clients and sends them its events, on a thread of
// its own, until destroyed (which must come before the display's end).
class ServedDisplay {
 public:
  explicit ServedDisplay(wl_display* display, int waitMs = 10)
      : loop_([this, display, waitMs] {
          wl_event_loop* events = wl_display_get_event_loop(display);
          while (!stop_) {
            wl_event_loop_dispatch(events, waitMs);
            wl_display_flush_clients(display);
          }
        }) {}
  ~ServedDisplay() {
    stop_ = true;
    loop_.join();
  }
  ServedDisplay(const ServedDisplay&) = delete;
  ServedDisplay& operator=(const ServedDisplay&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread loop_;  // last: it starts once stop_ is there
};

}  // namespace platform::wayland::stand_in
