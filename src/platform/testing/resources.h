// Test controls for the program module's resources and for the files the
// layer reads. platform::ResetGdiState() undoes all of them: the program's
// own embedded resources come back, memory files and records are dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::testing {

// A bitmap resource as the platform stores it: the bitmap file less its
// 14-byte BITMAPFILEHEADER (info header, colour table, pixels).
struct BitmapResource {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// The program module holds exactly these bitmap resources (RT_BITMAP),
// in place of its own; the bytes are copied. Pointers obtained from earlier
// tables stay valid until the next ResetGdiState.
void SetProgramResources(const std::vector<BitmapResource>& bitmaps);
// The program module holds no resources at all.
void ClearProgramResources();

// Files that _lopen and LoadImageA(LR_LOADFROMFILE) find at exactly these
// paths, ahead of the disk. Replaces the earlier set; files already open keep
// the bytes they had.
struct MemoryFile {
  std::string path;
  std::vector<std::uint8_t> bytes;
};
void SetMemoryFiles(const std::vector<MemoryFile>& files);

// Every path that _lopen or LoadImageA(LR_LOADFROMFILE) tried to open since
// the last reset, in order, whether or not it opened.
std::vector<std::string> FileOpenAttempts();

}  // namespace platform::testing
