/*
 * Makes window classes visible to the user's other processes by holding one listening Unix socket
 * per class, bound to an abstract name built from prefix, user id, desktop and class. A lookup
 * builds the same name and tries to connect, so both sides must derive it identically. Announcing
 * and withdrawing count uses in listings_, which owns the sockets. Lookups leave connections
 * queued on the holder, which has to drain them regularly.
 */
#include "host/window_directory.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform::sdl {
namespace {

// sun_path holds the leading zero byte and the name.
constexpr std::size_t kMaxNameBytes = sizeof(sockaddr_un{}.sun_path) - 1;

// 64-bit FNV-1a. Its result is the same in every process, which std::hash does not promise and
// shared names depend on.
std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// The name must be at most kMaxNameBytes long, as SocketName ensures; the copy itself does not
// check.
socklen_t AbstractAddress(const std::string& name, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // sun_path[0] stays 0: the abstract namespace.
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  // Abstract names are delimited by this length, not by a zero byte: passing the whole structure's
  // size would make the trailing zeros part of the name.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

}  // namespace

WindowDirectory::WindowDirectory(std::string desktop, std::string namePrefix)
    : desktop_(std::move(desktop)), prefix_(std::move(namePrefix)) {}

WindowDirectory::~WindowDirectory() {
  for (auto& [name, listing] : listings_) close(listing.socket);
}

std::string WindowDirectory::SocketName(const std::string& prefix, unsigned uid, const std::string& desktop,
                                        const std::string& className) {
  std::string name = prefix + "/" + std::to_string(uid) + "/" + desktop + "/" + className;
  if (name.size() <= kMaxNameBytes) return name;
  char hash[20];
  std::snprintf(hash, sizeof hash, "#%016llx", static_cast<unsigned long long>(Fnv1a(name)));
  // With Linux's 108-byte sun_path, 90 bytes of the name stay and "#" plus 16 hex digits fill it
  // to 107. The hash covers the uncut name, so classes that differ only in the lost tail still get
  // different names.
  name.resize(kMaxNameBytes - std::strlen(hash));
  return name + hash;
}

std::string WindowDirectory::DesktopOf(const char* xDisplay, const char* waylandDisplay) {
  if (xDisplay != nullptr && *xDisplay != '\0') {
    std::string display = xDisplay;
    const std::size_t colon = display.rfind(':');
    // Drops the screen number, so ":0.1" and ":0" give one desktop. Searching from the last colon
    // keeps dots in a host name: "my.host:0.1" becomes "my.host:0".
    const std::size_t dot = display.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos) display.resize(dot);
    return display;
  }
  if (waylandDisplay != nullptr && *waylandDisplay != '\0') return std::string("wayland:") + waylandDisplay;
  return "";
}

std::string WindowDirectory::Name(const std::string& className) const {
  return SocketName(prefix_, geteuid(), desktop_, className);
}

bool WindowDirectory::Announce(const std::string& className) {
  auto found = listings_.find(className);
  if (found != listings_.end()) {
    ++found->second.count;
    return true;
  }
  // Close-on-exec: a child that inherited the socket would keep the name
  // alive after we are gone.
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener < 0) return false;
  sockaddr_un address;
  const socklen_t length = AbstractAddress(Name(className), address);
  // The kernel grants an abstract name to one socket at a time, so bind decides between processes
  // announcing at once.
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      listen(listener, SOMAXCONN) != 0) {
    close(listener);
    return false;
  }
  listings_[className] = Listing{listener, 1};
  return true;
}

void WindowDirectory::Withdraw(const std::string& className) {
  auto found = listings_.find(className);
  if (found == listings_.end()) return;
  if (--found->second.count > 0) return;
  // Closing frees the name immediately; there is no file to unlink.
  close(found->second.socket);
  listings_.erase(found);
}

bool WindowDirectory::ListedElsewhere(const std::string& className) const {
  // While we hold the name no other process can.
  if (listings_.count(className) != 0) return false;
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  sockaddr_un address;
  const socklen_t length = AbstractAddress(Name(className), address);
  bool listed = false;
  // A Unix stream connect completes at once once the listener has queued it
  // (no listener: ECONNREFUSED; a full backlog: EAGAIN, which proves nothing
  // about who listens, so it does not count).
  if (connect(probe, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
    ucred peer{};
    socklen_t peerLength = sizeof peer;
    // Abstract names carry no file permissions, so a listener counts only if it runs under our own
    // user id.
    listed = getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) == 0 &&
             peerLength == sizeof peer && peer.uid == geteuid();
  }
  close(probe);
  return listed;
}

// Connections stay queued even after the asking process has closed its end. Unaccepted, they would
// fill the backlog, and later lookups would get EAGAIN and report the class as not listed.
void WindowDirectory::DrainLookups() {
  for (auto& [name, listing] : listings_) {
    for (;;) {
      const int connection = accept4(listing.socket, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) {
        if (errno == EINTR) continue;
        break;  // EAGAIN: nothing waits; anything else: try again next time
      }
      close(connection);
    }
  }
}

// The descriptors remain owned by listings_ and turn readable when a lookup waits; fetch them
// again after announcing or withdrawing.
std::vector<int> WindowDirectory::ListeningSockets() const {
  std::vector<int> sockets;
  for (const auto& [name, listing] : listings_) sockets.push_back(listing.socket);
  return sockets;
}

}  // namespace platform::sdl
