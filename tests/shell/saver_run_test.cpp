// Saver mode end to end, in-process: start-up order, frames in idle turns,
// and a close that renders nothing more and gives everything back.
#include "shell_fixture.h"

namespace saver_test {
namespace {

class SaverRunTest : public SaverTest {};

TEST_F(SaverRunTest, StartsInOrderAndRendersInIdleTurns) {
  std::size_t presentsAtClose = 0;
  int activeDuringRun = 0;
  ScriptIdleTurns({
      [] {},
      [] {},
      [&] {
        activeDuringRun = active;
        presentsAtClose = pt::PresentedFrameCount();
        pt::KeyDown(VK_RETURN);
      },
  });
  EXPECT_EQ(RunWinMain(""), 0);

  // Window, then the sprite table (the generator's seed), then the display.
  const auto& log = pt::CallLog();
  auto position = [&log](const std::string& prefix) {
    for (std::size_t i = 0; i < log.size(); ++i)
      if (log[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
    return -1L;
  };
  ASSERT_GE(position("CreateWindowExA"), 0);
  ASSERT_GE(position("srand"), 0);
  EXPECT_LT(position("CreateWindowExA"), position("SetFocus"));
  EXPECT_LT(position("SetFocus"), position("srand"));
  EXPECT_LT(position("srand"), position("DirectDrawCreate")) << "the sprite table before the display";

  EXPECT_EQ(activeDuringRun, 1);
  EXPECT_GE(presentsAtClose, 2u) << "a frame in every idle turn";
  EXPECT_EQ(static_cast<std::size_t>(pt::PresentedFrameCount()), presentsAtClose)
      << "no frame after the close request";
  EXPECT_EQ(active, 0);
  EXPECT_EQ(closing, 1);
  EXPECT_EQ(pt::LiveDirectDrawObjects(), 0);
  EXPECT_FALSE(Host().InExclusiveMode());
  EXPECT_EQ(pt::CursorDisplayCount(), 0);
  EXPECT_EQ(displayState.directDraw, nullptr);
}

TEST_F(SaverRunTest, NoFrameOnceTheCloseRequestIsActedOnEvenBeforeTheQuit) {
  // The key closes; more input waits behind it, so the quit message is read
  // turns later. No idle turn renders in between.
  long long presentedAtKey = -1;
  ScriptIdleTurns({[] {}, [&presentedAtKey] {
    presentedAtKey = pt::PresentedFrameCount();
    pt::KeyDown('K');
    pt::KeyUp('K');
    pt::MouseMove(1, 1);
    pt::ButtonUp(platform::InputEvent::Button::Left);
  }});
  pt::ClearDirectDrawCalls();
  EXPECT_EQ(RunWinMain("/s"), 0);
  const auto flips = pt::DirectDrawCalls("Flip");
  const auto blts = pt::DirectDrawCalls("Blt");
  EXPECT_EQ(flips.size(), blts.size()) << "every frame begun was finished";
  EXPECT_GE(flips.size(), 1u);
  EXPECT_EQ(pt::PresentedFrameCount(), presentedAtKey);
}

// active is the start-up's last step: still clear while a failed set-up
// shows its message, and clear after it.
TEST_F(SaverRunTest, AFailedSetUpNeverSetsActive) {
  int activeAtTheBox = -1;
  Host().SetMessageBoxHandler([&activeAtTheBox](const auto&) { activeAtTheBox = active; });
  pt::AnswerDirectDrawCall("SetDisplayMode", DDERR_INVALIDMODE);
  EXPECT_EQ(RunWinMain("/s"), 0);
  ASSERT_EQ(Host().MessageBoxes().size(), 1u);
  EXPECT_EQ(activeAtTheBox, 0);
  EXPECT_EQ(active, 0);
  EXPECT_EQ(pt::PresentedFrameCount(), 0);
}

// With active clear and nothing waiting, the loop waits for a message: it
// renders nothing and does not go round again first. The program clears
// active only together with the quit message, so the test clears it itself,
// a few idle turns in; once it is clear a key is pushed when the loop waits,
// or after many turns without a wait, so that a loop that spins ends too.
TEST_F(SaverRunTest, WithActiveClearAnEmptyQueueWaitsWithoutRendering) {
  constexpr int kTurnsBeforeClearing = 3;
  constexpr int kTurnsThatAreSpinning = 50;
  int polls = 0;
  int pollsWhileClear = 0;
  bool waited = false;
  long long presentedAtClear = -1;
  long long presentedAtWait = -1;
  Host().SetPollingHandler([&] {
    if (++polls == kTurnsBeforeClearing) {
      active = 0;
      presentedAtClear = pt::PresentedFrameCount();
    } else if (polls > kTurnsBeforeClearing && ++pollsWhileClear == kTurnsThatAreSpinning) {
      pt::KeyDown(VK_SPACE);
    }
  });
  Host().SetWaitingHandler([&] {
    if (presentedAtClear < 0 || waited) return;
    waited = true;
    presentedAtWait = pt::PresentedFrameCount();
    pt::KeyDown(VK_SPACE);
  });
  EXPECT_EQ(RunWinMain("/s"), 0);
  EXPECT_GE(presentedAtClear, 1) << "frames while active was set";
  EXPECT_TRUE(waited) << "the loop went round " << pollsWhileClear << " times without waiting";
  EXPECT_LT(pollsWhileClear, kTurnsThatAreSpinning);
  EXPECT_EQ(presentedAtWait, presentedAtClear) << "no frame before the wait";
  EXPECT_EQ(pt::PresentedFrameCount(), presentedAtClear) << "no frame after it";
  EXPECT_EQ(CountLogEntries("WaitMessage"), 1);
}

TEST_F(SaverRunTest, EveryModeExitsWithZero) {
  const char* tails[] = {"", "/s", "/p", "/P", "/c", "/C", "/c:5", "/x"};
  for (const char* tail : tails) {
    SCOPED_TRACE(tail);
    pt::ResetPlatform();
    pt::SetFramePacing(false);
    ResetSaverState();
    ScriptIdleTurns({[] { pt::ButtonDown(platform::InputEvent::Button::Right); }});
    EXPECT_EQ(RunWinMain(tail), 0);
    EXPECT_EQ(pt::CursorDisplayCount(), 0);
  }
}

}  // namespace
}  // namespace saver_test
