// The DirectDraw object, the exclusive full-screen mode, the emulated display
// mode, the primary flipping chain and the references that hold them.
#include <string>
#include <vector>

#include "ddraw_test_support.h"

namespace ddraw_test {
namespace {

using namespace platform::testing;

// Drives the emulated DirectDraw through its start-up and its end: creating the object, taking a
// cooperative level, setting the 640x480 8-bit mode, building the primary chain and releasing it
// all. The order matters, since a mode is refused before the exclusive level is held, and a
// primary before both are in place. The tests share the fixture's window, directDraw, primary,
// backBuffer, palette and sheet, and compare result codes and reference counts with what the test
// host, the live-object counters and the video memory count report. Many cases sit in tables, each
// traced by its name.
constexpr DWORD kSaverLevel = DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT;

using Creation = DirectDrawTest;

TEST_F(Creation, DirectDrawCreateTakesOnlyTheDefaultDriverAndAnOutPointer) {
  GUID driver{};
  IUnknown* outer = reinterpret_cast<IUnknown*>(&driver);  // never called
  struct Case {
    const char* name;
    GUID* guid;
    bool out;
    IUnknown* outer;
    HRESULT expected;
  };
  for (const Case& c : {Case{"default driver", nullptr, true, nullptr, DD_OK},
                        Case{"no out-pointer", nullptr, false, nullptr, DDERR_INVALIDPARAMS},
                        Case{"a driver identifier", &driver, true, nullptr, DDERR_INVALIDPARAMS},
                        Case{"an outer object", nullptr, true, outer, DDERR_INVALIDPARAMS}}) {
    SCOPED_TRACE(c.name);
    // Starts as a non-null dummy address, so that finding null after a refusal proves the call
    // cleared the out-pointer itself.
    IDirectDraw* made = reinterpret_cast<IDirectDraw*>(&driver);
    EXPECT_EQ(DirectDrawCreate(c.guid, c.out ? &made : nullptr, c.outer), c.expected);
    // Without an out-pointer there is nothing further to look at; made still holds the dummy
    // address and must not be used.
    if (!c.out) continue;
    if (c.expected == DD_OK) {
      ASSERT_NE(made, nullptr);
      // A count of 0 shows that the creator held the one reference.
      EXPECT_EQ(made->Release(), 0u);
    } else {
      EXPECT_EQ(made, nullptr);
    }
  }
  EXPECT_EQ(LiveDirectDrawObjects(), 0);
}

TEST_F(Creation, CooperativeLevelWantsAWindowAndExclusiveWithFullScreen) {
  // Keeps the handle of a window that no longer exists: non-null, yet naming nothing, which a
  // plain null check on the window would let through.
  HWND destroyed = CreateWindowExA(0, "DirectDrawTestClass", "gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(DestroyWindow(destroyed));
  struct Case {
    const char* name;
    bool ownWindow;
    HWND other;
    DWORD flags;
    HRESULT expected;
  };
  // ownWindow picks the fixture's window; otherwise the handle in other is passed, null or
  // destroyed. The refused flag sets each break one rule: exclusive and full screen come as a
  // pair, normal excludes them, some level must be named, and unknown bits are not ignored.
  for (const Case& c : {
           Case{"the saver's flags", true, nullptr, kSaverLevel, DD_OK},
           Case{"exclusive and full screen", true, nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, DD_OK},
           Case{"normal without a window", false, nullptr, DDSCL_NORMAL, DD_OK},
           Case{"exclusive without full screen", true, nullptr, DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
           Case{"full screen without exclusive", true, nullptr, DDSCL_FULLSCREEN, DDERR_INVALIDPARAMS},
           Case{"normal and exclusive", true, nullptr, kSaverLevel | DDSCL_NORMAL, DDERR_INVALIDPARAMS},
           Case{"no level", true, nullptr, 0, DDERR_INVALIDPARAMS},
           Case{"an unknown flag", true, nullptr, kSaverLevel | 0x00100000, DDERR_INVALIDPARAMS},
           Case{"exclusive without a window", false, nullptr, kSaverLevel, DDERR_INVALIDPARAMS},
           Case{"exclusive on a destroyed window", false, destroyed, kSaverLevel, DDERR_INVALIDPARAMS},
       }) {
    SCOPED_TRACE(c.name);
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    EXPECT_EQ(dd->SetCooperativeLevel(c.ownWindow ? window : c.other, c.flags), c.expected);
    // Success alone does not mean exclusive: the normal level without a window answers DD_OK and
    // must leave the state non-exclusive, as must every refusal.
    EXPECT_EQ(CurrentDirectDrawMode().exclusive, c.expected == DD_OK && (c.flags & DDSCL_EXCLUSIVE) != 0);
    // Each round uses an object of its own and gives it up, since an exclusive level still held
    // would make the next round's request fail with DDERR_EXCLUSIVEMODEALREADYSET.
    dd->Release();
  }
}

TEST_F(Creation, OnlyOneObjectHoldsTheExclusiveLevel) {
  CreateDirectDraw();
  TakeExclusiveMode();
  IDirectDraw* second = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &second, nullptr), DD_OK);
  EXPECT_EQ(second->SetCooperativeLevel(window, kSaverLevel), DDERR_EXCLUSIVEMODEALREADYSET);
  // The level belongs to the object that took it, so a second object may not set a mode even
  // though the process has an exclusive holder and the window is the same.
  EXPECT_EQ(second->SetDisplayMode(640, 480, 8), DDERR_NOEXCLUSIVEMODE);
  // Releasing the holder is enough to free the level; no return to DDSCL_NORMAL is needed before
  // the second object can take it.
  directDraw->Release();
  directDraw = nullptr;
  EXPECT_EQ(second->SetCooperativeLevel(window, kSaverLevel), DD_OK);
  second->Release();
}

TEST_F(Creation, DisplayModeIsEmulatedOnTheWindowWithoutTouchingTheDesktop) {
  CreateDirectDraw();
  // Read before any mode is set, as the value the metrics must still give once 640x480 is showing.
  const int desktopWidth = GetSystemMetrics(SM_CXSCREEN);
  EXPECT_EQ(directDraw->SetDisplayMode(640, 480, 8), DDERR_NOEXCLUSIVEMODE) << "before the cooperative level";
  TakeExclusiveMode();
  struct Case {
    const char* name;
    DWORD width, height, bits;
    HRESULT expected;
  };
  // These run before the good mode, so that the host's being out of exclusive mode afterwards
  // shows that a refused mode never reached it.
  for (const Case& c :
       {Case{"16 bits per pixel", 640, 480, 16, DDERR_INVALIDMODE},
        Case{"32 bits per pixel", 640, 480, 32, DDERR_INVALIDMODE}, Case{"no width", 0, 480, 8, DDERR_INVALIDMODE}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(directDraw->SetDisplayMode(c.width, c.height, c.bits), c.expected);
    EXPECT_FALSE(TestHost().InExclusiveMode());
  }
  ASSERT_EQ(directDraw->SetDisplayMode(640, 480, 8), DD_OK);
  EXPECT_TRUE(TestHost().InExclusiveMode());
  EXPECT_EQ(TestHost().ExclusiveWindow(), HostWindowRecord(window)->id);
  EXPECT_EQ(TestHost().ExclusiveWidth(), 640);
  EXPECT_EQ(TestHost().ExclusiveHeight(), 480);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), desktopWidth);
}

TEST_F(Creation, AModeTheHostCannotShowIsRefused) {
  CreateDirectDraw();
  TakeExclusiveMode();
  // The same request succeeds in the test above, so here the refusal can only come from the host;
  // it is passed on as DDERR_INVALIDMODE and must not leave the mode recorded as set.
  TestHost().SetCanEnterExclusiveMode(false);
  EXPECT_EQ(directDraw->SetDisplayMode(640, 480, 8), DDERR_INVALIDMODE);
  EXPECT_FALSE(CurrentDirectDrawMode().modeSet);
}

TEST_F(Creation, TheDesktopComesBackWithTheDirectDrawObjectOrTheNormalLevel) {
  // Each way builds the object, level and mode anew, because the round before ended with the
  // object released.
  for (const char* way : {"release", "normal level"}) {
    SCOPED_TRACE(way);
    CreateDirectDraw();
    TakeExclusiveMode();
    SetMode();
    ASSERT_TRUE(TestHost().InExclusiveMode());
    if (std::string(way) == "release") {
      EXPECT_EQ(directDraw->Release(), 0u);
    } else {
      EXPECT_EQ(directDraw->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
      directDraw->Release();
    }
    directDraw = nullptr;
    EXPECT_FALSE(TestHost().InExclusiveMode());
    EXPECT_FALSE(CurrentDirectDrawMode().exclusive);
  }
}

TEST_F(Creation, ThePrimaryIsAFlippingChainWithOneBackBuffer) {
  CreateDirectDraw();
  TakeExclusiveMode();
  SetMode();
  CreateChain();
  EXPECT_EQ(SurfaceRoleOf(primary), DirectDrawSurfaceRole::Primary);
  EXPECT_EQ(SurfaceRoleOf(backBuffer), DirectDrawSurfaceRole::BackBuffer);
  EXPECT_NE(primary, backBuffer);

  struct Case {
    const char* name;
    IDirectDrawSurface* surface;
    DWORD capsPresent;
  };
  for (const Case& c :
       {Case{"primary", primary,
             DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY},
        Case{"back buffer", backBuffer, DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY}}) {
    SCOPED_TRACE(c.name);
    DDSURFACEDESC desc = EmptyDesc();
    desc.dwFlags = DDSD_HEIGHT | DDSD_WIDTH;
    ASSERT_EQ(c.surface->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 640u);
    EXPECT_EQ(desc.dwHeight, 480u);
    // The pitch may exceed the width, so code that walks rows has to step by lPitch and not by
    // 640.
    EXPECT_GE(desc.lPitch, 640);
    // Masked with the expected bits, so further capabilities may be reported without failing the
    // case.
    EXPECT_EQ(desc.ddsCaps.dwCaps & c.capsPresent, c.capsPresent);
    EXPECT_EQ(desc.ddpfPixelFormat.dwSize, sizeof(DDPIXELFORMAT));
    EXPECT_EQ(desc.ddpfPixelFormat.dwFlags, DWORD{DDPF_PALETTEINDEXED8 | DDPF_RGB});
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 8u);
  }

  DDSCAPS backCaps{DDSCAPS_BACKBUFFER};
  IDirectDrawSurface* again = nullptr;
  EXPECT_EQ(primary->GetAttachedSurface(&backCaps, &again), DD_OK);
  EXPECT_EQ(again, backBuffer);
  // Preset to a real surface, so that null afterwards shows the failed lookup wrote the
  // out-pointer.
  IDirectDrawSurface* none = primary;
  EXPECT_EQ(backBuffer->GetAttachedSurface(&backCaps, &none), DDERR_NOTFOUND) << "a 2-page chain has one back buffer";
  EXPECT_EQ(none, nullptr);
  // The search covers attached surfaces and not the surface asked, so the primary does not find
  // itself.
  DDSCAPS primaryCaps{DDSCAPS_PRIMARYSURFACE};
  EXPECT_EQ(primary->GetAttachedSurface(&primaryCaps, &none), DDERR_NOTFOUND);
  EXPECT_EQ(primary->GetAttachedSurface(nullptr, &none), DDERR_INVALIDPARAMS);
  EXPECT_EQ(primary->GetAttachedSurface(&backCaps, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(Creation, APrimaryIsRefusedUnlessDescribedAndAllowedAsThePlatformDoes) {
  CreateDirectDraw();
  struct Case {
    std::string name;
    DDSURFACEDESC desc;
    bool exclusive, mode;
    HRESULT expected;
  };
  // Applies one change to a fresh PrimaryDesc(), so that each refused description differs from the
  // accepted one in a single respect.
  auto with = [](auto change) {
    DDSURFACEDESC desc = PrimaryDesc();
    change(desc);
    return desc;
  };
  std::vector<Case> cases = {
      {"the saver's description", PrimaryDesc(), true, true, DD_OK},
      {"not exclusive", PrimaryDesc(), false, false, DDERR_NOEXCLUSIVEMODE},
      {"exclusive without a mode", PrimaryDesc(), true, false, DDERR_NOEXCLUSIVEMODE},
      {"dwSize 0", with([](DDSURFACEDESC& d) { d.dwSize = 0; }), true, true, DDERR_INVALIDPARAMS},
      {"dwSize one short", with([](DDSURFACEDESC& d) { d.dwSize = sizeof d - 1; }), true, true, DDERR_INVALIDPARAMS},
      {"dwSize one over", with([](DDSURFACEDESC& d) { d.dwSize = sizeof d + 1; }), true, true, DDERR_INVALIDPARAMS},
      {"flip without complex", with([](DDSURFACEDESC& d) { d.ddsCaps.dwCaps &= ~DWORD{DDSCAPS_COMPLEX}; }), true, true,
       DDERR_INVALIDPARAMS},
      {"no back-buffer count", with([](DDSURFACEDESC& d) { d.dwFlags = DDSD_CAPS; }), true, true, DDERR_INVALIDPARAMS},
      {"back-buffer count 0", with([](DDSURFACEDESC& d) { d.dwBackBufferCount = 0; }), true, true, DDERR_INVALIDPARAMS},
      {"a size of its own", with([](DDSURFACEDESC& d) {
         d.dwFlags |= DDSD_WIDTH | DDSD_HEIGHT;
         d.dwWidth = 320;
         d.dwHeight = 200;
       }),
       true, true, DDERR_INVALIDPARAMS},
      {"in system memory", with([](DDSURFACEDESC& d) { d.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY; }), true, true,
       DDERR_INVALIDPARAMS},
  };
  // All cases share one directDraw and rely on the reset at the end of the round. The first case
  // sets a mode; "exclusive without a mode" expects a refusal two rounds later, which holds only
  // if going back to DDSCL_NORMAL dropped that mode too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.exclusive) TakeExclusiveMode();
    if (c.mode) SetMode();
    // A copy, since the case is const and CreateSurface takes a pointer to a description it could
    // write to.
    DDSURFACEDESC desc = c.desc;
    IDirectDrawSurface* made = reinterpret_cast<IDirectDrawSurface*>(&desc);
    EXPECT_EQ(directDraw->CreateSurface(&desc, &made, nullptr), c.expected);
    EXPECT_EQ(made == nullptr, c.expected != DD_OK);
    if (made != nullptr) made->Release();
    // Holds for both outcomes: an accepted chain has gone with its primary, and a refused call
    // left no half-built surface behind.
    EXPECT_EQ(LiveSurfaces(), 0);
    EXPECT_EQ(directDraw->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
  }
}

TEST_F(Creation, OnlyOnePrimaryAtATimeAndOnlyWhereTheCardHasRoom) {
  CreateDirectDraw();
  TakeExclusiveMode();
  SetMode();
  CreateChain();
  DDSURFACEDESC desc = PrimaryDesc();
  IDirectDrawSurface* second = nullptr;
  EXPECT_EQ(directDraw->CreateSurface(&desc, &second, nullptr), DDERR_INVALIDPARAMS);
  // The first chain has to go before the memory checks, or the next calls would be refused for a
  // second primary and not for lack of room.
  EXPECT_EQ(primary->Release(), 0u);
  primary = nullptr;
  // Two 8-bit pages take 640 * 480 * 2 = 614400 bytes. A budget of 614399 is refused and exactly
  // 614400 is enough, so the limit is inclusive.
  SetVideoMemoryBudget(640 * 480 * 2 - 1);
  EXPECT_EQ(directDraw->CreateSurface(&desc, &second, nullptr), DDERR_OUTOFVIDEOMEMORY);
  SetVideoMemoryBudget(640 * 480 * 2);
  EXPECT_EQ(directDraw->CreateSurface(&desc, &second, nullptr), DD_OK);
}

// The card holds no side beyond 16384 in its memory; host memory holds any
// sides whose pixels fit 256 MiB, and no size wraps round to a small one.
TEST_F(Creation, LongSidesGoToHostMemory) {
  SetUpDisplay();
  // 64 MiB leaves ample room for a 16385-byte surface, so its refusal comes from the length of the
  // side and not from the budget.
  SetVideoMemoryBudget(64u << 20);
  const struct {
    const char* label;
    DWORD width, height, caps;
    HRESULT expected;
  } cases[] = {
      {"16384 wide in video memory", 16384, 1, DDSCAPS_OFFSCREENPLAIN, DD_OK},
      {"16385 wide in video memory", 16385, 1, DDSCAPS_OFFSCREENPLAIN, DDERR_OUTOFVIDEOMEMORY},
      {"16385 high in video memory", 1, 16385, DDSCAPS_OFFSCREENPLAIN, DDERR_OUTOFVIDEOMEMORY},
      {"40000 wide in system memory", 40000, 2, DDSCAPS_SYSTEMMEMORY, DD_OK},
      {"65535 high in system memory", 3, 65535, DDSCAPS_SYSTEMMEMORY, DD_OK},
      {"65535 square in system memory (4 GiB)", 65535, 65535, DDSCAPS_SYSTEMMEMORY, DDERR_OUTOFMEMORY},
      {"2^32-1 wide in system memory", 0xFFFFFFFFu, 1, DDSCAPS_SYSTEMMEMORY, DDERR_OUTOFMEMORY},
      {"2^31 high in system memory", 1, 0x80000000u, DDSCAPS_SYSTEMMEMORY, DDERR_OUTOFMEMORY},
  };
  // The refused system-memory sizes probe the arithmetic: 65535 * 65535 = 4294836225 still fits 32
  // unsigned bits but is far over 256 MiB, a width of 2^32-1 would wrap to 0 if rounded up in 32
  // bits, and 2^31 turns negative as a signed int.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // E_FAIL is none of the expected codes, so a result that was never written fails the case.
    HRESULT result = E_FAIL;
    IDirectDrawSurface* surface = MakeSurface(c.width, c.height, c.caps, &result);
    EXPECT_EQ(result, c.expected);
    if (!surface) continue;
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(surface->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, c.width);
    EXPECT_EQ(desc.dwHeight, c.height);
    DDBLTFX fx = FillFx(7);
    EXPECT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    // Reads the last pixel of the last row, (39999, 1) for the 40000x2 surface, to show that the
    // fill covered the full sides.
    EXPECT_EQ(SurfaceFrame(surface)->At(static_cast<int>(c.width) - 1, static_cast<int>(c.height) - 1), 7);
    surface->Release();
  }
}

TEST_F(Creation, ReleasingThePrimaryFreesItsWholeChain) {
  CreateDirectDraw();
  TakeExclusiveMode();
  SetMode();
  CreateChain();
  EXPECT_EQ(LiveSurfaces(), 2);
  EXPECT_EQ(VideoMemoryInUse(), 2u * 640 * 480);
  // The back buffer belongs to the chain: however often it is released it
  // stays as long as the primary.
  for (int i = 0; i < 3; ++i) backBuffer->Release();
  // A successful fill shows the back buffer still works after the three releases above.
  DDBLTFX fx = FillFx(1);
  EXPECT_EQ(backBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  EXPECT_EQ(LiveSurfaces(), 2);

  EXPECT_EQ(primary->Release(), 0u);
  EXPECT_EQ(LiveSurfaces(), 0);
  EXPECT_EQ(VideoMemoryInUse(), 0u);
}

TEST_F(Creation, SurfacesHoldTheirPaletteAndTheDirectDrawObjectTakesEverythingWithIt) {
  SetUpDisplay();
  sheet = MakeSurface(684, 476);
  ASSERT_NE(sheet, nullptr);
  // This drops the creator's reference; the 1 that remains is the primary's, and it keeps the
  // palette alive.
  EXPECT_EQ(palette->Release(), 1u) << "the primary holds the palette";
  EXPECT_EQ(LivePalettes(), 1);
  EXPECT_EQ(sheet->AddRef(), 2u);
  EXPECT_EQ(sheet->Release(), 1u);

  // The object takes surfaces and palette down although references to them are still out, so their
  // memory is returned here and not at their own Release.
  EXPECT_EQ(directDraw->Release(), 0u);
  EXPECT_EQ(LiveSurfaces(), 0);
  EXPECT_EQ(LivePalettes(), 0);
  EXPECT_EQ(VideoMemoryInUse(), 0u);
  DDBLTFX fx = FillFx(0);
  // The pointer can still be called after its object is gone: drawing answers DDERR_INVALIDOBJECT,
  // and Release still counts down to 0.
  EXPECT_EQ(sheet->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDOBJECT);
  EXPECT_EQ(sheet->Release(), 0u);
  EXPECT_EQ(primary->Release(), 0u);
}

TEST_F(Creation, ReleasesAndStateChangesReachTheSharedCallLogInOrder) {
  SetUpDisplay();
  sheet = MakeSurface(684, 476);
  // Drops what the setup logged, so the comparison below sees the releases alone.
  ClearCallLog();
  primary->Release();
  sheet->Release();
  // Reaches 0 only because the primary, which also holds the palette, was released first; with the
  // primary alive the count would be 1. The sheet appears in the log as "video memory", and the
  // back buffer has no entry of its own.
  palette->Release();
  directDraw->Release();
  EXPECT_EQ(CallLog(), (std::vector<std::string>{"Release(primary)=0", "Release(video memory)=0", "Release(palette)=0",
                                                 "Release(DirectDraw)=0"}));
}

}  // namespace
}  // namespace ddraw_test
