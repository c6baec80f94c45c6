// The message box under a window manager, which maps it some time after the
// box asks: the box asks the manager for activation and takes the keyboard
// once it is mapped.
// Before any X header: X11 defines None, a name gtest uses.
#include <gtest/gtest.h>

#include "host/x11/x11_message_box.h"

#include "message_box_fixture.h"
#include "stand_in_window_manager.h"

#include <X11/keysym.h>

#include <algorithm>

namespace platform::x11::testing {
namespace {

TEST_F(MessageBoxOnX, UnderAWindowManagerAsksForActivationAndTakesTheKeyboardOnceMapped) {
  StandInWindowManager manager(server_->Name(), 300ms);
  ASSERT_TRUE(manager.Running());
  const Window box = Show("managed");
  ASSERT_NE(box, 0u) << "the box never had the keyboard";
  const auto asked = manager.ActivationsAsked();
  EXPECT_NE(std::find(asked.begin(), asked.end(), box), asked.end()) << "no _NET_ACTIVE_WINDOW for the box";
  desktop_->Key(XK_Return);
  EXPECT_EQ(box_->AnswerWithin(3s), std::optional<int>(IDOK));
}

}  // namespace
}  // namespace platform::x11::testing
