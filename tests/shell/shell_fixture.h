// A fresh process for each saver test: the layer reset to its in-memory host,
// the saver's own process-wide state back at its start values, and the
// program's own resources in the module.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "anim/sprite_table.h"
#include "display/display_state.h"
#include "platform_testing.h"
#include "shell/shell.h"
#include "support/saver_state.h"

namespace saver_test {

namespace pt = platform::testing;

class SaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pt::ResetPlatform();
    pt::SetFramePacing(false);
    ResetSaverState();
  }

  static platform::MemoryHost& Host() { return pt::TestHost(); }

  // WinMain as the start-up calls it, with a writable copy of the tail;
  // nullptr passes no tail at all.
  static int RunWinMain(const char* tail) {
    if (!tail) return WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWDEFAULT);
    std::string line = tail;
    return WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWDEFAULT);
  }

  // Runs each step when the running saver next polls for input with none
  // waiting (one step per idle turn), so a test can act while the main loop
  // renders. After the last step, further polls push nothing.
  static void ScriptIdleTurns(std::vector<std::function<void()>> steps) {
    auto next = std::make_shared<std::size_t>(0);
    auto script = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
    Host().SetPollingHandler([next, script] {
      if (*next < script->size()) (*script)[(*next)++]();
    });
  }

  // The saver's windows as the host saw them.
  static std::vector<const platform::MemoryHost::WindowRecord*> SaverWindows() {
    std::vector<const platform::MemoryHost::WindowRecord*> found;
    for (const auto& window : Host().Windows())
      if (window.className == kSaverClassName) found.push_back(&window);
    return found;
  }

  static int CountLogEntries(const std::string& prefix) {
    int count = 0;
    for (const std::string& entry : pt::CallLog())
      if (entry.rfind(prefix, 0) == 0) ++count;
    return count;
  }
};

}  // namespace saver_test
