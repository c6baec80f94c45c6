// The least a Wayland client can make the compositor do to show the saver's
// frames: the same surfaces as the saver's Wayland host (an overlay layer
// surface over each output, anchored to its four edges, exclusive zone -1,
// opaque; the first output's the picture, the others' black covers), the
// same wl_shm buffers (XRGB8888 of the surface's size, at most three, the
// one committed last taken again once released), and per frame callback
// one commit of exactly the damage rectangles the saver committed, frame by
// frame as recorded, over and over, paced as the saver is: at most one a
// sixtieth of a second on its own clock, and none before the last one's
// frame callback. The pixels are a pattern written once:
// it computes nothing, so its CPU and the compositor's while it runs are the
// floor of showing those commits on that compositor.
//
//   wayland_floor [--frames N] [--touch] RECORD
//
// RECORD (text, bench/wayland_running.py writes it from the saver's
// WAYLAND_DEBUG=client log):
//   size W H                   the picture surface's buffer size
//   commit X Y W H [X Y W H]...  one frame: its wl_surface.damage_buffer
//                                rectangles, in buffer pixels
//
// --frames N   ends after N commits of the picture (default: until SIGTERM
//              or SIGINT).
// --touch      writes each commit's rectangles in the buffer (one colour a
//              frame) before committing it, as every client that draws
//              does: the compositor then reads pixels just written, in the
//              caches, as it does the saver's, rather than pixels written
//              once at the start. Its own CPU is then that fill.
//
// At the end it says on stderr how many frames it committed, how many
// waited for a buffer to come back and how many buffers it made, and exits
// with 0. Exit code 2: the
// record is unreadable or holds no frame, or the compositor lacks what this
// needs (wl_compositor 4, wl_shm, wlr-layer-shell, an output), or the
// picture surface is not the record's size. Exit code 1: the connection
// failed or the compositor closed the surface.
#include "host/wayland/wlr_layer_shell.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace layer_shell = platform::wayland::layer_shell;

// wl_surface.damage_buffer came with wl_compositor version 4.
constexpr std::uint32_t kBufferDamageVersion = 4;
// As many as the saver's host keeps.
constexpr std::size_t kMaxBuffers = 3;
// The saver's own pace: sway's headless output calls back a little more
// often than 60 times a second.
constexpr std::int64_t kFrameNs = 1'000'000'000 / 60;

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

[[noreturn]] void Fail(int code, const std::string& message) {
  std::fprintf(stderr, "wayland_floor: %s\n", message.c_str());
  std::exit(code);
}

struct Rect {
  std::int32_t x, y, width, height;
};

struct Record {
  int width = 0, height = 0;
  std::vector<std::vector<Rect>> frames;
};

Record ReadRecord(const char* path) {
  std::ifstream in(path);
  if (!in) Fail(2, std::string("cannot read ") + path);
  Record record;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    if (word == "size") {
      if (!(words >> record.width >> record.height) || record.width <= 0 || record.height <= 0 ||
          record.width > 16384 || record.height > 16384)
        Fail(2, "line " + std::to_string(number) + ": size needs a width and a height, 1 to 16384");
    } else if (word == "commit") {
      std::vector<std::int32_t> numbers;
      bool integers = true;
      while (integers && words >> word) {
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(word.c_str(), &end, 10);
        integers = *end == '\0' && errno == 0 && value >= INT32_MIN && value <= INT32_MAX;
        numbers.push_back(static_cast<std::int32_t>(value));
      }
      if (!integers || numbers.size() % 4 != 0)
        Fail(2, "line " + std::to_string(number) + ": a commit holds groups of four integers");
      std::vector<Rect> frame;
      for (std::size_t i = 0; i < numbers.size(); i += 4)
        frame.push_back({numbers[i], numbers[i + 1], numbers[i + 2], numbers[i + 3]});
      record.frames.push_back(std::move(frame));
    } else {
      Fail(2, "line " + std::to_string(number) + ": neither size nor commit");
    }
  }
  if (record.width == 0) Fail(2, std::string(path) + " gives no size");
  if (record.frames.empty()) Fail(2, std::string(path) + " holds no frame");
  return record;
}

struct Buffer {
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  std::size_t bytes = 0;
  bool busy = false;
};

void OnRelease(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
constexpr wl_buffer_listener kBufferListener = {OnRelease};

// A wl_shm buffer on a memfd of its own, as the host makes them, its pixels
// a pattern (a gradient, so that the surface is not one colour) or black.
std::unique_ptr<Buffer> MakeBuffer(wl_shm* shm, int width, int height, bool pattern) {
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  const int fd = memfd_create("quorvalin-floor", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) Fail(1, "memfd: " + std::string(strerror(errno)));
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) Fail(1, "mmap: " + std::string(strerror(errno)));
  if (pattern) {
    auto* pixels = static_cast<std::uint32_t*>(mapped);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        pixels[static_cast<std::size_t>(y) * width + x] =
            static_cast<std::uint32_t>(((x * 255 / width) << 16) | ((y * 255 / height) << 8) | 0x40);
  }
  auto made = std::make_unique<Buffer>();
  made->pixels = static_cast<std::uint32_t*>(mapped);
  made->bytes = bytes;
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
  made->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  wl_buffer_add_listener(made->buffer, &kBufferListener, made.get());
  return made;
}

struct Globals {
  wl_compositor* compositor = nullptr;
  std::uint32_t compositorVersion = 0;
  wl_shm* shm = nullptr;
  zwlr_layer_shell_v1* layerShell = nullptr;
  std::vector<wl_output*> outputs;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    globals->compositorVersion = std::min<std::uint32_t>(version, kBufferDamageVersion);
    globals->compositor = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, globals->compositorVersion));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    globals->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
    globals->layerShell = static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(
        registry, name, &zwlr_layer_shell_v1_interface, std::min(version, layer_shell::kVersion)));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    globals->outputs.push_back(static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1)));
  }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

struct Floor;

// One layer surface over one output, as the host's OutputSurface makes it.
struct Surface {
  Floor* floor = nullptr;
  bool picture = false;
  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  int width = 0, height = 0;
  bool configured = false;
  bool closed = false;
};

struct Floor {
  Globals globals;
  Record record;
  std::vector<std::unique_ptr<Surface>> surfaces;
  std::vector<std::unique_ptr<Buffer>> buffers;
  std::vector<std::unique_ptr<Buffer>> black;
  std::size_t latest = kMaxBuffers;
  std::size_t next = 0;
  wl_callback* frame = nullptr;
  bool due = false;  // a frame callback came (or the first configure): commit as soon as a buffer is free
  bool touch = false;
  std::int64_t tickNs = 0;  // the next commit not before then
  long committed = 0;
  long waited = 0;
  bool waiting = false;

  std::size_t FreeBuffer(const Surface& surface);
  void CommitDue(Surface& surface);
};

void OnFrameDone(void* data, wl_callback* callback, std::uint32_t) {
  auto* floor = static_cast<Floor*>(data);
  wl_callback_destroy(callback);
  floor->frame = nullptr;
  floor->due = true;
}
constexpr wl_callback_listener kFrameListener = {OnFrameDone};

void OnConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
                 std::uint32_t height) {
  auto* surface = static_cast<Surface*>(data);
  layer_shell::AckConfigure(layer, serial);
  const int w = static_cast<int>(std::clamp<std::uint32_t>(width, 1, 16384));
  const int h = static_cast<int>(std::clamp<std::uint32_t>(height, 1, 16384));
  if (surface->configured && w == surface->width && h == surface->height) return;
  Floor& floor = *surface->floor;
  if (surface->picture && (w != floor.record.width || h != floor.record.height))
    Fail(2, "the surface is " + std::to_string(w) + "x" + std::to_string(h) + ", the record's frames " +
                std::to_string(floor.record.width) + "x" + std::to_string(floor.record.height));
  surface->width = w;
  surface->height = h;
  surface->configured = true;
  wl_region* opaque = wl_compositor_create_region(floor.globals.compositor);
  wl_region_add(opaque, 0, 0, w, h);
  wl_surface_set_opaque_region(surface->surface, opaque);
  wl_region_destroy(opaque);
  if (surface->picture) {
    floor.due = true;
  } else {
    // A cover: black once, as the host's.
    floor.black.push_back(MakeBuffer(floor.globals.shm, w, h, false));
    wl_surface_attach(surface->surface, floor.black.back()->buffer, 0, 0);
    wl_surface_damage(surface->surface, 0, 0, 1 << 30, 1 << 30);
    wl_surface_commit(surface->surface);
  }
}
void OnClosed(void* data, zwlr_layer_surface_v1*) { static_cast<Surface*>(data)->closed = true; }
constexpr layer_shell::SurfaceListener kLayerListener = {OnConfigure, OnClosed};

// As the host picks: the buffer committed last once the compositor let it
// go, else any free one, else a new one while there are fewer than three.
std::size_t Floor::FreeBuffer(const Surface& surface) {
  if (latest < buffers.size() && !buffers[latest]->busy) return latest;
  for (std::size_t slot = 0; slot < buffers.size(); ++slot)
    if (!buffers[slot]->busy) return slot;
  if (buffers.size() >= kMaxBuffers) return kMaxBuffers;
  buffers.push_back(MakeBuffer(globals.shm, surface.width, surface.height, true));
  return buffers.size() - 1;
}

// The part of rect inside the buffer, in one colour.
void Fill(Buffer& buffer, int width, int height, const Rect& rect, std::uint32_t colour) {
  const int left = std::clamp(rect.x, 0, width), top = std::clamp(rect.y, 0, height);
  const int right = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{rect.x} + rect.width, left, width));
  const int bottom = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{rect.y} + rect.height, top, height));
  for (int y = top; y < bottom; ++y) {
    std::uint32_t* row = buffer.pixels + static_cast<std::size_t>(y) * width;
    std::fill(row + left, row + right, colour);
  }
}

void Floor::CommitDue(Surface& surface) {
  if (!due || frame != nullptr || !surface.configured) return;
  const std::int64_t now = NowNs();
  if (now < tickNs) return;
  // A late tick starts the pace again from now rather than catching up.
  tickNs = now - tickNs > kFrameNs ? now + kFrameNs : tickNs + kFrameNs;
  const std::size_t slot = FreeBuffer(surface);
  if (slot == kMaxBuffers) {
    if (!waiting) ++waited;
    waiting = true;
    return;
  }
  waiting = false;
  due = false;
  latest = slot;
  Buffer* buffer = buffers[slot].get();
  wl_surface_attach(surface.surface, buffer->buffer, 0, 0);
  // The first commit shows the whole buffer, as the saver's first does.
  if (committed == 0) {
    wl_surface_damage_buffer(surface.surface, 0, 0, surface.width, surface.height);
  } else {
    const std::uint32_t colour = static_cast<std::uint32_t>(committed * 0x010305) & 0xFFFFFF;
    for (const Rect& rect : record.frames[next]) {
      if (touch) Fill(*buffer, surface.width, surface.height, rect, colour);
      wl_surface_damage_buffer(surface.surface, rect.x, rect.y, rect.width, rect.height);
    }
    next = (next + 1) % record.frames.size();
  }
  frame = wl_surface_frame(surface.surface);
  wl_callback_add_listener(frame, &kFrameListener, this);
  wl_surface_commit(surface.surface);
  buffer->busy = true;
  ++committed;
}

volatile std::sig_atomic_t stopping = 0;
void OnSignal(int) { stopping = 1; }

}  // namespace

int main(int argc, char** argv) {
  long frames = -1;
  bool touch = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--frames" && i + 1 < argc) {
      char* end = nullptr;
      frames = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || frames <= 0) Fail(2, "--frames needs a count above 0");
    } else if (arg == "--touch") {
      touch = true;
    } else if (path == nullptr && arg.rfind("--", 0) != 0) {
      path = argv[i];
    } else {
      Fail(2, "usage: wayland_floor [--frames N] [--touch] RECORD");
    }
  }
  if (path == nullptr) Fail(2, "usage: wayland_floor [--frames N] [--touch] RECORD");

  Floor floor;
  floor.record = ReadRecord(path);
  floor.touch = touch;
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);

  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) Fail(1, "no Wayland display");
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &floor.globals);
  wl_display_roundtrip(display);
  const Globals& globals = floor.globals;
  if (globals.compositor == nullptr || globals.compositorVersion < kBufferDamageVersion)
    Fail(2, "the compositor has no wl_compositor 4 (damage_buffer)");
  if (globals.shm == nullptr || globals.layerShell == nullptr || globals.outputs.empty())
    Fail(2, "the compositor lacks wl_shm, wlr-layer-shell or an output");

  for (std::size_t i = 0; i < globals.outputs.size(); ++i) {
    auto surface = std::make_unique<Surface>();
    surface->floor = &floor;
    surface->picture = i == 0;
    surface->surface = wl_compositor_create_surface(globals.compositor);
    surface->layer = layer_shell::GetLayerSurface(globals.layerShell, surface->surface, globals.outputs[i],
                                                  layer_shell::kLayerOverlay, "quorvalin");
    layer_shell::AddListener(surface->layer, &kLayerListener, surface.get());
    layer_shell::SetSize(surface->layer, 0, 0);
    layer_shell::SetAnchor(surface->layer, layer_shell::kAnchorTop | layer_shell::kAnchorBottom |
                                               layer_shell::kAnchorLeft | layer_shell::kAnchorRight);
    layer_shell::SetExclusiveZone(surface->layer, -1);
    layer_shell::SetKeyboardInteractivity(surface->layer, layer_shell::kKeyboardExclusive);
    wl_surface_commit(surface->surface);
    floor.surfaces.push_back(std::move(surface));
  }
  Surface& picture = *floor.surfaces.front();

  const int fd = wl_display_get_fd(display);
  while (!stopping && (frames < 0 || floor.committed < frames)) {
    while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
    wl_display_flush(display);
    pollfd watched{fd, POLLIN, 0};
    const std::int64_t untilTick = floor.tickNs - NowNs();
    const int timeoutMs = floor.due && untilTick > 0 ? static_cast<int>(untilTick / 1'000'000 + 1) : 100;
    const int ready = poll(&watched, 1, std::min(timeoutMs, 100));
    if (ready > 0) {
      if (wl_display_read_events(display) != 0) Fail(1, "the connection failed");
    } else {
      wl_display_cancel_read(display);
      if (ready < 0 && errno != EINTR) Fail(1, "poll: " + std::string(strerror(errno)));
    }
    if (wl_display_dispatch_pending(display) < 0) Fail(1, "the connection failed");
    for (const auto& surface : floor.surfaces)
      if (surface->closed) Fail(1, "the compositor closed a surface");
    floor.CommitDue(picture);
  }
  wl_display_flush(display);
  std::fprintf(stderr, "%ld frames committed, %ld waited for a buffer, %zu buffers\n", floor.committed, floor.waited,
               floor.buffers.size());
  for (auto* buffers : {&floor.buffers, &floor.black}) {
    for (auto& buffer : *buffers) {
      wl_buffer_destroy(buffer->buffer);
      munmap(buffer->pixels, buffer->bytes);
    }
  }
  if (floor.frame != nullptr) wl_callback_destroy(floor.frame);
  for (auto& surface : floor.surfaces) {
    layer_shell::Destroy(surface->layer);
    wl_surface_destroy(surface->surface);
  }
  for (wl_output* output : globals.outputs) wl_output_destroy(output);
  layer_shell::DestroyShell(globals.layerShell);
  wl_shm_destroy(globals.shm);
  wl_compositor_destroy(globals.compositor);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return 0;
}
