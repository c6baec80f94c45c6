// WinMain's run modes, the single-instance rule, the information box and the
// exit code.
#include <algorithm>
#include <cstring>

#include "shell_fixture.h"

namespace saver_test {
namespace {

// Feeds WinMain a table of command tails and reads from the in-memory host what came of each: a
// message box, a saver window, or neither. The table is run once on clean state, where the row's
// mode sets the expectation, and twice with a saver window already present, where every row must
// return 0 and show nothing. The other tests look at the box's contents, at a box answered with 0,
// and at a start that cannot open its window.
enum class Mode { Preview, Configure, Saver };

struct RunModeCase {
  const char* name;
  // nullptr reaches WinMain as a null command line, while "" arrives as a writable empty string.
  const char* tail;
  Mode mode;
};

// Only the first two characters count, so "/cabc" configures, while " /c" has a blank and a slash
// there and runs the saver.
const RunModeCase kRunModes[] = {
    {"preview", "/p", Mode::Preview},
    {"preview with a window number", "/p 1234", Mode::Preview},
    {"preview, capital", "/P", Mode::Preview},
    {"preview, capital with a number", "/P 77", Mode::Preview},
    {"configure", "/c", Mode::Configure},
    {"configure, capital", "/C", Mode::Configure},
    {"configure with a colon and a number", "/c:123", Mode::Configure},
    {"configure, text after the switch", "/cabc", Mode::Configure},
    {"empty tail", "", Mode::Saver},
    {"no tail at all", nullptr, Mode::Saver},
    {"one character", "/", Mode::Saver},
    {"one letter", "p", Mode::Saver},
    {"the run switch", "/s", Mode::Saver},
    {"the run switch, capital", "/S", Mode::Saver},
    {"another letter", "/x", Mode::Saver},
    {"a minus sign", "-c", Mode::Saver},
    {"a minus sign, preview", "-p", Mode::Saver},
    {"letters without a slash", "pc", Mode::Saver},
    {"a blank first", " /c", Mode::Saver},
};

class RunModeTest : public SaverTest {};

TEST_F(RunModeTest, TheTailsFirstTwoCharactersChooseTheMode) {
  for (const RunModeCase& c : kRunModes) {
    SCOPED_TRACE(c.name);
    // The fixture resets once per test, so each row repeats the reset; otherwise the boxes and
    // windows of earlier rows would add to the counts below.
    pt::ResetPlatform();
    pt::SetFramePacing(false);
    ResetSaverState();
    // In saver mode, the first idle turn brings a key press.
    ScriptIdleTurns({[] { pt::KeyDown('A'); }});

    EXPECT_EQ(RunWinMain(c.tail), 0);

    const auto& boxes = Host().MessageBoxes();
    EXPECT_EQ(boxes.size(), c.mode == Mode::Configure ? 1u : 0u);
    // The host keeps the record of a destroyed window, so the count is still 1 after the run has
    // ended. A preview is the case where both counts are 0.
    EXPECT_EQ(SaverWindows().size(), c.mode == Mode::Saver ? 1u : 0u);
    EXPECT_EQ(Host().InExclusiveMode(), false) << "display given back";
    EXPECT_EQ(pt::CursorDisplayCount(), 0);
  }
}

TEST_F(RunModeTest, TheInformationBoxHasNoOwnerAndTheExclamationIcon) {
  EXPECT_EQ(RunWinMain("/c"), 0);
  ASSERT_EQ(Host().MessageBoxes().size(), 1u);
  const auto& box = Host().MessageBoxes()[0];
  EXPECT_EQ(box.owner, 0u);
  EXPECT_EQ(box.caption, "This screen saver has no options.");
  // MB_ICONEXCLAMATION with MB_OK, which adds nothing to the value.
  EXPECT_EQ(box.style, 0x30u);
  const std::string& text = box.text;
  EXPECT_EQ(text.rfind("Quorvalin Screen Saver version.1.2\n\n", 0), 0u) << text;
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find("\n\n\n"), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos) << "lines end with a single line feed";
  // The heading checked above already holds two line feeds, so at least two more must follow it.
  EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST_F(RunModeTest, AnUnansweredBoxStillEndsWithZero) {
  Host().SetMessageBoxAnswer(0);
  EXPECT_EQ(RunWinMain("/C"), 0);
  EXPECT_EQ(Host().MessageBoxes().size(), 1u);
}

// A saver window anywhere ends every later start at once, before the
// switches are looked at.
TEST_F(RunModeTest, ASaverWindowInThisProcessEndsEveryStart) {
  WNDCLASSA other = {};
  other.lpfnWndProc = DefWindowProcA;
  other.lpszClassName = kSaverClassName;
  RegisterClassA(&other);
  HWND existing = CreateWindowExA(0, kSaverClassName, "another", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
  ASSERT_NE(existing, nullptr);
  // Taken after the test's own window is made, so an equal count at the end means that no row
  // added one.
  const std::size_t windowsBefore = Host().Windows().size();
  for (const RunModeCase& c : kRunModes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunWinMain(c.tail), 0);
  }
  EXPECT_TRUE(Host().MessageBoxes().empty());
  EXPECT_EQ(Host().Windows().size(), windowsBefore);
  EXPECT_FALSE(Host().InExclusiveMode());
}

TEST_F(RunModeTest, ASaverWindowOfAnotherProcessEndsEveryStart) {
  Host().ListClassElsewhere(kSaverClassName);
  for (const RunModeCase& c : kRunModes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunWinMain(c.tail), 0);
  }
  EXPECT_TRUE(Host().MessageBoxes().empty());
  EXPECT_TRUE(Host().Windows().empty());

  // Once it is gone, the saver runs.
  Host().ListClassElsewhere(kSaverClassName, false);
  ScriptIdleTurns({[] { pt::KeyDown(VK_SPACE); }});
  EXPECT_EQ(RunWinMain("/s"), 0);
  EXPECT_EQ(SaverWindows().size(), 1u);
}

TEST_F(RunModeTest, NoWindowMeansNoMessageAndExitZero) {
  Host().SetCanOpenWindows(false);
  // No idle turn is scripted, because the start has to return without any input to end it.
  EXPECT_EQ(RunWinMain("/s"), 0);
  EXPECT_EQ(active, 0);
  EXPECT_TRUE(Host().MessageBoxes().empty());
  EXPECT_FALSE(Host().InExclusiveMode());
  EXPECT_EQ(pt::CursorDisplayCount(), 0);
}

}  // namespace
}  // namespace saver_test
