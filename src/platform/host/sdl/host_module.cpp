#include "host/sdl/host_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace platform {
namespace {

// The folder the running program lies in, with a trailing slash; empty when
// the kernel does not say.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  std::string folder(path, static_cast<std::size_t>(length));
  const std::size_t slash = folder.rfind('/');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

}  // namespace

std::unique_ptr<Host> LoadSdlHost() {
  const std::string folder = ProgramFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "quorvalin: cannot load the SDL2 host: the program does not know where it lies\n");
    return nullptr;
  }
  const std::string path = folder + QUORVALIN_SDL_HOST_MODULE;
  // Every symbol resolved now, so that a module that does not fit the
  // program is refused here rather than failing in the middle of a call.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto entry = module != nullptr ? reinterpret_cast<HostModuleEntry>(dlsym(module, kSdlHostEntry)) : nullptr;
  if (entry == nullptr) {
    const char* reason = dlerror();
    std::fprintf(stderr, "quorvalin: cannot load the SDL2 host: %s\n", reason != nullptr ? reason : path.c_str());
    return nullptr;
  }
  return std::unique_ptr<Host>(entry());
}

}  // namespace platform
