// Showing, painting and focusing a window; the screen's size; the stock
// brush the background is painted with.
#include <vector>

#include "user/stock_objects.h"
#include "window_test_support.h"

namespace {

using platform::testing::HostWindowRecord;
using platform::testing::TestHost;
using user_test::CreateTestWindow;
using user_test::TheRecorder;
using Messages = std::vector<UINT>;

class WindowShowTest : public user_test::UserTest {};

TEST_F(WindowShowTest, ShowingActivatesAndUpdatingPaintsTheClassBackground) {
  HWND window = CreateTestWindow();
  TheRecorder().Clear();
  // ShowWindow returns whether the window was visible before the call: FALSE here, TRUE for the
  // two calls at the end, even for the one that hides it.
  EXPECT_EQ(ShowWindow(window, SW_SHOWDEFAULT), FALSE) << "it was hidden";
  EXPECT_TRUE(HostWindowRecord(window)->visible);
  EXPECT_EQ(platform::testing::ActiveWindow(), window);
  EXPECT_EQ(TheRecorder().Messages(), Messages{WM_ACTIVATEAPP});
  EXPECT_EQ(TheRecorder().delivered[0].wParam, static_cast<WPARAM>(TRUE));

  TheRecorder().Clear();
  EXPECT_EQ(UpdateWindow(window), TRUE);
  // WM_PAINT is recorded first because its default processing sends WM_ERASEBKGND from within, and
  // that fills the window with the class brush.
  EXPECT_EQ(TheRecorder().Messages(), (Messages{WM_PAINT, WM_ERASEBKGND}));
  EXPECT_EQ(HostWindowRecord(window)->paintedColor, RGB(0, 0, 0));
  EXPECT_EQ(HostWindowRecord(window)->paintCount, 1);

  TheRecorder().Clear();
  // The first update left nothing to repaint, so this one sends no WM_PAINT.
  UpdateWindow(window);
  EXPECT_TRUE(TheRecorder().delivered.empty()) << "nothing to paint until it is shown again";
  EXPECT_EQ(ShowWindow(window, SW_SHOWDEFAULT), TRUE);
  EXPECT_EQ(ShowWindow(window, SW_HIDE), TRUE);
  EXPECT_FALSE(HostWindowRecord(window)->visible);
}

TEST_F(WindowShowTest, WhatUpdatingPaints) {
  struct Case {
    const char* label;
    HBRUSH background;
    bool shown;
    COLORREF painted;
  };
  // CLR_INVALID stands for no painting at all. It differs from RGB(0, 0, 0), so an unpainted
  // window cannot pass for one painted black.
  const Case cases[] = {
      {"the stock black brush", static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), true, RGB(0, 0, 0)},
      {"the stock white brush", static_cast<HBRUSH>(GetStockObject(0)), true, RGB(255, 255, 255)},
      {"the hollow brush paints nothing", static_cast<HBRUSH>(GetStockObject(5)), true, CLR_INVALID},
      {"no brush paints nothing", nullptr, true, CLR_INVALID},
      {"a hidden window is not painted", static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), false, CLR_INVALID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Lets each case register "Painted" with its own brush; a second registration of the same name
    // would fail.
    SetUp();
    // The false makes the helper take the brush as given. With the default of true the stock black
    // brush would replace it, and the case without a brush could not be tested.
    user_test::RegisterTestClass("Painted", c.background, false);
    HWND window = CreateTestWindow("Painted");
    if (c.shown) ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    EXPECT_EQ(HostWindowRecord(window)->paintedColor, c.painted);
  }
}

TEST_F(WindowShowTest, FocusingAShownWindowMakesItActiveOnce) {
  HWND window = CreateTestWindow();
  // SetFocus returns the window that had the focus before: null now, the window itself on the
  // second call. A hidden window takes the focus without becoming active.
  EXPECT_EQ(SetFocus(window), nullptr);
  EXPECT_EQ(platform::testing::FocusWindow(), window);
  EXPECT_EQ(platform::testing::ActiveWindow(), nullptr) << "a hidden window is not active";
  EXPECT_TRUE(HostWindowRecord(window)->focused);

  ShowWindow(window, SW_SHOWDEFAULT);
  // Showing the window sent its WM_ACTIVATEAPP; with that cleared, one sent again by SetFocus
  // would stand out.
  TheRecorder().Clear();
  EXPECT_EQ(SetFocus(window), window);
  EXPECT_EQ(platform::testing::ActiveWindow(), window);
  EXPECT_TRUE(TheRecorder().delivered.empty()) << "already active: no second WM_ACTIVATEAPP";
}

TEST_F(WindowShowTest, TheScreenIsTheHostDesktop) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), platform::MemoryHost::kDefaultDesktopWidth);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), platform::MemoryHost::kDefaultDesktopHeight);
  // Changed after the first reads, so the second pair shows that the size is asked of the host
  // anew and not kept.
  TestHost().SetDesktopSize(1920, 1080);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  // A metric the layer does not serve gives 0.
  EXPECT_EQ(GetSystemMetrics(42), 0);
}

TEST_F(WindowShowTest, StockObjects) {
  HGDIOBJ black = GetStockObject(BLACK_BRUSH);
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(GetStockObject(BLACK_BRUSH), black);
  EXPECT_TRUE(platform::IsStockObject(black));
  // Starts as a value that is not black, so the check fails if the call leaves it unset.
  COLORREF color = CLR_INVALID;
  EXPECT_TRUE(platform::StockBrushColor(black, color));
  EXPECT_EQ(color, RGB(0, 0, 0));
  EXPECT_EQ(GetStockObject(-1), nullptr);
  EXPECT_EQ(GetStockObject(6), nullptr) << "no stock pens";
  EXPECT_FALSE(platform::IsStockObject(nullptr));
}

TEST_F(WindowShowTest, RegisteringAClassTwiceFails) {
  EXPECT_EQ(user_test::RegisterTestClass(), 0) << "the fixture registered it";
  // Differs from kTestClass in case alone, so it is the same class and registration returns 0; a
  // new name gets an atom other than 0.
  EXPECT_EQ(user_test::RegisterTestClass("QUORVALINTESTCLASS"), 0) << "names are compared without case";
  EXPECT_NE(user_test::RegisterTestClass("AnotherClass"), 0);
}

}  // namespace
