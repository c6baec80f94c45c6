// A window's life: WM_CREATE inside CreateWindowExA, the loss of activation
// and WM_DESTROY inside DestroyWindow, and a destruction that re-enters
// itself.
#include <string>
#include <vector>

#include "window_test_support.h"

namespace {

using platform::testing::CallLog;
using platform::testing::TestHost;
using user_test::CreateActiveWindow;
using user_test::CreateTestWindow;
using user_test::kTestClass;
using user_test::TheRecorder;
using Messages = std::vector<UINT>;

class WindowLifetimeTest : public user_test::UserTest {};

TEST_F(WindowLifetimeTest, CreationDeliversWmCreateBeforeItReturns) {
  bool countedDuringCreate = false;
  TheRecorder().reaction = [&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // This runs while CreateWindowExA has not yet returned, so the caller has no handle; the one
    // passed to the procedure is the only one to compare with.
    if (message == WM_CREATE) countedDuringCreate = FindWindowA(kTestClass, nullptr) == window;
    return std::nullopt;
  };
  HWND window = CreateTestWindow();
  ASSERT_NE(window, nullptr);
  // No WM_ACTIVATEAPP follows, because creating the window does not show it.
  EXPECT_EQ(TheRecorder().Messages(), Messages{WM_CREATE});
  EXPECT_EQ(TheRecorder().delivered[0].window, window);
  EXPECT_TRUE(countedDuringCreate) << "the window counts for FindWindowA from its creation";

  const platform::MemoryHost::WindowRecord* record = platform::testing::HostWindowRecord(window);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->title, user_test::kTestTitle);
  EXPECT_EQ(record->className, kTestClass);
  EXPECT_EQ(record->width, 640);
  EXPECT_EQ(record->height, 480);
  EXPECT_TRUE(record->open);
  EXPECT_FALSE(record->visible) << "a WS_POPUP window stays hidden until shown";
}

TEST_F(WindowLifetimeTest, CreationFailsWithoutAWindowLeft) {
  struct Case {
    const char* label;
    const char* className;
    bool hostCanOpen;
    bool createAnswersMinusOne;
    Messages expected;
  };
  // In the first case the window already exists when its procedure refuses it, so it is taken down
  // again with a WM_DESTROY. In the other two the failure comes before the procedure is ever
  // called, and nothing is delivered.
  const Case cases[] = {
      {"WM_CREATE answers -1", kTestClass, true, true, {WM_CREATE, WM_DESTROY}},
      {"the host cannot open a window", kTestClass, false, false, {}},
      {"the class is not registered", "NoSuchClass", true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Has to come before the two settings below, which it would otherwise undo. It also registers
    // kTestClass again for this case.
    SetUp();
    TestHost().SetCanOpenWindows(c.hostCanOpen);
    TheRecorder().reaction = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      // Answering WM_CREATE with -1 refuses the window; all other messages take the default path.
      if (message == WM_CREATE && c.createAnswersMinusOne) return -1;
      return std::nullopt;
    };
    EXPECT_EQ(CreateTestWindow(c.className), nullptr);
    EXPECT_EQ(TheRecorder().Messages(), c.expected);
    EXPECT_EQ(FindWindowA(kTestClass, nullptr), nullptr);
    EXPECT_FALSE(TestHost().Announced(kTestClass));
    // The host keeps the record of a closed window, so the check is that none is open, not that
    // the list is empty.
    for (const auto& record : TestHost().Windows()) EXPECT_FALSE(record.open);
  }
}

TEST_F(WindowLifetimeTest, DestroyingTheActiveWindowFirstLosesTheActivation) {
  HWND window = CreateActiveWindow();
  // Read before the destruction, because afterwards the handle names no window whose host window
  // could be looked up.
  const std::uint32_t hostWindow = platform::HostWindowOf(window);
  EXPECT_EQ(DestroyWindow(window), TRUE);
  ASSERT_EQ(TheRecorder().Messages(), (Messages{WM_ACTIVATEAPP, WM_DESTROY}));
  // A wParam of 0 tells the loss of activation from the gain, which carries TRUE.
  EXPECT_EQ(TheRecorder().delivered[0].wParam, 0u);
  EXPECT_FALSE(TestHost().WindowById(hostWindow)->open);
  EXPECT_EQ(platform::testing::ActiveWindow(), nullptr);
}

TEST_F(WindowLifetimeTest, DestroyingAWindowThatIsNotActiveSendsOnlyWmDestroy) {
  HWND window = CreateTestWindow();
  // Drops the WM_CREATE of the creation. The window was never shown, so it has no activation to
  // lose below.
  TheRecorder().Clear();
  EXPECT_EQ(DestroyWindow(window), TRUE);
  EXPECT_EQ(TheRecorder().Messages(), Messages{WM_DESTROY});
}

TEST_F(WindowLifetimeTest, ADestroyedHandleIsNoWindowAnyMore) {
  HWND window = CreateActiveWindow();
  ASSERT_EQ(DestroyWindow(window), TRUE);
  // The first destruction's messages go, so an empty recorder at the end shows that none of the
  // failing calls delivered anything.
  TheRecorder().Clear();
  EXPECT_EQ(DestroyWindow(window), FALSE);
  EXPECT_EQ(ShowWindow(window, SW_SHOW), FALSE);
  EXPECT_EQ(UpdateWindow(window), FALSE);
  EXPECT_EQ(SetFocus(window), nullptr);
  EXPECT_FALSE(platform::IsLocalWindow(window));
  EXPECT_TRUE(TheRecorder().delivered.empty());
}

// The desktop asks the active window to close; default processing destroys
// it; the loss of activation that the destruction delivers makes the
// procedure destroy it again, as the saver's close steps do.
TEST_F(WindowLifetimeTest, ADestructionStartedFromItsOwnActivationLossHappensOnce) {
  HWND window = CreateActiveWindow();
  std::vector<BOOL> innerResults;
  TheRecorder().reaction = [&](HWND w, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    // Runs inside the outer DestroyWindow: WM_CLOSE goes to DefWindowProcA, which calls
    // DestroyWindow, which sends the loss of activation that arrives here. The inner call finds
    // the window no longer active, sends WM_DESTROY and returns TRUE.
    if (message == WM_ACTIVATEAPP && wParam == 0) innerResults.push_back(DestroyWindow(w));
    return std::nullopt;
  };
  platform::testing::ClearCallLog();
  platform::testing::CloseRequest();
  // Until this hands it to the procedure, the close request is only waiting input.
  platform::testing::DispatchWaitingMessages();

  EXPECT_EQ(TheRecorder().Messages(), (Messages{WM_CLOSE, WM_ACTIVATEAPP, WM_DESTROY}));
  // A single entry shows that the inner destruction sent no second loss of activation, which would
  // have entered the reaction again.
  EXPECT_EQ(innerResults, std::vector<BOOL>{TRUE});
  // The default processing's call comes first and fails: the inner call
  // has destroyed the window meanwhile.
  EXPECT_EQ(CallLog(), (std::vector<std::string>{"DestroyWindow=0", "DestroyWindow=1"}));
  EXPECT_FALSE(platform::IsLocalWindow(window));
}

TEST_F(WindowLifetimeTest, TheOuterCallFailsWhenTheInnerOneDestroyed) {
  HWND window = CreateActiveWindow();
  TheRecorder().reaction = [&](HWND w, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_ACTIVATEAPP && wParam == 0) DestroyWindow(w);
    return std::nullopt;
  };
  // The same re-entry from a direct call. The result is FALSE although the window is gone by then,
  // so FALSE does not mean that the window still exists.
  EXPECT_EQ(DestroyWindow(window), FALSE);
  EXPECT_EQ(TheRecorder().Count(WM_DESTROY), 1);
}

TEST_F(WindowLifetimeTest, ADestroyFromInsideWmDestroyFails) {
  HWND window = CreateActiveWindow();
  std::vector<BOOL> innerResults;
  TheRecorder().reaction = [&](HWND w, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_DESTROY) {
      // The refused inner call must not send a WM_DESTROY of its own, or this reaction would call
      // itself without end.
      innerResults.push_back(DestroyWindow(w));
      EXPECT_EQ(FindWindowA(kTestClass, nullptr), w) << "the window exists until WM_DESTROY returns";
    }
    return std::nullopt;
  };
  // Here the outer call completes the destruction itself, so unlike the re-entry from the
  // activation loss it reports TRUE.
  EXPECT_EQ(DestroyWindow(window), TRUE);
  EXPECT_EQ(innerResults, std::vector<BOOL>{FALSE});
  EXPECT_EQ(TheRecorder().Count(WM_DESTROY), 1);
}

TEST_F(WindowLifetimeTest, MessagesForADestroyedWindowAreDropped) {
  HWND window = CreateActiveWindow();
  platform::testing::KeyDown('A');
  platform::testing::MouseMove(3, 4);
  MSG waiting{};
  // The peek brings the input into the thread's queue, so the destruction has to clear queued
  // messages as well. It also leaves a copy of the first message for the dispatch below.
  ASSERT_EQ(PeekMessageA(&waiting, nullptr, 0, 0, PM_NOREMOVE), TRUE);
  ASSERT_EQ(DestroyWindow(window), TRUE);
  TheRecorder().Clear();

  MSG message{};
  EXPECT_EQ(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE), FALSE) << "the queue kept message " << message.message;
  // The copy still names the destroyed window; dispatching it gives 0 without reaching the
  // procedure.
  EXPECT_EQ(DispatchMessageA(&waiting), 0);
  EXPECT_TRUE(TheRecorder().delivered.empty());
}

}  // namespace
