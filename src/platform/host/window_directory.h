// Which window classes this user's other processes have open on the same
// desktop, for FindWindowA across processes.
//
// Each announced class is a lock (an open-file record lock) on a file in the user's private
// folder, named from the scope (the desktop, and for a saver that draws in a
// window given by another program, that window) and the class:
//
// - the folder is the user's own (mode 0700, owned by the user), so no other
//   user can take, hold or even look at a name: nothing another user does
//   makes our saver believe one is running, or lets a second one start;
// - the kernel drops a lock when its process ends, however it ends (SIGKILL,
//   a dead display), so nothing stale ever blocks a later start; the files
//   themselves stay, empty, and are reused;
// - taking a lock is atomic: of several processes announcing the same class
//   at once exactly one gets it;
// - a lookup is one open and one non-blocking lock attempt by the asking
//   process; the process holding the name does nothing for it, whatever
//   arrives.
//
// Without a usable private folder nothing is listed and every announcement
// is taken (the classes are simply not visible to others).
//
// Not thread-safe; the layer calls it from its one thread.
#pragma once

#include <map>
#include <string>

namespace platform::desktop {

class WindowDirectory {
 public:
  // folder: the user's private folder (PrivateFolder), "" for none; scope:
  // the desktop (DesktopKey), with a given window appended (WindowScope).
  WindowDirectory(std::string folder, std::string scope);
  ~WindowDirectory();
  WindowDirectory(const WindowDirectory&) = delete;
  WindowDirectory& operator=(const WindowDirectory&) = delete;

  // Lists the class for other processes; counted, so each Announce needs its
  // own Withdraw. False when another process already lists it (this process
  // then lists nothing for it, and the caller should not show its window).
  bool Announce(const std::string& className);
  void Withdraw(const std::string& className);
  // Whether another process lists the class. Never blocks.
  bool ListedElsewhere(const std::string& className) const;

  // The file that stands for a class: "<folder>/quorvalin/<scope>~<class>",
  // every byte outside [A-Za-z0-9._-] written as %XX, a name too long for
  // the file system shortened and completed by a hash of the whole.
  std::string LockPath(const std::string& className) const;

  // The user's private folder: $XDG_RUNTIME_DIR, else /run/user/<uid>, else
  // $HOME/.cache; each only if it is an absolute path to a directory owned
  // by the user that no one else may write to. "" when none is.
  static std::string PrivateFolder(const char* runtimeDir, const char* home);

  // The screen of an X display name: one key per server and screen
  // ("x11::N.S"), whatever the server is called. "unix:N", ":N" and a name
  // of this machine through TCP ("localhost:N", its host name, its
  // addresses) are the same server; ":N" is screen 0 (":N.0"). A display on
  // another host keeps its host name ("x11:host:N.S"). "" for no or no valid
  // name.
  static std::string X11DesktopKey(const char* display);
  // The desktop of a Wayland display: the full path of its socket
  // (WAYLAND_DISPLAY as an absolute path, or inside runtimeDir; "wayland-0"
  // when unset), with symbolic links resolved where it exists. "" when the
  // path cannot be formed.
  static std::string WaylandDesktopKey(const char* waylandDisplay, const char* runtimeDir);
  // The scope of a saver drawing in window `window` of that desktop.
  static std::string WindowScope(const std::string& desktop, unsigned long window);

 private:
  struct Listing {
    int fd = -1;
    int count = 0;
  };
  bool EnsureFolder() const;

  std::string folder_;
  std::string scope_;
  std::map<std::string, Listing> listings_;
};

}  // namespace platform::desktop
