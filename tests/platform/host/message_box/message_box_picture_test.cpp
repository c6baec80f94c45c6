// The box's picture as drawn with a real face (DejaVu Sans, the only font
// the test lets fontconfig see): the glyphs land where the layout puts
// them, the button's label on the button, the caption on its strip; any
// text gives a picture within the box's limits.
#include "host/message_box/message_box.h"

#include "chosen_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace platform::message_box {
namespace {

using testing::ChosenFonts;
using testing::kDejaVuFolder;

// TextArea takes the first row of this colour as the end of the caption strip, so it has to match
// the face the box paints, channel for channel.
constexpr std::uint32_t kFace = 0xe4e4e4;

class BoxPicture : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so a missing font folder shows as one
  // clear message instead of a string of odd pixel failures.
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::is_directory(kDejaVuFolder))
        << kDejaVuFolder << " is missing: scripts/install-deps installs fonts-dejavu-core";
  }
  // Built before SetUp and destroyed after the body, so each test draws under its own font choice.
  ChosenFonts fonts_{{kDejaVuFolder}};
};

// A box that could not be drawn is recorded as a failure but does not end the test: the caller
// goes on with a default picture.
MessageBoxPicture Draw(const char* text, UINT style = 0, bool pressed = false, const char* caption = "Caption",
                       int maxWidth = kMaxBoxWidth, int maxHeight = kMaxBoxHeight) {
  auto picture = DrawMessageBox(text, caption, style, pressed, maxWidth, maxHeight);
  EXPECT_TRUE(picture.has_value()) << "no font found";
  return picture ? *picture : MessageBoxPicture{};
}

// Pixels lie row by row with no padding, so 2,3 in a picture 100 wide is index 302. Nothing checks
// the range: callers keep x and y inside the picture.
std::uint32_t At(const MessageBoxPicture& p, int x, int y) {
  return p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)];
}

// Darker than the face: every channel below it by a clear margin.
bool Inked(std::uint32_t rgb) {
  return ((rgb >> 16) & 0xff) < 0xa0 && ((rgb >> 8) & 0xff) < 0xa0 && (rgb & 0xff) < 0xa0;
}

struct Area {
  int left, top, right, bottom;  // right and bottom excluded
};

// Runs of rows with ink in the area, and the columns each spans.
struct InkBand {
  // Both ends count as part of the band, unlike Area's right and bottom. The starting left and
  // right are an empty span, so the first inked row replaces them through min and max.
  int top = 0;
  int bottom = 0;
  int left = 1 << 30;
  int right = -1;
};
// Joins neighbouring inked rows into one band, and a row without ink ends it. Ink on rows 5 to 14
// and 20 to 29 gives two bands, so a line of W's counts as one, while a letter with a gap in its
// height could give two.
std::vector<InkBand> InkBands(const MessageBoxPicture& p, const Area& a) {
  std::vector<InkBand> bands;
  bool inBand = false;
  for (int y = a.top; y < a.bottom; ++y) {
    int left = -1, right = -1;
    for (int x = a.left; x < a.right; ++x) {
      if (!Inked(At(p, x, y))) continue;
      if (left < 0) left = x;
      right = x;
    }
    if (left < 0) {
      inBand = false;
      continue;
    }
    if (!inBand) bands.push_back(InkBand{y, y});
    inBand = true;
    bands.back().bottom = y;
    bands.back().left = std::min(bands.back().left, left);
    bands.back().right = std::max(bands.back().right, right);
  }
  return bands;
}

// Where the text may be: inside the frame, below the strip (its colour ends
// at the first row of the face), above the button.
Area TextArea(const MessageBoxPicture& p) {
  // Walks down the middle column. If the face never shows there, top ends at the picture's height
  // and the area holds no rows.
  int top = 0;
  while (top < p.height && At(p, p.width / 2, top) != kFace) ++top;
  return {1, top, p.width - 1, static_cast<int>(p.okButton.top)};
}
// A button 80 wide leaves 70 columns here. Without the margin the edges and the focus mark could
// count as ink and spoil the count of label bands.
Area ButtonInside(const MessageBoxPicture& p) {
  const RECT& b = p.okButton;
  // Inside the frame, the edges and the dotted focus mark.
  return {static_cast<int>(b.left) + 5, static_cast<int>(b.top) + 5, static_cast<int>(b.right) - 5,
          static_cast<int>(b.bottom) - 5};
}

// The pixel count matters most to the other helpers, since At relies on it. The strict comparisons
// keep the button off the picture's edges.
void ExpectSound(const MessageBoxPicture& p) {
  EXPECT_GE(p.width, kMinBoxWidth);
  EXPECT_GE(p.height, kMinBoxHeight);
  EXPECT_LE(p.width, kMaxBoxWidth);
  EXPECT_LE(p.height, kMaxBoxHeight);
  EXPECT_EQ(p.pixels.size(), static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
  EXPECT_GT(p.okButton.left, 0);
  EXPECT_GT(p.okButton.top, 0);
  EXPECT_LT(p.okButton.right, p.width);
  EXPECT_LT(p.okButton.bottom, p.height);
  EXPECT_GE(p.okButton.right - p.okButton.left, 80);
  EXPECT_GE(p.okButton.bottom - p.okButton.top, 24);
}

TEST_F(BoxPicture, LinesLandOneBelowTheOtherFromOneLeftEdgeAndOkOnTheButton) {
  const auto p = Draw("WWWWWWWWWW\nWW\nWWWWW");
  ExpectSound(p);
  const auto bands = InkBands(p, TextArea(p));
  ASSERT_EQ(bands.size(), 3u) << "three lines of ink";
  // One pixel of play on the left edge, two and three around the label's centre below: glyph edges
  // are smoothed and centring rounds.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(bands[i].left, bands[0].left, 1) << "line " << i;
  // Ten, five and two W's, so the right edges must fall in that order: first line, third, second.
  EXPECT_GT(bands[0].right, bands[2].right);
  EXPECT_GT(bands[2].right, bands[1].right);
  EXPECT_GE(bands[0].bottom - bands[0].top, 7) << "a W of 13 pixels is taller";
  const auto label = InkBands(p, ButtonInside(p));
  ASSERT_EQ(label.size(), 1u) << "the OK label";
  const RECT& b = p.okButton;
  EXPECT_NEAR((label[0].left + label[0].right) / 2.0, (b.left + b.right) / 2.0, 2.0) << "the label is not centred";
  EXPECT_NEAR((label[0].top + label[0].bottom) / 2.0, (b.top + b.bottom) / 2.0, 3.0);
  EXPECT_GE(label[0].right - label[0].left, 12) << "two letters";
}

TEST_F(BoxPicture, TheCaptionIsInkedOnTheStripInItsOwnColour) {
  // The box without a caption gives the strip's height and colour. It also shows that the strip is
  // plain, so the light pixels counted in the titled one come from the letters.
  const auto blank = Draw("x", 0, false, "");
  const auto titled = Draw("x", 0, false, "Quorvalin WWW");
  const Area strip = {1, 1, blank.width - 1, TextArea(blank).top};
  const std::uint32_t stripColour = At(blank, blank.width - 3, 3);
  int light = 0;
  for (int y = strip.top; y < strip.bottom; ++y)
    for (int x = strip.left; x < strip.right; ++x) {
      EXPECT_EQ(At(blank, x, y), stripColour) << "no caption, yet ink at " << x << "," << y;
      // Light means both red and blue above 0xc0.
      if ((At(titled, x, y) & 0xff) > 0xc0 && ((At(titled, x, y) >> 16) & 0xff) > 0xc0) ++light;
    }
  EXPECT_GT(light, 40) << "the caption's letters";
}

TEST_F(BoxPicture, AHeldButtonChangesOnlyTheButton) {
  const auto up = Draw("Some text", MB_ICONEXCLAMATION);
  const auto down = Draw("Some text", MB_ICONEXCLAMATION, true);
  // At works out an index from each picture's own width, so comparing pixel by pixel makes sense
  // only once the sizes agree.
  ASSERT_EQ(up.width, down.width);
  ASSERT_EQ(up.height, down.height);
  int changed = 0;
  const RECT& b = up.okButton;
  for (int y = 0; y < up.height; ++y)
    for (int x = 0; x < up.width; ++x) {
      if (At(up, x, y) == At(down, x, y)) continue;
      ++changed;
      EXPECT_TRUE(x >= b.left && x < b.right && y >= b.top && y < b.bottom) << x << "," << y;
    }
  EXPECT_GT(changed, 50);
}

// The icon's colour in its square, none without an icon.
TEST_F(BoxPicture, EachIconStyleShowsItsMarkBesideTheText) {
  // Wider than the least box, so the icon's room shows in the width.
  const std::string text(30, 'W');
  const auto plain = Draw(text.c_str());
  for (const UINT style : {MB_ICONHAND, MB_ICONEXCLAMATION, MB_ICONASTERISK, MB_ICONQUESTION}) {
    SCOPED_TRACE(style);
    const auto p = Draw(text.c_str(), style);
    EXPECT_GT(p.width, plain.width) << "room for the icon";
    // This name hides the string of W's for the rest of the loop body, so the drawing has to come
    // before it.
    const Area text = TextArea(p);
    int coloured = 0;
    for (int y = text.top; y < text.bottom; ++y)
      for (int x = 1; x < 60; ++x) {
        const std::uint32_t c = At(p, x, y);
        // A pixel whose three channels are not all equal is coloured. The face and grey text have
        // equal channels and do not count. A disc 32 across covers about 800 pixels, so 400 asks
        // for roughly half of it.
        if (((c >> 16) & 0xff) != ((c >> 8) & 0xff) || ((c >> 8) & 0xff) != (c & 0xff)) ++coloured;
      }
    EXPECT_GT(coloured, 400) << "no round mark of 32 pixels";
  }
}

struct ShapeCase {
  const char* label;
  std::string text;
  int extraLines;  // beside the one line of "W"
  bool wider;      // than the box of "W"
};
// GoogleTest finds this through the argument's namespace, so it has to stay beside ShapeCase.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.label; }

class Shape : public BoxPicture, public ::testing::WithParamInterface<ShapeCase> {};

const std::string kLongLine(100, 'W');

// Everything is measured against the box of a single "W", so the cases hold no absolute sizes. The
// empty text must match it too: no text still takes the room of one line.
TEST_P(Shape, TheTextSetsTheBoxSize) {
  const auto one = Draw("W");
  const auto other = Draw(GetParam().text.c_str());
  ExpectSound(other);
  if (GetParam().extraLines == 0) {
    EXPECT_EQ(other.height, one.height);
  } else {
    // Each further line adds 13 to 18 pixels, so the three-line cases must be 26 to 36 taller.
    EXPECT_GE(other.height - one.height, 13 * GetParam().extraLines);
    EXPECT_LE(other.height - one.height, 18 * GetParam().extraLines);
  }
  if (GetParam().wider) {
    // The long line has 99 more W's than the reference, so this asks for a little over six pixels
    // from each.
    EXPECT_GT(other.width, one.width + 600);
  } else {
    EXPECT_EQ(other.width, one.width);
  }
}

INSTANTIATE_TEST_SUITE_P(Box, Shape,
                         ::testing::Values(ShapeCase{"SameText", "W", 0, false}, ShapeCase{"Empty", "", 0, false},
                                           ShapeCase{"ThreeLines", "W\nW\nW", 2, false},
                                           ShapeCase{"AnEmptyLineCounts", "W\n\nW", 2, false},
                                           ShapeCase{"OneLongLine", kLongLine, 0, true},
                                           ShapeCase{"LongLineUnderAShortOne", "W\n" + kLongLine, 1, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// Each limit stands by itself: a width of 700 holds although the height is 0. The text is long
// enough to reach whichever width applies.
TEST_F(BoxPicture, NoScreenGivenMeansTheBoxsOwnLimits) {
  const std::string huge(5000, 'W');
  EXPECT_EQ(Draw(huge.c_str(), 0, false, "", 0, 0).width, kMaxBoxWidth);
  EXPECT_EQ(Draw(huge.c_str(), 0, false, "", 700, 0).width, 700);
}

struct HostileCase {
  const char* label;
  std::string text;
  bool inked;  // some ink lands in the text area
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.label; }

std::string RandomBytes(std::size_t count) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(2027);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

class Hostile : public BoxPicture, public ::testing::WithParamInterface<HostileCase> {};

// The bytes serve as both text and caption. The icon lies inside the text area, so the cases
// without ink hold only while Inked does not count its colours.
TEST_P(Hostile, AnyBytesGiveABoundedBoxWithItsButtonWhole) {
  for (const bool pressed : {false, true}) {
    const auto p = Draw(GetParam().text.c_str(), MB_ICONQUESTION, pressed, GetParam().text.c_str());
    ExpectSound(p);
    EXPECT_EQ(!InkBands(p, TextArea(p)).empty(), GetParam().inked);
    // One band in both states: the label stays whole and inside the margin when the button is
    // held.
    EXPECT_EQ(InkBands(p, ButtonInside(p)).size(), 1u) << "the OK label";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Box, Hostile,
    ::testing::Values(HostileCase{"InvalidUtf8", "\xff\xfe\xc0\xaf\xed\xa0\x80\xf8", true},
                      HostileCase{"OnlyNewlines", std::string(100'000, '\n'), false},
                      HostileCase{"HundredKilobytesInOneLine", std::string(100'000, 'W'), true},
                      HostileCase{"HundredKilobytesOfShortLines", [] {
                                    // Two bytes a turn, so it stops at exactly 100,000 bytes,
                                    // which is 50,000 lines.
                                    std::string s;
                                    while (s.size() < 100'000) s += "W\n";
                                    return s;
                                  }(), true},
                      HostileCase{"HundredKilobytesOfRandomBytes", RandomBytes(100'000), true},
                      HostileCase{"ControlBytes", "\x01\x02\t\x1b\x7f", false},
                      HostileCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(BoxPicture, NoTextAndNoCaptionAreEmptyOnes) {
  // Calls the function directly because the null pointers are the point here. The ASSERT has to
  // come before p is dereferenced.
  const auto p = DrawMessageBox(nullptr, nullptr, 0, false);
  ASSERT_TRUE(p.has_value());
  const auto empty = Draw("", 0, false, "");
  EXPECT_EQ(p->pixels, empty.pixels);
}

}  // namespace
}  // namespace platform::message_box
