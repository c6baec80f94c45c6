// The start-up's question to the compositor WAYLAND_DISPLAY names, against
// stand-in compositors made here with libwayland-server: one with an
// output, one with nothing to offer, one that ends the connection with a
// protocol error, a socket nobody answers on, and none at all.
#include "host/wayland/wayland_probe.h"

#include "host/desktop/frame_pacing.h"
#include "stand_in_display.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-server.h>

#include <cstdlib>
#include <optional>
#include <vector>
#include <string>

namespace platform::desktop {
namespace {

constexpr std::int64_t kMs = 1'000'000;

// A private runtime folder as the environment's, for the test's life; no
// WAYLAND_DISPLAY until a case sets it.
class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(runtime_.empty()); }
  wayland::stand_in::PrivateRuntime folder_{"probe", nullptr};
  const std::string& runtime_ = folder_.Path();
};

// A compositor on its own thread, at runtime/name.
class StandIn {
 public:
  enum class Offers { Output, Nothing, ProtocolError };
  StandIn(const char* name, Offers offers) : display_(wl_display_create()) {
    wl_display_add_socket(display_, name);
    if (offers == Offers::Output) wl_global_create(display_, &wl_output_interface, 2, nullptr, BindOutput);
    if (offers == Offers::ProtocolError) {
      created_.notify = [](wl_listener*, void* data) {
        wl_client_post_implementation_error(static_cast<wl_client*>(data), "refused for the test");
      };
      wl_display_add_client_created_listener(display_, &created_);
    }
    served_.emplace(display_);
  }
  ~StandIn() {
    served_.reset();
    wl_display_destroy_clients(display_);
    wl_display_destroy(display_);
  }

 private:
  static void BindOutput(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
    wl_resource* output = wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
    wl_output_send_mode(output, WL_OUTPUT_MODE_CURRENT, 1920, 1080, 60000);
    if (version >= 2) wl_output_send_done(output);
  }
  wl_display* display_;
  wl_listener created_{};
  std::optional<wayland::stand_in::ServedDisplay> served_;
};

// A socket that takes connections and never reads them: a compositor that
// does not answer.
struct Mute {
  explicit Mute(const std::string& path) {
    fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd, 4);
  }
  ~Mute() { close(fd); }
  int fd = -1;
};

using Kind = WaylandFinding::Kind;

TEST_F(ProbeTest, ACompositorWithAnOutputIsUsableAndItsConnectionKept) {
  StandIn compositor("wayland-test", StandIn::Offers::Output);
  setenv("WAYLAND_DISPLAY", "wayland-test", 1);
  WaylandFinding found = ProbeWayland();
  EXPECT_EQ(found.kind, Kind::Usable) << WaylandUnusable(found);
  ASSERT_TRUE(found.connection);
  ASSERT_EQ(found.connection->Outputs().size(), 1u);
  EXPECT_EQ(found.connection->Outputs()[0]->width, 1920);
  EXPECT_EQ(found.socket, runtime_ + "/wayland-test");
}

TEST_F(ProbeTest, ACompositorWithNeitherSeatNorOutputHasNothingToShowOn) {
  StandIn compositor("wayland-test", StandIn::Offers::Nothing);
  setenv("WAYLAND_DISPLAY", "wayland-test", 1);
  const WaylandFinding found = ProbeWayland();
  EXPECT_EQ(found.kind, Kind::NothingToShow);
  EXPECT_FALSE(found.connection);
  EXPECT_NE(WaylandUnusable(found).find("no output and no seat"), std::string::npos);
}

TEST_F(ProbeTest, AProtocolErrorIsSaidAsSuchNotAsNoAnswer) {
  StandIn compositor("wayland-test", StandIn::Offers::ProtocolError);
  setenv("WAYLAND_DISPLAY", "wayland-test", 1);
  const WaylandFinding found = ProbeWayland();
  EXPECT_EQ(found.kind, Kind::ProtocolError);
  const std::string said = WaylandUnusable(found);
  EXPECT_NE(said.find("protocol error"), std::string::npos) << said;
  EXPECT_EQ(said.find("does not answer"), std::string::npos) << said;
}

// The library's default (wayland-0 in the runtime folder) may be another
// session's compositor: with WAYLAND_DISPLAY unset nothing is tried.
TEST_F(ProbeTest, WithWaylandDisplayUnsetNoSocketIsTriedNotEvenTheDefault) {
  StandIn compositor("wayland-0", StandIn::Offers::Output);
  const WaylandFinding found = ProbeWayland();
  EXPECT_EQ(found.kind, Kind::NotNamed);
  EXPECT_FALSE(found.connection);
}

TEST_F(ProbeTest, NothingListeningAtTheSocketIsNoCompositor) {
  setenv("WAYLAND_DISPLAY", "wayland-nobody", 1);
  const WaylandFinding found = ProbeWayland();
  EXPECT_EQ(found.kind, Kind::NoCompositor);
  EXPECT_EQ(WaylandUnusable(found), "no Wayland compositor at " + runtime_ + "/wayland-nobody");
}

// A signal that is no close signal, arriving again and again while the
// compositor is asked, neither cuts the wait short nor is taken for an
// answer.
TEST_F(ProbeTest, ASocketThatNeverAnswersIsNoAnswerAfterTheWholeWaitThroughSignals) {
  Mute mute(runtime_ + "/wayland-mute");
  setenv("WAYLAND_DISPLAY", "wayland-mute", 1);
  struct sigaction quiet {}, before {};
  quiet.sa_handler = [](int) {};
  sigaction(SIGUSR1, &quiet, &before);
  timer_t timer{};
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGUSR1;
  ASSERT_EQ(timer_create(CLOCK_MONOTONIC, &event, &timer), 0);
  itimerspec every5ms{};
  every5ms.it_value.tv_nsec = 5 * kMs;
  every5ms.it_interval.tv_nsec = 5 * kMs;
  timer_settime(timer, 0, &every5ms, nullptr);
  const std::int64_t start = MonotonicNowNs();
  const WaylandFinding found = ProbeWayland(200);
  const std::int64_t took = MonotonicNowNs() - start;
  timer_delete(timer);
  sigaction(SIGUSR1, &before, nullptr);
  EXPECT_EQ(found.kind, Kind::NoAnswer) << WaylandUnusable(found);
  EXPECT_GE(took, 200 * kMs);
}

}  // namespace
}  // namespace platform::desktop
