/*
 * Describes the layer-shell protocol in tables the Wayland library uses to encode requests and
 * decode events, with thin functions that send each request by number. That number is the
 * message's row in its table, so the rows, the enum and the counts in the interface structs must
 * change together. GetLayerSurface makes the surface's proxy from the shell, and the later calls
 * work on that proxy until Destroy.
 */
#include "host/wayland/wlr_layer_shell.h"

namespace {

// Each argument's interface, where it is an object or a new object.
const wl_interface* const kGetLayerSurfaceTypes[] = {&zwlr_layer_surface_v1_interface, &wl_surface_interface,
                                                     &wl_output_interface, nullptr, nullptr};
// The library looks up one entry per argument. Four are enough for the longest signature that uses
// this table, set_margin's "iiii".
const wl_interface* const kNoTypes[] = {nullptr, nullptr, nullptr, nullptr};

// Signatures: u uint, i int, s string, o object, n new object, ? may be
// null; a leading number is the version a message came in.
const wl_message kShellRequests[] = {
    {"get_layer_surface", "no?ous", const_cast<const wl_interface**>(kGetLayerSurfaceTypes)},
    {"destroy", "3", const_cast<const wl_interface**>(kNoTypes)},
};

// Each value is a row of kSurfaceRequests: ack_configure is the seventh row, so 6. Taking out an
// unsent row would shift the numbers after it.
enum SurfaceRequest : std::uint32_t {
  kSetSize = 0,
  kSetAnchor = 1,
  kSetExclusiveZone = 2,
  kSetMargin = 3,  // not sent
  kSetKeyboardInteractivity = 4,
  kGetPopup = 5,  // not sent
  kAckConfigure = 6,
  kDestroy = 7,
};

const wl_message kSurfaceRequests[] = {
    {"set_size", "uu", const_cast<const wl_interface**>(kNoTypes)},
    {"set_anchor", "u", const_cast<const wl_interface**>(kNoTypes)},
    {"set_exclusive_zone", "i", const_cast<const wl_interface**>(kNoTypes)},
    {"set_margin", "iiii", const_cast<const wl_interface**>(kNoTypes)},
    {"set_keyboard_interactivity", "u", const_cast<const wl_interface**>(kNoTypes)},
    {"get_popup", "o", const_cast<const wl_interface**>(kNoTypes)},
    {"ack_configure", "u", const_cast<const wl_interface**>(kNoTypes)},
    {"destroy", "", const_cast<const wl_interface**>(kNoTypes)},
};

// The order must match SurfaceListener's members, since event 0 calls the first function and event
// 1 the second.
const wl_message kSurfaceEvents[] = {
    {"configure", "uuu", const_cast<const wl_interface**>(kNoTypes)},
    {"closed", "", const_cast<const wl_interface**>(kNoTypes)},
};

// The protocol's handles are opaque names for the library's wl_proxy, so a cast is enough.
wl_proxy* Proxy(void* object) { return static_cast<wl_proxy*>(object); }

}  // namespace

extern "C" {
// The 2 and the 0 count requests and events. A const object would be local to this source but for
// the header's extern declaration.
const wl_interface zwlr_layer_shell_v1_interface = {
    "zwlr_layer_shell_v1", static_cast<int>(platform::wayland::layer_shell::kVersion), 2, kShellRequests, 0, nullptr,
};
const wl_interface zwlr_layer_surface_v1_interface = {
    "zwlr_layer_surface_v1", static_cast<int>(platform::wayland::layer_shell::kVersion), 8, kSurfaceRequests, 2,
    kSurfaceEvents,
};
}

namespace platform::wayland::layer_shell {

// The arguments follow the signature "no?ous": the nullptr before surface holds the new object's
// place, which the library fills in. The new proxy takes the shell's version. A null output leaves
// the choice to the compositor.
zwlr_layer_surface_v1* GetLayerSurface(zwlr_layer_shell_v1* shell, wl_surface* surface, wl_output* output,
                                       std::uint32_t layer, const char* nameSpace) {
  wl_proxy* made = wl_proxy_marshal_flags(Proxy(shell), 0, &zwlr_layer_surface_v1_interface,
                                          wl_proxy_get_version(Proxy(shell)), 0, nullptr, surface, output, layer,
                                          nameSpace);
  return reinterpret_cast<zwlr_layer_surface_v1*>(made);
}

void DestroyShell(zwlr_layer_shell_v1* shell) {
  // Before version 3 the shell has no destroy request: only our proxy goes.
  if (wl_proxy_get_version(Proxy(shell)) >= 3) {
    // The flag destroys the proxy along with sending the request, so the handle must not be used
    // afterwards.
    wl_proxy_marshal_flags(Proxy(shell), 1, nullptr, wl_proxy_get_version(Proxy(shell)), WL_MARSHAL_FLAG_DESTROY);
  } else {
    wl_proxy_destroy(Proxy(shell));
  }
}

// The library stores both pointers, so the listener and data must stay alive as long as the
// surface can get events.
void AddListener(zwlr_layer_surface_v1* surface, const SurfaceListener* listener, void* data) {
  // The library only reads the listener, a table of plain functions.
  wl_proxy_add_listener(Proxy(surface), reinterpret_cast<void (**)(void)>(const_cast<SurfaceListener*>(listener)),
                        data);
}

namespace {
// The arguments go through C varargs, unchecked by the compiler: their number and types must fit
// the row's signature, such as two 32-bit values for "uu".
template <typename... Args>
void Send(zwlr_layer_surface_v1* surface, std::uint32_t opcode, std::uint32_t flags, Args... args) {
  wl_proxy_marshal_flags(Proxy(surface), opcode, nullptr, wl_proxy_get_version(Proxy(surface)), flags, args...);
}
}  // namespace

// Size, anchor, zone and keyboard mode are pending state: they take effect with the next commit of
// the wl_surface.
void SetSize(zwlr_layer_surface_v1* surface, std::uint32_t width, std::uint32_t height) {
  Send(surface, kSetSize, 0, width, height);
}
void SetAnchor(zwlr_layer_surface_v1* surface, std::uint32_t anchor) { Send(surface, kSetAnchor, 0, anchor); }
void SetExclusiveZone(zwlr_layer_surface_v1* surface, std::int32_t zone) {
  Send(surface, kSetExclusiveZone, 0, zone);
}
void SetKeyboardInteractivity(zwlr_layer_surface_v1* surface, std::uint32_t mode) {
  Send(surface, kSetKeyboardInteractivity, 0, mode);
}
// The serial is the one from the configure being answered, and goes out before the commit that
// answers it.
void AckConfigure(zwlr_layer_surface_v1* surface, std::uint32_t serial) { Send(surface, kAckConfigure, 0, serial); }
void Destroy(zwlr_layer_surface_v1* surface) { Send(surface, kDestroy, WL_MARSHAL_FLAG_DESTROY); }

}  // namespace platform::wayland::layer_shell
