/*
 * Holds the one current host in a function-local static and falls back to a memory host when none
 * is installed.
 */
#include "host/host.h"

#include "host/memory/memory_host.h"

namespace platform {
namespace {
std::unique_ptr<Host>& HostSlot() {
  static std::unique_ptr<Host> host;
  return host;
}
}  // namespace

Host& CurrentHost() {
  auto& host = HostSlot();
  if (!host) host = CreateMemoryHost();
  return *host;
}

// Destroys the host held before, ending references CurrentHost gave out; installing null makes the
// next CurrentHost create a memory host.
void InstallHost(std::unique_ptr<Host> host) { HostSlot() = std::move(host); }

}  // namespace platform
