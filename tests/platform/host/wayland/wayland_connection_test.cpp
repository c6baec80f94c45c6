// Which output the connection puts first, against stand-in compositors made
// here with libwayland-server: outputs announced in an order other than
// their places in the layout, told by xdg-output (at once, or only after
// the outputs), and the same outputs with no xdg-output at all.
#include "host/wayland/wayland_connection.h"

#include "stand_in_display.h"
#include "xdg-output-unstable-v1-server-protocol.h"

#include <gtest/gtest.h>
#include <wayland-server.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace platform::wayland {
namespace {

struct Place {
  int width;
  int height;
  int x;
  int y;
};

// A compositor on its own thread at runtime/wayland-test, announcing one
// wl_output a place in the given order; with placements, the
// xdg-output manager before the outputs or after them.
class StandIn {
 public:
  enum class Placements { None, First, Last };
  StandIn(std::vector<Place> places, Placements placements)
      : display_(wl_display_create()), places_(std::move(places)) {
    wl_display_add_socket(display_, "wayland-test");
    if (placements == Placements::First) AddManager();
    for (Place& place : places_) wl_global_create(display_, &wl_output_interface, 2, &place, BindOutput);
    if (placements == Placements::Last) AddManager();
    served_.emplace(display_);
  }
  ~StandIn() {
    served_.reset();
    wl_display_destroy_clients(display_);
    wl_display_destroy(display_);
  }

 private:
  void AddManager() {
    wl_global_create(display_, &zxdg_output_manager_v1_interface, 3, nullptr, BindManager);
  }
  static void BindOutput(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    auto* place = static_cast<Place*>(data);
    wl_resource* output = wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
    // As wlroots does: every output at 0, 0 by wl_output's own word.
    wl_resource_set_implementation(output, nullptr, place, nullptr);
    wl_output_send_geometry(output, 0, 0, 0, 0, 0, "stand-in", "output", 0);
    wl_output_send_mode(output, WL_OUTPUT_MODE_CURRENT, place->width, place->height, 60000);
    wl_output_send_done(output);
  }
  static void GetPlacement(wl_client* client, wl_resource* manager, std::uint32_t id, wl_resource* output) {
    auto* place = static_cast<Place*>(wl_resource_get_user_data(output));
    wl_resource* placement =
        wl_resource_create(client, &zxdg_output_v1_interface, wl_resource_get_version(manager), id);
    static const struct zxdg_output_v1_interface kPlacement = {[](wl_client*, wl_resource* r) {
      wl_resource_destroy(r);
    }};
    wl_resource_set_implementation(placement, &kPlacement, nullptr, nullptr);
    zxdg_output_v1_send_logical_position(placement, place->x, place->y);
    zxdg_output_v1_send_logical_size(placement, place->width, place->height);
    // Version 3 ends the change with wl_output's done.
    wl_output_send_done(output);
  }
  static void BindManager(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
    wl_resource* manager =
        wl_resource_create(client, &zxdg_output_manager_v1_interface, static_cast<int>(version), id);
    static const struct zxdg_output_manager_v1_interface kManager = {
        [](wl_client*, wl_resource* r) { wl_resource_destroy(r); }, GetPlacement};
    wl_resource_set_implementation(manager, &kManager, nullptr, nullptr);
  }
  wl_display* display_;
  std::vector<Place> places_;
  std::optional<stand_in::ServedDisplay> served_;
};

class OutputOrderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(runtime_.Path().empty()); }

  // The widths of the outputs in the connection's order.
  static std::vector<int> WidthsInOrder() {
    Connection::Outcome outcome{};
    std::string socket, failure;
    std::unique_ptr<Connection> connection = Connection::Open(2000, outcome, socket, failure);
    EXPECT_EQ(outcome, Connection::Outcome::Answered) << failure;
    std::vector<int> widths;
    if (connection)
      for (const Output* output : connection->Outputs()) widths.push_back(output->width);
    return widths;
  }
  stand_in::PrivateRuntime runtime_{"outputs", "wayland-test"};
};

// sway 1.10's order: the output to the right before the one at the origin.
const std::vector<Place> kRightOneFirst = {{1280, 1024, 1920, 0}, {1920, 1080, 0, 0}, {1024, 768, 3200, 0}};

TEST_F(OutputOrderTest, TheOutputAtTheOriginIsFirstTheOthersStayInTheirOrder) {
  for (StandIn::Placements placements : {StandIn::Placements::First, StandIn::Placements::Last}) {
    StandIn compositor(kRightOneFirst, placements);
    EXPECT_EQ(WidthsInOrder(), (std::vector<int>{1920, 1280, 1024}))
        << (placements == StandIn::Placements::First ? "manager first" : "manager after the outputs");
  }
}

TEST_F(OutputOrderTest, WithoutXdgOutputTheOrderAnnouncedIsKept) {
  StandIn compositor(kRightOneFirst, StandIn::Placements::None);
  EXPECT_EQ(WidthsInOrder(), (std::vector<int>{1280, 1920, 1024}));
}

TEST_F(OutputOrderTest, WithNoOutputAtTheOriginTheOrderAnnouncedIsKept) {
  StandIn compositor({{800, 600, 100, 0}, {640, 480, 900, 0}}, StandIn::Placements::First);
  EXPECT_EQ(WidthsInOrder(), (std::vector<int>{800, 640}));
}

}  // namespace
}  // namespace platform::wayland
