#include "kernel/files_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::files {
namespace {

struct State {
  std::vector<MemoryFile> memoryFiles;
  std::vector<std::string> attempts;
};

State& Files() {
  static State state;
  return state;
}

class DiskFile final : public ReadableFile {
 public:
  explicit DiskFile(int fd) : fd_(fd) {}
  ~DiskFile() override { ::close(fd_); }
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;

  std::optional<std::size_t> Read(void* buffer, std::size_t count) override {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
      const ssize_t got = ::read(fd_, out + done, count - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return done > 0 ? std::optional<std::size_t>(done) : std::nullopt;
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

 private:
  int fd_;
};

// Holds its own copy, so later changes to the memory files do not reach a
// file that is open.
class MemoryReadableFile final : public ReadableFile {
 public:
  explicit MemoryReadableFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::optional<std::size_t> Read(void* buffer, std::size_t count) override {
    const std::size_t n = std::min(count, bytes_.size() - position_);
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace

std::unique_ptr<ReadableFile> OpenForReading(const char* path) {
  if (!path || !*path) return nullptr;
  State& state = Files();
  state.attempts.emplace_back(path);
  for (const MemoryFile& file : state.memoryFiles) {
    if (file.path == path) return std::make_unique<MemoryReadableFile>(file.bytes);
  }
  // Opening a FIFO without a writer, or some devices, would wait in open()
  // for ever; without blocking, whatever is not a regular file is refused
  // before anything waits on it.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info {};
  const int flags = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? ::fcntl(fd, F_GETFL) : -1;
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<DiskFile>(fd);
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const char* path, std::size_t maxBytes) {
  auto file = OpenForReading(path);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  constexpr std::size_t kChunk = 64 * 1024;
  for (;;) {
    const std::size_t have = bytes.size();
    bytes.resize(have + kChunk);
    const auto got = file->Read(bytes.data() + have, kChunk);
    if (!got) return std::nullopt;
    bytes.resize(have + *got);
    if (bytes.size() > maxBytes) return std::nullopt;
    if (*got == 0) return bytes;
  }
}

void SetMemoryFiles(std::vector<MemoryFile> files) { Files().memoryFiles = std::move(files); }

const std::vector<std::string>& OpenAttempts() { return Files().attempts; }

void ResetFileSource() {
  Files().memoryFiles.clear();
  Files().attempts.clear();
}

}  // namespace platform::files
