/*
 * Lists class names among the clients of an X server: a name counts as listed while a client owns
 * the selection whose atom is made from the place and the name. One unmapped window, made at the
 * first need, owns this object's selections. Repeated announcements are only counted here, and as
 * many withdrawals must follow before the selection is given up.
 */
#include "host/x11/x11_selection_directory.h"

#include <utility>

namespace platform::x11 {

SelectionDirectory::SelectionDirectory(Display* display, std::string place)
    : display_(display), place_(std::move(place)) {}

SelectionDirectory::~SelectionDirectory() {
  if (owner_ == None) return;
  // Its selections go with it.
  XDestroyWindow(display_, owner_);
  XFlush(display_);
}

std::string SelectionDirectory::SelectionName(const std::string& className) const {
  return "_QUORVALIN_WINDOW_CLASS " + place_ + " " + className;
}

Atom SelectionDirectory::SelectionOf(const std::string& className) {
  return XInternAtom(display_, SelectionName(className).c_str(), False);
}

bool SelectionDirectory::Announce(const std::string& className) {
  auto found = listings_.find(className);
  if (found != listings_.end()) {
    ++found->second;
    return true;
  }
  if (owner_ == None) {
    // Never mapped: it only owns.
    owner_ = XCreateWindow(display_, DefaultRootWindow(display_), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                           0, nullptr);
  }
  const Atom selection = SelectionOf(className);
  // No other client's request comes between the look and the taking.
  XGrabServer(display_);
  const bool free = XGetSelectionOwner(display_, selection) == None;
  if (free) XSetSelectionOwner(display_, selection, owner_, CurrentTime);
  XUngrabServer(display_);
  // XSetSelectionOwner returns no verdict, so the owner is asked for again; a name someone else
  // holds leaves no count behind.
  const bool taken = free && XGetSelectionOwner(display_, selection) == owner_;
  if (taken) listings_[className] = 1;
  return taken;
}

void SelectionDirectory::Withdraw(const std::string& className) {
  auto found = listings_.find(className);
  // After two announcements the first withdrawal only lowers 2 to 1; a name not listed here is
  // ignored.
  if (found == listings_.end() || --found->second > 0) return;
  listings_.erase(found);
  const Atom selection = SelectionOf(className);
  // Another client may have taken the selection since, and its ownership must stay.
  if (XGetSelectionOwner(display_, selection) == owner_) XSetSelectionOwner(display_, selection, None, CurrentTime);
  // Given up by the time this returns, for every other client.
  XSync(display_, False);
}

bool SelectionDirectory::ListedElsewhere(const std::string& className) {
  if (listings_.count(className) != 0) return false;
  const Window holder = XGetSelectionOwner(display_, SelectionOf(className));
  return holder != None && holder != owner_;
}

}  // namespace platform::x11
