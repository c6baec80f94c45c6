// The thread's queue: peeking without removing, the quit message after the
// waiting ones, GetMessageA and WaitMessage blocking through the host.
#include <vector>

#include "window_test_support.h"

namespace {

using platform::testing::KeyDown;
using platform::testing::TestHost;
using user_test::CreateActiveWindow;
using user_test::TheRecorder;
using Messages = std::vector<UINT>;

class MessageQueueTest : public user_test::UserTest {};

// Runs the loop of an ordinary program: each message is noted and dispatched until GetMessageA
// returns 0. The quit message is not in the returned list; its wParam becomes exitCode. A quit has
// to be posted before the call or by a dispatched message, or else GetMessageA goes on to wait in
// the host.
Messages TakeUntilQuit(int& exitCode) {
  Messages taken;
  MSG message{};
  while (GetMessageA(&message, nullptr, 0, 0)) {
    taken.push_back(message.message);
    DispatchMessageA(&message);
  }
  exitCode = static_cast<int>(message.wParam);
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  return taken;
}

TEST_F(MessageQueueTest, PeekingWithoutRemovingLeavesTheMessage) {
  CreateActiveWindow();
  KeyDown('A');
  MSG first{};
  MSG second{};
  ASSERT_EQ(PeekMessageA(&first, nullptr, 0, 0, PM_NOREMOVE), TRUE);
  ASSERT_EQ(PeekMessageA(&second, nullptr, 0, 0, PM_NOREMOVE), TRUE);
  EXPECT_EQ(first.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(second.message, first.message);
  // The first peek moved the key from the host into the queue and the second found it there, so
  // there is one message, not two.
  EXPECT_EQ(platform::testing::QueuedMessageCount(), 1u);

  ASSERT_EQ(PeekMessageA(&second, nullptr, 0, 0, PM_REMOVE), TRUE);
  EXPECT_EQ(second.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(PeekMessageA(&second, nullptr, 0, 0, PM_NOREMOVE), FALSE);
}

TEST_F(MessageQueueTest, TheQuitMessageComesAfterTheMessagesAlreadyWaiting) {
  CreateActiveWindow();
  KeyDown('A');
  KeyDown('B');
  MSG peeked{};
  ASSERT_EQ(PeekMessageA(&peeked, nullptr, 0, 0, PM_NOREMOVE), TRUE);  // the keys are in the queue now
  // Posted behind two queued keys, the quit must not overtake them: the loop takes both and only
  // then ends with 7.
  PostQuitMessage(7);
  // Starts at a value no one posted, so the check of 7 cannot pass by accident.
  int exitCode = -1;
  EXPECT_EQ(TakeUntilQuit(exitCode), (Messages{WM_KEYDOWN, WM_KEYDOWN}));
  EXPECT_EQ(exitCode, 7);
  MSG after{};
  EXPECT_EQ(PeekMessageA(&after, nullptr, 0, 0, PM_NOREMOVE), FALSE) << "the quit message is taken once";
}

TEST_F(MessageQueueTest, PeekingSeesTheQuitMessageWithoutTakingIt) {
  PostQuitMessage(0);
  MSG message{};
  ASSERT_EQ(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE), TRUE);
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  // The peek left the quit pending, so this returns at once instead of waiting. FALSE comes from
  // the message being WM_QUIT, not from the exit code of 0.
  EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), FALSE);
  EXPECT_EQ(message.wParam, 0u);
}

TEST_F(MessageQueueTest, AWindowFilterTakesOnlyThatWindowsMessages) {
  HWND window = CreateActiveWindow();
  HWND other = user_test::CreateTestWindow();
  // The other window's request comes first, so a filter that just took the head of the queue would
  // return the wrong window.
  platform::testing::CloseRequest(other);
  platform::testing::CloseRequest(window);
  PostQuitMessage(0);
  MSG message{};
  ASSERT_EQ(PeekMessageA(&message, window, 0, 0, PM_REMOVE), TRUE);
  EXPECT_EQ(message.hwnd, window);
  EXPECT_EQ(PeekMessageA(&message, window, 0, 0, PM_REMOVE), FALSE) << "nor the quit message";
  // With no window given, the range from WM_CLOSE to WM_CLOSE selects by message alone. It finds
  // the other window's request, which the two filtered peeks must have left in place.
  ASSERT_EQ(PeekMessageA(&message, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE), TRUE);
  EXPECT_EQ(message.hwnd, other);
}

TEST_F(MessageQueueTest, GetMessageWaitsInTheHostUntilInputComes) {
  HWND window = CreateActiveWindow();
  // The host runs this when the thread would block. The key pushed here ends the wait, so one wait
  // is counted.
  TestHost().SetWaitingHandler([] { KeyDown(VK_ESCAPE); });
  MSG message{};
  ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
  EXPECT_EQ(message.hwnd, window);
  EXPECT_EQ(message.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(message.wParam, static_cast<WPARAM>(VK_ESCAPE));
  EXPECT_EQ(TestHost().WaitCount(), 1u);
}

TEST_F(MessageQueueTest, GetMessageRejectsAFilterThatIsNoWindow) {
  HWND gone = user_test::CreateTestWindow();
  // The handle was a real window once, so the filter is checked against living windows and not
  // just against null. The result -1 is distinct from the 0 that means WM_QUIT.
  DestroyWindow(gone);
  MSG message{};
  EXPECT_EQ(GetMessageA(&message, gone, 0, 0), -1);
}

TEST_F(MessageQueueTest, WaitMessageWaitsOnlyForWhatTheThreadHasNotSeen) {
  CreateActiveWindow();
  struct Case {
    const char* label;
    bool keyPushed;
    bool peekedFirst;
    std::size_t waits;
  };
  const Case cases[] = {
      {"nothing waiting: one wait in the host", false, false, 1},
      {"new input: no wait", true, false, 0},
      {"a message already seen by a peek: a wait", true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Starts each case afresh, so that neither the wait count nor a leftover key carries over from
    // the one before. The window has to be created again after it.
    SetUp();
    CreateActiveWindow();
    if (c.keyPushed) KeyDown('A');
    MSG message{};
    // The peek leaves the key in the queue but marks it as seen. WaitMessage counts only what is
    // new since then, so the third case waits although a message is there.
    if (c.peekedFirst) PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_EQ(WaitMessage(), TRUE);
    EXPECT_EQ(TestHost().WaitCount(), c.waits);
  }
}

TEST_F(MessageQueueTest, WaitMessageReturnsOnAPendingQuit) {
  PostQuitMessage(0);
  WaitMessage();
  // There is no window and no input here; the posted quit alone is enough to return without a
  // wait.
  EXPECT_EQ(TestHost().WaitCount(), 0u);
}

TEST_F(MessageQueueTest, AProgramThatWaitsForeverFailsTheTestInsteadOfHanging) {
  MSG message{};
  // Without input, a quit or a waiting handler nothing could end this wait, so the host throws.
  EXPECT_THROW(GetMessageA(&message, nullptr, 0, 0), std::runtime_error);
}

TEST_F(MessageQueueTest, MessagesAreStampedWithoutReadingTheProgramsClock) {
  CreateActiveWindow();
  platform::testing::SetTick(500);
  // From here each read by the program moves the clock on by 1. Had stamping the key read it that
  // way, the last GetTickCount would give 501.
  platform::testing::SetTickStepPerRead(1);
  KeyDown('A');
  MSG message{};
  ASSERT_EQ(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE), TRUE);
  EXPECT_EQ(message.time, 500u);
  EXPECT_EQ(GetTickCount(), 500u) << "the stamp took no step of the program's clock";
}

TEST_F(MessageQueueTest, DispatchCallsTheProcedureAndGivesItsAnswer) {
  HWND window = CreateActiveWindow();
  TheRecorder().reaction = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_KEYDOWN) return 1234;
    return std::nullopt;
  };
  MSG message{};
  // Built by hand and never queued: DispatchMessageA finds the procedure from the hwnd in the
  // structure.
  message.hwnd = window;
  message.message = WM_KEYDOWN;
  message.wParam = 'Q';
  message.lParam = 99;
  EXPECT_EQ(DispatchMessageA(&message), 1234);
  ASSERT_EQ(TheRecorder().delivered.size(), 1u);
  EXPECT_EQ(TheRecorder().delivered[0].window, window);
  EXPECT_EQ(TheRecorder().delivered[0].wParam, static_cast<WPARAM>('Q'));
  EXPECT_EQ(TheRecorder().delivered[0].lParam, 99);

  message.hwnd = nullptr;  // a thread message reaches no procedure
  EXPECT_EQ(DispatchMessageA(&message), 0);
  EXPECT_EQ(TheRecorder().delivered.size(), 1u);
}

TEST_F(MessageQueueTest, TranslateMessageMakesTheCharacterTheNextMessage) {
  CreateActiveWindow();
  KeyDown('Q');
  platform::testing::KeyUp('Q');
  MSG message{};
  ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
  // Only the key press has been taken so far and the release still waits. WM_CHAR must come out
  // ahead of WM_KEYUP, so it cannot simply be added at the end.
  EXPECT_EQ(TranslateMessage(&message), TRUE);
  Messages following;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    following.push_back(message.message);
    if (message.message == WM_CHAR) {
      // The key code is the capital letter, but with no Shift held the character is the small one.
      EXPECT_EQ(message.wParam, static_cast<WPARAM>('q'));
    }
  }
  EXPECT_EQ(following, (Messages{WM_CHAR, WM_KEYUP}));
}

}  // namespace
