/*
 * Checks how DrawTargetOf reads a saver's arguments together with the value of
 * XSCREENSAVER_WINDOW, and what it reports: whether a target was given, which window, and whether
 * the id could be used. One table drives the test, each row becoming an argv with a program name
 * in front. A rejected id still counts as given, with window 0 and valid false; --root without a
 * variable also yields window 0, but valid.
 */
#include "host/desktop/draw_target.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::desktop {
namespace {

TEST(DrawTarget, TheConventionsOfTheProgramsThatRunSavers) {
  struct Case {
    const char* label;
    std::vector<const char*> args;
    // Null stands for a variable that is not set. Set on its own it names no target: the "/s" row
    // has 0x123 here and expects given to be false.
    const char* environment;  // XSCREENSAVER_WINDOW
    bool given;
    unsigned long window;
    // Tells the two meanings of window 0 apart: the root window when true, an id that was refused
    // when false.
    bool valid;
  } const cases[] = {
      {"on its own", {}, nullptr, false, 0, true},
      {"the platform's switches", {"/s"}, "0x123", false, 0, true},
      {"XScreenSaver: --root with the window in hex", {"--root"}, "0x400008", true, 0x400008, true},
      {"xsecurelock: -root with the window in decimal", {"-root"}, "4194305", true, 4194305, true},
      {"--root alone: the root window", {"--root"}, nullptr, true, 0, true},
      {"--root with an empty variable: the root window", {"--root"}, "", true, 0, true},
      {"the settings preview", {"--root", "--window-id", "0x200E22"}, "0x400008", true, 0x200E22, true},
      {"-window-id in decimal", {"-window-id", "77"}, nullptr, true, 77, true},
      {"--window-id=", {"--window-id=0x1f"}, nullptr, true, 0x1f, true},
      {"a window id before --root wins", {"--window-id", "5", "--root"}, "9", true, 5, true},
      {"a window id that is no number", {"--window-id", "0x12zz"}, nullptr, true, 0, false},
      {"a window id missing", {"--window-id"}, nullptr, true, 0, false},
      {"window 0", {"--window-id", "0"}, nullptr, true, 0, false},
      {"a hex prefix alone", {"--window-id", "0x"}, nullptr, true, 0, false},
      {"an empty window id", {"--window-id", ""}, nullptr, true, 0, false},
      {"an empty --window-id=", {"--window-id="}, nullptr, true, 0, false},
      {"a negative window", {"--window-id", "-5"}, nullptr, true, 0, false},
      {"a window too large for X", {"--window-id", "0x100000000"}, nullptr, true, 0, false},
      {"a broken variable", {"-root"}, "window", true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<const char*> argv = {"quorvalin"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const DrawTarget target = DrawTargetOf(static_cast<int>(argv.size()), argv.data(), c.environment);
    EXPECT_EQ(target.given, c.given);
    EXPECT_EQ(target.window, c.window);
    EXPECT_EQ(target.valid, c.valid);
  }
}

}  // namespace
}  // namespace platform::desktop
