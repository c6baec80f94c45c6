// Reading DirectDraw objects into the dump: a surface's pixels through Lock,
// a palette's entries through GetEntries. A failure is written as a note of
// its own (name + ".lock-failed" or ".get-entries-failed") with the result
// code, so that the comparison shows it, and told on stderr. Also what the
// saver's loaders make on the display SetUpDisplay built: a second sheet and
// the sheet's values for colours.
#pragma once

#include <windows.h>
#include <ddraw.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dump_file.h"

// "0x%08lX": result codes and colours as the notes show them.
std::string Hex(DWORD value);

// The surface's 8-bit pixels, rows packed, as an index record. Lock is
// repeated while it answers DDERR_WASSTILLDRAWING; a format of another depth
// is a failure (E_FAIL). True when the record could be written.
bool DumpSurface(DumpFile& dump, const std::string& name, IDirectDrawSurface* surface);
bool DumpPalette(DumpFile& dump, const std::string& name, IDirectDrawPalette* palette);

// A sheet fresh from CreateSurfaceFromBitmap("QUORVALIN"), dumped and given
// back; a note name + ".none" when the loader gives no surface. True when
// the record could be written.
bool DumpSheetFromBitmap(DumpFile& dump, const std::string& name);

// The value MatchColorToSurface finds on the display's sheet for each
// colour, as an index record (a value a colour, low byte) and a note
// name + ".values" of "colour -> value" lines.
void DumpMatchedColors(DumpFile& dump, const std::string& name, const std::vector<COLORREF>& colors);
