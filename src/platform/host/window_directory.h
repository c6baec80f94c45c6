// Which window classes this user's other processes have open on the same
// desktop, for FindWindowA across processes. Each announced class is an
// abstract-namespace Unix socket named from the user id, the desktop (the X
// display; programs on another display are on another desktop, as on the
// platform) and the class, listened on while announced:
//
// - nothing lives in the file system, so nothing is left behind: the kernel
//   drops the name when the socket closes, however the process ends (a saver
//   killed with SIGKILL never blocks a later start);
// - a process counts as listing the class only if the socket's owner, as the
//   kernel reports it (SO_PEERCRED), is this user; a name taken by another
//   user therefore never makes our saver believe one is running (we run, and
//   only our announcement is lost, since the name is taken).
//
// Not thread-safe; the layer calls it from its one thread.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform::sdl {

class WindowDirectory {
 public:
  // desktop names the desktop whose windows are listed (DesktopOf);
  // namePrefix keeps tests apart from real programs, which use the default.
  explicit WindowDirectory(std::string desktop, std::string namePrefix = "quorvalin-window");
  ~WindowDirectory();
  WindowDirectory(const WindowDirectory&) = delete;
  WindowDirectory& operator=(const WindowDirectory&) = delete;

  // Lists the class for other processes; counted, so each Announce needs its
  // own Withdraw. False when the name could not be taken (then the class is
  // simply not visible to others).
  bool Announce(const std::string& className);
  void Withdraw(const std::string& className);
  // Whether another process of this user lists the class. Never blocks.
  bool ListedElsewhere(const std::string& className) const;

  // Accepts and closes the connections that lookups left waiting, so the
  // sockets' backlogs never fill; call it whenever input is polled or a
  // listening socket becomes readable.
  void DrainLookups();
  // The listening sockets, readable while lookups wait (for poll()).
  std::vector<int> ListeningSockets() const;

  // The abstract socket name (without its leading zero byte) for a class:
  // "<prefix>/<uid>/<desktop>/<class>", shortened when too long and then
  // completed by a hash of the whole name, so that it fits an address.
  static std::string SocketName(const std::string& prefix, unsigned uid, const std::string& desktop,
                                const std::string& className);

  // The desktop of an X display name (DISPLAY) or, without one, of a
  // Wayland display (WAYLAND_DISPLAY): the display without its screen number
  // (":1.0" and ":1" are one desktop); "" when there is neither.
  static std::string DesktopOf(const char* xDisplay, const char* waylandDisplay);

 private:
  struct Listing {
    int socket = -1;
    int count = 0;
  };
  std::string Name(const std::string& className) const;

  std::string desktop_;
  std::string prefix_;
  std::map<std::string, Listing> listings_;
};

}  // namespace platform::sdl
