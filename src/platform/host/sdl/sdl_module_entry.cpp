// The SDL2 host as a module of its own (host/sdl/host_module.h): its one entry.
#include "host/sdl/host_module.h"
#include "host/sdl/sdl_host.h"

extern "C" __attribute__((visibility("default"))) platform::Host* QuorvalinCreateSdlHost() {
  return platform::CreateSdlHost().release();
}

// The entry's type is the one the program calls it by.
static_assert(std::is_same_v<decltype(&QuorvalinCreateSdlHost), platform::HostModuleEntry>);
