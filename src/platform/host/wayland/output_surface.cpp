/*
 * Gives a wl_surface its role, follows the size the compositor configures and paces its commits.
 * The constructor chooses between a layer surface and an xdg toplevel, then commits without a
 * buffer. Configure events come in through static callbacks, which get the object back from their
 * data pointer and end in Apply; that settles the size and tells the listener when it changed.
 * Commit and OnFrameDone share frame_ and gate_, so that at most one frame callback is
 * outstanding.
 */
#include "host/wayland/output_surface.h"

#include "host/wayland/wlr_layer_shell.h"
#include "xdg-shell-client-protocol.h"

#include <algorithm>

namespace platform::wayland {
namespace {
// Surface scale (set_buffer_scale) came with wl_compositor version 3.
constexpr std::uint32_t kBufferScaleVersion = 3;
}  // namespace

OutputSurface::OutputSurface(Connection& connection, const Output* output, int width, int height,
                             const std::string& title, const std::string& appId, Listener& listener)
    : connection_(connection), listener_(listener), requestedWidth_(width), requestedHeight_(height) {
  surface_ = wl_compositor_create_surface(connection.Compositor());
  if (output != nullptr) {
    outputName_ = output->name;
    // Below that version the request does not exist, and sending it would be a protocol error, so
    // buffers stay at scale 1.
    scale_ = connection.CompositorVersion() >= kBufferScaleVersion ? output->scale : 1;
    // The size Apply falls back on when the compositor names none: 3840 pixels at scale 2 are 1920
    // here.
    outputWidth_ = std::max(1, output->width / output->scale);
    outputHeight_ = std::max(1, output->height / output->scale);
    if (scale_ > 1) wl_surface_set_buffer_scale(surface_, scale_);
  }
  if (output != nullptr && connection.LayerShell() != nullptr) {
    layer_ = layer_shell::GetLayerSurface(connection.LayerShell(), surface_, output->output,
                                          layer_shell::kLayerOverlay, appId.c_str());
    static constexpr layer_shell::SurfaceListener kLayerListener = {OnLayerConfigure, OnLayerClosed};
    layer_shell::AddListener(layer_, &kLayerListener, this);
    if (width > 0 && height > 0) {
      // Anchored to no edge: in the output's middle.
      layer_shell::SetSize(layer_, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    } else {
      // The compositor gives the output's whole size.
      layer_shell::SetSize(layer_, 0, 0);
      layer_shell::SetAnchor(layer_, layer_shell::kAnchorTop | layer_shell::kAnchorBottom |
                                         layer_shell::kAnchorLeft | layer_shell::kAnchorRight);
      // -1: over the zones panels keep for themselves, rather than beside them.
      layer_shell::SetExclusiveZone(layer_, -1);
    }
    layer_shell::SetKeyboardInteractivity(layer_, layer_shell::kKeyboardExclusive);
  } else if (connection.WmBase() != nullptr) {
    xdg_ = xdg_wm_base_get_xdg_surface(connection.WmBase(), surface_);
    // Static because libwayland keeps the pointer to a listener table, not a copy: the table must
    // outlive this constructor.
    static constexpr xdg_surface_listener kXdgListener = {OnXdgConfigure};
    xdg_surface_add_listener(xdg_, &kXdgListener, this);
    toplevel_ = xdg_surface_get_toplevel(xdg_);
    // The null entries stand for events added in xdg-shell versions 4 and 5. libwayland aborts on
    // an event whose handler is null, so the global has to be bound below version 4.
    static constexpr xdg_toplevel_listener kToplevelListener = {OnToplevelConfigure, OnToplevelClose,
                                                                   nullptr, nullptr};
    xdg_toplevel_add_listener(toplevel_, &kToplevelListener, this);
    xdg_toplevel_set_title(toplevel_, title.c_str());
    xdg_toplevel_set_app_id(toplevel_, appId.c_str());
    if (output != nullptr) {
      xdg_toplevel_set_fullscreen(toplevel_, output->output);
    } else {
      // A window of its own size: the compositor is asked to keep it so.
      xdg_toplevel_set_min_size(toplevel_, width, height);
      xdg_toplevel_set_max_size(toplevel_, width, height);
    }
  }
  // The first commit, with no buffer, asks for the first configure. (A
  // compositor with layers but no xdg-shell has no role for a window that
  // is no cover: it stays unconfigured, never shown.)
  wl_surface_commit(surface_);
}

OutputSurface::~OutputSurface() {
  // Told first, while the surface and its role objects still exist.
  listener_.Destroying(*this);
  // A callback left alive could still call OnFrameDone with a pointer to this destroyed object.
  if (frame_ != nullptr) wl_callback_destroy(frame_);
  if (layer_ != nullptr) layer_shell::Destroy(layer_);
  // xdg-shell wants the toplevel gone before its xdg_surface, and that before the wl_surface.
  if (toplevel_ != nullptr) xdg_toplevel_destroy(toplevel_);
  if (xdg_ != nullptr) xdg_surface_destroy(xdg_);
  wl_surface_destroy(surface_);
}

void OutputSurface::Apply(int width, int height) {
  if (requestedWidth_ > 0 && requestedHeight_ > 0) {
    // A surface of its own size keeps it whatever the compositor suggests.
    width = requestedWidth_;
    height = requestedHeight_;
  }
  // Zero from the compositor leaves the choice to the client: the output's size if there is one,
  // else the requested size.
  if (width <= 0) width = outputName_ != 0 ? outputWidth_ : requestedWidth_;
  if (height <= 0) height = outputName_ != 0 ? outputHeight_ : requestedHeight_;
  // The limit holds for buffer pixels: at scale 2 a width of 10000 becomes 8192, and BufferWidth
  // gives 16384.
  width = std::clamp(width, 1, 16384 / scale_);
  height = std::clamp(height, 1, 16384 / scale_);
  const bool changed = !configured_ || width != width_ || height != height_;
  // Stored before the listener is called, so that the size and Configured() it reads there are the
  // new ones.
  width_ = width;
  height_ = height;
  configured_ = true;
  if (changed) {
    // Every pixel is opaque: the compositor draws nothing below it.
    wl_region* opaque = wl_compositor_create_region(connection_.Compositor());
    wl_region_add(opaque, 0, 0, width, height);
    // In surface coordinates, hence without the scale. The request copies the region, which can go
    // at once, and takes effect with the next commit.
    wl_surface_set_opaque_region(surface_, opaque);
    wl_region_destroy(opaque);
  }
  if (changed) listener_.Configured(*this);
}

void OutputSurface::OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                                     std::uint32_t width, std::uint32_t height) {
  auto* self = static_cast<OutputSurface*>(data);
  // Acknowledged before Apply, since the listener may commit from there and the ack has to precede
  // the commit that answers this configure.
  layer_shell::AckConfigure(layer, serial);
  // Capped while unsigned: a value above INT_MAX would turn negative in the cast and pass for no
  // size given.
  self->Apply(static_cast<int>(std::min<std::uint32_t>(width, 16384)),
              static_cast<int>(std::min<std::uint32_t>(height, 16384)));
}

void OutputSurface::OnLayerClosed(void* data, zwlr_layer_surface_v1*) {
  auto* self = static_cast<OutputSurface*>(data);
  self->listener_.Closed(*self);
}

void OutputSurface::OnToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                                        wl_array*) {
  auto* self = static_cast<OutputSurface*>(data);
  // Only kept here: the xdg_surface configure that ends the sequence applies it.
  self->pendingWidth_ = width;
  self->pendingHeight_ = height;
}

void OutputSurface::OnXdgConfigure(void* data, xdg_surface* xdg, std::uint32_t serial) {
  auto* self = static_cast<OutputSurface*>(data);
  xdg_surface_ack_configure(xdg, serial);
  self->Apply(self->pendingWidth_, self->pendingHeight_);
}

void OutputSurface::OnToplevelClose(void* data, xdg_toplevel*) {
  auto* self = static_cast<OutputSurface*>(data);
  self->listener_.Closed(*self);
}

void OutputSurface::OnFrameDone(void* data, wl_callback* callback, std::uint32_t) {
  auto* self = static_cast<OutputSurface*>(data);
  wl_callback_destroy(callback);
  // Cleared, and the gate opened, before the listener runs, as it may call Commit at once. With
  // frame_ still set, that Commit would ask for no callback and shut the gate with nothing left to
  // open it.
  self->frame_ = nullptr;
  self->gate_.CallbackDone();
  self->listener_.FrameDone(*self);
}

void OutputSurface::Commit() {
  // A commit made while a callback is outstanding relies on that one. A new request has to come
  // before wl_surface_commit, which is what puts it into effect.
  if (frame_ == nullptr) {
    frame_ = wl_surface_frame(surface_);
    static constexpr wl_callback_listener kFrameListener = {OnFrameDone};
    wl_callback_add_listener(frame_, &kFrameListener, this);
  }
  wl_surface_commit(surface_);
  gate_.Committed();
}

}  // namespace platform::wayland
