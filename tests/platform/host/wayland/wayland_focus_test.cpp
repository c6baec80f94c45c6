/*
 * Checks how keyboard enter and leave events become gains and losses of focus. A leave only starts
 * a grace time; an enter or the keyboard's removal within it cancels the pending loss, and
 * otherwise LostBy reports it once the deadline is reached. Times are plain numbers passed in, so
 * no test waits.
 */
#include "host/wayland/wayland_focus.h"

#include <gtest/gtest.h>

namespace platform::wayland {
namespace {

constexpr std::int64_t kGrace = KeyboardFocus::kGraceNs;

TEST(KeyboardFocus, TheFirstEnterIsAGainAndLaterOnesWhileHeldAreNot) {
  KeyboardFocus focus;
  EXPECT_TRUE(focus.Entered());
  EXPECT_FALSE(focus.Entered());
  EXPECT_TRUE(focus.Held());
}

TEST(KeyboardFocus, ALeaveWithoutAnEnterIsALossOnceItsGraceTimeHasPassed) {
  KeyboardFocus focus;
  focus.Entered();
  focus.Left(1000);
  EXPECT_FALSE(focus.LostBy(1000 + kGrace - 1));
  EXPECT_EQ(focus.Deadline(), 1000 + kGrace);
  // The deadline itself already counts as lost, one nanosecond earlier does not. This call also
  // ends the hold, so asking again answers false.
  EXPECT_TRUE(focus.LostBy(1000 + kGrace));
  EXPECT_FALSE(focus.LostBy(1000 + 2 * kGrace)) << "one loss, told once";
  EXPECT_FALSE(focus.Held());
  EXPECT_TRUE(focus.Entered()) << "coming back is a gain again";
}

// What sway sends to every keyboard of the seat when a new keyboard
// appears: leave, then enter on the same surface.
TEST(KeyboardFocus, ALeaveFollowedByAnEnterIsNoChangeAtAll) {
  KeyboardFocus focus;
  focus.Entered();
  focus.Left(1000);
  EXPECT_FALSE(focus.Entered()) << "the enter only takes the leave back";
  EXPECT_FALSE(focus.LostBy(1000 + 10 * kGrace));
  EXPECT_TRUE(focus.Held());
}

TEST(KeyboardFocus, AKeyboardGoingAwayIsNoLoss) {
  KeyboardFocus focus;
  focus.Entered();
  focus.Left(1000);
  // Comes after the leave on purpose: it must drop the loss already pending, yet keep the focus
  // held.
  focus.KeyboardGone();
  EXPECT_FALSE(focus.LostBy(1000 + 10 * kGrace));
  EXPECT_FALSE(focus.Entered()) << "a new keyboard's enter finds the focus still ours";
}

TEST(KeyboardFocus, ALeaveBeforeAnyEnterIsNothing) {
  KeyboardFocus focus;
  focus.Left(1000);
  EXPECT_FALSE(focus.LostBy(1000 + 10 * kGrace));
}

}  // namespace
}  // namespace platform::wayland
