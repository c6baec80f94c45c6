/*
 * Takes a DirectDraw test from a reset platform to a flipping 640 x 480, 8-bit display, and builds
 * the descriptions, colours and pixels that tests feed to it. SetUp makes the window; SetUpDisplay
 * then runs the steps in the order they depend on each other, passing results through the
 * fixture's members. The window and directDraw serve exclusive mode, the mode comes before the
 * chain, and the palette needs primary. The free functions keep no state and can be used without
 * the fixture's display.
 */
#include "ddraw_test_support.h"

namespace ddraw_test {
namespace {

constexpr char kClass[] = "DirectDrawTestClass";

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

DDSURFACEDESC EmptyDesc() {
  DDSURFACEDESC desc{};
  // DirectDraw recognises a structure by dwSize, so a zeroed description without it is refused.
  desc.dwSize = sizeof desc;
  return desc;
}

DDSURFACEDESC PrimaryDesc(DWORD backBuffers) {
  DDSURFACEDESC desc = EmptyDesc();
  // No width or height is flagged: a primary surface takes its size from the display mode, which
  // is why SetMode runs before CreateChain.
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.dwBackBufferCount = backBuffers;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  return desc;
}

DDSURFACEDESC OffscreenDesc(DWORD width, DWORD height, DWORD caps) {
  DDSURFACEDESC desc = EmptyDesc();
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  desc.dwWidth = width;
  desc.dwHeight = height;
  desc.ddsCaps.dwCaps = caps;
  return desc;
}

DDBLTFX FillFx(DWORD colour) {
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = colour;
  return fx;
}

std::array<PALETTEENTRY, 256> DistinctColours() {
  std::array<PALETTEENTRY, 256> colours{};
  // Red is the index itself, so no two entries can be equal; entry 7 is {7, 248, 3}, as 7 * 37 =
  // 259 wraps to 3. Entry 0 stays black from the zeroed array.
  for (int i = 1; i < 255; ++i)
    colours[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>((i * 37) & 0xFF), 0};
  colours[255] = {255, 255, 255, 0};
  return colours;
}

void Paint(IDirectDrawSurface* surface, const std::function<std::uint8_t(int x, int y)>& pixel) {
  DDSURFACEDESC desc = EmptyDesc();
  ASSERT_EQ(surface->Lock(nullptr, &desc, 0, nullptr), DD_OK);
  auto* bits = static_cast<std::uint8_t*>(desc.lpSurface);
  // Rows are lPitch bytes apart, which can be more than dwWidth, and each pixel is one byte, so
  // this suits 8-bit surfaces only.
  for (DWORD y = 0; y < desc.dwHeight; ++y)
    for (DWORD x = 0; x < desc.dwWidth; ++x)
      bits[static_cast<std::ptrdiff_t>(y) * desc.lPitch + x] = pixel(static_cast<int>(x), static_cast<int>(y));
  ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
}

void SaveForInspection(const platform::testing::DirectDrawFrame& frame, const std::string& label) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "-" + test->name() + "-" + label + ".ppm";
  // Parameterised tests have slashes in their names, which would be taken for directories in the
  // path.
  for (char& c : name)
    if (c == '/') c = '_';
  platform::testing::WriteFramePpm(frame, name);
}

void DirectDrawTest::SetUp() {
  platform::testing::ResetPlatform();
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = TestWindowProc;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kClass;
  ASSERT_NE(RegisterClassA(&windowClass), 0);
  window = CreateWindowExA(0, kClass, "DirectDraw test", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOW);
  SetFocus(window);
}

void DirectDrawTest::TearDown() { platform::testing::ResetPlatform(); }

void DirectDrawTest::CreateDirectDraw() { ASSERT_EQ(DirectDrawCreate(nullptr, &directDraw, nullptr), DD_OK); }

void DirectDrawTest::TakeExclusiveMode() {
  ASSERT_EQ(directDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT), DD_OK);
}

void DirectDrawTest::SetMode() { ASSERT_EQ(directDraw->SetDisplayMode(640, 480, 8), DD_OK); }

void DirectDrawTest::CreateChain() {
  DDSURFACEDESC desc = PrimaryDesc();
  ASSERT_EQ(directDraw->CreateSurface(&desc, &primary, nullptr), DD_OK);
  DDSCAPS caps{DDSCAPS_BACKBUFFER};
  ASSERT_EQ(primary->GetAttachedSurface(&caps, &backBuffer), DD_OK);
}

void DirectDrawTest::AttachPalette(const std::array<PALETTEENTRY, 256>& colours) {
  // CreatePalette takes a pointer to non-const entries, so the const argument is copied first.
  std::array<PALETTEENTRY, 256> entries = colours;
  ASSERT_EQ(directDraw->CreatePalette(DDPCAPS_8BIT, entries.data(), &palette, nullptr), DD_OK);
  ASSERT_EQ(primary->SetPalette(palette), DD_OK);
}

void DirectDrawTest::SetUpDisplay() {
  // A fatal assertion leaves only the function it is in; this wrapper makes SetUpDisplay stop too,
  // before a later step uses a null pointer.
  ASSERT_NO_FATAL_FAILURE(CreateDirectDraw());
  ASSERT_NO_FATAL_FAILURE(TakeExclusiveMode());
  ASSERT_NO_FATAL_FAILURE(SetMode());
  ASSERT_NO_FATAL_FAILURE(CreateChain());
  ASSERT_NO_FATAL_FAILURE(AttachPalette());
}

void DirectDrawTest::SetUpDisplayAndSheet() {
  ASSERT_NO_FATAL_FAILURE(SetUpDisplay());
  platform::testing::SetFramePacing(false);
  sheet = MakeSurface(684, 476);
  ASSERT_NE(sheet, nullptr);
}

IDirectDrawSurface* DirectDrawTest::MakeSurface(DWORD width, DWORD height, DWORD caps, HRESULT* result) {
  DDSURFACEDESC desc = OffscreenDesc(width, height, caps);
  IDirectDrawSurface* surface = nullptr;
  const HRESULT made = directDraw->CreateSurface(&desc, &surface, nullptr);
  // The result is stored on success as well. Nothing is asserted here, so a test can ask for a
  // surface that must be refused and check the exact error.
  if (result != nullptr) *result = made;
  return made == DD_OK ? surface : nullptr;
}

}  // namespace ddraw_test
