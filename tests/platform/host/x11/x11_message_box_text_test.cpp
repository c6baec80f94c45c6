// What the X box shows: the layer's own picture of it (text, caption strip,
// icon, button), pixel for pixel on a true-colour screen and within the
// colours a screen of 16 or 8 bits has; its button held down while the
// pointer holds it; the same whatever core fonts the server has, since it
// uses none; and with no font at all, no box and one line on stderr.
// Before any X header: X11 defines None, a name gtest uses.
#include <gtest/gtest.h>

#include "host/message_box/message_box.h"
#include "host/x11/x11_message_box.h"

#include "../message_box/chosen_fonts.h"
#include "message_box_fixture.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <stdlib.h>

#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace platform::x11::testing {
namespace {

using message_box::DrawMessageBox;
using message_box::MessageBoxPicture;
using message_box::testing::ChosenFonts;
using message_box::testing::kDejaVuFolder;

// The window's pixels as colours (0x00RRGGBB), whatever the visual.
std::vector<std::uint32_t> ColoursOf(Display* display, Window window, int width, int height) {
  std::vector<std::uint32_t> colours;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (!image) return colours;
  const int screen = DefaultScreen(display);
  std::map<unsigned long, std::uint32_t> known;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      auto found = known.find(pixel);
      if (found == known.end()) {
        XColor colour{};
        colour.pixel = pixel;
        XQueryColor(display, DefaultColormap(display, screen), &colour);
        found = known.emplace(pixel, ((colour.red >> 8) << 16) | ((colour.green >> 8) << 8) | (colour.blue >> 8)).first;
      }
      colours.push_back(found->second);
    }
  XDestroyImage(image);
  return colours;
}

int Difference(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
  return most;
}

// Waits (a few seconds at most: the box paints on its Expose) until the
// window shows the picture, each channel within tolerance; what differs
// when it never does.
::testing::AssertionResult ShowsPicture(Display* display, Window window, const MessageBoxPicture& picture,
                                        int tolerance) {
  std::string last;
  for (int i = 0; i < 150; ++i) {
    const auto colours = ColoursOf(display, window, picture.width, picture.height);
    int wrong = 0, worst = 0;
    for (std::size_t p = 0; p < colours.size() && p < picture.pixels.size(); ++p) {
      const int difference = Difference(colours[p], picture.pixels[p]);
      worst = std::max(worst, difference);
      if (difference > tolerance) ++wrong;
    }
    if (colours.size() == picture.pixels.size() && wrong == 0) return ::testing::AssertionSuccess();
    last = std::to_string(wrong) + " of " + std::to_string(picture.pixels.size()) +
           " pixels differ, by at most " + std::to_string(worst);
    std::this_thread::sleep_for(20ms);
  }
  return ::testing::AssertionFailure() << "the window never showed the picture: " << last;
}

// Shows a box and checks that its window is its picture, with the button
// up, then held down while the pointer holds it, then up again once the
// pointer lets go off it.
void ExpectShowsItsPicture(const std::function<Window(const std::string&, UINT)>& show,
                           Display* desktop, const Desktop& tools, const std::string& caption, int tolerance) {
  const std::string text = "Quorvalin Screen Saver version.1.2\n\nWWW";
  const int screen = DefaultScreen(desktop);
  const Window box = show(text, MB_ICONEXCLAMATION);
  ASSERT_NE(box, 0u);
  const auto up = DrawMessageBox(text.c_str(), caption.c_str(), MB_ICONEXCLAMATION, false,
                                 DisplayWidth(desktop, screen), DisplayHeight(desktop, screen));
  const auto down = DrawMessageBox(text.c_str(), caption.c_str(), MB_ICONEXCLAMATION, true,
                                   DisplayWidth(desktop, screen), DisplayHeight(desktop, screen));
  ASSERT_TRUE(up && down);
  const Geometry g = tools.GeometryOf(box);
  ASSERT_EQ(g.width, up->width);
  ASSERT_EQ(g.height, up->height);
  EXPECT_TRUE(ShowsPicture(desktop, box, *up, tolerance)) << "with the button up";
  const int buttonX = g.x + static_cast<int>(up->okButton.left + up->okButton.right) / 2;
  const int buttonY = g.y + static_cast<int>(up->okButton.top + up->okButton.bottom) / 2;
  tools.Press(buttonX, buttonY, Button1);
  EXPECT_TRUE(ShowsPicture(desktop, box, *down, tolerance)) << "with the button held down";
  tools.Release(g.x + 3, g.y + 3, Button1);
  EXPECT_TRUE(ShowsPicture(desktop, box, *up, tolerance)) << "with the button let go off it";
}

class MessageBoxPicture24 : public MessageBoxOnX {
 protected:
  ChosenFonts fonts_{{kDejaVuFolder}};
};

TEST_F(MessageBoxPicture24, TheWindowShowsThePicturePixelForPixel) {
  ExpectShowsItsPicture(
      [this](const std::string& text, UINT style) { return Show(text, style); }, desktopDisplay_, *desktop_,
      caption_, 0);
  Interrupt();
}

// A screen of another depth, for the fixture's suite.
template <int kDepth>
class MessageBoxAtDepth : public MessageBoxOnX {
 protected:
  static void SetUpTestSuite() {
    server_ = new PrivateXvfb({"-screen", "0", "1024x768x" + std::to_string(kDepth)});
  }
  ChosenFonts fonts_{{kDejaVuFolder}};
};

// 5 and 6 bits a channel.
using MessageBoxPicture16 = MessageBoxAtDepth<16>;
TEST_F(MessageBoxPicture16, TheWindowShowsThePictureInTheScreensColours) {
  ASSERT_EQ(DefaultDepth(desktopDisplay_, DefaultScreen(desktopDisplay_)), 16);
  ExpectShowsItsPicture(
      [this](const std::string& text, UINT style) { return Show(text, style); }, desktopDisplay_, *desktop_,
      caption_, 8);
  Interrupt();
}

// A colormap: the box takes four levels a channel from it.
using MessageBoxPicture8 = MessageBoxAtDepth<8>;
TEST_F(MessageBoxPicture8, TheWindowShowsThePictureThroughTheColormap) {
  ASSERT_EQ(DefaultDepth(desktopDisplay_, DefaultScreen(desktopDisplay_)), 8);
  ExpectShowsItsPicture(
      [this](const std::string& text, UINT style) { return Show(text, style); }, desktopDisplay_, *desktop_,
      caption_, 43);
  Interrupt();
}

// The text sets the window's size, as the picture's.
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
    // A line of text is 13 pixels or more.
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

// The server's font path emptied: no core font at all can be had, and the
// box, which needs none, is the same.
class MessageBoxWithoutCoreFonts : public MessageBoxOnX {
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
  ChosenFonts fonts_{{kDejaVuFolder}};
};

struct FontlessCase {
  const char* label;
  bool click;  // else Return
};
void PrintTo(const FontlessCase& c, std::ostream* os) { *os << c.label; }

class FontlessInputs : public MessageBoxWithoutCoreFonts, public ::testing::WithParamInterface<FontlessCase> {};

TEST_P(FontlessInputs, TheBoxShowsItsPictureAndAnswers) {
  XFontStruct* font = XLoadQueryFont(desktopDisplay_, "fixed");
  if (font) XFreeFont(desktopDisplay_, font);
  ASSERT_EQ(font, nullptr) << "the server still has fonts";
  ExpectShowsItsPicture([this](const std::string& text, UINT style) { return Show(text, style); }, desktopDisplay_,
                        *desktop_, caption_, 0);
  const Geometry g = desktop_->GeometryOf(desktop_->TopLevelNamed(caption_));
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

// fontconfig pointed at a configuration without fonts.
class MessageBoxWithoutAnyFont : public MessageBoxOnX {
 protected:
  ChosenFonts fonts_{{}};
};

TEST_F(MessageBoxWithoutAnyFont, NoWindowOneLineOnStderrAndTheAnswerZero) {
  MessageBoxRequest request;
  request.text = "Some text";
  request.caption = "DirectX Quorvalin";
  request.style = MB_ICONEXCLAMATION;
  ::testing::internal::CaptureStderr();
  const int answer = ShowMessageBox(boxDisplay_, request, interrupt_[0]);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(said, "quorvalin: no font to draw the message box \"DirectX Quorvalin\" with: it is not shown\n");
  XSync(desktopDisplay_, False);
  EXPECT_EQ(desktop_->TopLevelNamed("DirectX Quorvalin"), 0u);
  // Not even an unmapped one: the root has no child of that name.
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  ASSERT_TRUE(XQueryTree(desktopDisplay_, DefaultRootWindow(desktopDisplay_), &root, &parent, &children, &count));
  for (unsigned i = 0; i < count; ++i) {
    const auto name = desktop_->Read(children[i], "WM_NAME");
    EXPECT_FALSE(name && std::string(name->bytes.begin(), name->bytes.end()) == "DirectX Quorvalin");
  }
  if (children) XFree(children);
}

}  // namespace
}  // namespace platform::x11::testing
