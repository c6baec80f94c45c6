// Hosts built as modules of their own, so that the program maps their
// libraries (SDL2 and all it loads) only when it chooses such a host, and
// nothing of them is loaded before main() on the X path.
//
// A module lies at a fixed place relative to the program itself, as found
// through /proc/self/exe (cmake/InstallLayout.cmake): never through the
// environment or the working folder. It exports one C function, its entry,
// that makes its host; the layer's code it uses comes from the program
// (lent_to_modules.list). A module loaded stays for the process's life.
#pragma once

#include "host/host.h"

#include <memory>

namespace platform {

// The entry every host module exports: a new host, owned by the caller.
using HostModuleEntry = Host* (*)();
inline constexpr char kSdlHostEntry[] = "QuorvalinCreateSdlHost";

// The SDL2 host (sdl/sdl_host.h) from its module. Null, said once on
// standard error, when the module cannot be found or loaded.
std::unique_ptr<Host> LoadSdlHost();

}  // namespace platform
