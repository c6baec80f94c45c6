#include "host/single_instance/window_directory.h"

#include "host/single_instance/window_directory_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::desktop {
namespace {

// Well below NAME_MAX (255), leaving room for the hash.
constexpr std::size_t kMaxFileName = 200;

std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// The lock of a holder, and the lock a process takes first when it removes
// a file nobody holds. Record locks owned by the open file itself (not by
// the process), so they end with the descriptor and never mix with other
// locks the process may take.
constexpr off_t kHolderByte = 0;
constexpr off_t kRemoverByte = 1;
// How often an announcement or a lookup looks again after it met a file
// being removed or replaced, and how long it lets the other side finish.
constexpr int kAttempts = 50;
constexpr useconds_t kPauseUs = 1000;

struct flock ByteLock(short type, off_t byte) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  return lock;
}

bool Lock(int fd, off_t byte) {
  struct flock lock = ByteLock(F_WRLCK, byte);
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Only asks: a lookup never holds a lock that an announcement could meet.
bool LockedElsewhere(int fd, off_t byte) {
  struct flock lock = ByteLock(F_WRLCK, byte);
  return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

bool Busy(int error) { return error == EAGAIN || error == EACCES; }

// Whether the open file is still the one of that name in the folder (not
// removed, nor replaced by a new one since it was opened).
bool StillNamed(int folder, const std::string& name, int fd) {
  struct stat opened {}, named {};
  return fstat(fd, &opened) == 0 && fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Opens the lock file of that name in the folder (access: O_RDONLY to look
// at its locks, O_RDWR to take them, with O_CREAT to make it), a regular
// file only: nothing else at the name is ever opened, a symbolic link never
// followed. One that makes the file first removes whatever else is there
// (a link, a FIFO), since the folder is the user's own.
int OpenLockFile(int folder, const std::string& name, int access) {
  const bool create = (access & O_CREAT) != 0;
  for (int round = 0; round < 2; ++round) {
    struct stat info {};
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode)) {
      if (!create || S_ISDIR(info.st_mode) || unlinkat(folder, name.c_str(), 0) != 0) return -1;
    }
    const int fd = openat(folder, name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0 && errno == ELOOP && create) continue;  // a link put there just now: removed next round
    if (fd < 0) return -1;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return fd;
    close(fd);
  }
  return -1;
}

// Removes the lock files in the folder that no one holds (left by
// processes that were killed), but keep: each only once this process holds
// its removal lock and its holder lock, and it is still the file of its
// name, so that whoever meets those locks knows to look again.
void RemoveUnheld(int folder, const std::string& keep) {
  // A descriptor of its own for the listing (closedir closes it), not
  // handed on to a program started meanwhile.
  const int listing = fcntl(folder, F_DUPFD_CLOEXEC, 0);
  DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
  if (entries == nullptr) {
    if (listing >= 0) close(listing);
    return;
  }
  while (const dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name == keep) continue;
    const int fd = OpenLockFile(folder, name, O_RDWR);
    if (fd < 0) continue;
    if (Lock(fd, kRemoverByte) && Lock(fd, kHolderByte) && StillNamed(folder, name, fd))
      unlinkat(folder, name.c_str(), 0);
    close(fd);
  }
  closedir(entries);
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
        c == '-') {
      out += static_cast<char>(c);
    } else {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", c);
      out += code;
    }
  }
  return out;
}

}  // namespace

WindowDirectory::WindowDirectory(std::string folder, std::string scope)
    : folder_(std::move(folder)), scope_(std::move(scope)) {}

WindowDirectory::~WindowDirectory() {
  for (auto& [className, listing] : listings_) Release(className, listing.fd);
}

std::string WindowDirectory::LockPath(const std::string& className) const {
  return folder_ + "/" + FileName(className);
}

std::string WindowDirectory::FileName(const std::string& className) const {
  std::string name = Escaped(scope_) + "~" + Escaped(className);
  if (name.size() > kMaxFileName) {
    char hash[20];
    std::snprintf(hash, sizeof hash, "#%016llx", static_cast<unsigned long long>(Fnv1a(name)));
    name.resize(kMaxFileName);
    name += hash;
  }
  return name;
}

int WindowDirectory::OpenFolder(bool create) const { return OpenLockFolder(folder_, create); }

bool WindowDirectory::Announce(const std::string& className) {
  auto found = listings_.find(className);
  if (found != listings_.end()) {
    ++found->second.count;
    return true;
  }
  const int folder = OpenFolder(true);
  if (folder < 0) return true;  // nothing to list in: the class is just not visible
  const std::string name = FileName(className);
  bool taken = false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int fd = OpenLockFile(folder, name, O_RDWR | O_CREAT);
    if (fd < 0) break;
    if (Lock(fd, kHolderByte)) {
      if (StillNamed(folder, name, fd)) {
        listings_[className] = Listing{fd, 1};
        RemoveUnheld(folder, name);
        close(folder);
        return true;
      }
      close(fd);  // removed after it was opened: the name is free, with a new file
      continue;
    }
    const bool busy = Busy(errno);
    const bool removing = busy && LockedElsewhere(fd, kRemoverByte);
    const bool named = busy && StillNamed(folder, name, fd);
    close(fd);
    if (!busy) break;
    if (named && !removing) {
      taken = true;
      break;
    }
    if (removing) usleep(kPauseUs);
  }
  close(folder);
  return !taken;
}

void WindowDirectory::Release(const std::string& className, int fd) const {
  // Removed while still held, so no one takes the file for free meanwhile.
  const int folder = OpenFolder(false);
  if (folder >= 0) {
    const std::string name = FileName(className);
    if (StillNamed(folder, name, fd)) unlinkat(folder, name.c_str(), 0);
    close(folder);
  }
  close(fd);  // drops the lock
}

void WindowDirectory::Withdraw(const std::string& className) {
  auto found = listings_.find(className);
  if (found == listings_.end()) return;
  if (--found->second.count > 0) return;
  Release(className, found->second.fd);
  listings_.erase(found);
}

bool WindowDirectory::ListedElsewhere(const std::string& className) const {
  if (listings_.count(className) || folder_.empty()) return false;
  const int folder = OpenFolder(false);
  if (folder < 0) return false;  // none, or not the user's alone: believed by no one
  const std::string name = FileName(className);
  bool listed = false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int fd = OpenLockFile(folder, name, O_RDONLY);
    if (fd < 0) break;  // never announced here, or no lock file
    const bool held = LockedElsewhere(fd, kHolderByte);
    const bool removing = held && LockedElsewhere(fd, kRemoverByte);
    const bool named = StillNamed(folder, name, fd);
    close(fd);
    if (!named) continue;  // removed or replaced meanwhile: look again
    if (!held) break;
    if (!removing) {
      listed = true;
      break;
    }
    usleep(kPauseUs);
  }
  close(folder);
  return listed;
}

std::string WindowDirectory::WindowScope(const std::string& desktop, unsigned long window) {
  char id[32];
  std::snprintf(id, sizeof id, "/window-0x%lx", window);
  return desktop + id;
}

}  // namespace platform::desktop
