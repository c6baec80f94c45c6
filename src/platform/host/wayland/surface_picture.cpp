#include "host/wayland/surface_picture.h"

#include "host/picture/pixel_format.h"

#include <algorithm>
#include <cstring>

namespace platform::wayland {
namespace {

using desktop::FrameRect;

// wl_shm's XRGB8888: each channel a byte of its own, so colours mix byte by
// byte.
constexpr desktop::PixelFormat kXrgb{0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0, 32};

// What one more damage rectangle costs the compositor beside its pixels, as
// surface pixels that cost the same: each is a region to clip and a
// composite of its own there. Changed parts are joined into larger
// rectangles while that costs less. Measured at 1920 x 1080 on sway's
// pixman renderer, saver and compositor together: 2048 cost a tenth more,
// 65536 a quarter more.
constexpr std::int64_t kRectanglePixels = 16384;
// What one more rectangle drawn costs here, the same way: where its edges
// meet its neighbours' a row or column is enlarged twice, and each row of
// it is a call of its own. The parts are drawn in these tight boxes, and
// the compositor told of the large ones above: at 1920 x 1080 that halves
// the pixels enlarged a frame (from about a million), as the X host's
// joining does.
constexpr std::int64_t kDrawnRectanglePixels = 512;

void FillArea(std::uint32_t* pixels, int stride, const FrameRect& area, std::uint32_t colour) {
  for (int y = area.y; y < area.y + area.height; ++y) {
    std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * (stride / 4) + area.x;
    std::fill(row, row + area.width, colour);
  }
}

}  // namespace

void SurfacePicture::Resize(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  buffers_.clear();
  latest_ = kMaxBuffers;
  damage_.Reset(0, width, height);
  Fit();
}

void SurfacePicture::Fit() {
  frames_.Forget();
  if (frameWidth_ > 0 && width_ > 0 && height_ > 0) {
    scale_ = desktop::FrameScaleFor(frameWidth_, frameHeight_, width_, height_);
    if (scale_.rect.width > 0) {
      scaler_.Fit(frameWidth_, frameHeight_, scale_.rect.width, scale_.rect.height, true);
      const std::int64_t surfacePixels =
          std::max<std::int64_t>(1, std::int64_t{scale_.rect.width} * scale_.rect.height);
      const std::int64_t framePixels = std::int64_t{frameWidth_} * frameHeight_;
      frames_.SetRectangleCost(static_cast<int>(kDrawnRectanglePixels * framePixels / surfacePixels));
      frames_.SetReportedCost(static_cast<int>(kRectanglePixels * framePixels / surfacePixels));
    }
  } else {
    scale_ = {};
  }
  damage_.Changed({{0, 0, width_, height_}});
  for (std::size_t slot = 0; slot < buffers_.size(); ++slot) damage_.Replaced(slot);
}

void SurfacePicture::StartFrames(int frameWidth, int frameHeight) {
  frameWidth_ = frameWidth;
  frameHeight_ = frameHeight;
  Fit();
}

void SurfacePicture::StopFrames() {
  frameWidth_ = 0;
  frameHeight_ = 0;
  Fit();
}

void SurfacePicture::SetBackground(COLORREF colour) {
  const std::uint32_t pixel = desktop::PixelOf(GetRValue(colour), GetGValue(colour), GetBValue(colour), kXrgb);
  if (pixel == background_) return;
  background_ = pixel;
  if (frameWidth_ == 0) damage_.Changed({{0, 0, width_, height_}});
}

void SurfacePicture::Take(const std::uint8_t* indices, int pitch, const PALETTEENTRY* palette) {
  if (frameWidth_ == 0 || scale_.rect.width == 0) return;
  if (!hasPalette_ || std::memcmp(palette_, palette, sizeof palette_) != 0) {
    std::memcpy(palette_, palette, sizeof palette_);
    hasPalette_ = true;
    for (int i = 0; i < 256; ++i) colours_[i] = desktop::PixelOf(palette[i], kXrgb);
  }
  frames_.Changed(indices, frameWidth_, frameHeight_, pitch, palette);
  const auto onSurface = [this](const std::vector<FrameRect>& parts, std::vector<FrameRect>& areas) {
    areas.clear();
    for (const FrameRect& part : parts) {
      FrameRect area = scaler_.AreaShowing(part);
      area.x += scale_.rect.x;
      area.y += scale_.rect.y;
      areas.push_back(area);
    }
  };
  onSurface(frames_.Joined(), drawn_);
  onSurface(frames_.Reported(), damaged_);
  damage_.Changed(drawn_, damaged_);
}

ShmBuffer* SurfacePicture::FreeBuffer(std::size_t& slot) {
  // The buffer written last, where the compositor let it go already (it
  // copied it), lacks only the changes since: nothing to copy.
  if (latest_ < buffers_.size() && !buffers_[latest_]->Busy()) {
    slot = latest_;
    return buffers_[slot].get();
  }
  for (slot = 0; slot < buffers_.size(); ++slot)
    if (!buffers_[slot]->Busy()) return buffers_[slot].get();
  if (buffers_.size() >= kMaxBuffers) return nullptr;
  std::unique_ptr<ShmBuffer> made = ShmBuffer::Make(shm_, width_, height_);
  if (!made) return nullptr;
  slot = buffers_.size();
  buffers_.push_back(std::move(made));
  damage_.Replaced(slot);
  return buffers_.back().get();
}

// Brings area (surface pixels) of the buffer up to what the surface shows.
void SurfacePicture::Write(ShmBuffer& buffer, const FrameRect& area) {
  std::uint32_t* pixels = buffer.Pixels();
  const int stride = buffer.Stride();
  const std::uint8_t* frame = frames_.Last();
  if (frameWidth_ == 0 || frame == nullptr || scale_.rect.width == 0) {
    // Before the first frame the exclusive mode shows black.
    FillArea(pixels, stride, area, frameWidth_ == 0 ? background_ : 0);
    return;
  }
  const FrameRect& rect = scale_.rect;
  // The bars, where the area reaches beyond the frame's rectangle.
  const int left = std::max(area.x, rect.x), top = std::max(area.y, rect.y);
  const int right = std::min(area.x + area.width, rect.x + rect.width);
  const int bottom = std::min(area.y + area.height, rect.y + rect.height);
  if (left >= right || top >= bottom) {
    FillArea(pixels, stride, area, 0);
    return;
  }
  if (area.x < left || area.y < top || area.x + area.width > right || area.y + area.height > bottom)
    FillArea(pixels, stride, area, 0);
  const FrameRect inside{left - rect.x, top - rect.y, right - left, bottom - top};
  scaler_.Scale(frame, frameWidth_, colours_, inside,
                pixels + static_cast<std::ptrdiff_t>(top) * (stride / 4) + left, stride);
}

void SurfacePicture::Copy(const ShmBuffer& from, ShmBuffer& to, const FrameRect& area) {
  const int stride = to.Stride() / 4;
  for (int y = area.y; y < area.y + area.height; ++y) {
    const std::uint32_t* row = from.Pixels() + static_cast<std::ptrdiff_t>(y) * stride + area.x;
    std::copy(row, row + area.width, to.Pixels() + static_cast<std::ptrdiff_t>(y) * stride + area.x);
  }
}

bool SurfacePicture::Attach(wl_surface* surface, bool bufferDamage, int scale) {
  if (width_ <= 0 || height_ <= 0) return false;
  std::size_t slot = 0;
  ShmBuffer* buffer = FreeBuffer(slot);
  if (buffer == nullptr) return false;
  if (latest_ < buffers_.size() && latest_ != slot) {
    // The buffer written last shows the surface as it was at the last
    // commit: what this one lacks of that is copied, and what changed since
    // is drawn.
    for (const FrameRect& area : AreasOutside(damage_.StaleIn(slot), damage_.DrawnSinceCommit()))
      Copy(*buffers_[latest_], *buffer, area);
    for (const FrameRect& area : damage_.DrawnSinceCommit()) Write(*buffer, area);
  } else {
    for (const FrameRect& area : damage_.StaleIn(slot)) Write(*buffer, area);
  }
  damage_.Written(slot);
  latest_ = slot;
  wl_surface_attach(surface, buffer->Buffer(), 0, 0);
  for (const FrameRect& area : damage_.Uncommitted()) {
    if (bufferDamage) {
      wl_surface_damage_buffer(surface, area.x, area.y, area.width, area.height);
    } else {
      const int s = std::max(scale, 1);
      wl_surface_damage(surface, area.x / s, area.y / s, (area.x + area.width + s - 1) / s - area.x / s,
                        (area.y + area.height + s - 1) / s - area.y / s);
    }
  }
  damage_.Committed();
  buffer->Attached();
  return true;
}

}  // namespace platform::wayland
