#include "kernel/files_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

// Opens the path for reading only when it is a regular file, without ever
// opening anything else: opening a device can act on it (a tape rewinds, a
// tty may become the controlling terminal) and opening a FIFO wakes its
// writer. The path is first taken as a mere name (O_PATH opens no file);
// only once that names a regular file is the same file opened, through
// /proc's link to it, so the path cannot be switched in between. Without
// /proc the path is opened again and must still be the file seen: then, at
// worst, a path switched to a device in that instant is opened without
// blocking and without becoming a controlling terminal, and refused.
int OpenRegularFile(const char* path) {
  const int named = ::open(path, O_PATH | O_CLOEXEC);
  if (named < 0) return -1;
  struct stat seen {};
  if (::fstat(named, &seen) != 0 || !S_ISREG(seen.st_mode)) {
    ::close(named);
    return -1;
  }
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  char link[40];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", named);
  int fd = ::open(link, kFlags);
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) fd = ::open(path, kFlags);
  ::close(named);
  if (fd < 0) return -1;
  struct stat opened {};
  const bool same = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_dev == seen.st_dev &&
                    opened.st_ino == seen.st_ino;
  const int flags = same ? ::fcntl(fd, F_GETFL) : -1;
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<ReadableFile> OpenForReading(const char* path) {
  if (!path || !*path) return nullptr;
  State& state = Files();
  state.attempts.emplace_back(path);
  for (const MemoryFile& file : state.memoryFiles) {
    if (file.path == path) return std::make_unique<MemoryReadableFile>(file.bytes);
  }
  const int fd = OpenRegularFile(path);
  if (fd < 0) return nullptr;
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
