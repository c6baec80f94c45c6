// Losing the display: every surface answers DDERR_SURFACELOST until it is
// restored, Restore waits for the display, the primary brings its back
// buffer back, and restored memory holds no trace of the old picture.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ddraw_test_support.h"

namespace ddraw_test {
namespace {

using namespace platform::testing;
using platform::InputEvent;

// Handles what is queued for this thread's windows and returns once the queue is empty, without
// waiting for more.
void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// `lose` takes the window because an event has to name the window it is for; the other ways ignore
// it.
struct WayToLose {
  const char* name;
  std::function<void(HWND)> lose;
  std::function<void()> bringBack;
};

// The third way queues both events before any message is handled, so the display is back by the
// time a drawing call is made. The surfaces must be lost all the same, and `bringBack` has nothing
// left to do.
std::vector<WayToLose> WaysToLose() {
  return {
      {"test control", [](HWND) { LoseDisplay(); }, [] { BringDisplayBack(); }},
      {"host display unavailable", [](HWND) { TestHost().SetDisplayAvailable(false); },
       [] { TestHost().SetDisplayAvailable(true); }},
      {"display events, lost and back before the next call",
       [](HWND window) {
         InputEvent lost;
         lost.kind = InputEvent::Kind::DisplayLost;
         lost.window = HostWindowRecord(window)->id;
         // Copying the first event keeps the same window; only the kind changes.
         InputEvent back = lost;
         back.kind = InputEvent::Kind::DisplayBack;
         TestHost().PushInput(lost);
         TestHost().PushInput(back);
         PumpMessages();
       },
       [] {}},
  };
}

// The sheet gets a picture that varies over its whole area, so a restored surface can be compared
// with what it held before the loss.
class Loss : public DirectDrawTest {
 protected:
  void SetUp() override {
    DirectDrawTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(SetUpDisplayAndSheet());
    // The result is cut to 8 bits: at 300,5 the xor is 297, stored as 41.
    Paint(sheet, [](int x, int y) { return static_cast<std::uint8_t>(x ^ y); });
  }

  // Every call that reaches a surface's pixels, on each surface.
  void ExpectEveryDrawingCallLost(HRESULT expected) {
    DDBLTFX fx = FillFx(0);
    RECT cell{0, 0, 113, 118};
    DDSURFACEDESC desc = EmptyDesc();
    HDC dc = nullptr;
    struct Call {
      const char* name;
      std::function<HRESULT()> call;
    };
    // The order matters when calls succeed: the fill of the sheet comes after its Lock and GetDC,
    // so both must have been undone by then.
    for (const Call& c : std::vector<Call>{
             {"Blt on the back buffer",
              [&] { return backBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx); }},
             {"BltFast from the sheet", [&] { return backBuffer->BltFast(0, 0, sheet, &cell, DDBLTFAST_SRCCOLORKEY); }},
             {"Flip", [&] { return primary->Flip(nullptr, 0); }},
             {"Lock on the sheet", [&] { return sheet->Lock(nullptr, &desc, 0, nullptr); }},
             {"Lock on the primary", [&] { return primary->Lock(nullptr, &desc, 0, nullptr); }},
             {"GetDC on the sheet", [&] { return sheet->GetDC(&dc); }},
             {"Blt on the sheet", [&] { return sheet->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx); }},
         }) {
      SCOPED_TRACE(c.name);
      const HRESULT result = c.call();
      EXPECT_EQ(result, expected);
      // The clean-up is chosen by the text of the name: it must begin with "Lock", and the ending
      // "sheet" picks the sheet, anything else the primary. Renaming a call above can leave a
      // surface locked.
      if (result == DD_OK && std::string(c.name).starts_with("Lock")) {
        (std::string(c.name).ends_with("sheet") ? sheet : primary)->Unlock(nullptr);
      }
      // A device context that was handed out must be given back before the sheet is drawn on
      // again.
      if (result == DD_OK && std::string(c.name).starts_with("GetDC")) sheet->ReleaseDC(dc);
    }
  }
};

// All ways run on the same display and surfaces, so the restores at the end of each round are also
// the starting state of the next.
TEST_F(Loss, EverySurfaceIsLostUntilRestoredWhateverTookTheDisplay) {
  for (const WayToLose& way : WaysToLose()) {
    SCOPED_TRACE(way.name);
    way.lose(window);
    ExpectEveryDrawingCallLost(DDERR_SURFACELOST);
    EXPECT_TRUE(SurfaceIsLost(sheet));
    way.bringBack();
    ExpectEveryDrawingCallLost(DDERR_SURFACELOST);  // the display's return restores nothing

    // Two restores are enough for three surfaces, since the primary's covers the back buffer; the
    // sheet is not part of the chain and needs its own.
    EXPECT_EQ(primary->Restore(), DD_OK);
    EXPECT_EQ(sheet->Restore(), DD_OK);
    ExpectEveryDrawingCallLost(DD_OK);
  }
}

// Restore does not block while the display is away: it answers DDERR_WRONGMODE at once, and the
// caller has to try again later.
TEST_F(Loss, RestoreWaitsForTheDisplay) {
  LoseDisplay();
  EXPECT_EQ(primary->Restore(), DDERR_WRONGMODE);
  EXPECT_EQ(sheet->Restore(), DDERR_WRONGMODE);
  BringDisplayBack();
  EXPECT_EQ(primary->Restore(), DD_OK);
  EXPECT_EQ(primary->Restore(), DD_OK) << "restoring a surface that is not lost does nothing";
}

TEST_F(Loss, ThePrimaryBringsItsBackBufferBackAndTheBackBufferCannotRestoreItself) {
  LoseDisplay();
  BringDisplayBack();
  // Asked while the back buffer is still lost and the display is back, so the refusal is due to
  // the surface itself and not to the display.
  EXPECT_EQ(backBuffer->Restore(), DDERR_IMPLICITLYCREATED);
  ASSERT_EQ(primary->Restore(), DD_OK);
  EXPECT_FALSE(SurfaceIsLost(backBuffer));
  DDBLTFX fx = FillFx(0);
  EXPECT_EQ(backBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  EXPECT_TRUE(SurfaceIsLost(sheet)) << "the sheet waits for its own restore";
  RECT cell{0, 0, 113, 118};
  // The destination is usable again here, so the loss reported is that of the source.
  EXPECT_EQ(backBuffer->BltFast(0, 0, sheet, &cell, DDBLTFAST_SRCCOLORKEY), DDERR_SURFACELOST);
}

TEST_F(Loss, ARestoredSurfaceHoldsNoneOfItsOldPicture) {
  const DirectDrawFrame before = *SurfaceFrame(sheet);
  LoseDisplay();
  BringDisplayBack();
  ASSERT_EQ(sheet->Restore(), DD_OK);
  const DirectDrawFrame after = *SurfaceFrame(sheet);
  std::size_t same = 0;
  // Restored memory may match the old picture by chance, so equal bytes are counted and not
  // forbidden. For 684 x 476 = 325,584 pixels the limit is 5,087, about four times the 1,272 that
  // unrelated random bytes would give.
  for (std::size_t i = 0; i < before.indices.size(); ++i) same += before.indices[i] == after.indices[i];
  EXPECT_LT(same, before.indices.size() / 64) << "the program must load the picture again";
}

// A description, a key and the attached surface can be had without touching pixels. Setting the
// palette on the lost primary is the exception and is refused.
TEST_F(Loss, SettingsThatNeedNoPixelsStillWorkWhileLost) {
  LoseDisplay();
  DDSURFACEDESC desc = EmptyDesc();
  EXPECT_EQ(sheet->GetSurfaceDesc(&desc), DD_OK);
  DDCOLORKEY key{0, 0};
  EXPECT_EQ(sheet->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  DDSCAPS caps{DDSCAPS_BACKBUFFER};
  IDirectDrawSurface* attached = nullptr;
  EXPECT_EQ(primary->GetAttachedSurface(&caps, &attached), DD_OK);
  EXPECT_EQ(primary->SetPalette(palette), DDERR_SURFACELOST);
}

TEST_F(Loss, LeavingTheModeLosesTheSurfacesAndRestoreNeedsTheModeBack) {
  // Giving up exclusive mode counts as a loss of its own, with no display event involved.
  ASSERT_EQ(directDraw->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
  EXPECT_TRUE(SurfaceIsLost(primary));
  EXPECT_EQ(primary->Restore(), DDERR_WRONGMODE);
  // Both steps are repeated in the order of the first set-up, exclusive access and then the mode,
  // before Restore is tried again.
  TakeExclusiveMode();
  SetMode();
  EXPECT_EQ(primary->Restore(), DD_OK);
}

}  // namespace
}  // namespace ddraw_test
