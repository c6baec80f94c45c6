// wlr-layer-shell (unstable v1), which Debian does not package: only what
// the host uses, declared from the protocol's documentation. A layer
// surface is a wl_surface the compositor places in one of its layers above
// or below the windows, over one output, anchored to its edges.
//
//   zwlr_layer_shell_v1           get_layer_surface(new_id, surface, output?, layer, namespace)
//                                 destroy (since 3)
//   zwlr_layer_surface_v1         set_size(width, height), set_anchor(edges),
//                                 set_exclusive_zone(zone), set_keyboard_interactivity(mode),
//                                 ack_configure(serial), destroy
//                                 events: configure(serial, width, height), closed
//
// Requests are sent by their number, so the tables in wlr_layer_shell.cpp
// hold the two requests between those used (set_margin, get_popup) as
// numbered places, never sent.
#pragma once

#include <wayland-client.h>

#include <cstdint>

extern "C" {
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
extern const wl_interface zwlr_layer_shell_v1_interface;
extern const wl_interface zwlr_layer_surface_v1_interface;
}

namespace platform::wayland::layer_shell {

// The highest version the tables describe.
constexpr std::uint32_t kVersion = 3;

// zwlr_layer_shell_v1.layer
constexpr std::uint32_t kLayerOverlay = 3;
// zwlr_layer_surface_v1.anchor
constexpr std::uint32_t kAnchorTop = 1;
constexpr std::uint32_t kAnchorBottom = 2;
constexpr std::uint32_t kAnchorLeft = 4;
constexpr std::uint32_t kAnchorRight = 8;
// zwlr_layer_surface_v1.keyboard_interactivity: the surface takes the
// keyboard from every other one while it is mapped.
constexpr std::uint32_t kKeyboardExclusive = 1;

struct SurfaceListener {
  void (*configure)(void* data, zwlr_layer_surface_v1* surface, std::uint32_t serial, std::uint32_t width,
                    std::uint32_t height);
  void (*closed)(void* data, zwlr_layer_surface_v1* surface);
};

zwlr_layer_surface_v1* GetLayerSurface(zwlr_layer_shell_v1* shell, wl_surface* surface, wl_output* output,
                                       std::uint32_t layer, const char* nameSpace);
void DestroyShell(zwlr_layer_shell_v1* shell);

void AddListener(zwlr_layer_surface_v1* surface, const SurfaceListener* listener, void* data);
void SetSize(zwlr_layer_surface_v1* surface, std::uint32_t width, std::uint32_t height);
void SetAnchor(zwlr_layer_surface_v1* surface, std::uint32_t anchor);
void SetExclusiveZone(zwlr_layer_surface_v1* surface, std::int32_t zone);
void SetKeyboardInteractivity(zwlr_layer_surface_v1* surface, std::uint32_t mode);
void AckConfigure(zwlr_layer_surface_v1* surface, std::uint32_t serial);
void Destroy(zwlr_layer_surface_v1* surface);

}  // namespace platform::wayland::layer_shell
