#include "host/x11/x11_shared_pixels.h"

#include "host/single_instance/desktop_key.h"
#include "host/x11/x11_checked_requests.h"

#include <X11/Xlib-xcb.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <cstdlib>

namespace platform::x11 {
namespace {

// The server reads the memory straight from this process only when it runs
// on this machine, which a display name of another host cannot promise.
bool LocalServer(Display* display) { return desktop::X11DisplayOnThisMachine(DisplayString(display)); }

// Descriptors travel only over a local socket: over TCP the request would
// arrive without one and be refused. A display named ":N" is reached over
// TCP when its local socket is missing.
bool OverLocalSocket(Display* display) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  return getsockname(ConnectionNumber(display), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         address.ss_family == AF_UNIX;
}

}  // namespace

SharedPixels::SharedPixels(Display* display, std::size_t bytes, PixelSharing best)
    : display_(display), bytes_(bytes) {
  if (best == PixelSharing::kNone || !LocalServer(display) || !XShmQueryExtension(display)) return;
  if (best == PixelSharing::kMemoryFile && AttachMemoryFile()) {
    way_ = PixelSharing::kMemoryFile;
  } else if (AttachSystemV()) {
    way_ = PixelSharing::kSystemV;
  }
}

SharedPixels::~SharedPixels() { Stop(); }

bool SharedPixels::AttachMemoryFile() {
  int major = 0;
  int minor = 0;
  Bool pixmaps = False;
  // Descriptors are passed from MIT-SHM 1.2 on.
  if (!OverLocalSocket(display_)) return false;
  if (!XShmQueryVersion(display_, &major, &minor, &pixmaps) || major < 1 || (major == 1 && minor < 2)) return false;
  const int file = memfd_create("quorvalin-pixels", MFD_CLOEXEC);
  if (file < 0) return false;
  void* address = ftruncate(file, static_cast<off_t>(bytes_)) == 0
                      ? mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0)
                      : MAP_FAILED;
  if (address == MAP_FAILED) {
    close(file);
    return false;
  }
  // Xlib's requests still buffered go out before this one: the connection
  // is Xlib's, lent to XCB.
  xcb_connection_t* connection = XGetXCBConnection(display_);
  const xcb_shm_seg_t id = xcb_generate_id(connection);
  // The connection takes the descriptor and closes it once it is sent; the
  // memory stays as long as someone maps it.
  xcb_generic_error_t* error =
      xcb_request_check(connection, xcb_shm_attach_fd_checked(connection, id, file, /*read_only=*/1));
  if (error != nullptr) {
    std::free(error);
    munmap(address, bytes_);
    return false;
  }
  segmentId_ = id;
  address_ = static_cast<std::uint32_t*>(address);
  return true;
}

bool SharedPixels::AttachSystemV() {
  const int id = shmget(IPC_PRIVATE, bytes_, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* address = shmat(id, nullptr, 0);
  // Marked for removal right after our own attach, before anything waits on
  // the server, which attaches the marked segment by its id (Linux allows
  // that while anyone still has it attached). The mark cannot come before
  // our own attach: a segment marked with no attach is destroyed at once.
  // So a kill between shmget and here (two system calls) leaves a segment
  // for good; the memory file, tried first, has no such moment.
  shmctl(id, IPC_RMID, nullptr);
  if (address == reinterpret_cast<void*>(-1)) return false;
  XShmSegmentInfo segment{};
  segment.shmid = id;
  segment.shmaddr = static_cast<char*>(address);
  segment.readOnly = True;
  CheckedRequests attach(display_);
  XShmAttach(display_, &segment);
  if (attach.AnyFailed()) {
    shmdt(address);
    return false;
  }
  segmentId_ = static_cast<std::uint32_t>(segment.shmseg);
  address_ = static_cast<std::uint32_t*>(address);
  return true;
}

void SharedPixels::Put(Drawable drawable, GC gc, const std::uint32_t* pixels, int width, int height, int depth,
                       int x, int y) {
  xcb_connection_t* connection = XGetXCBConnection(display_);
  const auto offset = static_cast<std::uint32_t>(reinterpret_cast<const char*>(pixels) -
                                                 reinterpret_cast<const char*>(address_));
  // X coordinates and sizes are 16 bits wide; a window's fit in them.
  const auto w = static_cast<std::uint16_t>(width);
  const auto h = static_cast<std::uint16_t>(height);
  const auto gcontext = static_cast<xcb_gcontext_t>(XGContextFromGC(gc));
  xcb_shm_put_image(connection, static_cast<xcb_drawable_t>(drawable), gcontext, w, h, 0, 0, w, h,
                    static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::uint8_t>(depth),
                    XCB_IMAGE_FORMAT_Z_PIXMAP, /*send_event=*/0, segmentId_, offset);
}

void SharedPixels::Flush() { xcb_flush(XGetXCBConnection(display_)); }

void SharedPixels::AskForReading() {
  xcb_connection_t* connection = XGetXCBConnection(display_);
  // Only the latest answer is awaited: an earlier one is dropped as it comes.
  if (asked_) xcb_discard_reply(connection, askedSequence_);
  askedSequence_ = xcb_get_input_focus(connection).sequence;
  asked_ = true;
}

bool SharedPixels::AwaitReading() {
  if (!asked_) return false;
  asked_ = false;
  xcb_generic_error_t* error = nullptr;
  // Null only when the connection is gone, which Xlib's own handler sees.
  std::free(xcb_get_input_focus_reply(XGetXCBConnection(display_), xcb_get_input_focus_cookie_t{askedSequence_},
                                      &error));
  std::free(error);
  return true;
}

void SharedPixels::Stop() {
  if (way_ == PixelSharing::kNone) return;
  if (asked_) xcb_discard_reply(XGetXCBConnection(display_), askedSequence_);
  asked_ = false;
  xcb_shm_detach(XGetXCBConnection(display_), segmentId_);
  XSync(display_, False);
  if (way_ == PixelSharing::kMemoryFile) {
    munmap(address_, bytes_);
  } else {
    shmdt(address_);
  }
  way_ = PixelSharing::kNone;
  address_ = nullptr;
}

}  // namespace platform::x11
