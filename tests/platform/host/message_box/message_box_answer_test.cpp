// How the box answers its input: the release of an answer key or of the
// left button on OK answers it, and nothing else does but the desktop's
// close request.
#include "host/message_box/message_box.h"

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace platform::message_box {
namespace {

using Kind = InputEvent::Kind;
using Button = InputEvent::Button;

// The right and bottom edges of the RECT are outside the button: (139, 83) is its last pixel,
// while x 140 or y 84 misses it. The cases use these edges.
MessageBoxPicture Picture() {
  MessageBoxPicture picture;
  picture.width = 200;
  picture.height = 100;
  picture.okButton = RECT{60, 60, 140, 84};
  return picture;
}

// The extended flag is what tells the keypad's Enter from the main Return here, as both carry the
// same virtual key and scan code.
InputEvent Key(Kind kind, UINT virtualKey, UINT scanCode, bool extended = false) {
  InputEvent event = InputEvent::Of(kind, 7);
  event.virtualKey = virtualKey;
  event.scanCode = scanCode;
  event.extendedKey = extended;
  return event;
}
// Also builds moves and wheel events, for which the default button is of no interest to the cases.
InputEvent Click(Kind kind, int x, int y, Button button = Button::Left) {
  InputEvent event = InputEvent::Of(kind, 7);
  event.button = button;
  event.x = x;
  event.y = y;
  return event;
}

constexpr UINT kReturnScan = 0x1C, kEscapeScan = 0x01, kSpaceScan = 0x39, kAScan = 0x1E;

// One event and what must hold right after it; the steps of a case run against the same rule, so
// each builds on the state the earlier ones left.
struct Step {
  InputEvent event;
  // 0 while the box stays unanswered, IDOK once the event answers it.
  int answer;    // what Take returns
  // Follows the held left button and not the pointer: it stays true when a press that began on OK
  // slides off it.
  bool pressed;  // OkPressed afterwards
};
// The label doubles as the name of the generated test, so it must be unique and made of letters
// and digits, without spaces.
struct RuleCase {
  const char* label;
  std::vector<Step> steps;
};
// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.label; }

class Rule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rule, AnswersOnlyWhereTheBoxWould) {
  const MessageBoxPicture picture = Picture();
  // A new rule for each case, so no armed key or held button carries over from another one.
  MessageBoxAnswerRule rule;
  EXPECT_FALSE(rule.OkPressed());
  int i = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(i++));
    // Take comes first because it changes the state that OkPressed then reports.
    EXPECT_EQ(rule.Take(picture, step.event), step.answer);
    EXPECT_EQ(rule.OkPressed(), step.pressed);
  }
}

// A release answers only when the rule has seen the matching press. After Return goes down,
// releasing the keypad's Enter or Escape gives 0 and leaves Return armed, so its own release still
// gives IDOK. For the mouse, both press and release must hit OK: a release at (140, 70), one pixel
// past the edge, ends the press unanswered, and a later release at (100, 70) then gives 0 as well.
INSTANTIATE_TEST_SUITE_P(
    Box, Rule,
    ::testing::Values(
        RuleCase{"ReturnPressedAndReleased",
                 {{Key(Kind::KeyDown, VK_RETURN, kReturnScan), 0, false}, {Key(Kind::KeyUp, VK_RETURN, kReturnScan), IDOK, false}}},
        RuleCase{"KeypadEnter",
                 {{Key(Kind::KeyDown, VK_RETURN, kReturnScan, true), 0, false},
                  {Key(Kind::KeyUp, VK_RETURN, kReturnScan, true), IDOK, false}}},
        RuleCase{"Escape",
                 {{Key(Kind::KeyDown, VK_ESCAPE, kEscapeScan), 0, false}, {Key(Kind::KeyUp, VK_ESCAPE, kEscapeScan), IDOK, false}}},
        RuleCase{"Space",
                 {{Key(Kind::KeyDown, VK_SPACE, kSpaceScan), 0, false}, {Key(Kind::KeyUp, VK_SPACE, kSpaceScan), IDOK, false}}},
        RuleCase{"AutoRepeatAnswersOnTheRelease",
                 {{Key(Kind::KeyDown, VK_RETURN, kReturnScan), 0, false},
                  {Key(Kind::KeyDown, VK_RETURN, kReturnScan), 0, false},
                  {Key(Kind::KeyUp, VK_RETURN, kReturnScan), IDOK, false}}},
        RuleCase{"AReleaseOfAKeyHeldBeforeTheBoxDoesNot", {{Key(Kind::KeyUp, VK_RETURN, kReturnScan), 0, false}}},
        RuleCase{"ReleaseOfAnotherKeyThanTheArmedOne",
                 {{Key(Kind::KeyDown, VK_RETURN, kReturnScan), 0, false},
                  {Key(Kind::KeyUp, VK_RETURN, kReturnScan, true), 0, false},
                  {Key(Kind::KeyUp, VK_ESCAPE, kEscapeScan), 0, false},
                  {Key(Kind::KeyUp, VK_RETURN, kReturnScan), IDOK, false}}},
        RuleCase{"OtherKeys",
                 {{Key(Kind::KeyDown, 'A', kAScan), 0, false},
                  {Key(Kind::KeyUp, 'A', kAScan), 0, false},
                  {Key(Kind::KeyDown, VK_F10, 0x44), 0, false},
                  {Key(Kind::KeyUp, VK_F10, 0x44), 0, false}}},
        RuleCase{"ClickOnOk", {{Click(Kind::ButtonDown, 100, 70), 0, true}, {Click(Kind::ButtonUp, 100, 70), IDOK, false}}},
        RuleCase{"ClickOnOksCorners",
                 {{Click(Kind::ButtonDown, 60, 60), 0, true}, {Click(Kind::ButtonUp, 139, 83), IDOK, false}}},
        RuleCase{"PressSlidesOff",
                 {{Click(Kind::ButtonDown, 100, 70), 0, true},
                  {Click(Kind::MouseMove, 10, 10), 0, true},
                  {Click(Kind::ButtonUp, 140, 70), 0, false},
                  {Click(Kind::ButtonUp, 100, 70), 0, false}}},
        RuleCase{"PressBesideOkReleasedOnIt",
                 {{Click(Kind::ButtonDown, 59, 70), 0, false},
                  {Click(Kind::ButtonDown, 100, 84), 0, false},
                  {Click(Kind::ButtonUp, 100, 70), 0, false}}},
        RuleCase{"RightAndMiddleButtons",
                 {{Click(Kind::ButtonDown, 100, 70, Button::Right), 0, false},
                  {Click(Kind::ButtonUp, 100, 70, Button::Right), 0, false},
                  {Click(Kind::ButtonDown, 100, 70, Button::Middle), 0, false},
                  {Click(Kind::ButtonUp, 100, 70, Button::Middle), 0, false}}},
        RuleCase{"ARightReleaseDoesNotLetTheLeftGo",
                 {{Click(Kind::ButtonDown, 100, 70), 0, true},
                  {Click(Kind::ButtonUp, 100, 70, Button::Right), 0, true},
                  {Click(Kind::ButtonUp, 100, 70), IDOK, false}}},
        RuleCase{"CloseRequest", {{InputEvent::Of(Kind::CloseRequest, 7), IDOK, false}}},
        RuleCase{"FocusWheelAndDisplayChanges",
                 {{InputEvent::Of(Kind::FocusLost, 7), 0, false},
                  {InputEvent::Of(Kind::FocusGained, 7), 0, false},
                  {Click(Kind::Wheel, 100, 70), 0, false},
                  {InputEvent::Of(Kind::DisplayLost, 7), 0, false},
                  {InputEvent::Of(Kind::DisplayBack, 7), 0, false}}}),
    [](const auto& info) { return std::string(info.param.label); });

// The focus the box took from the program's windows and gave back is
// dropped from what came while it showed; what came before it, and every
// other event, stays, in order.
TEST(BoxFocus, OnlyTheFocusChangesWhileItShowedAreDropped) {
  const InputEvent lostBefore = InputEvent::Of(Kind::FocusLost, 1);
  // The first event stands for what was queued before the box showed, the other four for what came
  // during it. It is of the same kind as the second, so only its position can save it.
  std::deque<InputEvent> pending = {lostBefore,
                                    InputEvent::Of(Kind::FocusLost, 1),
                                    InputEvent::Of(Kind::KeyDown, 1),
                                    InputEvent::Of(Kind::FocusGained, 1),
                                    InputEvent::Of(Kind::CloseRequest, 0)};
  // The 1 is how many events at the front to leave alone. Of the rest, the focus changes at
  // positions 1 and 3 go, so five events become three.
  DropFocusChangesAfter(pending, 1);
  // An ASSERT, since the lines below index the queue and must not run on a shorter one.
  ASSERT_EQ(pending.size(), 3u);
  EXPECT_EQ(pending[0].kind, Kind::FocusLost) << "it came before the box";
  EXPECT_EQ(pending[1].kind, Kind::KeyDown);
  EXPECT_EQ(pending[2].kind, Kind::CloseRequest);

  // The FocusLost still at the front must survive this too: a count of 10 against 3 events must
  // neither reach past the end nor drop what came before.
  DropFocusChangesAfter(pending, 10);  // fewer events than said: nothing to drop
  EXPECT_EQ(pending.size(), 3u);
}

}  // namespace
}  // namespace platform::message_box
