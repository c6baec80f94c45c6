#include "host/wayland/wayland_message_box.h"

#include <cstdio>

namespace platform::wayland {

int ShowWaylandMessageBox(Connection&, const char*, const char* caption, UINT) {
  std::fprintf(stderr, "quorvalin: a message box (\"%s\") cannot be shown on Wayland yet\n",
               caption != nullptr ? caption : "");
  return 0;
}

}  // namespace platform::wayland
