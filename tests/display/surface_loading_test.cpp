// CreateSurfaceFromBitmap, CopyBitmapToSurface, ReloadBitmapIntoSurface,
// MatchColorToSurface and SetSourceColorKey on the layer's DirectDraw.
#include "display_fixture.h"

namespace saver_test {
namespace {

// Holds the primary surface, its palette and the sheets a test makes, so a test can load the
// bitmap through the saver's loaders and compare the pixels with the indices TestSheetIndex gives.
// Apart from the last test, which builds the display through SetUpDisplay, a test starts with
// DisplayWithSheetPalette. It then hands each sheet it means to keep to Keep and leaves the
// releasing to TearDown. A test that loops over table rows calls StartAfresh after each row.
class SurfaceLoadingTest : public DisplayTest {
 protected:
  // The display as the loaders find it at set-up: the mode set, a primary
  // whose palette is the test sheet's colours.
  IDirectDraw* DisplayWithSheetPalette() {
    // Registered first, because LoadPaletteFromBitmap below looks the bitmap up by this name.
    pt::SetProgramResources({{"QUORVALIN", TestSheetResource()}});
    IDirectDraw* directDraw = DirectDrawInMode();
    DDSURFACEDESC description = {};
    // DirectDraw refuses a description whose dwSize is not filled in.
    description.dwSize = sizeof(description);
    description.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    description.dwBackBufferCount = 1;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value;
    // hence the null checks before SetPalette.
    EXPECT_EQ(directDraw->CreateSurface(&description, &primary_, nullptr), DD_OK);
    palette_ = LoadPaletteFromBitmap(directDraw, "QUORVALIN");
    EXPECT_NE(palette_, nullptr);
    // The loaders copy by colour and the display palette turns colours into indices, so the pixel
    // comparisons hold only with the sheet's own palette attached.
    if (primary_ && palette_) primary_->SetPalette(palette_);
    return directDraw;
  }

  // The surfaces and the palette were made from the DirectDraw object, so they go before the base
  // class takes down the rest.
  void TearDown() override {
    ReleaseOwnObjects();
    DisplayTest::TearDown();
  }

  // A fresh process with the saver window again, for the next row of a
  // table.
  void StartAfresh() {
    ReleaseOwnObjects();
    if (directDraw_) directDraw_->Release();
    // Cleared so that the released pointer is not released a second time.
    directDraw_ = nullptr;
    DisplayTest::SetUp();
  }

  // Can be called repeatedly: the list is emptied and both pointers are nulled, so TearDown after
  // StartAfresh releases nothing twice.
  void ReleaseOwnObjects() {
    for (IDirectDrawSurface* surface : made_) surface->Release();
    made_.clear();
    if (palette_) palette_->Release();
    if (primary_) primary_->Release();
    palette_ = nullptr;
    primary_ = nullptr;
  }

  // Writes the palette index itself, with no colour matching; a null area fills the whole surface.
  // The ASSERT leaves only this function, so the calling test goes on after a failed fill.
  static void Fill(IDirectDrawSurface* surface, std::uint8_t index, RECT* area = nullptr) {
    DDBLTFX fill = {};
    fill.dwSize = sizeof(fill);
    fill.dwFillColor = index;
    ASSERT_EQ(surface->Blt(area, nullptr, nullptr, DDBLT_COLORFILL, &fill), DD_OK);
  }

  // Sizes of 0 without LR_DEFAULTSIZE keep the bitmap's own size. The caller owns the handle and
  // must delete it.
  static HBITMAP LoadSheetBitmap() {
    return static_cast<HBITMAP>(
        LoadImageA(GetModuleHandleA(nullptr), "QUORVALIN", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  }

  // Takes over the caller's reference and returns the pointer unchanged. Null is not recorded, so
  // ReleaseOwnObjects need not check for it.
  IDirectDrawSurface* Keep(IDirectDrawSurface* surface) {
    if (surface) made_.push_back(surface);
    return surface;
  }

  static void ExpectHoldsTestSheet(IDirectDrawSurface* surface) {
    auto frame = pt::SurfaceFrame(surface);
    ASSERT_TRUE(frame.has_value());
    ASSERT_EQ(frame->width, kSheetWidth);
    ASSERT_EQ(frame->height, kSheetHeight);
    int mismatches = 0;
    // Both loops stop at five mismatches; a wholly wrong sheet would otherwise report 684 x 476 =
    // 325,584 failures.
    for (int y = 0; y < kSheetHeight && mismatches < 5; ++y)
      for (int x = 0; x < kSheetWidth && mismatches < 5; ++x)
        if (frame->At(x, y) != TestSheetIndex(x, y)) {
          ++mismatches;
          ADD_FAILURE() << "(" << x << ", " << y << ") holds " << int(frame->At(x, y)) << ", expected "
                        << int(TestSheetIndex(x, y));
        }
  }

  IDirectDrawSurface* primary_ = nullptr;
  IDirectDrawPalette* palette_ = nullptr;
  // One owned reference for each surface given to Keep.
  std::vector<IDirectDrawSurface*> made_;
};

TEST_F(SurfaceLoadingTest, TheSheetIsCopiedPixelForPixelInVideoMemory) {
  IDirectDraw* directDraw = DisplayWithSheetPalette();
  // Drops the primary's own CreateSurface from the log, so that the single creation counted below
  // is the sheet's.
  pt::ClearDirectDrawCalls();
  IDirectDrawSurface* sheet = Keep(CreateSurfaceFromBitmap(directDraw, "QUORVALIN", 0, 0));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(pt::SurfaceRoleOf(sheet), pt::DirectDrawSurfaceRole::VideoMemory);
  const auto creations = pt::DirectDrawCalls("CreateSurface");
  ASSERT_EQ(creations.size(), 1u);
  EXPECT_EQ(creations[0].value, static_cast<DWORD>(DDSCAPS_OFFSCREENPLAIN));
  // No DDSD_PIXELFORMAT among the flags: the surface takes the display's format, which the 8-bit
  // check below confirms.
  EXPECT_EQ(creations[0].flags, static_cast<DWORD>(DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH));
  DDSURFACEDESC description = {};
  description.dwSize = sizeof(description);
  ASSERT_EQ(sheet->GetSurfaceDesc(&description), DD_OK);
  EXPECT_EQ(description.dwWidth, 684u);
  EXPECT_EQ(description.dwHeight, 476u);
  EXPECT_EQ(description.ddpfPixelFormat.dwRGBBitCount, 8u);
  ExpectHoldsTestSheet(sheet);
}

TEST_F(SurfaceLoadingTest, AnExplicitWholeRectangleCopiesTheSame) {
  IDirectDraw* directDraw = DisplayWithSheetPalette();
  IDirectDrawSurface* sheet = Keep(CreateSurfaceFromBitmap(directDraw, "QUORVALIN", 0, 0));
  ASSERT_NE(sheet, nullptr);
  // Wipes out the first copy, so the sheet found at the end can only come from the explicit copy
  // below.
  Fill(sheet, 9);
  HBITMAP bitmap = LoadSheetBitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(CopyBitmapToSurface(sheet, bitmap, 0, 0, 684, 476), DD_OK);
  DeleteObject(bitmap);
  ExpectHoldsTestSheet(sheet);
}

TEST_F(SurfaceLoadingTest, OutOfVideoMemoryTheSheetGoesToSystemMemoryOnce) {
  IDirectDraw* directDraw = DisplayWithSheetPalette();
  // Room for 1000 more is far too little for a sheet of 325,584 pixels, so the first creation
  // fails while system memory stays open.
  pt::SetVideoMemoryBudget(pt::VideoMemoryInUse() + 1000);
  pt::ClearDirectDrawCalls();
  IDirectDrawSurface* sheet = Keep(CreateSurfaceFromBitmap(directDraw, "QUORVALIN", 0, 0));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(pt::SurfaceRoleOf(sheet), pt::DirectDrawSurfaceRole::SystemMemory);
  const auto creations = pt::DirectDrawCalls("CreateSurface");
  ASSERT_EQ(creations.size(), 2u);
  EXPECT_EQ(creations[0].value, static_cast<DWORD>(DDSCAPS_OFFSCREENPLAIN));
  EXPECT_EQ(creations[1].value, static_cast<DWORD>(DDSCAPS_SYSTEMMEMORY)) << "in place of, not added to";
  ExpectHoldsTestSheet(sheet);
}

TEST_F(SurfaceLoadingTest, WithNoMemoryAtAllThereIsNoSheet) {
  IDirectDraw* directDraw = DisplayWithSheetPalette();
  // Both limits are set to exactly what is in use, after the primary exists, so neither has room
  // for one more surface.
  pt::SetVideoMemoryBudget(pt::VideoMemoryInUse());
  pt::SetSystemMemoryLimit(pt::SystemMemoryInUse());
  const int surfacesBefore = pt::LiveSurfaces();
  pt::ClearDirectDrawCalls();
  EXPECT_EQ(CreateSurfaceFromBitmap(directDraw, "QUORVALIN", 0, 0), nullptr);
  // One try in video memory and one in system memory, with no third.
  EXPECT_EQ(pt::DirectDrawCalls("CreateSurface").size(), 2u);
  EXPECT_EQ(pt::LiveSurfaces(), surfacesBefore);
}

// Whatever happens to the sheet's surface, the bitmap loaded for it is freed
// and the memory DC it was read through is gone, with its own bitmap put back
// before it went; a surface that was made is returned even when the copy
// into it failed.
struct SheetOutcomeCase {
  const char* name;
  const char* failingCall;  // nullptr: none
  HRESULT answer;
  // How many calls in a row get the answer: for CreateSurface, 1 refuses only the video memory try
  // and 2 refuses the system memory one as well.
  int count;
  bool noMemory;
  bool surfaceReturned;
  int copies;  // memory DCs made to copy through
};

TEST_F(SurfaceLoadingTest, TheBitmapIsFreedOnEveryPath) {
  // Without a surface there is nothing to copy into, so those rows expect no memory DC. The last
  // two rows still expect one, as the memory DC is made before the failing call is reached.
  const SheetOutcomeCase cases[] = {
      {"made in video memory", nullptr, DD_OK, 0, false, true, 1},
      {"made in system memory", "CreateSurface", DDERR_OUTOFVIDEOMEMORY, 1, false, true, 1},
      {"neither memory has room", nullptr, DD_OK, 0, true, false, 0},
      {"both creations refused", "CreateSurface", DDERR_OUTOFMEMORY, 2, false, false, 0},
      {"no device context for the copy", "GetDC", DDERR_CANTCREATEDC, 1, false, true, 1},
      {"no description for the copy", "GetSurfaceDesc", DDERR_SURFACELOST, 1, false, true, 1},
  };
  for (const SheetOutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    IDirectDraw* directDraw = DisplayWithSheetPalette();
    const int bitmapsBefore = pt::LiveBitmaps();
    const int dcsBefore = pt::LiveDeviceContexts();
    if (c.noMemory) {
      pt::SetVideoMemoryBudget(pt::VideoMemoryInUse());
      pt::SetSystemMemoryLimit(pt::SystemMemoryInUse());
    }
    // Armed only after the display is built; earlier, the primary's own CreateSurface would use up
    // the answer.
    if (c.failingCall) pt::AnswerDirectDrawCall(c.failingCall, c.answer, c.count);
    pt::ClearCallLog();
    IDirectDrawSurface* sheet = Keep(CreateSurfaceFromBitmap(directDraw, "QUORVALIN", 0, 0));
    EXPECT_EQ(sheet != nullptr, c.surfaceReturned);
    EXPECT_EQ(pt::LiveBitmaps(), bitmapsBefore) << "the loaded bitmap is freed";
    EXPECT_EQ(pt::LiveDeviceContexts(), dcsBefore) << "no device context is left";
    std::vector<std::string> deletions;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    for (const std::string& entry : pt::CallLog())
      if (entry.rfind("DeleteDC(", 0) == 0) deletions.push_back(entry);
    // The expected list repeats the entry c.copies times; with 0 it is empty, and any DeleteDC at
    // all fails the row.
    EXPECT_EQ(deletions, std::vector<std::string>(c.copies, "DeleteDC(default bitmap)=1"))
        << "the memory DC holds its own bitmap again when it is deleted";

    // The next row's DisplayWithSheetPalette overwrites primary_ and palette_, so this row's
    // objects must be released before it.
    StartAfresh();
  }
}

TEST_F(SurfaceLoadingTest, AReloadFreesItsBitmapWhetherOrNotTheCopyWorked) {
  IDirectDraw* directDraw = DisplayWithSheetPalette();
  IDirectDrawSurface* sheet = Keep(CreateSurfaceFromBitmap(directDraw, "QUORVALIN", 0, 0));
  ASSERT_NE(sheet, nullptr);
  // Counted after the first load, so only what the reloads leave behind can change the numbers.
  const int bitmapsBefore = pt::LiveBitmaps();
  const int dcsBefore = pt::LiveDeviceContexts();
  // The same value serves as the answer given to GetDC and as the result expected from the reload.
  // The good pass comes first, before any failure is armed.
  for (HRESULT getDc : {DD_OK, DDERR_CANTCREATEDC}) {
    SCOPED_TRACE(getDc == DD_OK ? "copied" : "no device context");
    if (getDc != DD_OK) pt::AnswerDirectDrawCall("GetDC", getDc);
    EXPECT_EQ(ReloadBitmapIntoSurface(sheet, "QUORVALIN"), getDc);
    EXPECT_EQ(pt::LiveBitmaps(), bitmapsBefore);
    EXPECT_EQ(pt::LiveDeviceContexts(), dcsBefore);
  }
}

TEST_F(SurfaceLoadingTest, AMissingBitmapGivesNoSurfaceAndReloadFails) {
  IDirectDraw* directDraw = DisplayWithSheetPalette();
  // Only now, because the palette had to be loaded from the resource first.
  pt::ClearProgramResources();
  pt::ClearDirectDrawCalls();
  EXPECT_EQ(CreateSurfaceFromBitmap(directDraw, "QUORVALIN", 0, 0), nullptr);
  EXPECT_TRUE(pt::DirectDrawCalls("CreateSurface").empty());
  EXPECT_EQ(pt::FileOpenAttempts(), std::vector<std::string>{"QUORVALIN"}) << "the file after the resource";
  // The primary is a real surface, so the failure comes from the missing bitmap and not from a
  // missing surface.
  EXPECT_EQ(ReloadBitmapIntoSurface(primary_, "QUORVALIN"), E_FAIL);
}

TEST_F(SurfaceLoadingTest, TheFileIsTheFallbackWhenTheModuleHasNoResource) {
  IDirectDraw* directDraw = DisplayWithSheetPalette();
  // A bitmap resource lacks the 14-byte file header that a .bmp file starts with, so one is put in
  // front of the resource's bytes.
  std::vector<std::uint8_t> file(14, 0);
  file[0] = 'B';
  file[1] = 'M';
  const std::vector<std::uint8_t> resource = TestSheetResource();
  file.insert(file.end(), resource.begin(), resource.end());
  Put32(file, 2, static_cast<std::uint32_t>(file.size()));
  // Where the pixels start: 14 bytes of file header, 40 of info header and 256 colours of 4 bytes,
  // 1078 in all.
  Put32(file, 10, 14 + 40 + 1024);
  pt::ClearProgramResources();
  pt::SetMemoryFiles({{"QUORVALIN", file}});
  IDirectDrawSurface* sheet = Keep(CreateSurfaceFromBitmap(directDraw, "QUORVALIN", 0, 0));
  ASSERT_NE(sheet, nullptr);
  ExpectHoldsTestSheet(sheet);
}

TEST_F(SurfaceLoadingTest, ACopyWithoutBitmapOrSurfaceFails) {
  IDirectDraw* directDraw = DisplayWithSheetPalette();
  IDirectDrawSurface* sheet = Keep(CreateSurfaceFromBitmap(directDraw, "QUORVALIN", 0, 0));
  HBITMAP bitmap = LoadSheetBitmap();
  // Each argument is left out in turn, then both, so that neither check can hide behind the other.
  EXPECT_EQ(CopyBitmapToSurface(sheet, nullptr, 0, 0, 0, 0), E_FAIL);
  EXPECT_EQ(CopyBitmapToSurface(nullptr, bitmap, 0, 0, 0, 0), E_FAIL);
  EXPECT_EQ(CopyBitmapToSurface(nullptr, nullptr, 0, 0, 0, 0), E_FAIL);
  DeleteObject(bitmap);
}

TEST_F(SurfaceLoadingTest, ACopyThatCannotGetTheDeviceContextLeavesTheSurface) {
  IDirectDraw* directDraw = DisplayWithSheetPalette();
  IDirectDrawSurface* sheet = Keep(CreateSurfaceFromBitmap(directDraw, "QUORVALIN", 0, 0));
  ASSERT_NE(sheet, nullptr);
  // A known value in every pixel shows whether the failed reload wrote anything.
  Fill(sheet, 42);
  pt::AnswerDirectDrawCall("GetDC", DDERR_CANTCREATEDC);
  EXPECT_EQ(ReloadBitmapIntoSurface(sheet, "QUORVALIN"), DDERR_CANTCREATEDC);
  auto frame = pt::SurfaceFrame(sheet);
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->At(0, 0), 42);
  // The corner opposite (0, 0): the last column is 684 - 1 and the last row 476 - 1.
  EXPECT_EQ(frame->At(683, 475), 42);

  // A lost surface is restored by the copy itself.
  pt::ClearDirectDrawFaults();
  EXPECT_EQ(ReloadBitmapIntoSurface(sheet, "QUORVALIN"), DD_OK);
  ExpectHoldsTestSheet(sheet);
}

TEST_F(SurfaceLoadingTest, ADescriptionThatCannotBeReadMeansNoCopy) {
  IDirectDraw* directDraw = DisplayWithSheetPalette();
  IDirectDrawSurface* sheet = Keep(CreateSurfaceFromBitmap(directDraw, "QUORVALIN", 0, 0));
  ASSERT_NE(sheet, nullptr);
  pt::AnswerDirectDrawCall("GetSurfaceDesc", DDERR_SURFACELOST);
  pt::ClearDirectDrawCalls();
  EXPECT_EQ(ReloadBitmapIntoSurface(sheet, "QUORVALIN"), DDERR_SURFACELOST);
  // The description is read before the surface's device context is asked for, so a failure there
  // leaves no context to give back.
  EXPECT_TRUE(pt::DirectDrawCalls("GetDC").empty());
}

TEST_F(SurfaceLoadingTest, BlackMatchesIndexZeroAndPixelZeroIsPutBack) {
  IDirectDraw* directDraw = DisplayWithSheetPalette();
  IDirectDrawSurface* sheet = Keep(CreateSurfaceFromBitmap(directDraw, "QUORVALIN", 0, 0));
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(pt::SurfaceFrame(sheet)->At(0, 0), TestSheetIndex(0, 0));
  // Black is index 0 here, so a start value of 0 looks the same whether or not it is put back; 1
  // and 200 show that it is.
  for (std::uint8_t before : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{200}}) {
    SCOPED_TRACE(int(before));
    // Right and bottom are exclusive, so this is the single pixel (0, 0).
    RECT corner = {0, 0, 1, 1};
    Fill(sheet, before, &corner);
    EXPECT_EQ(MatchColorToSurface(sheet, RGB(0, 0, 0)), 0u);
    EXPECT_EQ(pt::SurfaceFrame(sheet)->At(0, 0), before);
  }
  std::uint8_t r, g, b;
  TestSheetColour(123, r, g, b);
  // A colour other than black, since a function that simply answered 0 would pass the loop above.
  EXPECT_EQ(MatchColorToSurface(sheet, RGB(r, g, b)), 123u);
}

TEST_F(SurfaceLoadingTest, AnInvalidColourReadsPixelZeroAsItIs) {
  IDirectDraw* directDraw = DisplayWithSheetPalette();
  IDirectDrawSurface* sheet = Keep(CreateSurfaceFromBitmap(directDraw, "QUORVALIN", 0, 0));
  ASSERT_NE(sheet, nullptr);
  pt::ClearDirectDrawCalls();
  // With CLR_INVALID no colour is drawn first, so the answer is the index the sheet already holds
  // at (0, 0).
  EXPECT_EQ(MatchColorToSurface(sheet, CLR_INVALID), static_cast<DWORD>(TestSheetIndex(0, 0)));
  EXPECT_TRUE(pt::DirectDrawCalls("GetDC").empty()) << "nothing is written";
}

TEST_F(SurfaceLoadingTest, ABusyLockIsRepeatedAndAFailedOneGivesInvalid) {
  IDirectDraw* directDraw = DisplayWithSheetPalette();
  IDirectDrawSurface* sheet = Keep(CreateSurfaceFromBitmap(directDraw, "QUORVALIN", 0, 0));
  ASSERT_NE(sheet, nullptr);
  // Four busy answers and then a real lock make the five calls counted below.
  pt::AnswerDirectDrawCall("Lock", DDERR_WASSTILLDRAWING, 4);
  pt::ClearDirectDrawCalls();
  EXPECT_EQ(MatchColorToSurface(sheet, RGB(0, 0, 0)), 0u);
  const auto locks = pt::DirectDrawCalls("Lock");
  EXPECT_EQ(locks.size(), 5u);
  for (const auto& lock : locks) {
    EXPECT_EQ(lock.flags, 0u) << "no wait flag: the saver asks again itself";
    EXPECT_FALSE(lock.hasRect) << "the whole surface";
  }

  // An error other than "still drawing" is not waited out: the match gives up and answers
  // CLR_INVALID.
  pt::AnswerDirectDrawCall("Lock", DDERR_SURFACELOST);
  EXPECT_EQ(MatchColorToSurface(sheet, RGB(0, 0, 0)), CLR_INVALID);
  EXPECT_EQ(pt::SurfaceFrame(sheet)->At(0, 0), TestSheetIndex(0, 0)) << "put back all the same";
}

TEST_F(SurfaceLoadingTest, TheSystemSheetKeyedOnBlackHasLowAndHighZero) {
  // Starts over without the fixture's display, because SetUpDisplay is to build its own and load
  // the sheet into displayState.
  pt::ResetPlatform();
  pt::SetFramePacing(false);
  window_ = CreateSaverWindow(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
  ASSERT_EQ(SetUpDisplay(window_), 1);  // the program's own resource
  // Cleared after the set-up, so that only the key set by the next call is counted.
  pt::ClearDirectDrawCalls();
  EXPECT_EQ(SetSourceColorKey(displayState.spriteSheet, RGB(0, 0, 0)), DD_OK);
  const auto keys = pt::DirectDrawCalls("SetColorKey");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].flags, static_cast<DWORD>(DDCKEY_SRCBLT));
  EXPECT_EQ(keys[0].value, 0u);
  DDSURFACEDESC description = {};
  description.dwSize = sizeof(description);
  ASSERT_EQ(displayState.spriteSheet->GetSurfaceDesc(&description), DD_OK);
  // Low and high are equal, so the key range covers index 0 alone.
  EXPECT_EQ(description.ddckCKSrcBlt.dwColorSpaceLowValue, 0u);
  EXPECT_EQ(description.ddckCKSrcBlt.dwColorSpaceHighValue, 0u);
}

}  // namespace
}  // namespace saver_test
