// The cursor: ShowCursor's display count, SetCursor's shape, what the host
// shows, and the system's cursor and icon handles.
#include <vector>

#include "user/system_images.h"
#include "window_test_support.h"

namespace {

using platform::testing::CursorDisplayCount;
using platform::testing::TestHost;

class CursorTest : public user_test::UserTest {};

TEST_F(CursorTest, ShowCursorCountsAndTheHostShowsThePointerFromZeroUp) {
  // The count is what ShowCursor returns after the change, and the pointer is visible while it is
  // 0 or more. After two hides the count is -2, so the first show gives -1 and the pointer is
  // still hidden.
  struct Step {
    BOOL show;
    int count;
    bool visible;
  };
  struct Case {
    const char* label;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"hide and show again", {{FALSE, -1, false}, {TRUE, 0, true}}},
      {"hidden twice needs two shows", {{FALSE, -1, false}, {FALSE, -2, false}, {TRUE, -1, false}, {TRUE, 0, true}}},
      {"shown above zero stays shown", {{TRUE, 1, true}, {FALSE, 0, true}, {FALSE, -1, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The framework runs SetUp once per test, not per row, so it is called again here. The two
    // checks after it confirm that the row starts at 0 with the pointer shown.
    SetUp();
    EXPECT_EQ(CursorDisplayCount(), 0);
    EXPECT_TRUE(TestHost().CursorVisible());
    for (const Step& step : c.steps) {
      EXPECT_EQ(ShowCursor(step.show), step.count);
      EXPECT_EQ(TestHost().CursorVisible(), step.visible) << "after ShowCursor(" << step.show << ")";
    }
  }
}

TEST_F(CursorTest, SetCursorWithNoShapeHidesThePointer) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  // SetCursor returns the shape it replaces, which is how the initial arrow is seen here and the
  // null shape two lines below.
  EXPECT_EQ(SetCursor(nullptr), arrow) << "a fresh process shows the arrow";
  EXPECT_FALSE(TestHost().CursorVisible());
  EXPECT_EQ(SetCursor(arrow), nullptr);
  EXPECT_TRUE(TestHost().CursorVisible());

  // The pointer needs both a count of at least 0 and a shape. Restoring the count alone is not
  // enough.
  ShowCursor(FALSE);
  SetCursor(nullptr);
  ShowCursor(TRUE);
  EXPECT_FALSE(TestHost().CursorVisible()) << "the count is back at 0 but no shape is set";
}

TEST_F(CursorTest, DefaultProcessingSetsTheClassCursorOverTheClientArea) {
  HWND window = user_test::CreateActiveWindow();
  SetCursor(nullptr);
  struct Case {
    const char* label;
    WORD hitTest;
    bool arrowSet;
  };
  const Case cases[] = {{"over the client area", HTCLIENT, true}, {"elsewhere", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Clearing the shape before each call means that an arrow found afterwards was set by
    // DefWindowProcA, not left by the row before.
    SetCursor(nullptr);
    // The low word is the hit test and the high word the mouse message, so over the client area
    // this is 0x02000001.
    const LPARAM lParam = static_cast<LPARAM>(c.hitTest | (static_cast<DWORD>(WM_MOUSEMOVE) << 16));
    // The result is FALSE in both rows, so it does not tell whether a shape was set; the check of
    // the current cursor does.
    EXPECT_EQ(DefWindowProcA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), lParam), FALSE);
    EXPECT_EQ(platform::testing::CurrentCursor(), c.arrowSet ? LoadCursorA(nullptr, IDC_ARROW) : nullptr);
  }
}

TEST_F(CursorTest, SystemImagesAndTheProgramsOwnModule) {
  // A null module asks for the system's images, while the program's handle asks for its own
  // resources, of which it has none.
  HMODULE program = GetModuleHandleA(nullptr);
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
  EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), platform::SystemArrowCursor());
  EXPECT_EQ(LoadCursorA(program, IDC_ARROW), nullptr) << "the module holds no cursor";
  EXPECT_EQ(LoadIconA(program, IDI_APPLICATION), nullptr) << "the module holds no icon";
  EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
  EXPECT_NE(static_cast<void*>(LoadIconA(nullptr, IDI_APPLICATION)), static_cast<void*>(LoadCursorA(nullptr, IDC_ARROW)));
}

}  // namespace
