// MessageBoxA: the host's modal box with its owner, text, caption and style.
#include "window_test_support.h"

#include <string>
#include <vector>

namespace {

using platform::testing::TestHost;

// Adds nothing to UserTest; the alias keeps these tests in a suite of their own.
class MessageBoxTest : public user_test::UserTest {};

TEST_F(MessageBoxTest, TheBoxIsShownAsAskedAndAnswered) {
  HWND owner = user_test::CreateActiveWindow();
  struct Case {
    const char* label;
    HWND owner;
    const char* caption;
    UINT style;
    int answer;
    std::uint32_t expectedOwner;
    const char* expectedCaption;
  };
  const Case cases[] = {
      {"no owner", nullptr, "Caption", MB_ICONEXCLAMATION, IDOK, 0, "Caption"},
      {"owned by a window", owner, "DirectX Quorvalin", MB_OK, IDOK, platform::HostWindowOf(owner),
       "DirectX Quorvalin"},
      {"no caption: the platform's default", nullptr, nullptr, MB_OK, IDOK, 0, "Error"},
      {"a box that cannot be shown", nullptr, "Caption", MB_OK, 0, 0, "Caption"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The answer has to be set before the call, since MessageBoxA hands it back as its own result.
    // In the last case it is 0, the value of a failed call, and a record is still expected.
    TestHost().SetMessageBoxAnswer(c.answer);
    EXPECT_EQ(MessageBoxA(c.owner, "Line one\nLine two\n", c.caption, c.style), c.answer);
    // The cases share one host without a reset, so the list grows and back() is the box of this
    // case.
    const auto& box = TestHost().MessageBoxes().back();
    EXPECT_EQ(box.owner, c.expectedOwner);
    EXPECT_EQ(box.text, "Line one\nLine two\n");
    EXPECT_EQ(box.caption, c.expectedCaption);
    EXPECT_EQ(box.style, c.style);
  }
}

TEST_F(MessageBoxTest, NothingElseRunsWhileTheBoxIsShown) {
  // This leaves the recorder empty, so a message found in it later was delivered after this point.
  user_test::CreateActiveWindow();
  platform::testing::KeyDown('A');
  platform::testing::CloseRequest();
  MessageBoxA(nullptr, "text", "caption", MB_OK);
  EXPECT_TRUE(user_test::TheRecorder().delivered.empty());
  // Two are still with the host, the key and the close request: the box moved neither into the
  // thread's queue.
  EXPECT_EQ(TestHost().PendingInput(), 2u) << "the input waits for the program's next look at its queue";
}

TEST_F(MessageBoxTest, TheHandlerSeesTheBoxBeforeItIsAnswered) {
  std::vector<std::string> seen;
  std::size_t recordedWhileShown = 0;
  TestHost().SetMessageBoxHandler([&](const platform::MemoryHost::MessageBoxRecord& box) {
    seen.push_back(box.caption + ": " + box.text);
    // Overwritten by each box, so the value left is the second one's: 2 shows the record is added
    // before the handler runs.
    recordedWhileShown = TestHost().MessageBoxes().size();
  });
  MessageBoxA(nullptr, "first", "one", MB_OK);
  MessageBoxA(nullptr, "second", "two", MB_OK);
  EXPECT_EQ(seen, (std::vector<std::string>{"one: first", "two: second"}));
  EXPECT_EQ(recordedWhileShown, 2u);
}

}  // namespace
