// The box's layout from measured lines, with no font: its size from the
// lines and the caption, the OK button's place, the cut of a text too big.
#include "host/message_box/message_box_layout.h"

#include "host/message_box/message_box.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace platform::message_box {
namespace {

// Lines 13 high (11 above the baseline), "OK" 14 wide.
constexpr LineMetrics kMetrics{11, 2};
constexpr int kOk = 14;

// Takes one measured width per line of text. The defaults leave only the box's own limits in
// force, so a test names just the value it is about.
MessageBoxLayout Lay(const std::vector<int>& widths, bool icon = false, int caption = 50, int maxWidth = kMaxBoxWidth,
                     int maxHeight = kMaxBoxHeight) {
  return LayOutMessageBox(widths, caption, kOk, icon, kMetrics, maxWidth, maxHeight);
}

TEST(BoxLayout, EachLineMoreMakesTheBoxOneLineTallerAndEachShows) {
  const auto one = Lay({10});
  const auto three = Lay({10, 10, 10});
  EXPECT_EQ(three.height - one.height, 2 * 13);
  EXPECT_EQ(three.lineHeight, 13);
  EXPECT_EQ(one.shownLines, 1);
  EXPECT_EQ(three.shownLines, 3);
}

// Each pair of bounds encloses the width: at least the start of the text plus its 600 pixels, so
// nothing is cut, and less than 40 more, so the right margin stays small. The second half does the
// same with a caption of 500 over a line of 30.
TEST(BoxLayout, TheLongestLineOrTheCaptionSetsTheWidth) {
  const auto byLine = Lay({30, 600, 5});
  EXPECT_GE(byLine.width, byLine.textX + 600);
  EXPECT_LT(byLine.width, byLine.textX + 600 + 40) << "no more margin than padding";
  const auto byCaption = Lay({30}, false, 500);
  EXPECT_GE(byCaption.width, byCaption.captionX + 500);
  EXPECT_LT(byCaption.width, byCaption.captionX + 500 + 40);
}

struct PartsCase {
  const char* label;
  std::vector<int> widths;
  bool icon;
};
void PrintTo(const PartsCase& c, std::ostream* os) { *os << c.label; }

class Parts : public ::testing::TestWithParam<PartsCase> {};

// Checks how the parts lie relative to each other rather than exact positions, so paddings may
// change as long as nothing overlaps or leaves the box.
TEST_P(Parts, StripOnTopTextBelowItButtonCentredAtTheBottom) {
  const PartsCase& c = GetParam();
  const auto layout = Lay(c.widths, c.icon);
  const BoxRect& b = layout.button;
  EXPECT_GE(b.width, 80);
  EXPECT_GE(b.height, 24);
  // Whole-pixel positions can miss the true centre by half a pixel: a button 80 wide in a box 201
  // wide sits at 60, with its middle at 100 against 100.5.
  EXPECT_NEAR(b.x + b.width / 2.0, layout.width / 2.0, 1.0);
  EXPECT_GT(b.x, 0);
  EXPECT_LT(b.x + b.width, layout.width);
  EXPECT_LT(b.y + b.height, layout.height);
  EXPECT_LE(layout.height - (b.y + b.height), 20) << "not at the bottom";
  EXPECT_EQ(layout.strip.y, 0);
  EXPECT_EQ(layout.strip.width, layout.width);
  EXPECT_GE(layout.strip.height, kMetrics.Height());
  EXPECT_GT(layout.captionBaseline - kMetrics.ascent, 0) << "the caption sticks out of the strip";
  EXPECT_LE(layout.captionBaseline + kMetrics.descent, layout.strip.height);
  const int textTop = layout.firstBaseline - kMetrics.ascent;
  // The bottom of the last line: for five lines that is 4 * 13 + 2 = 54 below the first baseline.
  const int textBottom = layout.firstBaseline + (static_cast<int>(c.widths.size()) - 1) * 13 + kMetrics.descent;
  EXPECT_GE(textTop, layout.strip.height) << "the text runs into the strip";
  EXPECT_LT(textBottom, b.y) << "the text runs into the button";
  EXPECT_GE(layout.textArea.y, layout.strip.height);
  EXPECT_LE(layout.textArea.y + layout.textArea.height, b.y);
  EXPECT_EQ(layout.shownLines, static_cast<int>(c.widths.size()));
  if (c.icon) {
    EXPECT_EQ(layout.icon.width, 32);
    EXPECT_LE(layout.icon.x + layout.icon.width, layout.textX) << "the icon covers the text";
    EXPECT_GE(layout.icon.y, layout.strip.height);
    EXPECT_LT(layout.icon.y + layout.icon.height, b.y);
  } else {
    // A width of 0 is how the layout says there is no icon.
    EXPECT_EQ(layout.icon.width, 0);
  }
}

// An empty text is one line of width 0, not an empty list, so it still counts as one shown line.
INSTANTIATE_TEST_SUITE_P(Box, Parts,
                         ::testing::Values(PartsCase{"Short", {20}, false}, PartsCase{"ShortWithAnIcon", {20}, true},
                                           PartsCase{"Long", {900}, false},
                                           PartsCase{"ManyLinesWithAnIcon", {5, 50, 500, 5, 5}, true},
                                           PartsCase{"Empty", {0}, false}, PartsCase{"EmptyWithAnIcon", {0}, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// The width is given to every one of the lines; the maxima are what the layout may use, the
// expected sizes what it must settle on.
struct LimitCase {
  const char* label;
  int lines;
  int width;
  int maxWidth;
  int maxHeight;
  int expectedWidth;
  int expectedHeight;
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.label; }

class Limits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limits, ATextTooBigIsCutToTheLimitWithTheButtonWhole) {
  const LimitCase& c = GetParam();
  // Parentheses matter here: they ask for c.lines copies of c.width, where braces would mean a
  // list of two elements.
  const auto layout = Lay(std::vector<int>(static_cast<std::size_t>(c.lines), c.width), true, 50, c.maxWidth, c.maxHeight);
  EXPECT_EQ(layout.width, c.expectedWidth);
  EXPECT_EQ(layout.height, c.expectedHeight);
  EXPECT_GE(layout.button.y, layout.strip.height);
  EXPECT_LT(layout.button.y + layout.button.height, layout.height);
  EXPECT_NEAR(layout.button.x + layout.button.width / 2.0, layout.width / 2.0, 1.0);
  EXPECT_LT(layout.shownLines, c.lines);
  const int lastBottom = layout.firstBaseline + (layout.shownLines - 1) * 13 + kMetrics.descent;
  EXPECT_LT(lastBottom, layout.button.y) << "a cut line runs into the button";
  // The left side is the bottom of the first line left out, which must come within 4 pixels of the
  // button or lower. With a first baseline of 50 and 30 lines shown, the last one ends at 429 and
  // the next would end at 442, so a button top from 430 to 446 passes both checks.
  EXPECT_GE(layout.firstBaseline + layout.shownLines * 13 + kMetrics.descent, layout.button.y - 4)
      << "a line that fits was cut";
}

// The smaller of the given maximum and the box's own limit wins, but never below the minimum size:
// a 10x10 maximum still gives kMinBoxWidth by kMinBoxHeight, larger than what was allowed.
INSTANTIATE_TEST_SUITE_P(
    Box, Limits,
    ::testing::Values(LimitCase{"TheScreen", 200, 5000, 640, 480, 640, 480},
                      LimitCase{"TheBoxsOwnLimit", 1000, 5000, 4000, 4000, kMaxBoxWidth, kMaxBoxHeight},
                      LimitCase{"AScreenTooSmall", 50, 5000, 10, 10, kMinBoxWidth, kMinBoxHeight}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace platform::message_box
