// Reading DirectDraw objects into the dump: a surface's pixels through Lock,
// a palette's entries through GetEntries. A failure is written as a note of
// its own (name + ".lock-failed" or ".get-entries-failed") with the result
// code, so that the comparison shows it, and told on stderr.
#pragma once

#include <windows.h>
#include <ddraw.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dump_file.h"

// "0x%08lX": result codes and colours as the notes show them.
std::string Hex(DWORD value);

// The surface's 8-bit pixels, rows packed; Lock's result (repeated while it
// answers DDERR_WASSTILLDRAWING), or E_FAIL for a format of another depth.
HRESULT ReadSurface(IDirectDrawSurface* surface, int& width, int& height, std::vector<std::uint8_t>& pixels);

// True when the record could be written.
bool DumpSurface(DumpFile& dump, const std::string& name, IDirectDrawSurface* surface);
bool DumpPalette(DumpFile& dump, const std::string& name, IDirectDrawPalette* palette);
