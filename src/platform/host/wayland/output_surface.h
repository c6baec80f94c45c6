// One surface of a host window on the compositor: over a whole output, as a
// layer surface in the overlay layer where the compositor offers
// wlr-layer-shell (above every window, panel and notification, anchored to
// all four edges, over every exclusive zone, taking the keyboard from every
// other client, and moving, tiling or refocusing none of the user's
// windows), else as a full-screen xdg-shell toplevel on that output; or, for
// a window that does not cover the desktop, a plain toplevel of its size;
// or, for a box over the saver, a layer surface of its size in the middle of
// the output, above the saver's own (the compositor stacks a layer's
// surfaces in the order they were made).
//
// The compositor says the surface's size (configure); the surface is
// drawn only once it has, in buffers of that size times the output's scale.
// Each commit asks for a frame callback, and the gate (buffer_damage.h)
// stays shut until it comes.
#pragma once

#include "host/wayland/buffer_damage.h"
#include "host/wayland/wayland_connection.h"

#include <wayland-client.h>

#include <cstdint>
#include <string>

struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_surface_v1;

namespace platform::wayland {

class OutputSurface {
 public:
  class Listener {
   public:
    // The surface has its (first or a new) size.
    virtual void Configured(OutputSurface& surface) = 0;
    // The compositor is ready for its next frame.
    virtual void FrameDone(OutputSurface& surface) = 0;
    // The compositor closed it (its output went away, or the desktop asks a
    // toplevel to close).
    virtual void Closed(OutputSurface& surface) = 0;
    // The surface is about to be destroyed.
    virtual void Destroying(OutputSurface&) {}

   protected:
    ~Listener() = default;
  };

  // Over output (null: a plain toplevel of width x height); with a size and
  // an output, width x height in the output's middle.
  OutputSurface(Connection& connection, const Output* output, int width, int height, const std::string& title,
                const std::string& appId, Listener& listener);
  ~OutputSurface();
  OutputSurface(const OutputSurface&) = delete;
  OutputSurface& operator=(const OutputSurface&) = delete;

  wl_surface* Surface() const { return surface_; }
  std::uint32_t OutputName() const { return outputName_; }
  bool Configured() const { return configured_; }
  // Buffer pixels: the configured size times the scale.
  int BufferWidth() const { return width_ * scale_; }
  int BufferHeight() const { return height_ * scale_; }
  int Scale() const { return scale_; }
  bool Layered() const { return layer_ != nullptr; }
  CommitGate& Gate() { return gate_; }
  // Asks for a frame callback and commits what was attached.
  void Commit();

 private:
  static void OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
                               std::uint32_t height);
  static void OnLayerClosed(void* data, zwlr_layer_surface_v1* layer);
  static void OnXdgConfigure(void* data, xdg_surface* xdg, std::uint32_t serial);
  static void OnToplevelConfigure(void* data, xdg_toplevel* toplevel, std::int32_t width, std::int32_t height,
                                  wl_array* states);
  static void OnToplevelClose(void* data, xdg_toplevel* toplevel);
  static void OnFrameDone(void* data, wl_callback* callback, std::uint32_t time);
  void Apply(int width, int height);

  Connection& connection_;
  Listener& listener_;
  std::uint32_t outputName_ = 0;
  int outputWidth_ = 0;  // logical pixels
  int outputHeight_ = 0;
  int requestedWidth_ = 0;
  int requestedHeight_ = 0;
  wl_surface* surface_ = nullptr;
  zwlr_layer_surface_v1* layer_ = nullptr;
  xdg_surface* xdg_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  wl_callback* frame_ = nullptr;
  int pendingWidth_ = 0;
  int pendingHeight_ = 0;
  int width_ = 0;
  int height_ = 0;
  int scale_ = 1;
  bool configured_ = false;
  CommitGate gate_;
};

}  // namespace platform::wayland
