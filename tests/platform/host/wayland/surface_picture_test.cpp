// What a compositor ends up showing of the host's picture surface, frame
// after frame, as it holds on to buffers in the ways real ones do: a
// stand-in compositor (libwayland-server, its own wl_shm) keeps its copy of
// the surface up to date from each commit's buffer, only where that commit
// says it is damaged, and that copy must be the whole frame enlarged, every
// time, whichever buffers it let go of; so must the committed buffer itself
// (a compositor may repaint any part of the surface from it).
#include "host/wayland/surface_picture.h"

#include "host/picture/frame_scaling.h"
#include "host/picture/pixel_format.h"
#include "host/picture/sharp_scaler.h"
#include "host/wayland/wayland_connection.h"
#include "stand_in_display.h"

#include <gtest/gtest.h>
#include <wayland-server.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace platform::wayland {
namespace {

using desktop::FrameRect;

constexpr int kFrameW = 64, kFrameH = 48;
constexpr int kSurfaceW = 150, kSurfaceH = 100;

struct Compositor {
  enum class Keeps { Nothing, LastBuffer, ThreeBuffers };
  wl_display* display = wl_display_create();
  Keeps keeps = Keeps::Nothing;
  wl_resource* pendingBuffer = nullptr;
  std::vector<FrameRect> pendingDamage;
  std::vector<wl_resource*> held;         // buffers not released, oldest first
  // What it shows where only the damage was taken from each commit, and
  // the committed buffer whole, from which it may repaint any part.
  std::vector<std::uint32_t> shown = std::vector<std::uint32_t>(kSurfaceW * kSurfaceH, 0xDEADBEEF);
  std::vector<std::uint32_t> buffer = std::vector<std::uint32_t>(kSurfaceW * kSurfaceH, 0);
  int commits = 0;

  Compositor() {
    wl_display_init_shm(display);
    wl_global_create(display, &wl_compositor_interface, 4, this, Bind);
  }
  ~Compositor() {
    wl_display_destroy_clients(display);
    wl_display_destroy(display);
  }
  static Compositor* Of(wl_resource* r) { return static_cast<Compositor*>(wl_resource_get_user_data(r)); }
  static void Bind(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    static const struct wl_compositor_interface kImpl = {CreateSurface, [](wl_client*, wl_resource*, std::uint32_t) {}};
    wl_resource* made = wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(made, &kImpl, data, nullptr);
  }
  static void CreateSurface(wl_client* client, wl_resource* compositor, std::uint32_t id) {
    static const struct wl_surface_interface kSurface = {
        [](wl_client*, wl_resource* r) { wl_resource_destroy(r); },
        [](wl_client*, wl_resource* r, wl_resource* buffer, std::int32_t, std::int32_t) {
          Of(r)->pendingBuffer = buffer;
        },
        [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
          ADD_FAILURE() << "surface damage where buffer damage is offered";
        },
        [](wl_client*, wl_resource*, std::uint32_t) {},
        [](wl_client*, wl_resource*, wl_resource*) {},
        [](wl_client*, wl_resource*, wl_resource*) {},
        [](wl_client*, wl_resource* r) { Of(r)->Commit(); },
        [](wl_client*, wl_resource*, std::int32_t) {},
        [](wl_client*, wl_resource*, std::int32_t) {},
        [](wl_client*, wl_resource* r, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
          Of(r)->pendingDamage.push_back({x, y, w, h});
        },
        nullptr};
    wl_resource* made = wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(compositor), id);
    wl_resource_set_implementation(made, &kSurface, Of(compositor), nullptr);
  }
  // A compositor's copy of the surface, brought up to date where damaged.
  void Commit() {
    ++commits;
    wl_shm_buffer* buffer = wl_shm_buffer_get(pendingBuffer);
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(wl_shm_buffer_get_width(buffer), kSurfaceW);
    wl_shm_buffer_begin_access(buffer);
    const auto* pixels = static_cast<const std::uint32_t*>(wl_shm_buffer_get_data(buffer));
    const int stride = wl_shm_buffer_get_stride(buffer) / 4;
    for (int y = 0; y < kSurfaceH; ++y)
      for (int x = 0; x < kSurfaceW; ++x) this->buffer[y * kSurfaceW + x] = pixels[y * stride + x];
    for (const FrameRect& r : pendingDamage) {
      for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, kSurfaceH); ++y)
        for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, kSurfaceW); ++x)
          shown[y * kSurfaceW + x] = pixels[y * stride + x];
    }
    wl_shm_buffer_end_access(buffer);
    pendingDamage.clear();
    switch (keeps) {
      case Keeps::Nothing:  // copied: let go at once, as a GPU upload does
        wl_buffer_send_release(pendingBuffer);
        break;
      case Keeps::LastBuffer:  // shown from the buffer itself until the next
        for (wl_resource* old : held) wl_buffer_send_release(old);
        held.assign(1, pendingBuffer);
        break;
      case Keeps::ThreeBuffers:  // slower still: the oldest let go once three are held
        held.push_back(pendingBuffer);
        if (held.size() == 3) {
          wl_buffer_send_release(held.front());
          held.erase(held.begin());
        }
        break;
    }
  }
};

// The frame as the surface should show it: enlarged whole, black around.
std::vector<std::uint32_t> Expected(const std::vector<std::uint8_t>& frame, const PALETTEENTRY* palette) {
  const desktop::FrameScale scale = desktop::FrameScaleFor(kFrameW, kFrameH, kSurfaceW, kSurfaceH);
  desktop::SharpScaler scaler;
  scaler.Fit(kFrameW, kFrameH, scale.rect.width, scale.rect.height, true);
  std::uint32_t colours[256];
  const desktop::PixelFormat xrgb{0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0, 32};
  for (int i = 0; i < 256; ++i) colours[i] = desktop::PixelOf(palette[i], xrgb);
  std::vector<std::uint32_t> out(kSurfaceW * kSurfaceH, 0);
  scaler.Scale(frame.data(), kFrameW, colours, {0, 0, scale.rect.width, scale.rect.height},
               out.data() + scale.rect.y * kSurfaceW + scale.rect.x, kSurfaceW * 4);
  return out;
}

class SurfacePictureTest : public ::testing::TestWithParam<Compositor::Keeps> {
 protected:
  void SetUp() override {
    runtime_ = std::make_unique<stand_in::PrivateRuntime>("picture", "wayland-picture");
    ASSERT_FALSE(runtime_->Path().empty());
    compositor_ = std::make_unique<Compositor>();
    compositor_->keeps = GetParam();
    ASSERT_EQ(wl_display_add_socket(compositor_->display, "wayland-picture"), 0);
    Connection::Outcome outcome{};
    std::string socket, failure;
    {
      const stand_in::ServedDisplay served(compositor_->display, 5);
      connection_ = Connection::Open(2000, outcome, socket, failure);
    }
    ASSERT_TRUE(connection_) << failure;
    surface_ = wl_compositor_create_surface(connection_->Compositor());
  }
  void TearDown() override {
    picture_.reset();
    if (surface_ != nullptr) wl_surface_destroy(surface_);
    connection_.reset();
    compositor_.reset();
    runtime_.reset();
  }
  void Exchange() {
    for (int turn = 0; turn < 2; ++turn) {
      wl_display_flush(connection_->Display());
      wl_event_loop_dispatch(wl_display_get_event_loop(compositor_->display), 0);
      wl_display_flush_clients(compositor_->display);
      ASSERT_TRUE(connection_->ReadArrived());
    }
  }
  std::unique_ptr<stand_in::PrivateRuntime> runtime_;
  std::unique_ptr<Compositor> compositor_;
  std::unique_ptr<Connection> connection_;
  std::unique_ptr<SurfacePicture> picture_;
  wl_surface* surface_ = nullptr;
};

TEST_P(SurfacePictureTest, TheCompositorsCopyIsTheWholeFrameAfterEveryCommit) {
  picture_ = std::make_unique<SurfacePicture>(connection_->Shm());
  picture_->Resize(kSurfaceW, kSurfaceH);
  picture_->StartFrames(kFrameW, kFrameH);
  PALETTEENTRY palette[256];
  for (int i = 0; i < 256; ++i)
    palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), 0};
  palette[0] = {0, 0, 0, 0};
  std::vector<std::uint8_t> frame(kFrameW * kFrameH, 0);
  std::mt19937 random(7);
  int committed = 0;
  for (int step = 0; step < 60; ++step) {
    // A few "sprites" drawn at new places: small blocks of one index.
    for (int sprite = 0; sprite < 4; ++sprite) {
      const int x = static_cast<int>(random() % (kFrameW - 8)), y = static_cast<int>(random() % (kFrameH - 8));
      const auto index = static_cast<std::uint8_t>(random() % 256);
      for (int dy = 0; dy < 8; ++dy)
        for (int dx = 0; dx < 8; ++dx) frame[(y + dy) * kFrameW + x + dx] = index;
    }
    // Some frames the compositor never asks for: only taken.
    picture_->Take(frame.data(), kFrameW, palette);
    if (step % 3 == 1) continue;
    ASSERT_TRUE(picture_->Due());
    ASSERT_TRUE(picture_->Attach(surface_, true, 1)) << "a free buffer at step " << step;
    wl_surface_commit(surface_);
    Exchange();
    ++committed;
    ASSERT_EQ(compositor_->commits, committed);
    const std::vector<std::uint32_t> expected = Expected(frame, palette);
    ASSERT_EQ(compositor_->shown, expected) << "the damage after the commit of step " << step;
    ASSERT_EQ(compositor_->buffer, expected) << "the buffer committed at step " << step;
    EXPECT_FALSE(picture_->Due());
  }
}

INSTANTIATE_TEST_SUITE_P(BuffersHeld, SurfacePictureTest,
                         ::testing::Values(Compositor::Keeps::Nothing, Compositor::Keeps::LastBuffer,
                                           Compositor::Keeps::ThreeBuffers),
                         [](const auto& info) {
                           switch (info.param) {
                             case Compositor::Keeps::Nothing: return "ReleasedAtOnce";
                             case Compositor::Keeps::LastBuffer: return "LastBufferHeld";
                             case Compositor::Keeps::ThreeBuffers: return "TwoBuffersHeld";
                           }
                           return "";
                         });

}  // namespace
}  // namespace platform::wayland
