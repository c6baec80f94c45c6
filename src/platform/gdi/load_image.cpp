// LoadImageA for bitmaps: from the program module's bitmap resources, or
// with LR_LOADFROMFILE from a bitmap file. Either way the result is a DIB
// section holding the picture's own depth, colour table (or channel masks)
// and pixel values, RLE data decompressed; without LR_CREATEDIBSECTION it is
// the same (the layer has no other kind).
#include "gdi/bitmap_parse.h"
#include "gdi/gdi_objects.h"
#include "kernel/files_source.h"
#include "kernel/module.h"
#include "kernel/resources_table.h"

namespace {

// Large enough for any bitmap the parser accepts, with room for headers and
// trailing data; a larger file is refused before it is read whole.
constexpr std::size_t kMaxBitmapFileBytes = static_cast<std::size_t>(platform::gdi::kMaxDibPixelBytes) + (1u << 20);

std::optional<platform::gdi::Dib> LoadFromFile(LPCSTR path) {
  if (IS_INTRESOURCE(path)) return std::nullopt;
  const auto bytes = platform::files::ReadWholeFile(path, kMaxBitmapFileBytes);
  if (!bytes) return std::nullopt;
  return platform::gdi::ParseBitmapFile(*bytes);
}

// Without LR_LOADFROMFILE an empty module means the platform's own stock
// bitmaps, which the layer does not have.
std::optional<platform::gdi::Dib> LoadFromResource(HINSTANCE module, LPCSTR name) {
  if (!module || module != platform::ProgramModule()) return std::nullopt;
  const auto* entry = platform::resources::FindProgramResource(RT_BITMAP, name);
  if (!entry) return std::nullopt;
  return platform::gdi::ParsePackedDib(entry->bytes);
}

}  // namespace

// A requested width or height of 0 keeps the picture's own; negative sizes
// are refused. The module is not consulted for LR_LOADFROMFILE.
HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  if (type != IMAGE_BITMAP || !name || cx < 0 || cy < 0) return nullptr;
  auto dib = (fuLoad & LR_LOADFROMFILE) ? LoadFromFile(name) : LoadFromResource(hInst, name);
  if (!dib) return nullptr;

  const int width = cx ? cx : dib->width;
  const int height = cy ? cy : dib->height;
  if (width != dib->width || height != dib->height) {
    dib = platform::gdi::ScaleDib(*dib, width, height);
    if (!dib) return nullptr;
  }
  return platform::gdi::AddBitmap(std::move(*dib));
}
