// Off-screen surfaces and the card's memory, descriptions, locking, device
// contexts through the display palette, colour keys and palettes.
#include <cstring>
#include <string>
#include <vector>

#include "ddraw_test_support.h"

namespace ddraw_test {
namespace {

using namespace platform::testing;

using Surfaces = DirectDrawTest;

// Each case is one description passed to CreateSurface, with the result it must give and the kind
// of memory the surface must end up in. A refused description must leave a pointer whose role is
// None. The cases run on one display that already has its surfaces, so memory taken by one case
// would be missing for the next.
TEST_F(Surfaces, OffscreenDescriptionsAreCheckedAsThePlatformChecksThem) {
  SetUpDisplay();
  struct Case {
    std::string name;
    DDSURFACEDESC desc;
    HRESULT expected;
    DirectDrawSurfaceRole role;
  };
  // Starts from a fresh copy of the accepted 684 x 476 description and applies one change, so a
  // refusal can be put down to that change alone.
  auto with = [](auto change) {
    DDSURFACEDESC desc = OffscreenDesc(684, 476);
    change(desc);
    return desc;
  };
  std::vector<Case> cases = {
      {"the saver's sheet", OffscreenDesc(684, 476), DD_OK, DirectDrawSurfaceRole::VideoMemory},
      {"the saver's retry", OffscreenDesc(684, 476, DDSCAPS_SYSTEMMEMORY), DD_OK, DirectDrawSurfaceRole::SystemMemory},
      {"no capabilities", with([](DDSURFACEDESC& d) { d.dwFlags = DDSD_WIDTH | DDSD_HEIGHT; }), DD_OK,
       DirectDrawSurfaceRole::VideoMemory},
      {"the display's format repeated", with([](DDSURFACEDESC& d) {
         d.dwFlags |= DDSD_PIXELFORMAT;
         d.ddpfPixelFormat.dwSize = sizeof d.ddpfPixelFormat;
         d.ddpfPixelFormat.dwFlags = DDPF_PALETTEINDEXED8 | DDPF_RGB;
         d.ddpfPixelFormat.dwRGBBitCount = 8;
       }),
       DD_OK, DirectDrawSurfaceRole::VideoMemory},
      {"a 16-bit format", with([](DDSURFACEDESC& d) {
         // Only the depth and the missing palette flag set this apart from the accepted format
         // above: an off-screen surface has to match the 8-bit display.
         d.dwFlags |= DDSD_PIXELFORMAT;
         d.ddpfPixelFormat.dwSize = sizeof d.ddpfPixelFormat;
         d.ddpfPixelFormat.dwFlags = DDPF_RGB;
         d.ddpfPixelFormat.dwRGBBitCount = 16;
       }),
       DDERR_INVALIDPARAMS, DirectDrawSurfaceRole::None},
      {"dwSize 108 (the 32-bit platform's)", with([](DDSURFACEDESC& d) { d.dwSize = 108; }),
       sizeof(DDSURFACEDESC) == 108 ? DD_OK : DDERR_INVALIDPARAMS,
       sizeof(DDSURFACEDESC) == 108 ? DirectDrawSurfaceRole::VideoMemory : DirectDrawSurfaceRole::None},
      {"dwSize 0", with([](DDSURFACEDESC& d) { d.dwSize = 0; }), DDERR_INVALIDPARAMS, DirectDrawSurfaceRole::None},
      {"no width", with([](DDSURFACEDESC& d) { d.dwFlags &= ~DWORD{DDSD_WIDTH}; }), DDERR_INVALIDPARAMS,
       DirectDrawSurfaceRole::None},
      {"height 0", with([](DDSURFACEDESC& d) { d.dwHeight = 0; }), DDERR_INVALIDPARAMS, DirectDrawSurfaceRole::None},
      {"system and video memory",
       with([](DDSURFACEDESC& d) { d.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY; }),
       DDERR_INVALIDPARAMS, DirectDrawSurfaceRole::None},
      {"a back buffer of its own", with([](DDSURFACEDESC& d) { d.ddsCaps.dwCaps |= DDSCAPS_BACKBUFFER; }),
       DDERR_INVALIDPARAMS, DirectDrawSurfaceRole::None},
      {"too wide for the card", OffscreenDesc(1u << 20, 1), DDERR_OUTOFVIDEOMEMORY, DirectDrawSurfaceRole::None},
      {"too large for host memory", OffscreenDesc(1u << 20, 1u << 10, DDSCAPS_SYSTEMMEMORY), DDERR_OUTOFMEMORY,
       DirectDrawSurfaceRole::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DDSURFACEDESC desc = c.desc;
    // Starts as a live surface rather than null, so the role check below sees what a refused call
    // leaves in the out-pointer, not a null put there by the test.
    IDirectDrawSurface* made = primary;
    EXPECT_EQ(directDraw->CreateSurface(&desc, &made, nullptr), c.expected);
    EXPECT_EQ(SurfaceRoleOf(made), c.role);
    if (made != nullptr) {
      // A count of 0 shows that the caller held the sole reference. It also frees the memory
      // before the next case: the card has no room for two sheets of this size, so a surface kept
      // here would make later video memory cases fail.
      EXPECT_EQ(made->Release(), 0u);
    }
  }
  IDirectDrawSurface* made = nullptr;
  // A null description and a null out-pointer are each refused while the other argument is good.
  EXPECT_EQ(directDraw->CreateSurface(nullptr, &made, nullptr), DDERR_INVALIDPARAMS);
  DDSURFACEDESC desc = OffscreenDesc(8, 8);
  EXPECT_EQ(directDraw->CreateSurface(&desc, nullptr, nullptr), DDERR_INVALIDPARAMS);
}

// Takes the accounting through its limits in order: fill the card, fall back to system memory, hit
// the system limit, release both, then shrink the card. Each step builds on the amounts in use
// left by the one before.
TEST_F(Surfaces, TheCardHoldsTheChainAndOneSheetAndSystemMemoryTakesTheRest) {
  SetUpDisplay();
  HRESULT result = DD_OK;
  sheet = MakeSurface(684, 476, DDSCAPS_OFFSCREENPLAIN, &result);
  ASSERT_EQ(result, DD_OK) << "the default card has room for the chain and the sheet";
  MakeSurface(684, 476, DDSCAPS_OFFSCREENPLAIN, &result);
  EXPECT_EQ(result, DDERR_OUTOFVIDEOMEMORY) << "but not for a second sheet";
  IDirectDrawSurface* retry = MakeSurface(684, 476, DDSCAPS_SYSTEMMEMORY, &result);
  EXPECT_EQ(result, DD_OK);
  // System memory is charged by the width itself: 684 is already a multiple of 4, so 476 rows take
  // 325,584 bytes. The same sheet on the card is counted below with rows of 688.
  EXPECT_EQ(SystemMemoryInUse(), 476u * 684);

  // With the limit set to exactly what is in use, even a surface of one pixel has to fail.
  SetSystemMemoryLimit(SystemMemoryInUse());
  MakeSurface(1, 1, DDSCAPS_SYSTEMMEMORY, &result);
  EXPECT_EQ(result, DDERR_OUTOFMEMORY);

  // What the chain alone takes is found by subtracting the sheet, 476 rows of 688 bytes or 327,488
  // in all. This must be worked out while the sheet still exists, as the check after its release
  // compares against it.
  const std::size_t chain = VideoMemoryInUse() - 476u * 688;
  sheet->Release();
  EXPECT_EQ(VideoMemoryInUse(), chain) << "a released surface gives its memory back";
  retry->Release();
  EXPECT_EQ(SystemMemoryInUse(), 0u);

  // The budget now equals what the chain occupies, so the sheet that fitted at the start no longer
  // does, although its memory was given back.
  SetVideoMemoryBudget(chain);
  MakeSurface(684, 476, DDSCAPS_OFFSCREENPLAIN, &result);
  EXPECT_EQ(result, DDERR_OUTOFVIDEOMEMORY);
}

TEST_F(Surfaces, DescriptionsTellSizePitchFormatAndKey) {
  SetUpDisplay();
  IDirectDrawSurface* video = MakeSurface(684, 476);
  // A width of 5 puts the pitch check to work: the pitch must be at least 5 and a multiple of 4,
  // so it cannot simply be the width.
  IDirectDrawSurface* system = MakeSurface(5, 3, DDSCAPS_SYSTEMMEMORY);
  DDCOLORKEY key{7, 7};
  // The key goes on one of the two surfaces, so the loop sees the key flag both set and clear.
  ASSERT_EQ(video->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  struct Case {
    const char* name;
    IDirectDrawSurface* surface;
    DWORD width, height;
    DWORD caps;
    bool keyed;
  };
  for (const Case& c : {Case{"video memory", video, 684, 476, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY, true},
                        Case{"system memory", system, 5, 3, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, false}}) {
    SCOPED_TRACE(c.name);
    DDSURFACEDESC desc = EmptyDesc();
    ASSERT_EQ(c.surface->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwSize, sizeof desc);
    EXPECT_EQ(desc.dwWidth, c.width);
    EXPECT_EQ(desc.dwHeight, c.height);
    EXPECT_GE(desc.lPitch, static_cast<LONG>(c.width));
    EXPECT_EQ(desc.lPitch % 4, 0);
    // A surface in video memory reports DDSCAPS_LOCALVIDMEM on top of what was asked for; one in
    // system memory reports exactly its two capabilities.
    EXPECT_EQ(desc.ddsCaps.dwCaps, c.caps | (c.caps & DDSCAPS_VIDEOMEMORY ? DDSCAPS_LOCALVIDMEM : 0));
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 8u);
    EXPECT_EQ((desc.dwFlags & DDSD_CKSRCBLT) != 0, c.keyed);
    if (c.keyed) {
      EXPECT_EQ(desc.ddckCKSrcBlt.dwColorSpaceLowValue, 7u);
    }
    // The description just filled in is reused with a wrong size, which must be refused before the
    // surface's state matters.
    desc.dwSize = 100;
    EXPECT_EQ(c.surface->GetSurfaceDesc(&desc), DDERR_INVALIDPARAMS);
    EXPECT_EQ(c.surface->GetSurfaceDesc(nullptr), DDERR_INVALIDPARAMS);
  }
}

TEST_F(Surfaces, LockGivesThePixelsAndKeepsOtherUsersOut) {
  SetUpDisplay();
  sheet = MakeSurface(20, 10);
  DDSURFACEDESC desc = EmptyDesc();
  ASSERT_EQ(sheet->Lock(nullptr, &desc, 0, nullptr), DD_OK);
  ASSERT_NE(desc.lpSurface, nullptr);
  EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 8u);
  auto* bits = static_cast<std::uint8_t*>(desc.lpSurface);
  // Rows are lPitch bytes apart, not 20, so this is the pixel at x 4, y 3. It is read back through
  // the frame after the unlock and again through the rectangle's lock.
  bits[3 * desc.lPitch + 4] = 0x5A;

  DDSURFACEDESC second = EmptyDesc();
  HDC dc = nullptr;
  DDBLTFX fx = FillFx(0);
  // While locked, the surface refuses a second lock, a device context, a fill as destination and a
  // copy as source. The last is called on the back buffer, so the source's lock has to be checked
  // too.
  EXPECT_EQ(sheet->Lock(nullptr, &second, 0, nullptr), DDERR_SURFACEBUSY);
  EXPECT_EQ(sheet->GetDC(&dc), DDERR_SURFACEBUSY);
  EXPECT_EQ(sheet->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACEBUSY);
  EXPECT_EQ(backBuffer->BltFast(0, 0, sheet, nullptr, DDBLTFAST_NOCOLORKEY), DDERR_SURFACEBUSY);
  // One unlock is enough: the refused lock above did not count as a nested one, so the next unlock
  // finds nothing locked.
  EXPECT_EQ(sheet->Unlock(nullptr), DD_OK);
  EXPECT_EQ(sheet->Unlock(nullptr), DDERR_NOTLOCKED);
  EXPECT_EQ(SurfaceFrame(sheet)->At(4, 3), 0x5A);

  RECT area{4, 3, 10, 6};
  ASSERT_EQ(sheet->Lock(&area, &desc, 0, nullptr), DD_OK);
  EXPECT_EQ(*static_cast<std::uint8_t*>(desc.lpSurface), 0x5A) << "a rectangle's lock starts at its corner";
  EXPECT_EQ(sheet->Unlock(desc.lpSurface), DD_OK);
  // On a surface of 20 x 10 these are, in turn, one column too wide, starting left of the surface,
  // empty because left equals right, and reversed because left is greater than right.
  for (RECT bad : {RECT{0, 0, 21, 10}, RECT{-1, 0, 5, 5}, RECT{5, 5, 5, 6}, RECT{6, 5, 5, 6}}) {
    SCOPED_TRACE(std::to_string(bad.left) + "," + std::to_string(bad.top) + "," + std::to_string(bad.right) + "," +
                 std::to_string(bad.bottom));
    EXPECT_EQ(sheet->Lock(&bad, &desc, 0, nullptr), DDERR_INVALIDRECT);
  }
  desc.dwSize = 0;
  EXPECT_EQ(sheet->Lock(nullptr, &desc, 0, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(sheet->Lock(nullptr, nullptr, 0, nullptr), DDERR_INVALIDPARAMS);
}

// The display is built step by step so that a device context can be used before AttachPalette is
// called and again after it.
TEST_F(Surfaces, DeviceContextsWriteAndReadThroughTheDisplayPalette) {
  CreateDirectDraw();
  TakeExclusiveMode();
  SetMode();
  CreateChain();
  sheet = MakeSurface(16, 16);
  // Before a palette is attached the display has the system palette: pure
  // red is its entry 249.
  HDC dc = nullptr;
  ASSERT_EQ(sheet->GetDC(&dc), DD_OK);
  SetPixel(dc, 0, 0, RGB(255, 0, 0));
  ASSERT_EQ(sheet->ReleaseDC(dc), DD_OK);
  EXPECT_EQ(SurfaceFrame(sheet)->At(0, 0), 249);

  const auto colours = DistinctColours();
  AttachPalette(colours);
  // A new device context is taken after the palette change, and the colours written through it
  // must land on the new palette's indices.
  ASSERT_EQ(sheet->GetDC(&dc), DD_OK);
  for (int index : {1, 37, 200, 255}) {
    SCOPED_TRACE(index);
    const PALETTEENTRY& e = colours[index];
    // The index also chooses the pixel, so the four writes do not overlap: 37 goes to x 5, y 2 and
    // 200 to x 8, y 12.
    SetPixel(dc, index % 16, index / 16, RGB(e.peRed, e.peGreen, e.peBlue));
    EXPECT_EQ(GetPixel(dc, index % 16, index / 16), RGB(e.peRed, e.peGreen, e.peBlue));
  }
  HDC another = nullptr;
  EXPECT_EQ(sheet->GetDC(&another), DDERR_DCALREADYCREATED);
  // The address of a local variable stands in for a handle the surface never gave out. Refusing it
  // must leave the real context held, which the successful release after it shows.
  EXPECT_EQ(sheet->ReleaseDC(reinterpret_cast<HDC>(&another)), DDERR_INVALIDPARAMS);
  EXPECT_EQ(sheet->ReleaseDC(dc), DD_OK);
  EXPECT_EQ(sheet->ReleaseDC(dc), DDERR_INVALIDPARAMS);
  const DirectDrawFrame pixels = *SurfaceFrame(sheet);
  // GetPixel above proves only that colours survive the round trip; the stored bytes prove that
  // each colour was matched to its own index.
  for (int index : {1, 37, 200, 255}) EXPECT_EQ(pixels.At(index % 16, index / 16), index);
  EXPECT_EQ(sheet->GetDC(nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(Surfaces, ColourKeysAreSourceKeysOfOneValue) {
  SetUpDisplay();
  sheet = MakeSurface(8, 8);
  DDCOLORKEY key{0, 0};
  struct Case {
    const char* name;
    DWORD flags;
    DDCOLORKEY* key;
    HRESULT expected;
  };
  // The order matters: the key is set first and removed last, with two refused calls between, so
  // the description read afterwards shows whether the removal took effect.
  for (const Case& c : {Case{"source key", DDCKEY_SRCBLT, &key, DD_OK}, Case{"no kind", 0, &key, DDERR_INVALIDPARAMS},
                        Case{"destination key", 0x2, &key, DDERR_INVALIDPARAMS},
                        Case{"removing the key", DDCKEY_SRCBLT, nullptr, DD_OK}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sheet->SetColorKey(c.flags, c.key), c.expected);
  }
  DDSURFACEDESC desc = EmptyDesc();
  ASSERT_EQ(sheet->GetSurfaceDesc(&desc), DD_OK);
  // The flag alone tells whether a key is set, since 0 is itself a valid key value.
  EXPECT_EQ(desc.dwFlags & DDSD_CKSRCBLT, 0u);
}

TEST_F(Surfaces, PalettesHold256EntriesAndTheDisplayShowsTheAttachedOne) {
  CreateDirectDraw();
  auto colours = DistinctColours();
  struct Case {
    const char* name;
    DWORD flags;
    bool entries, out;
    HRESULT expected;
  };
  for (const Case& c : {Case{"8-bit", DDPCAPS_8BIT, true, true, DD_OK},
                        Case{"8-bit allowing 256", DDPCAPS_8BIT | DDPCAPS_ALLOW256, true, true, DD_OK},
                        Case{"no size", 0, true, true, DDERR_INVALIDPARAMS},
                        Case{"no entries", DDPCAPS_8BIT, false, true, DDERR_INVALIDPARAMS},
                        Case{"no out-pointer", DDPCAPS_8BIT, true, false, DDERR_INVALIDPARAMS}}) {
    SCOPED_TRACE(c.name);
    IDirectDrawPalette* made = nullptr;
    // Palettes can be made before exclusive mode is taken or a display mode is set.
    EXPECT_EQ(
        directDraw->CreatePalette(c.flags, c.entries ? colours.data() : nullptr, c.out ? &made : nullptr, nullptr),
        c.expected);
    if (made != nullptr) made->Release();
  }

  TakeExclusiveMode();
  SetMode();
  CreateChain();
  EXPECT_EQ(DisplayPaletteNow()[249].peRed, 255) << "the system palette until one is attached";
  AttachPalette(colours);
  std::array<PALETTEENTRY, 256> read{};
  ASSERT_EQ(palette->GetEntries(0, 0, 256, read.data()), DD_OK);
  // Compares whole entries, so peFlags has to come back unchanged as well as the colours.
  EXPECT_EQ(std::memcmp(read.data(), colours.data(), sizeof read), 0);
  EXPECT_EQ(std::memcmp(DisplayPaletteNow().data(), colours.data(), sizeof read), 0);

  // A change of the attached palette shows at once.
  const long long shown = PresentedFrameCount();
  PALETTEENTRY white{255, 255, 255, 0};
  // Changes one entry, number 1, with no flip or blit. That alone must present exactly one more
  // frame, carrying the new colour both in the platform's last frame and in the one the host
  // received.
  ASSERT_EQ(palette->SetEntries(0, 1, 1, &white), DD_OK);
  EXPECT_EQ(PresentedFrameCount(), shown + 1);
  EXPECT_EQ(LastPresentedFrame()->palette[1].peGreen, 255);
  EXPECT_EQ(TestHost().Frames().back().palette[1].peBlue, 255);

  struct Range {
    const char* name;
    DWORD flags, first, count;
    HRESULT expected;
  };
  // The first entry plus the count may reach 256 but not pass it: 255 + 1 is accepted, 255 + 2 and
  // 256 + 1 are not.
  for (const Range& r :
       {Range{"all", 0, 0, 256, DD_OK}, Range{"the last", 0, 255, 1, DD_OK},
        Range{"one past the end", 0, 255, 2, DDERR_INVALIDPARAMS},
        Range{"starting past the end", 0, 256, 1, DDERR_INVALIDPARAMS}, Range{"flags", 1, 0, 1, DDERR_INVALIDPARAMS}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(palette->GetEntries(r.flags, r.first, r.count, read.data()), r.expected);
    // Writes back what GetEntries has just read into the same buffer, so the accepted ranges leave
    // the palette's colours as they were.
    EXPECT_EQ(palette->SetEntries(r.flags, r.first, r.count, read.data()), r.expected);
  }
  EXPECT_EQ(palette->GetEntries(0, 0, 1, nullptr), DDERR_INVALIDPARAMS);

  // Detaching changes what the display shows, not the palette object, which could be attached
  // again.
  ASSERT_EQ(primary->SetPalette(nullptr), DD_OK);
  EXPECT_EQ(DisplayPaletteNow()[249].peRed, 255) << "detached: the system palette again";
}

}  // namespace
}  // namespace ddraw_test
