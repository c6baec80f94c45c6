// The loaders' file path, written to the dump: for each bitmap file named on
// the command line, what LoadImageA makes of it (size, depth, the colour
// of every pixel of a small picture, the corners' of a large one), the palette LoadPaletteFromBitmap makes from it (the
// colour table read from offset 54 with its own exchange rules) and the
// surface CreateSurfaceFromBitmap makes from it (LoadImageA from the file,
// then StretchBlt into a surface of the display's format, colour by colour
// through the display palette). Records are named by the file's base name,
// so that the same files under two path spellings give the same names.
//
// Runs on the display SetUpDisplay built, with the saver's palette attached.
#pragma once

#include <string>
#include <vector>

#include "dump_file.h"

void DumpFileLoaders(DumpFile& dump, const std::vector<std::string>& paths);
