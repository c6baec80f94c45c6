// Host input becomes the messages the platform would deliver, in its order.
#include <vector>

#include "window_test_support.h"

namespace {

using platform::InputEvent;
using platform::testing::PushInput;
using user_test::CreateActiveWindow;

class InputTranslationTest : public user_test::UserTest {};

// One message without its window; the handle is checked where the messages are taken.
struct Expected {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Expected&) const = default;
};

// Prints in hex because the parameters pack several fields into one number, and switches the
// stream back to decimal afterwards.
std::ostream& operator<<(std::ostream& out, const Expected& e) {
  return out << std::hex << "{0x" << e.message << ", 0x" << e.wParam << ", 0x" << e.lParam << "}" << std::dec;
}

// Stands for the window's handle in an expected wParam.
constexpr WPARAM kTheWindow = ~WPARAM{0};

// The caller states systemKey; it is set for F10 as well as for Alt combinations. The flags come
// in the order system, repeat, extended, so false, true marks a held key.
InputEvent Key(InputEvent::Kind kind, UINT virtualKey, UINT scanCode, bool systemKey = false, bool repeat = false,
               bool extended = false) {
  InputEvent event;
  event.kind = kind;
  event.virtualKey = virtualKey;
  event.scanCode = scanCode;
  event.systemKey = systemKey;
  event.repeat = repeat;
  event.extendedKey = extended;
  return event;
}

// The button matters for presses and releases. A move carries the default Left too, yet its row
// expects a wParam of 0, so the field does not count as a held button there.
InputEvent Mouse(InputEvent::Kind kind, int x, int y, InputEvent::Button button = InputEvent::Button::Left) {
  InputEvent event;
  event.kind = kind;
  event.x = x;
  event.y = y;
  event.button = button;
  return event;
}

// A notch is WHEEL_DELTA, 120, and a negative delta is a turn towards the user.
InputEvent WheelBy(int delta, int x, int y) {
  InputEvent event = Mouse(InputEvent::Kind::Wheel, x, y);
  event.wheelDelta = delta;
  return event;
}

// For events that need nothing but their kind, such as focus, close and display changes.
InputEvent Plain(InputEvent::Kind kind) {
  InputEvent event;
  event.kind = kind;
  return event;
}

// Everything waiting, as the queue hands it out (nothing dispatched).
std::vector<Expected> TakeAll(HWND window) {
  std::vector<Expected> taken;
  MSG message{};
  // Runs until the queue is empty. The null window takes messages of any window of the thread, so
  // one sent to the wrong window is caught by the check below instead of being left out.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    EXPECT_EQ(message.hwnd, window);
    taken.push_back({message.message, message.wParam, message.lParam});
  }
  return taken;
}

// A key's lParam holds the repeat count 1 in the low word and the scan code from bit 16: 0x1E
// gives 0x001E0001. Bit 24 marks an extended key, bit 29 Alt, bit 30 a key that was already down,
// and bit 31 a release, so a repeat gives 0x401E0001 and a release 0xC01E0001. F10 is a system key
// with bit 29 clear, so that bit cannot simply follow systemKey.
TEST_F(InputTranslationTest, EventsBecomeMessagesInThePlatformsOrder) {
  using K = InputEvent::Kind;
  using B = InputEvent::Button;
  struct Case {
    const char* label;
    // A mouse lParam has y in the high word and x in the low one: 10, 20 gives 0x0014000A, and -3,
    // -2 gives 0xFFFEFFFD. WM_SETCURSOR carries the coming message above the hit test, so
    // 0x02010001 stands before a left press. The wParam of the press includes its own button, that
    // of the release no longer does.
    std::vector<InputEvent> events;
    std::vector<Expected> expected;
  };
  // The wheel's delta is the high word of wParam: -120 is 0xFF88 and gives 0xFF880000, not
  // extended to 64 bits. Held keys and buttons are remembered from earlier events, which is why
  // the move after Shift and a right press has both flags. Activation is remembered too: a second
  // loss, or a gain while active, makes no message.
  const Case cases[] = {
      {"a move: WM_SETCURSOR first",
       {Mouse(K::MouseMove, 10, 20)},
       {{WM_SETCURSOR, kTheWindow, 0x02000001}, {WM_MOUSEMOVE, 0, 0x0014000A}}},
      {"a move left of and above the window: signed 16-bit coordinates",
       {Mouse(K::MouseMove, -3, -2)},
       {{WM_SETCURSOR, kTheWindow, 0x02000001}, {WM_MOUSEMOVE, 0, static_cast<LPARAM>(0xFFFEFFFDu)}}},
      {"a key press", {Key(K::KeyDown, 'A', 0x1E)}, {{WM_KEYDOWN, 'A', 0x001E0001}}},
      {"a key held down repeats with the previous-state bit",
       {Key(K::KeyDown, 'A', 0x1E, false, true)},
       {{WM_KEYDOWN, 'A', 0x401E0001}}},
      {"a key release", {Key(K::KeyUp, 'A', 0x1E)}, {{WM_KEYUP, 'A', static_cast<LPARAM>(0xC01E0001u)}}},
      {"an extended key", {Key(K::KeyDown, VK_RIGHT, 0x4D, false, false, true)}, {{WM_KEYDOWN, VK_RIGHT, 0x014D0001}}},
      {"Shift and Ctrl are keys like any other",
       {Key(K::KeyDown, VK_SHIFT, 0x2A), Key(K::KeyDown, VK_CONTROL, 0x1D)},
       {{WM_KEYDOWN, VK_SHIFT, 0x002A0001}, {WM_KEYDOWN, VK_CONTROL, 0x001D0001}}},
      {"F10 is a system key, without Alt",
       {Key(K::KeyDown, VK_F10, 0x44, true), Key(K::KeyUp, VK_F10, 0x44, true)},
       {{WM_SYSKEYDOWN, VK_F10, 0x00440001}, {WM_SYSKEYUP, VK_F10, static_cast<LPARAM>(0xC0440001u)}}},
      {"an Alt combination is a system key with the context bit",
       {Key(K::KeyDown, 'X', 0x2D, true)},
       {{WM_SYSKEYDOWN, 'X', 0x202D0001}}},
      {"the left button: WM_SETCURSOR before the press, none before the release",
       {Mouse(K::ButtonDown, 5, 6, B::Left), Mouse(K::ButtonUp, 5, 6, B::Left)},
       {{WM_SETCURSOR, kTheWindow, 0x02010001},
        {WM_LBUTTONDOWN, MK_LBUTTON, 0x00060005},
        {WM_LBUTTONUP, 0, 0x00060005}}},
      {"the right button",
       {Mouse(K::ButtonDown, 1, 2, B::Right), Mouse(K::ButtonUp, 1, 2, B::Right)},
       {{WM_SETCURSOR, kTheWindow, 0x02040001},
        {WM_RBUTTONDOWN, MK_RBUTTON, 0x00020001},
        {WM_RBUTTONUP, 0, 0x00020001}}},
      {"the middle button",
       {Mouse(K::ButtonDown, 0, 0, B::Middle), Mouse(K::ButtonUp, 0, 0, B::Middle)},
       {{WM_SETCURSOR, kTheWindow, 0x02070001}, {WM_MBUTTONDOWN, MK_MBUTTON, 0}, {WM_MBUTTONUP, 0, 0}}},
      {"a move with a button and Shift held",
       {Key(K::KeyDown, VK_SHIFT, 0x2A), Mouse(K::ButtonDown, 0, 0, B::Right), Mouse(K::MouseMove, 1, 1)},
       {{WM_KEYDOWN, VK_SHIFT, 0x002A0001},
        {WM_SETCURSOR, kTheWindow, 0x02040001},
        {WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, 0},
        {WM_SETCURSOR, kTheWindow, 0x02000001},
        {WM_MOUSEMOVE, MK_RBUTTON | MK_SHIFT, 0x00010001}}},
      {"the wheel turned towards the user",
       {WheelBy(-WHEEL_DELTA, 7, 8)},
       {{WM_MOUSEWHEEL, 0xFF880000u, 0x00080007}}},
      {"the wheel turned away", {WheelBy(2 * WHEEL_DELTA, 0, 0)}, {{WM_MOUSEWHEEL, 0x00F00000u, 0}}},
      {"another application takes the focus", {Plain(K::FocusLost)}, {{WM_ACTIVATEAPP, FALSE, 0}}},
      {"the activation is lost once", {Plain(K::FocusLost), Plain(K::FocusLost)}, {{WM_ACTIVATEAPP, FALSE, 0}}},
      {"lost and won back",
       {Plain(K::FocusLost), Plain(K::FocusGained)},
       {{WM_ACTIVATEAPP, FALSE, 0}, {WM_ACTIVATEAPP, TRUE, 0}}},
      {"the focus while already active changes nothing", {Plain(K::FocusGained)}, {}},
      {"the desktop's close request", {Plain(K::CloseRequest)}, {{WM_CLOSE, 0, 0}}},
      {"display events make no message", {Plain(K::DisplayLost), Plain(K::DisplayBack)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each row needs fresh state. Shift and the right button are still held when their row ends,
    // and would otherwise show up in the low word of the next row's wheel message.
    SetUp();
    HWND window = CreateActiveWindow();
    // All events go in before the first message is taken, so the order across events is checked as
    // well.
    for (const InputEvent& event : c.events) PushInput(event);
    // The window's handle is known only now and the table is constant, so a copy gets the handle
    // in place of the marker.
    std::vector<Expected> expected = c.expected;
    for (Expected& e : expected) {
      if (e.wParam == kTheWindow) e.wParam = reinterpret_cast<WPARAM>(window);
    }
    EXPECT_EQ(TakeAll(window), expected);
  }
}

// A close request that names no window gives one WM_CLOSE to each window, in the order they were
// created.
TEST_F(InputTranslationTest, TheDesktopsCloseRequestGoesToEveryWindow) {
  HWND first = CreateActiveWindow();
  HWND second = user_test::CreateTestWindow();
  platform::testing::CloseRequest();
  MSG message{};
  std::vector<HWND> closed;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    EXPECT_EQ(message.message, static_cast<UINT>(WM_CLOSE));
    closed.push_back(message.hwnd);
  }
  EXPECT_EQ(closed, (std::vector<HWND>{first, second}));
}

TEST_F(InputTranslationTest, InputForAHostWindowGoesToItsWindow) {
  CreateActiveWindow();
  HWND second = user_test::CreateTestWindow();
  // Naming the second window overrides the choice of the active one, which must get nothing.
  platform::testing::MouseMove(1, 1, second);
  platform::testing::CloseRequest(second);
  MSG message{};
  int taken = 0;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    EXPECT_EQ(message.hwnd, second);
    ++taken;
  }
  // The move makes two messages, WM_SETCURSOR and WM_MOUSEMOVE, and the close request one.
  EXPECT_EQ(taken, 3);
}

// No window is created here, so neither the key nor the move may turn up as a message, not even
// one with a null window.
TEST_F(InputTranslationTest, InputWithNoWindowToTakeItIsDropped) {
  platform::testing::KeyDown('A');
  platform::testing::MouseMove(1, 1);
  MSG message{};
  EXPECT_EQ(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE), FALSE);
}

std::vector<bool> displayEvents;
// The hook is a plain function and can capture nothing, so it records into a variable outside the
// test, which the test clears before use.
void RecordDisplayEvent(bool available) { displayEvents.push_back(available); }

TEST_F(InputTranslationTest, DisplayEventsReachTheHookInOrder) {
  displayEvents.clear();
  // The handler in place before is kept and put back at the end, so later tests do not call the
  // recorder.
  platform::DisplayEventHandler previous = platform::SetDisplayEventHandler(RecordDisplayEvent);
  CreateActiveWindow();
  platform::testing::DisplayLost();
  // The host's own state has changed already, before any message is asked for.
  EXPECT_FALSE(platform::testing::TestHost().DisplayAvailable());
  // Display events make no message, so this key gives the peek below something to find.
  platform::testing::KeyDown('A');
  platform::testing::DisplayBack();
  MSG message{};
  // Once the peek has found the key, both display events must have reached the hook, including the
  // one pushed after the key. PM_NOREMOVE leaves the key in the queue.
  ASSERT_EQ(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE), TRUE);
  EXPECT_EQ(displayEvents, (std::vector<bool>{false, true}));
  EXPECT_TRUE(platform::testing::TestHost().DisplayAvailable());
  platform::SetDisplayEventHandler(previous);
}

}  // namespace
