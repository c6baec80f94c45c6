// The message box's layout, worked out from measured lines with no display:
// the text's lines, the box's size from them, and the OK button's place.
#include "host/x11/x11_message_box_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace platform::x11 {
namespace {

// Checks the arithmetic that turns message text into a box. Text is split into lines, the lines
// are measured through a MessageBoxFont, and one layout value returns the box size, text origin,
// icon and button. The tests pass a font with fixed metrics, or a default-constructed one to stand
// for no font, so sizes can be worked out by hand. The placement checks are mostly relations
// between these parts, which leaves the exact paddings free to change.
struct LinesCase {
  const char* label;
  const char* text;
  std::vector<std::string> lines;
};
// Named by its label in test output, not as a dump of its bytes.
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.label; }

class Lines : public ::testing::TestWithParam<LinesCase> {};

// A newline separates lines and does not end them, so n newlines give n + 1 lines and empty text
// still gives one. A carriage return is dropped only directly before a newline.
TEST_P(Lines, SplitAtNewlines) { EXPECT_EQ(MessageBoxLines(GetParam().text), GetParam().lines); }

INSTANTIATE_TEST_SUITE_P(
    X11Box, Lines,
    ::testing::Values(LinesCase{"Empty", "", {""}}, LinesCase{"OneLine", "one", {"one"}},
                      LinesCase{"TwoLines", "one\ntwo", {"one", "two"}},
                      LinesCase{"WindowsLineEnds", "one\r\ntwo\r\n", {"one", "two", ""}},
                      LinesCase{"EmptyLineBetween", "one\n\ntwo", {"one", "", "two"}},
                      LinesCase{"CarriageReturnInsideALineStays", "a\rb", {"a\rb"}},
                      LinesCase{"TrailingNewlineIsAnEmptyLine", "one\n", {"one", ""}}),
    [](const auto& info) { return std::string(info.param.label); });

// Every character 6 pixels wide, lines 13 high: the "fixed" font's cell.
MessageBoxFont Cells() {
  MessageBoxFont font;
  font.ascent = 11;
  font.descent = 2;
  // Counts bytes, which equals characters only for ASCII text such as these tests use.
  font.widthOf = [](std::string_view text) { return static_cast<int>(text.size()) * 6; };
  return font;
}

TEST(MessageBoxLayout, EachLineMoreMakesTheBoxOneLineTaller) {
  const auto one = LayOutMessageBox({"a"}, false, Cells(), 1024, 768);
  const auto three = LayOutMessageBox({"a", "b", "c"}, false, Cells(), 1024, 768);
  // Subtracting the two heights cancels padding and button, leaving two lines of ascent 11 plus
  // descent 2, which is 26 pixels.
  EXPECT_EQ(three.height - one.height, 2 * 13);
  EXPECT_EQ(three.lineHeight, 13);
}

TEST(MessageBoxLayout, TheLongestLineSetsTheWidthAndAllLinesStartAtOneEdge) {
  const std::string longLine(100, 'w');
  const auto layout = LayOutMessageBox({"short", longLine, "x"}, false, Cells(), 1024, 768);
  // 100 characters of 6 pixels make 600, so the right margin, width - textX - 600, must be from 0
  // to 39.
  EXPECT_GE(layout.width, layout.textX + 600);
  EXPECT_LT(layout.width, layout.textX + 600 + 40) << "no more margin than padding";
  EXPECT_GT(layout.textX, 0);
}

struct ButtonCase {
  const char* label;
  std::vector<std::string> lines;
  bool icon;
  bool withFont;
};
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.label; }

class Button : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(Button, SitsCentredAtTheBottomInsideTheBoxBelowTheText) {
  const ButtonCase& c = GetParam();
  const auto layout = LayOutMessageBox(c.lines, c.icon, c.withFont ? Cells() : MessageBoxFont{}, 1024, 768);
  const BoxRect& b = layout.button;
  EXPECT_GT(b.width, 0);
  EXPECT_GT(b.height, 0);
  EXPECT_NEAR(b.x + b.width / 2.0, layout.width / 2.0, 1.0);
  EXPECT_GT(b.x, 0);
  EXPECT_LT(b.x + b.width, layout.width);
  EXPECT_LT(b.y + b.height, layout.height);
  EXPECT_LE(layout.height - (b.y + b.height), 20) << "not at the bottom";
  // The last baseline plus the font's descent of 2. Five lines add 4 * 13 = 52 to the first
  // baseline; without a font there is no descent to add.
  const int textBottom = layout.firstBaseline + (static_cast<int>(c.lines.size()) - 1) * layout.lineHeight +
                         (c.withFont ? 2 : 0);
  EXPECT_LT(textBottom, b.y) << "the text runs into the button";
  if (c.icon) {
    EXPECT_GT(layout.icon.width, 0);
    EXPECT_LE(layout.icon.x + layout.icon.width, layout.textX) << "the icon covers the text";
    EXPECT_LT(layout.icon.y + layout.icon.height, b.y);
  } else {
    EXPECT_EQ(layout.icon.width, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(X11Box, Button,
                         ::testing::Values(ButtonCase{"OneLine", {"a"}, false, true},
                                           ButtonCase{"OneLineAndAnIcon", {"a"}, true, true},
                                           ButtonCase{"ManyLinesAndAnIcon", {"a", "b", "c", "d", "e"}, true, true},
                                           ButtonCase{"NoFont", {"a", "b"}, false, false},
                                           ButtonCase{"NoFontAndAnIcon", {"a"}, true, false},
                                           ButtonCase{"NoText", {""}, false, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(MessageBoxLayout, ATextLargerThanTheScreenIsCutToItWithTheButtonOnIt) {
  // 400 characters make 2400 pixels and 200 lines make 2600, so both dimensions exceed the 640 by
  // 480 screen and both limits are exercised.
  const std::vector<std::string> lines(200, std::string(400, 'w'));
  const auto layout = LayOutMessageBox(lines, true, Cells(), 640, 480);
  EXPECT_EQ(layout.width, 640);
  EXPECT_EQ(layout.height, 480);
  EXPECT_LT(layout.button.y + layout.button.height, 480);
  // The button is centred on the cut width, 640 / 2 = 320, and not on the 2400 pixels of the text.
  EXPECT_NEAR(layout.button.x + layout.button.width / 2.0, 320, 1.0);
}

TEST(MessageBoxLayout, WithoutAFontTheButtonCanStillBeHit) {
  const auto layout = LayOutMessageBox({"a"}, false, MessageBoxFont{}, 1024, 768);
  EXPECT_GE(layout.button.width, 40);
  EXPECT_GE(layout.button.height, 16);
}

}  // namespace
}  // namespace platform::x11
