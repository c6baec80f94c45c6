/*
 * Feeds hand-made SDL events to SdlEventTranslator and checks the InputEvents it appends, with no
 * window or video driver involved. An SDL event may yield nothing, so the tests compare whole
 * sequences, and an event dropped or added by mistake shifts or lengthens the result. The
 * translator has to be told of a window before it passes on that window's events, and it remembers
 * across calls whether the window is hidden or minimised. The fixture therefore makes a new
 * translator for each test and registers one window with it.
 */
#include "host/sdl/sdl_events.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace platform::sdl {
namespace {

using Kind = InputEvent::Kind;
// The one window the fixture registers. Tests use 99 for a window the translator was never told
// of.
constexpr std::uint32_t kWindow = 7;

// The modifiers are given for each event and not tracked from earlier ones, so a sequence with Alt
// held must pass KMOD_LALT itself. The pressed state is derived from the type to keep the two in
// agreement.
SDL_Event Key(Uint32 type, SDL_Scancode scancode, SDL_Keycode keycode, Uint16 mod = KMOD_NONE, bool repeat = false,
              std::uint32_t window = kWindow) {
  SDL_Event event{};
  event.key.type = type;
  event.key.windowID = window;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = keycode;
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event Motion(int x, int y, std::uint32_t window = kWindow) {
  SDL_Event event{};
  event.motion.type = SDL_MOUSEMOTION;
  event.motion.windowID = window;
  event.motion.x = x;
  event.motion.y = y;
  return event;
}

SDL_Event Button(Uint32 type, Uint8 button, int x, int y) {
  SDL_Event event{};
  event.button.type = type;
  event.button.windowID = kWindow;
  event.button.button = button;
  event.button.x = x;
  event.button.y = y;
  return event;
}

// The pointer position is fixed at 30, 40 so that a test can see it arrive in the translated
// event. Notches go in y; a horizontal turn goes in x.
SDL_Event Wheel(int notches, Uint32 direction = SDL_MOUSEWHEEL_NORMAL, int horizontal = 0) {
  SDL_Event event{};
  event.wheel.type = SDL_MOUSEWHEEL;
  event.wheel.windowID = kWindow;
  event.wheel.y = notches;
  event.wheel.x = horizontal;
  event.wheel.direction = direction;
  event.wheel.mouseX = 30;
  event.wheel.mouseY = 40;
  return event;
}

SDL_Event WindowEvent(Uint8 what, std::uint32_t window = kWindow) {
  SDL_Event event{};
  event.window.type = SDL_WINDOWEVENT;
  event.window.windowID = window;
  event.window.event = what;
  return event;
}

class TranslatorTest : public ::testing::Test {
 protected:
  TranslatorTest() { translator.AddWindow(kWindow); }

  // Translates in order into one queue and returns a flat list, so the link from an SDL event to
  // its result is by position alone, after leaving out those that yield nothing.
  std::vector<InputEvent> Feed(std::initializer_list<SDL_Event> events) {
    std::deque<InputEvent> out;
    for (const SDL_Event& event : events) translator.Translate(event, out);
    return {out.begin(), out.end()};
  }
  std::vector<Kind> Kinds(std::initializer_list<SDL_Event> events) {
    std::vector<Kind> kinds;
    for (const InputEvent& event : Feed(events)) kinds.push_back(event.kind);
    return kinds;
  }

  SdlEventTranslator translator;
};

// A key counts as a system key when it is F10 or Alt itself, or when Alt is held without Ctrl. The
// Alt release comes with no modifiers set and is still one, so the key decides there and not the
// modifier state. Left Shift gives the general VK_SHIFT, and the arrow is marked extended.
TEST_F(TranslatorTest, KeysCarryVirtualKeyScanCodeRepeatAndSystemFlag) {
  const auto out = Feed({
      Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
      Key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE, true),
      Key(SDL_KEYUP, SDL_SCANCODE_RIGHT, SDLK_RIGHT),
      Key(SDL_KEYDOWN, SDL_SCANCODE_F10, SDLK_F10),
      Key(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT),
      Key(SDL_KEYDOWN, SDL_SCANCODE_X, SDLK_x, KMOD_LALT),
      Key(SDL_KEYUP, SDL_SCANCODE_X, SDLK_x, KMOD_LALT),
      Key(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE),
      Key(SDL_KEYDOWN, SDL_SCANCODE_X, SDLK_x, KMOD_LALT | KMOD_LCTRL),
  });
  struct Expected {
    const char* label;
    Kind kind;
    UINT virtualKey;
    bool system;
    bool repeat;
    bool extended;
  } const expected[] = {
      {"shift down", Kind::KeyDown, VK_SHIFT, false, false, false},
      {"arrow repeat", Kind::KeyDown, VK_RIGHT, false, true, true},
      {"arrow up", Kind::KeyUp, VK_RIGHT, false, false, true},
      {"F10 is a system key", Kind::KeyDown, VK_F10, true, false, false},
      {"Alt down is a system key", Kind::KeyDown, VK_MENU, true, false, false},
      {"x while Alt is held", Kind::KeyDown, 'X', true, false, false},
      {"x released while Alt is held", Kind::KeyUp, 'X', true, false, false},
      {"Alt released", Kind::KeyUp, VK_MENU, true, false, false},
      {"x with Ctrl+Alt is ordinary", Kind::KeyDown, 'X', false, false, false},
  };
  // Fatal, because the loop indexes both arrays by the same position and would read past the
  // shorter one.
  ASSERT_EQ(out.size(), std::size(expected));
  for (std::size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(expected[i].label);
    EXPECT_EQ(out[i].kind, expected[i].kind);
    EXPECT_EQ(out[i].window, kWindow);
    EXPECT_EQ(out[i].virtualKey, expected[i].virtualKey);
    EXPECT_EQ(out[i].systemKey, expected[i].system);
    EXPECT_EQ(out[i].repeat, expected[i].repeat);
    EXPECT_EQ(out[i].extendedKey, expected[i].extended);
  }
  // VK_SHIFT does not say which of the two Shift keys was pressed; the scan code still does.
  EXPECT_EQ(out[0].scanCode, 0x2Au);
}

TEST_F(TranslatorTest, MouseMotionButtonsAndWheelInWindowCoordinates) {
  const auto out = Feed({
      Motion(10, 20),
      Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 11, 21),
      Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 11, 21),
      Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 12, 22),
      Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 13, 23),
      Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 13, 23),
      Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 14, 24),  // no message for side buttons
      Wheel(2),
      Wheel(-1),
      Wheel(1, SDL_MOUSEWHEEL_FLIPPED),
      Wheel(0, SDL_MOUSEWHEEL_NORMAL, 3),  // horizontal only: nothing
  });
  // Eleven events go in and nine come out, as the side button and the horizontal turn give
  // nothing. That leaves the motion at 0, the buttons at 1 to 5 and the wheel at 6 to 8.
  ASSERT_EQ(out.size(), 9u);
  EXPECT_EQ(out[0].kind, Kind::MouseMove);
  EXPECT_EQ(out[0].x, 10);
  EXPECT_EQ(out[0].y, 20);
  struct Expected {
    Kind kind;
    InputEvent::Button button;
    int x;
  } const buttons[] = {{Kind::ButtonDown, InputEvent::Button::Left, 11},
                       {Kind::ButtonUp, InputEvent::Button::Left, 11},
                       {Kind::ButtonDown, InputEvent::Button::Right, 12},
                       {Kind::ButtonDown, InputEvent::Button::Middle, 13},
                       {Kind::ButtonUp, InputEvent::Button::Middle, 13}};
  for (std::size_t i = 0; i < std::size(buttons); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out[1 + i].kind, buttons[i].kind);
    EXPECT_EQ(out[1 + i].button, buttons[i].button);
    EXPECT_EQ(out[1 + i].x, buttons[i].x);
  }
  EXPECT_EQ(out[6].kind, Kind::Wheel);
  // Two notches become twice WHEEL_DELTA in one event, not two events. The flipped wheel sends +1
  // and must come out as one notch down.
  EXPECT_EQ(out[6].wheelDelta, 2 * WHEEL_DELTA);
  EXPECT_EQ(out[6].x, 30);
  EXPECT_EQ(out[6].y, 40);
  EXPECT_EQ(out[7].wheelDelta, -WHEEL_DELTA);
  EXPECT_EQ(out[8].wheelDelta, -WHEEL_DELTA) << "a flipped wheel reports its notches the other way round";
}

// Closing one window and quitting arrive as the same kind, so the window number is what tells them
// apart.
TEST_F(TranslatorTest, FocusAndCloseRequests) {
  const auto out = Feed({WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
                         WindowEvent(SDL_WINDOWEVENT_CLOSE), SDL_Event{SDL_QUIT}});
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].kind, Kind::FocusGained);
  EXPECT_EQ(out[1].kind, Kind::FocusLost);
  EXPECT_EQ(out[2].kind, Kind::CloseRequest);
  EXPECT_EQ(out[2].window, kWindow);
  EXPECT_EQ(out[3].kind, Kind::CloseRequest);
  EXPECT_EQ(out[3].window, 0u) << "SDL_QUIT is the desktop's request, for no window in particular";
}

// Hidden and minimised are separate states, and the display is there only when neither holds. In
// the fourth case minimising reports the loss, hiding adds nothing, showing leaves the window
// still minimised, and restoring reports the return. Each case ends with the window visible, which
// is where the next one starts.
TEST_F(TranslatorTest, DisplayIsLostWhenHiddenOrMinimisedAndBackOnlyAfterALoss) {
  // The cases run one after the other on the same window.
  struct Case {
    const char* label;
    std::vector<SDL_Event> events;
    std::vector<Kind> kinds;
  } const cases[] = {
      {"first showing is no DisplayBack", {WindowEvent(SDL_WINDOWEVENT_SHOWN)}, {}},
      {"minimised and restored",
       {WindowEvent(SDL_WINDOWEVENT_MINIMIZED), WindowEvent(SDL_WINDOWEVENT_RESTORED)},
       {Kind::DisplayLost, Kind::DisplayBack}},
      {"hidden and shown", {WindowEvent(SDL_WINDOWEVENT_HIDDEN), WindowEvent(SDL_WINDOWEVENT_SHOWN)},
       {Kind::DisplayLost, Kind::DisplayBack}},
      {"minimised then hidden: one loss; back only when both are undone",
       {WindowEvent(SDL_WINDOWEVENT_MINIMIZED), WindowEvent(SDL_WINDOWEVENT_HIDDEN),
        WindowEvent(SDL_WINDOWEVENT_SHOWN), WindowEvent(SDL_WINDOWEVENT_RESTORED)},
       {Kind::DisplayLost, Kind::DisplayBack}},
      {"restored while shown is no DisplayBack", {WindowEvent(SDL_WINDOWEVENT_RESTORED)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The queue is new for each case while the translator is shared, so what is compared is this
    // case's events, seen from the state the earlier ones left.
    std::deque<InputEvent> out;
    for (const SDL_Event& event : c.events) translator.Translate(event, out);
    std::vector<Kind> kinds;
    for (const InputEvent& event : out) {
      kinds.push_back(event.kind);
      EXPECT_EQ(event.window, kWindow);
    }
    EXPECT_EQ(kinds, c.kinds);
  }
}

// Three events name an unknown window; the other window event, the text input and the key without
// a known code are dropped for their content.
TEST_F(TranslatorTest, EventsOfOtherOrClosedWindowsAndOtherEventTypesAreDropped) {
  EXPECT_TRUE(Kinds({Motion(1, 1, 99), Key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, 0, false, 99),
                     WindowEvent(SDL_WINDOWEVENT_CLOSE, 99), WindowEvent(SDL_WINDOWEVENT_EXPOSED),
                     SDL_Event{SDL_TEXTINPUT}, Key(SDL_KEYDOWN, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN)})
                  .empty());
  // After removal the number is as unknown as 99: the same kinds of event that gave MouseMove and
  // FocusLost in the tests above now give nothing.
  translator.RemoveWindow(kWindow);
  EXPECT_TRUE(Kinds({Motion(1, 1), WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}).empty());
}

}  // namespace
}  // namespace platform::sdl
