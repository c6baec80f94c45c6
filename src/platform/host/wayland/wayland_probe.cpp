#include "host/wayland/wayland_probe.h"

#include <dlfcn.h>
#include <poll.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>

#include "host/desktop/frame_pacing.h"

namespace platform::desktop {
namespace {

constexpr std::int64_t kAnswerTimeoutNs = 5'000'000'000;
constexpr char kLibrary[] = "libwayland-client.so.0";

// The client library's few calls, looked up when a compositor is to be
// asked: on the X path nothing of Wayland is loaded.
struct Client {
  void* library = nullptr;
  decltype(&wl_display_connect) connect = nullptr;
  decltype(&wl_display_disconnect) disconnect = nullptr;
  decltype(&wl_display_get_fd) getFd = nullptr;
  decltype(&wl_display_prepare_read) prepareRead = nullptr;
  decltype(&wl_display_dispatch_pending) dispatchPending = nullptr;
  decltype(&wl_display_flush) flush = nullptr;
  decltype(&wl_display_cancel_read) cancelRead = nullptr;
  decltype(&wl_display_read_events) readEvents = nullptr;
  decltype(&wl_proxy_marshal_flags) marshal = nullptr;
  decltype(&wl_proxy_add_listener) addListener = nullptr;
  decltype(&wl_proxy_get_version) version = nullptr;
  decltype(&wl_proxy_destroy) destroy = nullptr;
  const wl_interface* registryInterface = nullptr;
  const wl_interface* callbackInterface = nullptr;

  template <typename T>
  bool Find(T& slot, const char* name) {
    slot = reinterpret_cast<T>(dlsym(library, name));
    return slot != nullptr;
  }
  bool Load() {
    library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    return library != nullptr && Find(connect, "wl_display_connect") &&
           Find(disconnect, "wl_display_disconnect") && Find(getFd, "wl_display_get_fd") &&
           Find(prepareRead, "wl_display_prepare_read") && Find(dispatchPending, "wl_display_dispatch_pending") &&
           Find(flush, "wl_display_flush") && Find(cancelRead, "wl_display_cancel_read") &&
           Find(readEvents, "wl_display_read_events") && Find(marshal, "wl_proxy_marshal_flags") &&
           Find(addListener, "wl_proxy_add_listener") && Find(version, "wl_proxy_get_version") &&
           Find(destroy, "wl_proxy_destroy") && Find(registryInterface, "wl_registry_interface") &&
           Find(callbackInterface, "wl_callback_interface");
  }
  ~Client() {
    if (library != nullptr) dlclose(library);
  }
  // A request of the display that makes a new object (get_registry, sync).
  wl_proxy* Make(wl_display* display, std::uint32_t opcode, const wl_interface* interface) const {
    wl_proxy* proxy = reinterpret_cast<wl_proxy*>(display);
    return marshal(proxy, opcode, interface, version(proxy), 0, nullptr);
  }
};

struct Globals {
  bool seat = false;
  bool done = false;
};

void OnGlobal(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
  if (std::strcmp(interface, "wl_seat") == 0) static_cast<Globals*>(data)->seat = true;
}
void OnGlobalRemoved(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemoved};

void OnDone(void* data, wl_callback*, std::uint32_t) { static_cast<Globals*>(data)->done = true; }
constexpr wl_callback_listener kDoneListener = {OnDone};

std::string SocketOf() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') name = "wayland-0";
  if (*name == '/') return name;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return std::string(runtime != nullptr && *runtime != '\0' ? runtime : "(no XDG_RUNTIME_DIR)") + "/" + name;
}

// Reads the compositor's answers until the sync comes back or the time is up.
bool AwaitDone(const Client& client, wl_display* display, const Globals& globals) {
  const std::int64_t deadline = MonotonicNowNs() + kAnswerTimeoutNs;
  while (!globals.done) {
    while (client.prepareRead(display) != 0) {
      if (client.dispatchPending(display) < 0) return false;
    }
    client.flush(display);
    const std::int64_t left = deadline - MonotonicNowNs();
    pollfd source{client.getFd(display), POLLIN, 0};
    if (left <= 0 || poll(&source, 1, static_cast<int>(left / 1'000'000) + 1) <= 0) {
      client.cancelRead(display);
      return globals.done;
    }
    if (client.readEvents(display) < 0 || client.dispatchPending(display) < 0) return false;
  }
  return true;
}

}  // namespace

WaylandFinding ProbeWayland() {
  WaylandFinding finding;
  finding.socket = SocketOf();
  // A connection handed down by the compositor (WAYLAND_SOCKET) can be
  // taken only once: it is left to SDL.
  const char* handed = std::getenv("WAYLAND_SOCKET");
  if (handed != nullptr && *handed != '\0') {
    finding.kind = WaylandFinding::Kind::Usable;
    return finding;
  }
  Client client;
  if (!client.Load()) {
    finding.kind = WaylandFinding::Kind::NoLibrary;
    return finding;
  }
  wl_display* display = client.connect(nullptr);
  if (display == nullptr) return finding;
  Globals globals;
  wl_proxy* registry = client.Make(display, WL_DISPLAY_GET_REGISTRY, client.registryInterface);
  wl_proxy* done = client.Make(display, WL_DISPLAY_SYNC, client.callbackInterface);
  bool answered = false;
  if (registry != nullptr && done != nullptr) {
    // The library only reads a listener; its signature takes it as a table
    // of plain functions.
    using Table = void (**)(void);
    client.addListener(registry, reinterpret_cast<Table>(const_cast<wl_registry_listener*>(&kRegistryListener)),
                       &globals);
    client.addListener(done, reinterpret_cast<Table>(const_cast<wl_callback_listener*>(&kDoneListener)), &globals);
    answered = AwaitDone(client, display, globals);
  }
  if (done != nullptr) client.destroy(done);
  if (registry != nullptr) client.destroy(registry);
  client.disconnect(display);
  using Kind = WaylandFinding::Kind;
  finding.kind = !answered ? Kind::NoAnswer : globals.seat ? Kind::Usable : Kind::NoSeat;
  return finding;
}

std::string WaylandUnusable(const WaylandFinding& finding) {
  using Kind = WaylandFinding::Kind;
  switch (finding.kind) {
    case Kind::Usable: return "";
    case Kind::NoLibrary: return std::string("no Wayland client library (") + kLibrary + ") to reach " + finding.socket;
    case Kind::NoCompositor: return "no Wayland compositor at " + finding.socket;
    case Kind::NoAnswer: return "the Wayland compositor at " + finding.socket + " does not answer";
    case Kind::NoSeat:
      return "the Wayland compositor at " + finding.socket +
             " has no seat: no keyboard or pointer could end the saver";
  }
  return "";
}

}  // namespace platform::desktop
