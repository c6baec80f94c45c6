// Memory DCs and the handle rules: what SelectObject hands back, what may be
// deleted when, and that bad or stale handles fail instead of reaching
// anything.
#include "gdi_test_support.h"
#include "gdi_objects.h"
#include "kernel/call_log.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using gdi_test::LoadAsResource;

// Adds nothing to the shared fixture but a suite name. The reset before and after each test is
// what lets a test leave handles undeleted and expect the live counts to start at 0.
class DeviceContexts : public gdi_test::GdiTest {};

// A DC's default bitmap is reached here only by selecting another bitmap over it, since
// SelectObject returns the one it replaces. An empty layout loads the builder's default picture, 4
// by 3 at 8 bits, so its size can't be mistaken for the default's 1 by 1.
TEST_F(DeviceContexts, ANewMemoryDcHoldsTheOneByOneMonochromeDefault) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  HBITMAP bitmap = LoadAsResource({});
  HGDIOBJ previous = SelectObject(dc, bitmap);
  ASSERT_NE(previous, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObjectA(previous, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 1);
  EXPECT_EQ(info.bmHeight, 1);
  EXPECT_EQ(info.bmBitsPixel, 1);
  EXPECT_EQ(SelectObject(dc, previous), bitmap);  // selecting the default back hands the bitmap out
  EXPECT_TRUE(DeleteObject(previous));            // a stock object: harmless, and still there
  EXPECT_EQ(GetObjectA(previous, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_TRUE(DeleteDC(dc));
}

// Deleting a stock object reports success yet changes nothing: the second delete succeeds as well,
// and GetStockObject still returns the same handle.
TEST_F(DeviceContexts, DeletingAStockBrushIsHarmless) {
  HGDIOBJ brush = GetStockObject(BLACK_BRUSH);
  ASSERT_NE(brush, nullptr);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(GetStockObject(BLACK_BRUSH), brush);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(dc, brush), nullptr);  // only bitmaps go into memory DCs here
  DeleteDC(dc);
}

// A null argument asks for a DC with no model, but a deleted handle is not treated as null: it
// makes the call fail. The second DC is left for the fixture's reset.
TEST_F(DeviceContexts, ACompatibleDcCanBeMadeFromAnother) {
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(first);
  EXPECT_NE(second, nullptr);
  EXPECT_NE(second, first);
  DeleteDC(first);
  EXPECT_EQ(CreateCompatibleDC(first), nullptr);  // from a deleted one: none
}

TEST_F(DeviceContexts, ASelectedBitmapIsNotDeletedUntilItsDcIsGone) {
  HBITMAP bitmap = LoadAsResource({});
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bitmap);
  // The refused delete must leave the bitmap usable, which the pixel read through the DC confirms.
  // Deleting the DC ends the selection without deleting the bitmap, so the same call then
  // succeeds.
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_NE(GetPixel(dc, 0, 0), CLR_INVALID);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteObject(bitmap));
}

// The refused selection returns null, and the first DC keeps its bitmap: selecting it there again
// returns the bitmap itself as the previous object.
TEST_F(DeviceContexts, ABitmapIsSelectedIntoOneDcAtATime) {
  HBITMAP bitmap = LoadAsResource({});
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(nullptr);
  ASSERT_NE(SelectObject(first, bitmap), nullptr);
  EXPECT_EQ(SelectObject(second, bitmap), nullptr);
  EXPECT_EQ(SelectObject(first, bitmap), bitmap);  // again into the same DC: fine
  DeleteDC(first);
  EXPECT_NE(SelectObject(second, bitmap), nullptr);  // free once its DC is gone
  DeleteDC(second);
}

TEST_F(DeviceContexts, BadAndStaleHandlesFail) {
  HBITMAP bitmap = LoadAsResource({});
  HDC liveDc = CreateCompatibleDC(nullptr);
  HDC deletedDc = CreateCompatibleDC(nullptr);
  DeleteDC(deletedDc);
  HBITMAP deletedBitmap = LoadAsResource({});
  DeleteObject(deletedBitmap);
  // Gives the tables a real, readable address that no GDI call ever returned as a handle.
  static int notAnObject = 0;

  const struct {
    const char* label;
    HDC dc;
  } badDcs[] = {
      {"empty", nullptr},
      {"deleted", deletedDc},
      {"a bitmap's handle", reinterpret_cast<HDC>(bitmap)},
      {"an address", reinterpret_cast<HDC>(&notAnObject)},
      {"a small number", reinterpret_cast<HDC>(std::uintptr_t{4})},
  };
  // Each bad DC goes through every call, and through StretchBlt both as destination and as source,
  // with the live DC on the other side so that only one handle can cause the failure.
  for (const auto& c : badDcs) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(c.dc, 0, 0, RGB(1, 2, 3)), static_cast<COLORREF>(-1));
    EXPECT_EQ(SelectObject(c.dc, bitmap), nullptr);
    EXPECT_FALSE(StretchBlt(c.dc, 0, 0, 1, 1, liveDc, 0, 0, 1, 1, SRCCOPY));
    EXPECT_FALSE(StretchBlt(liveDc, 0, 0, 1, 1, c.dc, 0, 0, 1, 1, SRCCOPY));
    EXPECT_FALSE(DeleteDC(c.dc));
    // Null is skipped because CreateCompatibleDC accepts it and would return a new DC.
    if (c.dc) {
      EXPECT_EQ(CreateCompatibleDC(c.dc), nullptr);
    }
  }

  const struct {
    const char* label;
    HGDIOBJ object;
  } badObjects[] = {
      {"empty", nullptr},
      {"deleted", deletedBitmap},
      {"a DC's handle", liveDc},
      {"an address", &notAnObject},
  };
  // GetObjectA reports failure as 0 bytes written. The live DC's own handle is in this table, so
  // DeleteObject has to refuse it and leave the DC working for the check after the loop.
  for (const auto& c : badObjects) {
    SCOPED_TRACE(c.label);
    BITMAP info{};
    EXPECT_EQ(GetObjectA(c.object, sizeof info, &info), 0);
    EXPECT_EQ(SelectObject(liveDc, c.object), nullptr);
    EXPECT_FALSE(DeleteObject(c.object));
  }
  EXPECT_NE(GetPixel(liveDc, 0, 0), CLR_INVALID);  // the live DC was left alone throughout
}

// The bitmap is still selected when the reset comes, so the reset has to clear both in spite of
// the rule that a selected bitmap can't be deleted. The new DC's handle must differ from the old
// one, or the stale value would reach the new DC.
TEST_F(DeviceContexts, ResetFreesEverythingAndOldHandlesStayInvalid) {
  HBITMAP bitmap = LoadAsResource({});
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bitmap);
  platform::ResetGdiState();
  BITMAP info{};
  EXPECT_EQ(GetObjectA(bitmap, sizeof info, &info), 0);
  EXPECT_FALSE(DeleteDC(dc));
  HDC fresh = CreateCompatibleDC(nullptr);
  EXPECT_NE(fresh, dc);
  // Black is 0 and CLR_INVALID is not, so this also shows that the read succeeded.
  EXPECT_EQ(GetPixel(fresh, 0, 0), RGB(0, 0, 0));  // a fresh default bitmap, black
}

// What tests count to find a leak: every bitmap and DC until it is given
// back, the memory DCs' shared default bitmap never.
TEST_F(DeviceContexts, LiveBitmapsAndDcsAreCountedUntilGivenBack) {
  namespace pt = platform::testing;
  EXPECT_EQ(pt::LiveBitmaps(), 0);
  EXPECT_EQ(pt::LiveDeviceContexts(), 0);
  HBITMAP bitmap = LoadAsResource({});
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(pt::LiveBitmaps(), 1) << "the DC's default bitmap is not the program's";
  EXPECT_EQ(pt::LiveDeviceContexts(), 1);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  // The surface creates its DC in its constructor and deletes it in its destructor at the end of
  // the test. That DC is the one still counted after the memory DC is deleted, and its pixels
  // never count as a bitmap, since the bitmap count reaches 0 while the surface is alive.
  gdi_test::Surface surface(4, 4, gdi_test::DistinctPalette());
  EXPECT_EQ(pt::LiveDeviceContexts(), 2) << "a DC over surface pixels too";
  SelectObject(dc, previous);
  DeleteDC(dc);
  EXPECT_EQ(pt::LiveDeviceContexts(), 1);
  DeleteObject(bitmap);
  EXPECT_EQ(pt::LiveBitmaps(), 0);
}

// The first DC gets its default bitmap back before it is deleted; the second is deleted with the
// bitmap still selected, so the two DeleteDC entries name different bitmaps. The last two calls
// use the dead handle and log none for what it held or returned.
TEST_F(DeviceContexts, SelectAndDeleteAreLoggedWithWhatTheyHold) {
  platform::SetCallLogEnabled(true);
  platform::ClearCallLog();
  HBITMAP bitmap = LoadAsResource({});
  HDC kept = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(kept, bitmap);
  SelectObject(kept, previous);
  DeleteDC(kept);
  HDC left = CreateCompatibleDC(nullptr);
  SelectObject(left, bitmap);
  DeleteDC(left);
  DeleteDC(left);
  SelectObject(left, bitmap);
  // Loading the bitmap and creating the DCs add no entries, so seven calls give seven lines. A
  // select entry names the object passed and the one returned; a delete entry names what the DC
  // held and the result.
  const std::vector<std::string> expected = {
      "SelectObject(bitmap)=default bitmap", "SelectObject(default bitmap)=bitmap", "DeleteDC(default bitmap)=1",
      "SelectObject(bitmap)=default bitmap", "DeleteDC(bitmap)=1", "DeleteDC(none)=0",
      "SelectObject(bitmap)=none",
  };
  EXPECT_EQ(platform::CallLogEntries(), expected);
  // Logging is switched off again so that it doesn't carry over into later tests. The bitmap can
  // be deleted here because the DC that held it is gone.
  platform::SetCallLogEnabled(false);
  DeleteObject(bitmap);
}

}  // namespace
