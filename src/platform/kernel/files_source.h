// Where the layer's file calls (_lopen, LoadImageA with LR_LOADFROMFILE)
// read from: the disk, or for a path that a test has placed in memory, those
// bytes. Every attempt to open is recorded, so tests can tell whether a file
// was looked for at all.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::files {

class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Reads up to count bytes at the current position and moves past them;
  // the count read (0 at the end), or nullopt when reading failed.
  virtual std::optional<std::size_t> Read(void* buffer, std::size_t count) = 0;
};

// Opens a regular file (or a memory file) for reading; nullptr when there is
// none of that path, it cannot be read, or it is not a regular file (a
// directory, a FIFO, a device). Nothing but a regular file is ever opened,
// so a FIFO or a device there is refused at once, untouched.
std::unique_ptr<ReadableFile> OpenForReading(const char* path);

// The whole file, or nullopt when it cannot be opened or read or holds more
// than maxBytes.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const char* path, std::size_t maxBytes);

struct MemoryFile {
  std::string path;
  std::vector<std::uint8_t> bytes;
};
void SetMemoryFiles(std::vector<MemoryFile> files);
const std::vector<std::string>& OpenAttempts();

// Forgets the memory files and the recorded attempts.
void ResetFileSource();

}  // namespace platform::files
