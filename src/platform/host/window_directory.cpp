/*
 * Represents each announced window class by a kernel lock on a file, so that other processes can
 * see the class by testing that lock. Announce gets the path from LockPath, locks the file and
 * keeps the descriptor in listings_ with a count; Withdraw and the destructor close it.
 * ListedElsewhere builds the same path and only queries. PrivateFolder supplies the constructor's
 * folder, and the desktop key functions, optionally extended by WindowScope, supply its scope. Two
 * processes meet only if both strings match byte for byte, hence the normalising in those
 * functions.
 */
#include "host/window_directory.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::desktop {
namespace {

constexpr const char* kSubfolder = "/quorvalin";
// Well below NAME_MAX (255), leaving room for the hash.
constexpr std::size_t kMaxFileName = 200;

// The result becomes part of a file name that separate processes must agree on, so it has to be
// the same in every process.
std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

bool PrivateDirectory(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  struct stat info {};
  // lstat does not follow a link at the path itself, so a symbolic link is refused even when it
  // points to a suitable directory.
  if (lstat(path.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The whole file, as one record lock owned by the open file itself (not by
// the process), so it ends with the descriptor and never mixes with other
// locks the process may take.
struct flock WholeFile(short type) {
  // The zeroed l_start and l_len mean from the first byte to the end, however long the file is, so
  // an empty file can be locked too. Open-file locks also require l_pid to be 0.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // '%', '~' and '/' are escaped as well, so different texts never give the same result and it
    // stays one path component: "a/b" becomes "a%2Fb".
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

// A display number: digits only, not empty.
bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Whether a display's host part reaches this machine's own server: none or
// "unix" (the local socket), "localhost", this machine's name, or one of its
// addresses (a loopback one, or any of its interfaces'). Nothing is looked
// up in name services, so this never waits on the network.
bool NamesThisMachine(std::string host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (host.empty() || host == "unix" || host == "localhost") return true;
  char own[HOST_NAME_MAX + 1] = {};
  if (gethostname(own, sizeof own - 1) == 0) {
    std::string mine = own;
    for (char& c : mine) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (host == mine) return true;
  }
  in_addr v4{};
  in6_addr v6{};
  // Only numeric addresses parse here; any other name that got this far counts as another host.
  const bool isV4 = inet_pton(AF_INET, host.c_str(), &v4) == 1;
  const bool isV6 = !isV4 && inet_pton(AF_INET6, host.c_str(), &v6) == 1;
  if (!isV4 && !isV6) return false;
  if (isV4 && (ntohl(v4.s_addr) >> 24) == 127) return true;
  if (isV6 && IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) return false;
  bool found = false;
  for (const ifaddrs* i = interfaces; i != nullptr && !found; i = i->ifa_next) {
    if (i->ifa_addr == nullptr) continue;
    if (isV4 && i->ifa_addr->sa_family == AF_INET)
      found = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == v4.s_addr;
    if (isV6 && i->ifa_addr->sa_family == AF_INET6)
      found = std::memcmp(&reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr, &v6, sizeof v6) == 0;
  }
  freeifaddrs(interfaces);
  return found;
}

}  // namespace

WindowDirectory::WindowDirectory(std::string folder, std::string scope)
    : folder_(std::move(folder)), scope_(std::move(scope)) {}

WindowDirectory::~WindowDirectory() {
  for (auto& [name, listing] : listings_) close(listing.fd);
}

std::string WindowDirectory::LockPath(const std::string& className) const {
  std::string name = Escaped(scope_) + "~" + Escaped(className);
  // The hash is taken before the cut, so long names that share their first 200 characters still
  // differ. The result has 217 characters: 200, '#' and 16 hex digits.
  if (name.size() > kMaxFileName) {
    char hash[20];
    std::snprintf(hash, sizeof hash, "#%016llx", static_cast<unsigned long long>(Fnv1a(name)));
    name.resize(kMaxFileName);
    name += hash;
  }
  return folder_ + kSubfolder + "/" + name;
}

bool WindowDirectory::EnsureFolder() const {
  if (folder_.empty()) return false;
  const std::string path = folder_ + kSubfolder;
  // An existing entry is normal after the first run; PrivateDirectory then decides whether it is
  // usable.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return PrivateDirectory(path);
}

bool WindowDirectory::Announce(const std::string& className) {
  auto found = listings_.find(className);
  if (found != listings_.end()) {
    // The file must not be opened again here: a lock through a second descriptor would conflict
    // with this process's own.
    ++found->second.count;
    return true;
  }
  if (!EnsureFolder()) return true;  // nothing to list in: the class is just not visible
  // A write lock needs a writable descriptor. O_CLOEXEC keeps a program started by exec from
  // inheriting the open file, which would hold the lock after this process closes it; O_NONBLOCK
  // keeps the open from hanging on a FIFO.
  const int fd = open(LockPath(className).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return true;
  struct flock lock = WholeFile(F_WRLCK);
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    // Only a conflicting lock refuses the announcement; other failures leave the class unlisted
    // and return true. errno is read before close can change it.
    const bool taken = errno == EAGAIN || errno == EACCES;
    close(fd);
    return !taken;
  }
  listings_[className] = Listing{fd, 1};
  return true;
}

void WindowDirectory::Withdraw(const std::string& className) {
  auto found = listings_.find(className);
  if (found == listings_.end()) return;
  if (--found->second.count > 0) return;
  // The file is not unlinked: a process could then lock the removed file while another creates and
  // locks a new one of the same name.
  close(found->second.fd);  // drops the lock
  listings_.erase(found);
}

bool WindowDirectory::ListedElsewhere(const std::string& className) const {
  // A class listed here must be ruled out first, as the query below would report this process's
  // own lock as a conflict.
  if (listings_.count(className) || folder_.empty()) return false;
  const int fd = open(LockPath(className).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;  // never announced here
  // Only asks: a lookup never holds a lock that an announcement could meet.
  struct flock lock = WholeFile(F_WRLCK);
  // The kernel sets l_type to F_UNLCK when the lock could be had, and otherwise describes the one
  // in the way. A failed query counts as not listed.
  const bool held = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  close(fd);
  return held;
}

std::string WindowDirectory::PrivateFolder(const char* runtimeDir, const char* home) {
  if (runtimeDir != nullptr && PrivateDirectory(runtimeDir)) return runtimeDir;
  const std::string perUser = "/run/user/" + std::to_string(geteuid());
  if (PrivateDirectory(perUser)) return perUser;
  if (home != nullptr && PrivateDirectory(home)) {
    const std::string cache = std::string(home) + "/.cache";
    if (mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) return "";
    if (PrivateDirectory(cache)) return cache;
  }
  return "";
}

std::string WindowDirectory::X11DesktopKey(const char* display) {
  if (display == nullptr || *display == '\0') return "";
  const std::string name = display;
  // The last colon separates the number, so an IPv6 host keeps its own: "[::1]:0" splits into
  // "[::1]" and "0".
  const std::size_t colon = name.rfind(':');
  if (colon == std::string::npos) return "";
  std::string host = name.substr(0, colon);
  std::string number = name.substr(colon + 1);
  if (!host.empty() && host.back() == ':' && host.front() != '[') return "";  // DECnet "host::N": not ours to guess
  std::string screen = "0";
  const std::size_t dot = number.find('.');
  if (dot != std::string::npos) {
    screen = number.substr(dot + 1);
    number.resize(dot);
  }
  // This also rejects ":0." (empty screen) and ":0.1.2" (screen "1.2"). Leading zeros then go, so
  // ":00.01" gives "x11::0.1".
  if (!AllDigits(number) || !AllDigits(screen)) return "";
  while (number.size() > 1 && number[0] == '0') number.erase(0, 1);
  while (screen.size() > 1 && screen[0] == '0') screen.erase(0, 1);
  if (NamesThisMachine(host)) host.clear();
  return "x11:" + host + ":" + number + "." + screen;
}

std::string WindowDirectory::WaylandDesktopKey(const char* waylandDisplay, const char* runtimeDir) {
  std::string socket = waylandDisplay != nullptr && *waylandDisplay != '\0' ? waylandDisplay : "wayland-0";
  if (socket[0] != '/') {
    if (runtimeDir == nullptr || runtimeDir[0] != '/') return "";
    socket = std::string(runtimeDir) + "/" + socket;
  }
  char resolved[PATH_MAX];
  // If the path cannot be resolved, it is used as formed.
  if (realpath(socket.c_str(), resolved) != nullptr) socket = resolved;
  return "wayland:" + socket;
}

std::string WindowDirectory::WindowScope(const std::string& desktop, unsigned long window) {
  char id[32];
  // The slash is harmless in a file name because LockPath escapes the scope. The longest 64-bit id
  // needs 27 bytes with its terminator.
  std::snprintf(id, sizeof id, "/window-0x%lx", window);
  return desktop + id;
}

}  // namespace platform::desktop
