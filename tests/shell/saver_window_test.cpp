// The saver window and its procedure: what closes it, what each message
// answers, and a destruction that happens exactly once.
#include "shell_fixture.h"

namespace saver_test {
namespace {

// Drives SaverWndProc in two ways: by direct calls, which show one message's answer, and by input
// pushed into the in-memory host and dispatched, which also brings the messages that follow from
// it. Most tests start from a helper that makes the window, sets active by hand in place of the
// full start-up, and clears the call log so that later counts cover only what the test does.
// Results are read from active, closing and mouseMoves, from the host's window record, and from
// the log, where single entries show that the destruction ran once.
class SaverWindowTest : public SaverTest {
 protected:
  // The window as InitSaver makes it, before the display exists.
  HWND CreateWindowForTest() {
    HWND window = CreateSaverWindow(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
    // An ASSERT would not compile here: it returns without a value, and this function returns a
    // handle.
    EXPECT_NE(window, nullptr);
    // Start-up sets this as its last step; with 1 here, a close shows as a change to 0.
    active = 1;
    pt::ClearCallLog();
    return window;
  }

  // A handle without a record counts as not open, the same as a record marked closed.
  static bool WindowOpen(HWND window) {
    const auto* record = pt::HostWindowRecord(window);
    return record && record->open;
  }
};

TEST_F(SaverWindowTest, CoversTheScreenAsABlackFocusedPopupWithoutACursor) {
  // Set before the window is made, since the window is expected to take its size from the desktop.
  Host().SetDesktopSize(1280, 1024);
  HWND window = CreateSaverWindow(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
  ASSERT_NE(window, nullptr);
  const auto* record = pt::HostWindowRecord(window);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->title, "DirectX Quorvalin");
  EXPECT_EQ(record->className, "DirectXScreenSaverClass");
  EXPECT_EQ(record->x, 0);
  EXPECT_EQ(record->y, 0);
  EXPECT_EQ(record->width, 1280);
  EXPECT_EQ(record->height, 1024);
  EXPECT_TRUE(record->visible);
  EXPECT_EQ(record->paintedColor, RGB(0, 0, 0));
  EXPECT_EQ(pt::FocusWindow(), window);
  // The display count starts at 0 and the cursor shows while it is 0 or more, so one hide gives
  // -1.
  EXPECT_EQ(pt::CursorDisplayCount(), -1) << "WM_CREATE hides the cursor";
  // Later starts end when a window of this class exists, so it must be found by class alone,
  // whatever its title.
  EXPECT_EQ(FindWindowA("DirectXScreenSaverClass", nullptr), window);
}

// One message sent straight to the procedure with lParam 0. The result is expected of the first
// call and, for a closing message, of a repeat as well.
struct MessageCase {
  const char* name;
  UINT message;
  WPARAM wParam;
  bool closes;
  LRESULT result;
};

TEST_F(SaverWindowTest, EachMessageEitherPassesOnOrClosesOnce) {
  // For WM_ACTIVATEAPP, wParam tells the direction: nonzero when this application gains the
  // activation, 0 when it loses it. Only the loss closes.
  const MessageCase cases[] = {
      {"F10 key", WM_KEYDOWN, VK_F10, false, 0},
      {"letter key", WM_KEYDOWN, 'A', true, 0},
      {"Escape", WM_KEYDOWN, VK_ESCAPE, true, 0},
      {"Shift", WM_KEYDOWN, VK_SHIFT, true, 0},
      {"Ctrl", WM_KEYDOWN, VK_CONTROL, true, 0},
      {"F1", WM_KEYDOWN, VK_F1, true, 0},
      {"key release", WM_KEYUP, 'A', false, 0},
      {"system key (F10, Alt)", WM_SYSKEYDOWN, VK_F10, false, 0},
      {"system key release", WM_SYSKEYUP, VK_MENU, false, 0},
      {"left button", WM_LBUTTONDOWN, MK_LBUTTON, true, 0},
      {"right button", WM_RBUTTONDOWN, MK_RBUTTON, true, 0},
      {"middle button", WM_MBUTTONDOWN, MK_MBUTTON, false, 0},
      {"left release", WM_LBUTTONUP, 0, false, 0},
      {"right release", WM_RBUTTONUP, 0, false, 0},
      {"wheel", WM_MOUSEWHEEL, static_cast<WPARAM>(WHEEL_DELTA) << 16, false, 0},
      {"own activation", WM_ACTIVATEAPP, 1, false, 0},
      {"another application activated", WM_ACTIVATEAPP, 0, true, 0},
      {"set cursor", WM_SETCURSOR, 0, false, TRUE},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    pt::ResetPlatform();
    // closing stays set after a close, so without this reset the rows after the first closing one
    // would only be answered.
    ResetSaverState();
    HWND window = CreateWindowForTest();
    const LRESULT result = SaverWndProc(window, c.message, c.wParam, 0);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(closing, c.closes ? 1 : 0);
    EXPECT_EQ(active, c.closes ? 0 : 1);
    EXPECT_EQ(WindowOpen(window), !c.closes);
    EXPECT_EQ(CountLogEntries("DestroyWindow"), c.closes ? 1 : 0);
    if (c.closes) {
      EXPECT_EQ(CountLogEntries("PostQuitMessage(0)"), 1);
      EXPECT_EQ(pt::CursorDisplayCount(), 0) << "shown again on destruction";
      // A second request only answers.
      EXPECT_EQ(SaverWndProc(window, c.message, c.wParam, 0), c.result);
      // The direct call reaches the procedure even though the window is gone, so this count shows
      // that the repeat made no second DestroyWindow call.
      EXPECT_EQ(CountLogEntries("DestroyWindow"), 1);
    }
  }
}

// The destruction gives the whole display back, then shows the cursor
// again, then posts the quit message with 0.
TEST_F(SaverWindowTest, DestructionReleasesTheDisplayThenShowsTheCursorThenQuits) {
  HWND window = CreateWindowForTest();
  ASSERT_EQ(SetUpDisplay(window), 1);
  // The helper cleared the log before the display was set up; clearing it again leaves only the
  // calls of the destruction.
  pt::ClearCallLog();
  SaverWndProc(window, WM_KEYDOWN, 'A', 0);
  const auto& log = pt::CallLog();
  // Each index stays -1 if its call is not found. The last release is compared with the first
  // ShowCursor(1), so every release has to come before the cursor is shown.
  int lastRelease = -1, cursorShown = -1, quit = -1;
  for (std::size_t i = 0; i < log.size(); ++i) {
    const int at = static_cast<int>(i);
    if (log[i].rfind("Release(", 0) == 0) lastRelease = at;
    if (log[i].rfind("ShowCursor(1)", 0) == 0 && cursorShown < 0) cursorShown = at;
    if (log[i].rfind("PostQuitMessage(0)", 0) == 0 && quit < 0) quit = at;
  }
  EXPECT_EQ(CountLogEntries("Release("), 4) << "primary, sheet, palette, DirectDraw";
  EXPECT_EQ(CountLogEntries("ShowCursor(1)"), 1);
  EXPECT_EQ(CountLogEntries("PostQuitMessage(0)"), 1);
  // Without this check, a log with no release at all would leave -1 and still pass the order check
  // below.
  EXPECT_GE(lastRelease, 0);
  EXPECT_LT(lastRelease, cursorShown) << "the display before the cursor";
  EXPECT_LT(cursorShown, quit) << "the cursor before the quit message";
  EXPECT_EQ(displayState.directDraw, nullptr);
}

TEST_F(SaverWindowTest, SetCursorRemovesTheShapeWithoutDefaultProcessing) {
  HWND window = CreateWindowForTest();
  EXPECT_EQ(SaverWndProc(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
            TRUE);
  EXPECT_EQ(pt::CurrentCursor(), nullptr);
  // With lParam 0 there is no client-area hit code, so the answer must not depend on where the
  // pointer is.
  EXPECT_EQ(SaverWndProc(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), 0), TRUE);
  EXPECT_EQ(pt::CurrentCursor(), nullptr);
}

TEST_F(SaverWindowTest, TheFifthMouseMoveCloses) {
  HWND window = CreateWindowForTest();
  for (int move = 1; move <= 4; ++move) {
    pt::MouseMove(10 * move, 20);
    // Dispatched after each move, so the counter and the window are checked at 1, 2, 3 and 4
    // rather than only at the end.
    pt::DispatchWaitingMessages();
    SCOPED_TRACE(testing::Message() << "move " << move);
    EXPECT_EQ(mouseMoves, move);
    EXPECT_TRUE(WindowOpen(window));
  }
  pt::MouseMove(60, 20);
  pt::DispatchWaitingMessages();
  EXPECT_EQ(mouseMoves, 5);
  EXPECT_EQ(closing, 1);
  EXPECT_FALSE(WindowOpen(window));
  EXPECT_EQ(SaverWndProc(window, WM_MOUSEMOVE, 0, 0), 0) << "later moves only answer";
  // The counter goes on rising after the close, from 5 to 6, so a repeated close is prevented by
  // something other than the count.
  EXPECT_EQ(mouseMoves, 6);
  EXPECT_EQ(CountLogEntries("DestroyWindow"), 1);
}

TEST_F(SaverWindowTest, ADesktopCloseRequestDestroysOnceThroughDefaultProcessing) {
  // WM_CLOSE -> default processing destroys -> the loss of activation runs
  // the close steps -> their DestroyWindow finds the destruction under way.
  HWND window = CreateWindowForTest();
  pt::CloseRequest();
  pt::DispatchWaitingMessages();
  EXPECT_FALSE(WindowOpen(window));
  EXPECT_EQ(closing, 1);
  EXPECT_EQ(active, 0);
  // DestroyWindow entries are not counted here, as the close steps call it again during the
  // destruction. The quit message and the cursor belong to the destruction itself, so one of each
  // shows that it ran once.
  EXPECT_EQ(CountLogEntries("PostQuitMessage(0)"), 1);
  EXPECT_EQ(CountLogEntries("ShowCursor(1)"), 1);
  EXPECT_EQ(pt::CursorDisplayCount(), 0);
}

TEST_F(SaverWindowTest, AKeyThenTheActivationLossItBringsDestroyOnce) {
  HWND window = CreateWindowForTest();
  pt::KeyDown('Q');
  pt::FocusLost();
  pt::KeyDown('W');
  // All three inputs are already waiting when dispatch begins, so the loss of activation and the
  // second key come after the first key has closed the window.
  pt::DispatchWaitingMessages();
  EXPECT_FALSE(WindowOpen(window));
  EXPECT_EQ(CountLogEntries("DestroyWindow"), 1);
  EXPECT_EQ(CountLogEntries("PostQuitMessage(0)"), 1);
  EXPECT_EQ(pt::CursorDisplayCount(), 0);
}

TEST_F(SaverWindowTest, InputThatIsNoCloseRequestLeavesItRunning) {
  HWND window = CreateWindowForTest();
  pt::KeyDown(VK_F10, true);
  pt::KeyUp(VK_F10, true);
  pt::KeyDown(VK_F10);
  pt::KeyUp('A');
  pt::ButtonDown(platform::InputEvent::Button::Middle, 5, 5);
  pt::ButtonUp(platform::InputEvent::Button::Middle, 5, 5);
  pt::ButtonUp(platform::InputEvent::Button::Left, 5, 5);
  pt::Wheel(-WHEEL_DELTA, 5, 5);
  pt::FocusGained();
  // Four moves are the most that leave the window open; a fifth would close it.
  for (int move = 0; move < 4; ++move) pt::MouseMove(move, move);
  pt::DispatchWaitingMessages();
  EXPECT_TRUE(WindowOpen(window));
  EXPECT_EQ(closing, 0);
  EXPECT_EQ(active, 1);
  // Still hidden from the creation: nothing has shown the cursor again.
  EXPECT_EQ(pt::CursorDisplayCount(), -1);
}

}  // namespace
}  // namespace saver_test
