#include "host/message_box/message_box_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace platform::message_box {

struct MessageBoxFont::Library {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Library() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

namespace {

struct FontFile {
  std::string path;
  int index = 0;
};

// Past this many listed fonts none is tried: some one of the first can be
// drawn on any usable system, and the search stays short on any other.
constexpr std::size_t kMostFontsTried = 64;

void AddFileOf(FcPattern* font, std::vector<FontFile>& files) {
  FcChar8* path = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch || path == nullptr) return;
  int index = 0;
  FcPatternGetInteger(font, FC_INDEX, 0, &index);
  files.push_back({reinterpret_cast<const char*>(path), index});
}

// The fonts to try, best first: the configuration's choice for a scalable
// sans-serif face, for any sans-serif face, for no wish at all, and then
// every font it lists (a configuration may offer fonts that match no name).
std::vector<FontFile> FontsToTry() {
  std::vector<FontFile> files;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return files;
  for (const char* wish : {"sans-serif:scalable=true", "sans-serif", ""}) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(wish));
    if (pattern == nullptr) continue;
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      AddFileOf(match, files);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcPattern* any = FcPatternCreate();
  FcObjectSet* fields = FcObjectSetBuild(FC_FILE, FC_INDEX, static_cast<char*>(nullptr));
  if (any != nullptr && fields != nullptr) {
    if (FcFontSet* listed = FcFontList(config, any, fields)) {
      for (int i = 0; i < listed->nfont && static_cast<std::size_t>(i) < kMostFontsTried; ++i)
        AddFileOf(listed->fonts[i], files);
      FcFontSetDestroy(listed);
    }
  }
  if (fields != nullptr) FcObjectSetDestroy(fields);
  if (any != nullptr) FcPatternDestroy(any);
  FcConfigDestroy(config);
  return files;
}

// The face at the size, or at the nearest size a bitmap font has; null when
// FreeType cannot draw it.
FT_Face OpenAt(FT_Library library, const FontFile& file, int pixelSize) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) return nullptr;
  if (FT_IS_SCALABLE(face)) {
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) == 0) return face;
  } else if (face->num_fixed_sizes > 0) {
    int nearest = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i)
      if (std::abs(face->available_sizes[i].height - pixelSize) <
          std::abs(face->available_sizes[nearest].height - pixelSize))
        nearest = i;
    if (FT_Select_Size(face, nearest) == 0) return face;
  }
  FT_Done_Face(face);
  return nullptr;
}

// 26.6 fixed point to whole pixels: up (for room to keep) and to the nearest.
int Pixels(FT_Pos position) { return static_cast<int>((position + 63) / 64); }
int Nearest(FT_Pos position) { return static_cast<int>((position + 32) / 64); }

bool Drawn(char32_t code) { return code >= 0x20 && code != 0x7F; }

// The coverage (0 to 255) of a pixel of the glyph's bitmap, rows counted
// from the top.
unsigned CoverageAt(const FT_Bitmap& bitmap, unsigned row, unsigned column) {
  const int pitch = bitmap.pitch;
  const unsigned char* line =
      pitch >= 0 ? bitmap.buffer + static_cast<std::ptrdiff_t>(row) * pitch
                 : bitmap.buffer + static_cast<std::ptrdiff_t>(bitmap.rows - 1 - row) * -pitch;
  switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_GRAY:
      return bitmap.num_grays > 1 ? line[column] * 255u / (bitmap.num_grays - 1u) : 0u;
    case FT_PIXEL_MODE_MONO:
      return (line[column / 8] >> (7 - column % 8)) & 1u ? 255u : 0u;
    case FT_PIXEL_MODE_BGRA:
      return line[column * 4 + 3];
    default:
      return 0;
  }
}

}  // namespace

MessageBoxFont::MessageBoxFont(std::unique_ptr<Library> library) : library_(std::move(library)) {
  const FT_Size_Metrics& size = library_->face->size->metrics;
  // A face with odd metrics still gives lines of a sane height.
  const int most = 4 * std::max(1, Pixels(static_cast<FT_Pos>(size.y_ppem) * 64));
  metrics_.ascent = std::clamp(Pixels(size.ascender), 1, most);
  metrics_.descent = std::clamp(Pixels(-size.descender), 0, most);
}

MessageBoxFont::~MessageBoxFont() = default;

std::unique_ptr<MessageBoxFont> MessageBoxFont::Find(int pixelSize) {
  auto library = std::make_unique<Library>();
  if (FT_Init_FreeType(&library->library) != 0) return nullptr;
  for (const FontFile& file : FontsToTry()) {
    library->face = OpenAt(library->library, file, pixelSize);
    if (library->face != nullptr)
      return std::unique_ptr<MessageBoxFont>(new MessageBoxFont(std::move(library)));
  }
  return nullptr;
}

int MessageBoxFont::AdvanceOf(char32_t code) {
  if (!Drawn(code)) return 0;
  const auto known = advances_.find(code);
  if (known != advances_.end()) return known->second;
  FT_Face face = library_->face;
  int advance = 0;
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_DEFAULT) == 0)
    advance = std::clamp(Nearest(face->glyph->advance.x), 0, 4 * std::max(1, metrics_.Height()));
  advances_.emplace(code, advance);
  return advance;
}

int MessageBoxFont::WidthOf(std::u32string_view text, int limit) {
  int width = 0;
  for (const char32_t code : text) {
    width += AdvanceOf(code);
    if (width > limit) break;
  }
  return width;
}

void MessageBoxFont::Draw(Canvas& canvas, std::u32string_view text, int x, int y, std::uint32_t rgb,
                          const BoxRect& clip) {
  FT_Face face = library_->face;
  int pen = x;
  for (const char32_t code : text) {
    if (pen >= clip.x + clip.width) break;
    const int advance = AdvanceOf(code);
    if (Drawn(code) && FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_RENDER) == 0) {
      const FT_GlyphSlot glyph = face->glyph;
      const FT_Bitmap& bitmap = glyph->bitmap;
      const int left = pen + glyph->bitmap_left;
      const int top = y - glyph->bitmap_top;
      // Only the part of the bitmap inside the clip is visited, however big the glyph.
      const BoxRect seen =
          BoxRect{left, top, static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows)}.Within(clip);
      for (int py = seen.y; py < seen.y + seen.height; ++py)
        for (int px = seen.x; px < seen.x + seen.width; ++px)
          canvas.Blend(px, py, rgb,
                       CoverageAt(bitmap, static_cast<unsigned>(py - top), static_cast<unsigned>(px - left)), clip);
    }
    pen += advance;
  }
}

}  // namespace platform::message_box
