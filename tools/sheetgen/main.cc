// sheetgen: draws the saver's sprite sheet, res/quorvalin.bmp.
//
// Rewrite the committed sheet after changing the drawing:
//   cmake --build <build-dir> --target regenerate-sheet
// which runs
//   sheetgen --bmp <source>/res/quorvalin.bmp
// Pictures for looking at the result:
//   sheetgen --png sheet.png --strip loop.png [--scale 2] [--background RRGGBB]
// The output depends on nothing but this program, so the sheet test can
// compare the committed file with it byte for byte.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bmp_file.h"
#include "png_file.h"
#include "preview.h"
#include "sprite_sheet.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "sheetgen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: sheetgen [--bmp FILE] [--png FILE] [--strip FILE] [--scale N] "
               "[--background RRGGBB]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string bmpPath, pngPath, stripPath;
  int scale = 1;
  sheetgen::Rgb background{0, 0, 0};
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (flag == "--bmp") {
      bmpPath = value;
    } else if (flag == "--png") {
      pngPath = value;
    } else if (flag == "--strip") {
      stripPath = value;
    } else if (flag == "--scale") {
      scale = std::atoi(value.c_str());
      if (scale < 1 || scale > 8) return Usage();
    } else if (flag == "--background") {
      if (value.size() != 6) return Usage();
      const unsigned long rgb = std::strtoul(value.c_str(), nullptr, 16);
      background = {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                    static_cast<std::uint8_t>(rgb)};
    } else {
      return Usage();
    }
  }
  if (bmpPath.empty() && pngPath.empty() && stripPath.empty()) return Usage();

  const sheetgen::SpriteSheet sheet = sheetgen::BuildSpriteSheet();
  bool ok = true;
  if (!bmpPath.empty()) ok = WriteFile(bmpPath, sheetgen::EncodeBmp(sheet)) && ok;
  if (!pngPath.empty())
    ok = WriteFile(pngPath, sheetgen::EncodePng(sheetgen::ContactSheet(sheet, background, scale))) && ok;
  if (!stripPath.empty())
    ok = WriteFile(stripPath, sheetgen::EncodePng(sheetgen::AnimationStrip(sheet, background, scale))) && ok;
  return ok ? 0 : 1;
}
