/*
 * Finds out whether a compositor answers and has a seat, over a short connection closed again
 * before returning. ProbeWayland asks for the registry and then a sync; answers come in order, so
 * once the sync is done the globals have been announced. The callbacks write into a Globals on
 * ProbeWayland's stack while AwaitDone dispatches them against a time limit.
 */
#include "host/wayland_probe.h"

#include <poll.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>

#include "host/frame_pacing.h"

namespace platform::desktop {
namespace {

constexpr std::int64_t kAnswerTimeoutNs = 5'000'000'000;

struct Globals {
  bool seat = false;
  bool done = false;
};

// Only the presence of a seat is noted; nothing is bound.
void OnGlobal(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
  if (std::strcmp(interface, wl_seat_interface.name) == 0) static_cast<Globals*>(data)->seat = true;
}
void OnGlobalRemoved(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemoved};

void OnDone(void* data, wl_callback*, std::uint32_t) { static_cast<Globals*>(data)->done = true; }
constexpr wl_callback_listener kDoneListener = {OnDone};

// Gives the path for messages only, as wl_display_connect does its own lookup. With
// WAYLAND_DISPLAY unset and a runtime directory of /run/user/1000 it is /run/user/1000/wayland-0.
std::string SocketOf() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') name = "wayland-0";
  if (*name == '/') return name;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return std::string(runtime != nullptr && *runtime != '\0' ? runtime : "(no XDG_RUNTIME_DIR)") + "/" + name;
}

// Reads the compositor's answers until the sync comes back or the time is up.
bool AwaitDone(wl_display* display, const Globals& globals) {
  const std::int64_t deadline = MonotonicNowNs() + kAnswerTimeoutNs;
  while (!globals.done) {
    // Preparing fails while events are still queued. They are dispatched first, or poll could wait
    // for an answer already here.
    while (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) return false;
    }
    // Requests sit in a buffer until flushed; the compositor cannot answer what it has not
    // received.
    wl_display_flush(display);
    const std::int64_t left = deadline - MonotonicNowNs();
    pollfd source{wl_display_get_fd(display), POLLIN, 0};
    // One is added because the division rounds down: 1.5 ms left waits 2 ms, and 0.4 ms waits 1
    // instead of spinning on a zero timeout.
    if (left <= 0 || poll(&source, 1, static_cast<int>(left / 1'000'000) + 1) <= 0) {
      // A prepared read must end in a read or a cancel.
      wl_display_cancel_read(display);
      return globals.done;
    }
    // Reading only queues the events; the dispatch runs OnGlobal and OnDone.
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) return false;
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
  wl_display* display = wl_display_connect(nullptr);
  // No connection: the finding goes back with the kind it started with.
  if (display == nullptr) return finding;
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  wl_callback* done = wl_display_sync(display);
  wl_callback_add_listener(done, &kDoneListener, &globals);
  const bool answered = AwaitDone(display, globals);
  // The proxies belong to the display, so they go before it is disconnected.
  wl_callback_destroy(done);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  using Kind = WaylandFinding::Kind;
  // A missing answer comes first: a seat seen before the time ran out still gives NoAnswer.
  finding.kind = !answered ? Kind::NoAnswer : globals.seat ? Kind::Usable : Kind::NoSeat;
  return finding;
}

std::string WaylandUnusable(const WaylandFinding& finding) {
  using Kind = WaylandFinding::Kind;
  switch (finding.kind) {
    case Kind::Usable: return "";
    case Kind::NoCompositor: return "no Wayland compositor at " + finding.socket;
    case Kind::NoAnswer: return "the Wayland compositor at " + finding.socket + " does not answer";
    case Kind::NoSeat:
      return "the Wayland compositor at " + finding.socket +
             " has no seat: no keyboard or pointer could end the saver";
  }
  return "";
}

}  // namespace platform::desktop
