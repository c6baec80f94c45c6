/*
 * Makes a pixel buffer shared with the compositor through a memory file, and takes it down again;
 * the release event clears the busy flag that whoever attaches the buffer has to set.
 */
#include "host/wayland/shm_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform::wayland {

std::unique_ptr<ShmBuffer> ShmBuffer::Make(wl_shm* shm, int width, int height) {
  // At the limit, 16384 x 16384 x 4 is 1073741824 bytes, which still fits the signed 32-bit size
  // the pool takes.
  if (shm == nullptr || width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  const int fd = memfd_create("quorvalin-pixels", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    close(fd);
    return nullptr;
  }
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  std::unique_ptr<ShmBuffer> made(new ShmBuffer());
  made->pixels_ = static_cast<std::uint32_t*>(mapped);
  made->bytes_ = bytes;
  made->width_ = width;
  made->height_ = height;
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
  made->buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  // libwayland keeps the listener's address and the data pointer, not copies, so the table is
  // static and the object must stay where it is.
  static constexpr wl_buffer_listener kListener = {OnRelease};
  wl_buffer_add_listener(made->buffer_, &kListener, made.get());
  return made;
}

ShmBuffer::~ShmBuffer() {
  if (buffer_ != nullptr) wl_buffer_destroy(buffer_);
  if (pixels_ != nullptr) munmap(pixels_, bytes_);
}

void ShmBuffer::OnRelease(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy_ = false; }

}  // namespace platform::wayland
