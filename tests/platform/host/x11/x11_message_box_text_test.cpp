// The message box's text as it is drawn: lines one below the other from the
// same left edge, the OK label on the button; and a server without any font
// still shows a box that can be answered.
// Before any X header: X11 defines None, a name gtest uses.
#include <gtest/gtest.h>

#include "host/x11/x11_message_box.h"

#include "message_box_fixture.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <stdlib.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace platform::x11::testing {
namespace {

// A run of rows of the box that hold black ink (text), and the columns it
// spans.
struct InkBand {
  int top = 0;
  int bottom = 0;
  int left = 1 << 30;
  int right = -1;
};

std::vector<InkBand> InkBands(Display* display, Window box, const Geometry& g) {
  std::vector<InkBand> bands;
  XImage* image = XGetImage(display, box, 0, 0, static_cast<unsigned>(g.width), static_cast<unsigned>(g.height),
                            AllPlanes, ZPixmap);
  if (!image) return bands;
  const unsigned long black = BlackPixel(display, DefaultScreen(display));
  bool inBand = false;
  for (int y = 0; y < g.height; ++y) {
    int left = -1, right = -1;
    for (int x = 0; x < g.width; ++x) {
      if (XGetPixel(image, x, y) != black) continue;
      if (left < 0) left = x;
      right = x;
    }
    if (left < 0) {
      inBand = false;
      continue;
    }
    if (!inBand) bands.push_back(InkBand{y, y});
    inBand = true;
    InkBand& band = bands.back();
    band.bottom = y;
    band.left = std::min(band.left, left);
    band.right = std::max(band.right, right);
  }
  XDestroyImage(image);
  return bands;
}

// The box paints on its first Expose, a moment after it shows.
std::vector<InkBand> InkOnceDrawn(Display* display, Window box, const Geometry& g, std::size_t expected) {
  std::vector<InkBand> bands;
  for (int i = 0; i < 100; ++i) {
    bands = InkBands(display, box, g);
    if (bands.size() >= expected) break;
    std::this_thread::sleep_for(20ms);
  }
  return bands;
}

TEST_F(MessageBoxOnX, LinesAreDrawnOneBelowTheOtherFromOneLeftEdgeAndOkOnTheButton) {
  const Window box = Show("WWWWWWWWWW\nWW\nWWWWW");
  ASSERT_NE(box, 0u);
  const Geometry g = desktop_->GeometryOf(box);
  const auto bands = InkOnceDrawn(desktopDisplay_, box, g, 4);
  ASSERT_EQ(bands.size(), 4u) << "three lines and the button's label";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bands[i].left, bands[0].left) << "line " << i;
  EXPECT_GT(bands[0].right, bands[2].right);
  EXPECT_GT(bands[2].right, bands[1].right);
  EXPECT_LT(bands[0].bottom, bands[1].top);
  EXPECT_LT(bands[1].bottom, bands[2].top);
  const InkBand& ok = bands[3];
  EXPECT_NEAR((ok.left + ok.right) / 2.0, g.width / 2.0, 2.0) << "the label is not centred";
  EXPECT_GT(ok.top, g.height / 2) << "the button is not at the bottom";
  Interrupt();
}

constexpr const char* kLongLine = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";

struct ShapeCase {
  const char* label;
  std::string text;
  int extraLines;    // beside the one line of "W"
  bool wider;        // than the box of "W"
};
// Named by its label in test output, not as a dump of its bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.label; }

class Shape : public MessageBoxOnX, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(Shape, TheTextSetsTheBoxSize) {
  Window box = Show("W");
  ASSERT_NE(box, 0u);
  const Geometry one = desktop_->GeometryOf(box);
  Interrupt();
  ASSERT_EQ(box_->AnswerWithin(3s), std::optional<int>(0));
  ASSERT_TRUE(TakeInterruptByte());

  box = Show(GetParam().text);
  ASSERT_NE(box, 0u);
  const Geometry other = desktop_->GeometryOf(box);
  if (GetParam().extraLines == 0) {
    EXPECT_EQ(other.height, one.height);
  } else {
    // A line of the "fixed" font is 13 pixels or more.
    EXPECT_GE(other.height - one.height, 12 * GetParam().extraLines);
  }
  if (GetParam().wider) {
    EXPECT_GT(other.width, one.width + 300);
  } else {
    EXPECT_EQ(other.width, one.width);
  }
  Interrupt();
}

INSTANTIATE_TEST_SUITE_P(X11Box, Shape,
                         ::testing::Values(ShapeCase{"SameText", "W", 0, false},
                                           ShapeCase{"ThreeLines", "W\nW\nW", 2, false},
                                           ShapeCase{"AnEmptyLineCounts", "W\n\nW", 2, false},
                                           ShapeCase{"OneLongLine", kLongLine, 0, true},
                                           ShapeCase{"LongLineUnderAShortOne", "W\n" + std::string(kLongLine), 1, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// The server's font path emptied: no core font at all can be had.
class MessageBoxWithoutFonts : public MessageBoxOnX {
 protected:
  static void SetUpTestSuite() {
    MessageBoxOnX::SetUpTestSuite();
    if (server_->Name().empty()) return;
    char dir[] = "/tmp/quorvalin-no-fonts-XXXXXX";
    if (!mkdtemp(dir)) return;
    fontDir_ = dir;
    // A font directory that lists no fonts.
    if (FILE* list = std::fopen((fontDir_ + "/fonts.dir").c_str(), "w")) {
      std::fputs("0\n", list);
      std::fclose(list);
    }
    if (Display* display = XOpenDisplay(server_->Name().c_str())) {
      char* path[] = {fontDir_.data()};
      XSetFontPath(display, path, 1);
      XCloseDisplay(display);
    }
  }
  static void TearDownTestSuite() {
    MessageBoxOnX::TearDownTestSuite();
    if (fontDir_.empty()) return;
    std::remove((fontDir_ + "/fonts.dir").c_str());
    rmdir(fontDir_.c_str());
  }
  static inline std::string fontDir_;
};

struct FontlessCase {
  const char* label;
  bool click;  // else Return
};
void PrintTo(const FontlessCase& c, std::ostream* os) { *os << c.label; }

class FontlessInputs : public MessageBoxWithoutFonts, public ::testing::WithParamInterface<FontlessCase> {};

TEST_P(FontlessInputs, ABoxWithoutTextStillShowsAndAnswers) {
  XFontStruct* font = XLoadQueryFont(desktopDisplay_, "fixed");
  if (font) XFreeFont(desktopDisplay_, font);
  ASSERT_EQ(font, nullptr) << "the server still has fonts";

  const Window box = Show("Some text\nthat cannot be drawn", MB_ICONQUESTION);
  ASSERT_NE(box, 0u) << "no box without fonts";
  const Geometry g = desktop_->GeometryOf(box);
  EXPECT_GT(g.width, 100);
  EXPECT_GT(g.height, 40);
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(InkBands(desktopDisplay_, box, g).empty()) << "text drawn without a font";
  if (GetParam().click) {
    desktop_->Click(g.x + g.width / 2, g.y + g.height - 26, Button1);
  } else {
    desktop_->Key(XK_Return);
  }
  EXPECT_EQ(box_->AnswerWithin(3s), std::optional<int>(IDOK));
}

INSTANTIATE_TEST_SUITE_P(X11Box, FontlessInputs,
                         ::testing::Values(FontlessCase{"Return", false}, FontlessCase{"ClickOnOk", true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace platform::x11::testing
