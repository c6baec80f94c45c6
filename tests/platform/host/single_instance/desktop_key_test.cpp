/*
 * Checks how display settings become the key that names a desktop. Settings that reach the same X
 * server and screen, or the same Wayland socket, must give equal keys, and settings that name no
 * usable desktop must give an empty one. The tests walk tables of settings, with a trace that
 * names the failing row. This machine's own names differ from host to host, so a helper gathers
 * them at run time and they are tried after the fixed X rows.
 */
#include "host/single_instance/desktop_key.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform::desktop {
namespace {

// The name of this machine and each of its IPv4 addresses, as a display's
// host part would give them.
std::vector<std::string> ThisMachinesNames() {
  std::vector<std::string> names;
  // gethostname may leave a cut name without its ending zero. It is told of one byte less than the
  // zeroed buffer holds, so the last byte stays zero and the name can be read as a string.
  char own[HOST_NAME_MAX + 1] = {};
  if (gethostname(own, sizeof own - 1) == 0 && own[0] != '\0') names.push_back(own);
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) == 0) {
    for (const ifaddrs* i = interfaces; i != nullptr; i = i->ifa_next) {
      // An interface without an address has a null ifa_addr, and the cast below is valid for
      // AF_INET entries alone.
      if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
      names.push_back(text);
    }
    freeifaddrs(interfaces);
  }
  return names;
}

TEST(WindowDirectoryKeys, OneKeyPerXServerAndScreen) {
  struct Case {
    const char* label;
    const char* display;
    const char* key;
  } const cases[] = {
      {"local display is its screen 0", ":1", "x11::1.0"},
      {"screen 0 named", ":1.0", "x11::1.0"},
      {"another screen is another key", ":1.1", "x11::1.1"},
      {"unix: is the same local server", "unix:1", "x11::1.0"},
      {"unix: with a screen", "unix:1.2", "x11::1.2"},
      {"leading zeros", ":01.00", "x11::1.0"},
      {"localhost through TCP is this machine", "localhost:10.0", "x11::10.0"},
      {"in capitals too", "LocalHost:10", "x11::10.0"},
      {"the IPv4 loopback", "127.0.0.1:3", "x11::3.0"},
      {"anywhere in 127/8", "127.1.2.3:3.1", "x11::3.1"},
      {"the IPv6 loopback", "[::1]:3", "x11::3.0"},
      {"the local socket asked for", "unix/:3", "x11::3.0"},
      {"the local socket asked for, with a screen", "unix/:3.1", "x11::3.1"},
      {"local/ is the local socket too", "local/:3", "x11::3.0"},
      {"TCP to localhost asked for", "tcp/localhost:3", "x11::3.0"},
      {"TCP to localhost, screen named", "tcp/localhost:3.0", "x11::3.0"},
      {"inet/ is TCP over IPv4", "inet/127.0.0.1:3", "x11::3.0"},
      {"IPv6 loopback asked for", "inet6/[::1]:3", "x11::3.0"},
      {"IPv6 loopback without brackets", "inet6/::1:3.2", "x11::3.2"},
      {"a protocol to another host keeps the host", "tcp/box.example:3", "x11:box.example:3.0"},
      {"a protocol Xlib does not know", "carrier-pigeon/:3", ""},
      {"an empty protocol", "/:3", ""},
      {"another host keeps its name", "box.example:3", "x11:box.example:3.0"},
      {"an address of no interface here", "192.0.2.7:3", "x11:192.0.2.7:3.0"},
      {"DECnet", "node::3", ""},
      {"no number", ":", ""},
      {"not a number", ":x", ""},
      {"not a screen number", ":1.x", ""},
      {"an empty screen number", ":1.", ""},
      {"no colon", "wayland-0", ""},
      {"empty", "", ""},
      {"unset", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A local host part is dropped and a missing screen becomes 0: "unix:1.2" gives "x11::1.2" and
    // "localhost:10" gives "x11::10.0". The unset row passes a null pointer, which must give the
    // empty key as well.
    EXPECT_EQ(X11DesktopKey(c.display), c.key);
  }
  // Each name must be dropped just as "localhost" is. Where the machine reports no name and no
  // address the list is empty and this loop checks nothing.
  for (const std::string& name : ThisMachinesNames()) {
    SCOPED_TRACE("this machine as " + name);
    EXPECT_EQ(X11DesktopKey((name + ":7.1").c_str()), "x11::7.1");
  }
}

TEST(WindowDirectoryKeys, ServersOfThisMachineAreTheOnesThatCanShareItsMemory) {
  for (const char* display : {":0", "unix:0", "unix/:0.1", "tcp/localhost:0", "inet6/[::1]:0", "127.0.0.1:4"}) {
    SCOPED_TRACE(display);
    EXPECT_TRUE(X11DisplayOnThisMachine(display));
  }
  for (const char* display : {"box.example:0", "tcp/box.example:0", "192.0.2.7:0", "node::0", "", "x/:0"}) {
    SCOPED_TRACE(display);
    EXPECT_FALSE(X11DisplayOnThisMachine(display));
  }
  EXPECT_FALSE(X11DisplayOnThisMachine(nullptr));
}

TEST(WindowDirectoryKeys, WaylandKeyIsTheSocketsFullPath) {
  char pattern[] = "/tmp/quorvalin-wayland-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string runtime = pattern;
  const std::string socketFile = runtime + "/wayland-5";
  // A plain file stands in for the socket, since the key comes from the path and needs no
  // connection. The link's target is relative, so it resolves inside the runtime folder, and
  // "alias" must give the key of "wayland-5".
  std::system(("touch '" + socketFile + "' && ln -s wayland-5 '" + runtime + "/alias'").c_str());
  struct Case {
    const char* label;
    const char* display;
    const char* runtimeDir;
    // A string rather than a pointer like the other columns, because some keys are put together
    // from the temporary folder's name.
    std::string key;
  } const cases[] = {
      {"a name in the runtime folder", "wayland-5", runtime.c_str(), "wayland:" + socketFile},
      {"the same socket by its full path", socketFile.c_str(), nullptr, "wayland:" + socketFile},
      {"a link to it", "alias", runtime.c_str(), "wayland:" + socketFile},
      {"unset means wayland-0", nullptr, "/nowhere", "wayland:/nowhere/wayland-0"},
      {"another runtime folder is another desktop", "wayland-5", "/nowhere", "wayland:/nowhere/wayland-5"},
      {"no runtime folder for a name", "wayland-5", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(WaylandDesktopKey(c.display, c.runtimeDir), c.key);
  }
  std::system(("rm -rf '" + runtime + "'").c_str());
}

}  // namespace
}  // namespace platform::desktop
