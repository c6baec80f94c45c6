/*
 * Looks up the host's windows by id through the map's key, or by X window through a linear scan
 * over the entries.
 */
#include "host/x11/x11_window_table.h"

#include <algorithm>

namespace platform::x11 {

HostWindow* WindowTable::Find(std::uint32_t id) {
  auto found = windows_.find(id);
  return found == windows_.end() ? nullptr : &found->second;
}

HostWindow* WindowTable::FindByXid(Window xid) {
  for (auto& [id, window] : windows_)
    if (window.xid == xid) return &window;
  return nullptr;
}

bool WindowTable::Owns(Window xid) const {
  for (const auto& [id, window] : windows_) {
    if (window.xid == xid) return true;
    // Covers count here, though FindByXid does not match them.
    if (std::find(window.covers.begin(), window.covers.end(), xid) != window.covers.end()) return true;
  }
  return false;
}

}  // namespace platform::x11
