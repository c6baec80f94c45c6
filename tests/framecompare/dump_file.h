// The frame dump's file: a sequence of named records, written the same way
// on every target so that two dumps compare byte for byte.
//
// Layout, all numbers unsigned 32-bit little-endian:
//   "QVFDUMP1"                        8 bytes, once
//   then per record:
//     name length, name bytes         (ASCII, no terminator)
//     kind                            'I' indices, 'P' palette, 'N' note
//     width, height                   I: pixels; P: 256 x 1; N: 0 x 0
//     byte count, bytes               I: width x height, rows top-down,
//                                     packed; P: 256 x (red, green, blue,
//                                     flags); N: text
//
// Notes record what the platform answered where no pixel shows it (result
// codes, surface formats); they are compared for information only.
// compare_dumps.py reads the format.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class DumpFile {
 public:
  // Opens (truncates) the file; ok() tells whether it could.
  explicit DumpFile(const char* path);
  ~DumpFile();
  DumpFile(const DumpFile&) = delete;
  DumpFile& operator=(const DumpFile&) = delete;

  // False once opening or any write has failed.
  bool ok() const { return file_ != nullptr && !failed_; }

  void Indices(const std::string& name, int width, int height, const std::vector<std::uint8_t>& pixels);
  void Palette(const std::string& name, const PALETTEENTRY* entries);
  void Note(const std::string& name, const std::string& text);
  // Flushes and closes the file; true when every byte reached it.
  bool Close();

 private:
  void Record(const std::string& name, char kind, std::uint32_t width, std::uint32_t height, const void* bytes,
              std::size_t count);
  void Number(std::uint32_t value);
  void Bytes(const void* bytes, std::size_t count);

  std::FILE* file_;
  bool failed_ = false;
};
