/*
 * Writes named records to a binary file, with every write passing through Bytes. A failed open or
 * write is remembered rather than reported on the spot, and later writes then do nothing. A caller
 * can therefore write a whole dump and check once at the end, through Close, since the destructor
 * drops the result of closing.
 */
#include "dump_file.h"

namespace {
constexpr char kMagic[] = "QVFDUMP1";
}  // namespace

DumpFile::DumpFile(const char* path) : file_(std::fopen(path, "wb")) {
  // The array holds nine bytes with its terminator; one less leaves the eight of the layout.
  if (file_) Bytes(kMagic, sizeof(kMagic) - 1);
}

DumpFile::~DumpFile() {
  if (file_) std::fclose(file_);
}

bool DumpFile::Close() {
  if (!file_) return false;
  // Closing flushes what is still buffered, so a write error may show up only here.
  const bool closed = std::fclose(file_) == 0;
  // Keeps the destructor from closing the file again.
  file_ = nullptr;
  return closed && !failed_;
}

void DumpFile::Indices(const std::string& name, int width, int height, const std::vector<std::uint8_t>& pixels) {
  Record(name, 'I', static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), pixels.data(),
         pixels.size());
}

void DumpFile::Palette(const std::string& name, const PALETTEENTRY* entries) {
  std::uint8_t bytes[256 * 4];
  for (int i = 0; i < 256; ++i) {
    bytes[i * 4 + 0] = entries[i].peRed;
    bytes[i * 4 + 1] = entries[i].peGreen;
    bytes[i * 4 + 2] = entries[i].peBlue;
    bytes[i * 4 + 3] = entries[i].peFlags;
  }
  Record(name, 'P', 256, 1, bytes, sizeof(bytes));
}

void DumpFile::Note(const std::string& name, const std::string& text) {
  Record(name, 'N', 0, 0, text.data(), text.size());
}

void DumpFile::Record(const std::string& name, char kind, std::uint32_t width, std::uint32_t height,
                      const void* bytes, std::size_t count) {
  Number(static_cast<std::uint32_t>(name.size()));
  Bytes(name.data(), name.size());
  Number(static_cast<std::uint32_t>(kind));
  Number(width);
  Number(height);
  Number(static_cast<std::uint32_t>(count));
  Bytes(bytes, count);
}

void DumpFile::Number(std::uint32_t value) {
  // Shifted out low byte first, whatever the machine's own order: 684 (0x2AC) becomes AC 02 00 00.
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  Bytes(bytes, sizeof(bytes));
}

void DumpFile::Bytes(const void* bytes, std::size_t count) {
  if (!file_ || failed_ || count == 0) return;
  if (std::fwrite(bytes, 1, count, file_) != count) failed_ = true;
}
