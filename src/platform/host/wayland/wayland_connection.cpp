/*
 * Connects to a Wayland compositor, binds the globals it offers and keeps what the outputs and the
 * seat report. Open asks for the registry and makes two round trips; after that, events reach the
 * static handlers while Roundtrip, ReadArrived or WaitAndRead dispatches, on the calling thread.
 * The first two are built on WaitAndRead. The output and seat handlers store what came behind
 * their data pointer, and pass changes on to the listener where one is set. During Open there is
 * none, so the host has to ask for the state afterwards.
 */
#include "host/wayland/wayland_connection.h"

#include "host/desktop/frame_pacing.h"
#include "host/desktop/input_wait.h"
#include "host/wayland/wlr_layer_shell.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform::wayland {
namespace {

bool Set(const char* value) { return value != nullptr && *value != '\0'; }

// The version must not exceed the one announced, or the compositor ends the connection with a
// protocol error. T has to match interface, as the cast checks nothing.
template <typename T>
T* BindAs(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t version) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, version));
}

void OnPing(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
constexpr xdg_wm_base_listener kWmBaseListener = {OnPing};

// libwayland aborts on an event whose handler is null, so events of no interest get empty
// handlers.
void OnGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
                const char*, std::int32_t) {}
// An output may list modes it is not using; those are passed over. Width and height stay 0 until
// the current one arrives, which keeps the output out of Outputs().
void OnMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
            std::int32_t refresh) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto* output = static_cast<Output*>(data);
  output->width = width;
  output->height = height;
  output->refreshMilliHz = refresh;
}
void OnScale(void* data, wl_output*, std::int32_t factor) {
  static_cast<Output*>(data)->scale = std::clamp(factor, 1, 8);
}
void OnName(void*, wl_output*, const char*) {}
void OnSeatName(void*, wl_seat*, const char*) {}
void OnDescription(void*, wl_output*, const char*) {}

void OnLogicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
  auto* output = static_cast<Output*>(data);
  output->x = x;
  output->y = y;
  // Tells a reported 0, 0 from the fields' initial zeros, which Outputs() needs to find the
  // origin.
  output->placed = true;
}
void OnLogicalSize(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void OnPlacementName(void*, zxdg_output_v1*, const char*) {}
void OnPlacementDescription(void*, zxdg_output_v1*, const char*) {}

// xdg-output's version 3 sends no done of its own: wl_output's covers it.
constexpr std::uint32_t kPlacementVersion = 3;

// The placement goes first, as it was made from the output. The release request exists since
// version 3 and would be a protocol error on an older object, where just the local proxy is
// destroyed. The struct itself stays with its owner.
void ReleaseOutput(Output& output) {
  if (output.placement != nullptr) zxdg_output_v1_destroy(output.placement);
  output.placement = nullptr;
  if (wl_output_get_version(output.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
    wl_output_release(output.output);
  else
    wl_output_destroy(output.output);
}

void ReleaseSeat(wl_seat* seat) {
  if (wl_seat_get_version(seat) >= WL_SEAT_RELEASE_SINCE_VERSION)
    wl_seat_release(seat);
  else
    wl_seat_destroy(seat);
}

}  // namespace

// For example, wayland-1 with XDG_RUNTIME_DIR at /run/user/1000 gives /run/user/1000/wayland-1.
// Without a runtime directory a text in brackets stands in, so the result is not empty and Open
// does not take WAYLAND_DISPLAY for unset.
std::string NamedSocket() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (!Set(name)) return "";
  if (*name == '/') return name;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return std::string(Set(runtime) ? runtime : "(no XDG_RUNTIME_DIR)") + "/" + name;
}

Connection::Connection(wl_display* display) : display_(display) {}

// What was made from a global goes before it, the registry and display last. Clearing outputs_
// frees just the structs, hence ReleaseOutput before it. The flush sends the destroy requests
// still buffered, as disconnecting does not. The listener is not told, so the host must drop its
// own objects beforehand.
Connection::~Connection() {
  for (auto& output : outputs_) ReleaseOutput(*output);
  outputs_.clear();
  if (placements_ != nullptr) zxdg_output_manager_v1_destroy(placements_);
  if (seat_ != nullptr) ReleaseSeat(seat_);
  if (layerShell_ != nullptr) layer_shell::DestroyShell(layerShell_);
  if (wmBase_ != nullptr) xdg_wm_base_destroy(wmBase_);
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  wl_display_flush(display_);
  wl_display_disconnect(display_);
}

std::unique_ptr<Connection> Connection::Open(int timeoutMs, Outcome& outcome, std::string& socket,
                                              std::string& failure) {
  socket = NamedSocket();
  outcome = Outcome::NoCompositor;
  const bool handedDown = Set(std::getenv("WAYLAND_SOCKET"));
  // With neither variable set, wl_display_connect(nullptr) would fall back to the default socket.
  if (socket.empty() && !handedDown) return nullptr;
  if (socket.empty()) socket = "the connection handed down (WAYLAND_SOCKET)";
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return nullptr;
  std::unique_ptr<Connection> connection(new Connection(display));
  connection->registry_ = wl_display_get_registry(display);
  static constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemoved};
  wl_registry_add_listener(connection->registry_, &kRegistryListener, connection.get());
  // Both round trips share this deadline: of 2000 ms, a first one that takes 1500 leaves 500 for
  // the second.
  const std::int64_t deadline = desktop::DeadlineInMs(timeoutMs);
  // The globals, then what the outputs and the seat bound say of themselves.
  outcome = connection->Roundtrip(deadline);
  if (outcome == Outcome::Answered) outcome = connection->Roundtrip(deadline);
  if (outcome != Outcome::Answered) {
    // Read before the return destroys the connection and its error with it.
    failure = connection->Failure();
    return nullptr;
  }
  return connection;
}

void Connection::OnGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface,
                          std::uint32_t version) {
  static_cast<Connection*>(data)->Bind(name, interface, version);
}

void Connection::OnGlobalRemoved(void* data, wl_registry*, std::uint32_t name) {
  auto* self = static_cast<Connection*>(data);
  if (self->seat_ != nullptr && name == self->seatName_) {
    // Told while the seat is still valid, so the host can drop what it took from it. With seat_
    // null afterwards, Bind accepts the next seat announced.
    if (self->listener_ != nullptr) self->listener_->SeatGone();
    ReleaseSeat(self->seat_);
    self->seat_ = nullptr;
    self->seatCapabilities_ = 0;
    return;
  }
  auto& outputs = self->outputs_;
  const auto gone = std::find_if(outputs.begin(), outputs.end(), [name](const auto& o) { return o->name == name; });
  if (gone == outputs.end()) return;
  // The host lets go of its surfaces there first.
  std::unique_ptr<Output> output = std::move(*gone);
  // Off the list before the listener hears of it, so Outputs() no longer offers it; the local
  // pointer keeps the struct alive until this function ends, for a host that still refers to it.
  outputs.erase(gone);
  if (self->listener_ != nullptr) self->listener_->OutputsChanged();
  ReleaseOutput(*output);
}

// Runs for each global, at the start and when one appears later. The null checks keep the first of
// a kind and ignore further ones; outputs are taken without such a check.
void Connection::Bind(std::uint32_t name, const char* interface, std::uint32_t version) {
  const std::string_view is(interface);
  if (is == wl_compositor_interface.name && compositor_ == nullptr) {
    // Buffer damage came with version 4.
    compositorVersion_ = std::min<std::uint32_t>(version, 4);
    compositor_ = BindAs<wl_compositor>(registry_, name, &wl_compositor_interface, compositorVersion_);
  } else if (is == wl_shm_interface.name && shm_ == nullptr) {
    shm_ = BindAs<wl_shm>(registry_, name, &wl_shm_interface, 1);
  } else if (is == wl_seat_interface.name && seat_ == nullptr) {
    // Version 5: the wheel's notches (axis_discrete), and release.
    seat_ = BindAs<wl_seat>(registry_, name, &wl_seat_interface, std::min<std::uint32_t>(version, 5));
    seatName_ = name;
    static constexpr wl_seat_listener kSeatListener = {OnSeatCapabilities, OnSeatName};
    wl_seat_add_listener(seat_, &kSeatListener, this);
  } else if (is == wl_output_interface.name) {
    auto output = std::make_unique<Output>();
    output->name = name;
    output->owner = this;
    // Version 2: the scale, and the end of each description.
    output->output = BindAs<wl_output>(registry_, name, &wl_output_interface, std::min<std::uint32_t>(version, 2));
    static constexpr wl_output_listener kOutputListener = {OnGeometry, OnMode, OnOutputDone, OnScale, OnName,
                                                           OnDescription};
    // The struct's address is handed out here; it stays the same when the unique_ptr moves into
    // outputs_ or the vector grows.
    wl_output_add_listener(output->output, &kOutputListener, output.get());
    // Version 1 sends no done: what it says is all there is.
    if (version < 2) output->done = true;
    AskPlacement(*output);
    outputs_.push_back(std::move(output));
    if (version < 2 && listener_ != nullptr) listener_->OutputsChanged();
  } else if (is == xdg_wm_base_interface.name && wmBase_ == nullptr) {
    wmBase_ = BindAs<xdg_wm_base>(registry_, name, &xdg_wm_base_interface, 1);
    xdg_wm_base_add_listener(wmBase_, &kWmBaseListener, nullptr);
  } else if (is == zxdg_output_manager_v1_interface.name && placements_ == nullptr) {
    placements_ = BindAs<zxdg_output_manager_v1>(registry_, name, &zxdg_output_manager_v1_interface,
                                                 std::min(version, kPlacementVersion));
    // Outputs announced before it are asked now; their answers come with
    // the next round trip, as the outputs' own did.
    for (auto& output : outputs_) AskPlacement(*output);
  } else if (is == zwlr_layer_shell_v1_interface.name && layerShell_ == nullptr) {
    layerShell_ = BindAs<zwlr_layer_shell_v1>(registry_, name, &zwlr_layer_shell_v1_interface,
                                              std::min<std::uint32_t>(version, layer_shell::kVersion));
  }
}

void Connection::OnSeatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto* self = static_cast<Connection*>(data);
  self->seatCapabilities_ = capabilities;
  if (self->listener_ != nullptr) self->listener_->SeatCapabilities(seat, capabilities);
}

// Called when an output appears and when the manager does, as either may be announced first. The
// checks let the earlier call pass without effect and keep an output from being asked twice.
void Connection::AskPlacement(Output& output) {
  if (placements_ == nullptr || output.placement != nullptr) return;
  output.placement = zxdg_output_manager_v1_get_xdg_output(placements_, output.output);
  static constexpr zxdg_output_v1_listener kPlacementListener = {OnLogicalPosition, OnLogicalSize, OnPlacementDone,
                                                                 OnPlacementName, OnPlacementDescription};
  zxdg_output_v1_add_listener(output.placement, &kPlacementListener, &output);
}

void Connection::OnPlacementDone(void* data, zxdg_output_v1*) {
  // Versions 1 and 2 end a change of place with this done, after
  // wl_output's.
  auto* output = static_cast<Output*>(data);
  auto* self = static_cast<Connection*>(output->owner);
  // Before wl_output's own done the description is incomplete, and OnOutputDone will report it.
  if (output->done && self->listener_ != nullptr) self->listener_->OutputsChanged();
}

// Ends each batch of changes, not just the first, so a new mode or scale also reaches the
// listener.
void Connection::OnOutputDone(void* data, wl_output*) {
  auto* output = static_cast<Output*>(data);
  output->done = true;
  auto* self = static_cast<Connection*>(output->owner);
  if (self->listener_ != nullptr) self->listener_->OutputsChanged();
}

// The pointers are borrowed from outputs_ and must not be used once their output is removed.
std::vector<const Output*> Connection::Outputs() const {
  std::vector<const Output*> done;
  for (const auto& output : outputs_)
    if (output->done && output->width > 0 && output->height > 0) done.push_back(output.get());
  const auto atOrigin = std::find_if(done.begin(), done.end(),
                                     [](const Output* o) { return o->placed && o->x == 0 && o->y == 0; });
  // Moves one element and keeps the order of the rest: outputs at x = 1920, 0 and 3840, with y =
  // 0, come out as 0, 1920, 3840.
  if (atOrigin != done.end()) std::rotate(done.begin(), atOrigin, atOrigin + 1);
  return done;
}

namespace {
void OnSyncDone(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
constexpr wl_callback_listener kSyncListener = {OnSyncDone};
}  // namespace

Connection::Outcome Connection::Roundtrip(std::int64_t deadlineNs) {
  bool done = false;
  wl_callback* sync = wl_display_sync(display_);
  wl_callback_add_listener(sync, &kSyncListener, &done);
  Outcome outcome = Outcome::Answered;
  while (!done) {
    if (!WaitAndRead(deadlineNs)) {
      // libwayland records EPROTO for a protocol error; other codes mean the connection itself
      // failed.
      outcome = wl_display_get_error(display_) == EPROTO ? Outcome::ProtocolError : Outcome::ConnectionLost;
      break;
    }
    // An answer counts even when a signal or the deadline came in the same turn.
    if (done) break;
    // The close is the program's to take: a signal waiting would wake every
    // wait at once.
    if (signalWaiting_) {
      outcome = Outcome::Interrupted;
      break;
    }
    if (desktop::MonotonicNowNs() >= deadlineNs) {
      outcome = Outcome::NoAnswer;
      break;
    }
  }
  // Needed without an answer too: the callback points at done on this stack frame, and a late
  // event must not write there.
  wl_callback_destroy(sync);
  return outcome;
}

// A deadline of 0 has already passed on the monotonic clock, so the wait ends at once.
bool Connection::ReadArrived() { return WaitAndRead(0); }

bool Connection::WaitAndRead(std::int64_t deadlineNs) {
  // This fails while events are queued. They are dispatched first, or the wait could sleep
  // although the answer is already in memory.
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) return false;
  }
  // A full socket (EAGAIN) is sent on the next turn; anything else is the
  // connection's end, which reading then reports.
  wl_display_flush(display_);
  const desktop::Woken woken = desktop::WaitForDisplayOrSignal(wl_display_get_fd(display_), deadlineNs);
  signalWaiting_ = woken.signal;
  // A successful prepare_read must be followed by a read or a cancel, so a wait ended by the
  // signal or the deadline alone cancels.
  if (woken.display) {
    if (wl_display_read_events(display_) < 0) return false;
  } else {
    wl_display_cancel_read(display_);
  }
  // Reading just queues the events; their handlers run here. A timeout or a signal is no failure:
  // the result is still true, and callers check the clock or SignalWaiting() themselves.
  return wl_display_dispatch_pending(display_) >= 0;
}

std::string Connection::Failure() const {
  const int error = wl_display_get_error(display_);
  if (error == 0) return "";
  // Other errors are plain errno values, which strerror puts into words; EPROTO alone has an
  // interface and a code to ask for.
  if (error != EPROTO) return std::string("the connection was lost (") + std::strerror(error) + ")";
  const wl_interface* interface = nullptr;
  std::uint32_t id = 0;
  const std::uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
  return "it ended the connection with a protocol error (code " + std::to_string(code) + " on " +
         (interface != nullptr ? interface->name : "an unknown interface") + ")";
}

}  // namespace platform::wayland
