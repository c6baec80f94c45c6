// The one-saver-a-desktop listing (window_directory.h) kept by the X server
// itself, for a user who has no usable lock folder (a read-only or missing
// home, every temporary name taken by someone else): each announced class
// is a selection of the display, owned by an unmapped window of ours.
//
// - The server is the scope: only clients the display lets in can own or
//   look at a selection, the same clients that could close our windows
//   anyway. (An abstract Unix socket, the other way without a folder, can
//   be bound first by any user of the machine, who would keep our saver
//   from ever starting.)
// - The server gives a selection up when its owner's window goes, with the
//   connection, however the process ends: nothing stale blocks a later
//   start.
// - Taking a class is atomic: under a server grab, the owner is looked at
//   and, when there is none, set, so of several starts at once exactly one
//   gets it.
// - A selection's name is an atom, which the server keeps until it resets:
//   one per class and place (a preview's given window is a place of its
//   own). The folder, when there is one, is used instead.
//
// Not thread-safe; the host calls it from its one thread.
#pragma once

#include <X11/Xlib.h>

#include <map>
#include <string>

namespace platform::x11 {

class SelectionDirectory {
 public:
  // place: where on the display the classes are listed, for instance the
  // screen's number, with a given window appended.
  SelectionDirectory(Display* display, std::string place);
  ~SelectionDirectory();
  SelectionDirectory(const SelectionDirectory&) = delete;
  SelectionDirectory& operator=(const SelectionDirectory&) = delete;

  // As WindowDirectory's: counted; false when another client owns it.
  bool Announce(const std::string& className);
  void Withdraw(const std::string& className);
  bool ListedElsewhere(const std::string& className);

  // The selection that stands for a class at this place.
  std::string SelectionName(const std::string& className) const;

 private:
  Atom SelectionOf(const std::string& className);

  Display* display_;
  std::string place_;
  Window owner_ = None;
  std::map<std::string, int> listings_;
};

}  // namespace platform::x11
