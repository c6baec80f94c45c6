#include "host/single_instance/desktop_key.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform::desktop {
namespace {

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

std::string X11DesktopKey(const char* display) {
  if (display == nullptr || *display == '\0') return "";
  std::string name = display;
  // "protocol/host:N": the ways Xlib knows to reach the same server. The
  // protocol says how to connect, not which server answers.
  const std::size_t slash = name.find('/');
  if (slash != std::string::npos && slash < name.rfind(':')) {
    const std::string protocol = name.substr(0, slash);
    if (protocol != "unix" && protocol != "local" && protocol != "tcp" && protocol != "inet" && protocol != "inet6")
      return "";
    name.erase(0, slash + 1);
  }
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
  if (!AllDigits(number) || !AllDigits(screen)) return "";
  while (number.size() > 1 && number[0] == '0') number.erase(0, 1);
  while (screen.size() > 1 && screen[0] == '0') screen.erase(0, 1);
  if (NamesThisMachine(host)) host.clear();
  return "x11:" + host + ":" + number + "." + screen;
}

bool X11DisplayOnThisMachine(const char* display) { return X11DesktopKey(display).starts_with("x11::"); }

std::string WaylandDesktopKey(const char* waylandDisplay, const char* runtimeDir) {
  std::string socket = waylandDisplay != nullptr && *waylandDisplay != '\0' ? waylandDisplay : "wayland-0";
  if (socket[0] != '/') {
    if (runtimeDir == nullptr || runtimeDir[0] != '/') return "";
    socket = std::string(runtimeDir) + "/" + socket;
  }
  char resolved[PATH_MAX];
  if (realpath(socket.c_str(), resolved) != nullptr) socket = resolved;
  return "wayland:" + socket;
}

}  // namespace platform::desktop
