// Which window classes this user's other processes have open on the same
// desktop, for FindWindowA across processes.
//
// Each announced class is a lock (an open-file record lock) on a file in the
// user's lock folder, named from the scope (the desktop, and for a saver
// that draws in a window given by another program, that window) and the
// class:
//
// - the folder is the user's own (a directory, no link, owned by the user,
//   mode 0700), checked again by every announcement and every lookup, so no
//   other user can take, hold or even look at a name: nothing another user
//   does makes our saver believe one is running, or lets a second one start;
// - the kernel drops a lock when its process ends, however it ends (SIGKILL,
//   a dead display), so nothing stale ever blocks a later start;
// - taking a lock is atomic: of several processes announcing the same class
//   at once exactly one gets it;
// - the folder stays small however many scopes come and go (a preview is a
//   new window each time): a holder removes its file while it still holds
//   the lock, and an announcement removes the files of processes that ended
//   without (killed), each only once it holds a removal lock on it. Whoever
//   meets a lock on a file checks that the file is still the one of its
//   name, and looks again when it is not, so no removal is ever taken for a
//   holder, nor a removed file for a free name;
// - a lookup is one open and a look at the locks by the asking process (a
//   few when it meets a removal); the process holding the name does
//   nothing for it, whatever arrives.
//
// Without a usable folder nothing is listed and every announcement is taken
// (the classes are simply not visible to others); the X11 host then lists
// them through its X server instead (x11_selection_directory.h).
//
// Not thread-safe; the layer calls it from its one thread.
#pragma once

#include <map>
#include <string>

namespace platform::desktop {

class WindowDirectory {
 public:
  // folder: the user's lock folder (LockFolder), "" for none; scope: the
  // desktop (desktop_key.h), with a given window appended (WindowScope).
  WindowDirectory(std::string folder, std::string scope);
  ~WindowDirectory();
  WindowDirectory(const WindowDirectory&) = delete;
  WindowDirectory& operator=(const WindowDirectory&) = delete;

  // Lists the class for other processes; counted, so each Announce needs its
  // own Withdraw. False when another process already lists it (this process
  // then lists nothing for it, and the caller should not show its window).
  bool Announce(const std::string& className);
  void Withdraw(const std::string& className);
  // Whether another process lists the class. Never waits for the holder;
  // meeting a file being removed, it looks again for at most about 50 ms
  // (as Announce does).
  bool ListedElsewhere(const std::string& className) const;

  // The file that stands for a class: "<folder>/<scope>~<class>",
  // every byte outside [A-Za-z0-9._-] written as %XX, a name too long for
  // the file system shortened and completed by a hash of the whole.
  std::string LockPath(const std::string& className) const;

  // The user's lock folder: the folder "quorvalin" in the first private
  // folder that has or can make one of the user's own: $XDG_RUNTIME_DIR,
  // <systemRuntime>/<uid>, $HOME/.cache (made when missing). A private folder
  // is an absolute path to a directory owned by the user that no one else may
  // write to; a symbolic link to one (the runtime folder, HOME or .cache
  // moved elsewhere) stands for its target. The "quorvalin" folder must be a
  // directory, no link, owned by the user, of mode 0700.
  // With none of these (no HOME, a read-only one, a .cache that others may
  // write to or that leads elsewhere), a folder of the user's own in
  // `temporary`: "quorvalin-<uid>", made with mode 0700; one that someone
  // else made first (or that is no such folder) is passed over for
  // "quorvalin-<uid>-1", and so on, the same series for every process of
  // the user. "" when none of the series is usable either.
  static std::string LockFolder(const char* runtimeDir, const char* home, const char* systemRuntime = "/run/user",
                                const char* temporary = "/tmp");

  // The scope of a saver drawing in window `window` of that desktop.
  static std::string WindowScope(const std::string& desktop, unsigned long window);

 private:
  struct Listing {
    int fd = -1;
    int count = 0;
  };
  // The name of the class's file in the folder (LockPath).
  std::string FileName(const std::string& className) const;
  // The lock folder, checked (and made, with create); -1 when unusable.
  int OpenFolder(bool create) const;
  void Release(const std::string& className, int fd) const;

  std::string folder_;
  std::string scope_;
  std::map<std::string, Listing> listings_;
};

}  // namespace platform::desktop
