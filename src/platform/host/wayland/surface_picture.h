// What one surface shows, written into its wl_shm buffers with the shared
// picture pipeline: the emulated display's 8-bit frames, filled to the
// surface as frame_scaling.h says (black bars around), enlarged sharply
// (sharp_scaler.h), only where a frame changed (frame_damage.h); or, outside
// the exclusive mode, the window's background colour.
//
// Frames are taken as they come and written only when a buffer is attached
// for a commit: a frame the compositor never asked for costs the comparison
// with the one before, and nothing else. Up to three buffers, each written
// only after the compositor released it, and then only where it lacks the
// changes made since it was written last (buffer_damage.h): what the buffer
// written before it already shows is copied from there, and only the
// changes since that one are enlarged again, in tight boxes; the
// compositor is told of them in fewer, larger ones.
#pragma once

#include "host/picture/frame_damage.h"
#include "host/picture/frame_scaling.h"
#include "host/picture/sharp_scaler.h"
#include "host/wayland/buffer_damage.h"
#include "host/wayland/shm_buffer.h"

#include <windows.h>
#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::wayland {

class SurfacePicture {
 public:
  static constexpr std::size_t kMaxBuffers = 3;

  explicit SurfacePicture(wl_shm* shm) : shm_(shm) {}

  // The surface's buffers are width x height pixels from now on.
  void Resize(int width, int height);
  // Frames of frameWidth x frameHeight from now on; StopFrames: the
  // background again.
  void StartFrames(int frameWidth, int frameHeight);
  void StopFrames();
  void SetBackground(COLORREF colour);
  // A new frame (rows top-down, pitch bytes apart) through the palette.
  void Take(const std::uint8_t* indices, int pitch, const PALETTEENTRY* palette);

  // Whether the surface shows something not yet committed.
  bool Due() const { return damage_.AnyUncommitted(); }
  // Brings a free buffer up to date, attaches it and damages what changed
  // since the last commit (in buffer pixels where bufferDamage, else in the
  // surface's at the given scale); false when every buffer is still the
  // compositor's or none can be made (try again after a release).
  bool Attach(wl_surface* surface, bool bufferDamage, int scale);
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  ShmBuffer* FreeBuffer(std::size_t& slot);
  void Write(ShmBuffer& buffer, const desktop::FrameRect& area);
  static void Copy(const ShmBuffer& from, ShmBuffer& to, const desktop::FrameRect& area);
  void Fit();

  wl_shm* shm_;
  int width_ = 0;
  int height_ = 0;
  int frameWidth_ = 0;  // 0: no frames, the background shows
  int frameHeight_ = 0;
  std::uint32_t background_ = 0;
  std::vector<std::unique_ptr<ShmBuffer>> buffers_;
  std::size_t latest_ = kMaxBuffers;  // the buffer written last (kMaxBuffers: none)
  BufferDamage damage_;
  desktop::FrameScale scale_;
  desktop::FrameDamage frames_;
  desktop::SharpScaler scaler_;
  std::uint32_t colours_[256] = {};
  PALETTEENTRY palette_[256] = {};
  bool hasPalette_ = false;
  std::vector<desktop::FrameRect> drawn_;  // of the frame taken last, on the surface
  std::vector<desktop::FrameRect> damaged_;
};

}  // namespace platform::wayland
