// One wl_shm buffer of 32-bit pixels (XRGB8888: 0x00RRGGBB) in a memory
// file of its own, mapped here and shared with the compositor. A new
// buffer's pixels are all 0: black. The descriptor is closed as soon as the
// compositor has its pool; the mapping and the wl_buffer go with the object.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <memory>

namespace platform::wayland {

class ShmBuffer {
 public:
  // Null when the memory or the buffer cannot be had.
  static std::unique_ptr<ShmBuffer> Make(wl_shm* shm, int width, int height);
  ~ShmBuffer();
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  std::uint32_t* Pixels() const { return pixels_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return width_ * 4; }
  wl_buffer* Buffer() const { return buffer_; }
  // Attached and not yet released by the compositor: not to be written.
  bool Busy() const { return busy_; }
  void Attached() { busy_ = true; }

 private:
  ShmBuffer() = default;
  static void OnRelease(void* data, wl_buffer* buffer);

  std::uint32_t* pixels_ = nullptr;
  std::size_t bytes_ = 0;
  int width_ = 0;
  int height_ = 0;
  wl_buffer* buffer_ = nullptr;
  bool busy_ = false;
};

}  // namespace platform::wayland
