// The seat's input as the host turns it into the layer's, against a
// stand-in compositor (libwayland-server) with a compositor and a seat of a
// keyboard and a pointer: the events it sends are the ones a real one
// sends, read through a real connection.
#include "host/wayland/wayland_seat.h"

#include "host/desktop/frame_pacing.h"
#include "host/wayland/wayland_connection.h"
#include "stand_in_display.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-server.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace platform::wayland {
namespace {

// The server side: a wl_compositor whose surfaces do nothing, and a wl_seat
// whose keyboards and pointers are kept to send events on.
struct Server {
  wl_display* display = wl_display_create();
  wl_resource* seat = nullptr;
  std::vector<wl_resource*> keyboards;  // alive
  std::vector<wl_resource*> pointers;
  std::vector<wl_resource*> surfaces;
  std::uint32_t serial = 1;

  Server() {
    wl_global_create(display, &wl_compositor_interface, 4, this, BindCompositor);
    wl_global_create(display, &wl_seat_interface, 5, this, BindSeat);
  }
  ~Server() {
    wl_display_destroy_clients(display);
    wl_display_destroy(display);
  }

  static Server* Of(wl_resource* resource) { return static_cast<Server*>(wl_resource_get_user_data(resource)); }
  static void Destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
  static void Ignore() {}

  static void BindCompositor(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    static const struct wl_compositor_interface kCompositor = {CreateSurface, CreateRegion};
    wl_resource* made = wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(made, &kCompositor, data, nullptr);
  }
  static void CreateSurface(wl_client* client, wl_resource* compositor, std::uint32_t id) {
    static const struct wl_surface_interface kSurface = {
        Destroy,
        [](wl_client*, wl_resource*, wl_resource*, std::int32_t, std::int32_t) {},
        [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
        [](wl_client*, wl_resource*, std::uint32_t) {},
        [](wl_client*, wl_resource*, wl_resource*) {},
        [](wl_client*, wl_resource*, wl_resource*) {},
        [](wl_client*, wl_resource*) {},
        [](wl_client*, wl_resource*, std::int32_t) {},
        [](wl_client*, wl_resource*, std::int32_t) {},
        [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
        nullptr};
    wl_resource* made = wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(compositor), id);
    wl_resource_set_implementation(made, &kSurface, Of(compositor), nullptr);
    Of(compositor)->surfaces.push_back(made);
  }
  static void CreateRegion(wl_client*, wl_resource*, std::uint32_t) {}

  static void BindSeat(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    static const struct wl_seat_interface kSeat = {GetPointer, GetKeyboard, GetTouch, Destroy};
    auto* self = static_cast<Server*>(data);
    self->seat = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(self->seat, &kSeat, data, nullptr);
    wl_seat_send_capabilities(self->seat, WL_SEAT_CAPABILITY_KEYBOARD | WL_SEAT_CAPABILITY_POINTER);
  }
  static void Forget(wl_resource* resource) {
    Server* self = Of(resource);
    for (auto* list : {&self->keyboards, &self->pointers}) std::erase(*list, resource);
  }
  static void GetPointer(wl_client* client, wl_resource* seat, std::uint32_t id) {
    static const struct wl_pointer_interface kPointer = {
        [](wl_client*, wl_resource*, std::uint32_t, wl_resource*, std::int32_t, std::int32_t) {}, Destroy};
    wl_resource* made = wl_resource_create(client, &wl_pointer_interface, wl_resource_get_version(seat), id);
    wl_resource_set_implementation(made, &kPointer, Of(seat), Forget);
    Of(seat)->pointers.push_back(made);
  }
  static void GetKeyboard(wl_client* client, wl_resource* seat, std::uint32_t id) {
    static const struct wl_keyboard_interface kKeyboard = {Destroy};
    wl_resource* made = wl_resource_create(client, &wl_keyboard_interface, wl_resource_get_version(seat), id);
    wl_resource_set_implementation(made, &kKeyboard, Of(seat), Forget);
    Of(seat)->keyboards.push_back(made);
  }
  static void GetTouch(wl_client*, wl_resource*, std::uint32_t) {}

  // What every keyboard and pointer of the seat is sent.
  void Keymap(const char* bytes, std::uint32_t size) {
    for (wl_resource* keyboard : keyboards) {
      const int fd = memfd_create("keymap", MFD_CLOEXEC);
      if (size > 0 && write(fd, bytes, size) != static_cast<ssize_t>(size)) ADD_FAILURE();
      wl_keyboard_send_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
      close(fd);
    }
  }
  void KeyboardEnter() {
    wl_array none;
    wl_array_init(&none);
    for (wl_resource* keyboard : keyboards) wl_keyboard_send_enter(keyboard, serial++, surfaces.front(), &none);
    wl_array_release(&none);
  }
  void KeyboardLeave() {
    for (wl_resource* keyboard : keyboards) wl_keyboard_send_leave(keyboard, serial++, surfaces.front());
  }
  void Key(std::uint32_t code, bool down) {
    for (wl_resource* keyboard : keyboards)
      wl_keyboard_send_key(keyboard, serial++, 0, code,
                           down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  }
  void PointerEnter(int x, int y) {
    for (wl_resource* pointer : pointers)
      wl_pointer_send_enter(pointer, serial++, surfaces.front(), wl_fixed_from_int(x), wl_fixed_from_int(y));
  }
  void PointerLeave() {
    for (wl_resource* pointer : pointers) wl_pointer_send_leave(pointer, serial++, surfaces.front());
  }
  void Motion(int x, int y) {
    for (wl_resource* pointer : pointers) wl_pointer_send_motion(pointer, 0, wl_fixed_from_int(x), wl_fixed_from_int(y));
  }
  void Button(std::uint32_t button, bool down) {
    for (wl_resource* pointer : pointers)
      wl_pointer_send_button(pointer, serial++, 0, button,
                             down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  }
  void Scroll(std::uint32_t axis, int notches) {
    for (wl_resource* pointer : pointers) {
      wl_pointer_send_axis_discrete(pointer, axis, notches);
      wl_pointer_send_axis(pointer, 0, axis, wl_fixed_from_int(10 * notches));
      wl_pointer_send_frame(pointer);
    }
  }
  void Capabilities(std::uint32_t capabilities) { wl_seat_send_capabilities(seat, capabilities); }
};

class SeatInputTest : public ::testing::Test, private Connection::Listener {
 protected:
  void SetUp() override {
    runtime_ = std::make_unique<stand_in::PrivateRuntime>("seat", "wayland-seat");
    ASSERT_FALSE(runtime_->Path().empty());
    server_ = std::make_unique<Server>();
    ASSERT_EQ(wl_display_add_socket(server_->display, "wayland-seat"), 0);
    // The compositor answers the first round trips on a thread of its own,
    // and from then on in turns with the client, here.
    Connection::Outcome outcome{};
    std::string socket, failure;
    {
      const stand_in::ServedDisplay served(server_->display, 5);
      connection_ = Connection::Open(2000, outcome, socket, failure);
    }
    ASSERT_TRUE(connection_) << failure;
    connection_->SetListener(this);
    seat_ = std::make_unique<SeatInput>(pending_, [this](wl_surface* s) { return s == surface_ ? 7u : 0u; });
    surface_ = wl_compositor_create_surface(connection_->Compositor());
    seat_->Capabilities(connection_->Seat(), connection_->SeatCapabilities());
    Exchange();
    ASSERT_EQ(server_->keyboards.size(), 1u);
    ASSERT_EQ(server_->pointers.size(), 1u);
  }
  void TearDown() override {
    seat_.reset();
    if (surface_ != nullptr) wl_surface_destroy(surface_);
    connection_.reset();
    server_.reset();
    runtime_.reset();
  }
  // The client's requests to the compositor, then its events to the client.
  void Exchange() {
    for (int turn = 0; turn < 3; ++turn) {
      wl_display_flush(connection_->Display());
      wl_event_loop_dispatch(wl_display_get_event_loop(server_->display), 0);
      wl_display_flush_clients(server_->display);
      ASSERT_TRUE(connection_->ReadArrived());
    }
  }
  std::deque<InputEvent> Taken() {
    Exchange();
    std::deque<InputEvent> taken;
    taken.swap(pending_);
    return taken;
  }
  void OutputsChanged() override {}
  void SeatCapabilities(wl_seat* seat, std::uint32_t capabilities) override {
    seat_->Capabilities(seat, capabilities);
  }
  void SeatGone() override { seat_->Detach(); }

  std::unique_ptr<stand_in::PrivateRuntime> runtime_;
  std::unique_ptr<Server> server_;
  std::unique_ptr<Connection> connection_;
  std::deque<InputEvent> pending_;
  std::unique_ptr<SeatInput> seat_;
  wl_surface* surface_ = nullptr;
};

using Kind = InputEvent::Kind;

// A keymap the compositor botched (text that is no keymap, a file shorter
// than it says, an empty one): keys still come, known by their position.
TEST_F(SeatInputTest, KeysComeWithoutAUsableKeymapByTheirPosition) {
  const std::string garbage = "xkb_keymap { nothing of the kind";
  for (std::uint32_t said : {static_cast<std::uint32_t>(garbage.size()), 1u << 20, 0u}) {
    server_->Keymap(garbage.c_str(), said == (1u << 20) ? static_cast<std::uint32_t>(garbage.size()) : said);
    Taken();
  }
  server_->KeyboardEnter();
  server_->Key(KEY_Q, true);
  server_->Key(KEY_F10, true);
  server_->Key(KEY_F10, false);
  const auto taken = Taken();
  ASSERT_EQ(taken.size(), 4u);
  EXPECT_EQ(taken[0].kind, Kind::FocusGained);
  EXPECT_EQ(taken[1].kind, Kind::KeyDown);
  EXPECT_EQ(taken[1].virtualKey, static_cast<UINT>('Q'));
  EXPECT_EQ(taken[1].window, 7u);
  EXPECT_EQ(taken[2].virtualKey, static_cast<UINT>(VK_F10));
  EXPECT_TRUE(taken[2].systemKey);
  EXPECT_EQ(taken[3].kind, Kind::KeyUp);
}

// As the X host reports them: motion, the three buttons, the wheel's
// notches (away from the user positive); sideways scrolling and other
// buttons give nothing.
TEST_F(SeatInputTest, ThePointerAsOnX) {
  server_->PointerEnter(5, 6);
  server_->Motion(10, 20);
  server_->Button(BTN_LEFT, true);
  server_->Button(BTN_LEFT, false);
  server_->Button(BTN_RIGHT, true);
  server_->Button(BTN_MIDDLE, true);
  server_->Button(BTN_SIDE, true);
  server_->Scroll(WL_POINTER_AXIS_VERTICAL_SCROLL, -1);
  server_->Scroll(WL_POINTER_AXIS_VERTICAL_SCROLL, 2);
  server_->Scroll(WL_POINTER_AXIS_HORIZONTAL_SCROLL, 1);
  const auto taken = Taken();
  ASSERT_EQ(taken.size(), 7u);
  EXPECT_EQ(taken[0].kind, Kind::MouseMove);
  EXPECT_EQ(taken[0].x, 10);
  EXPECT_EQ(taken[0].y, 20);
  EXPECT_EQ(taken[1].kind, Kind::ButtonDown);
  EXPECT_EQ(taken[1].button, InputEvent::Button::Left);
  EXPECT_EQ(taken[1].x, 10);
  EXPECT_EQ(taken[2].kind, Kind::ButtonUp);
  EXPECT_EQ(taken[3].button, InputEvent::Button::Right);
  EXPECT_EQ(taken[4].button, InputEvent::Button::Middle);
  EXPECT_EQ(taken[5].kind, Kind::Wheel);
  EXPECT_EQ(taken[5].wheelDelta, WHEEL_DELTA);
  EXPECT_EQ(taken[6].wheelDelta, -2 * WHEEL_DELTA);
  for (const InputEvent& event : taken) EXPECT_EQ(event.window, 7u);
}

TEST_F(SeatInputTest, ALeaveIsAFocusLossOnlyWhenNoEnterFollows) {
  server_->KeyboardEnter();
  ASSERT_EQ(Taken().size(), 1u);
  // Leave and enter again, as sway sends when a keyboard appears.
  server_->KeyboardLeave();
  server_->KeyboardEnter();
  EXPECT_TRUE(Taken().empty());
  seat_->FollowFocus(desktop::MonotonicNowNs() + 10 * KeyboardFocus::kGraceNs);
  EXPECT_TRUE(pending_.empty());
  // A leave to another client.
  server_->KeyboardLeave();
  EXPECT_TRUE(Taken().empty()) << "not before its grace time";
  seat_->FollowFocus(desktop::MonotonicNowNs() + KeyboardFocus::kGraceNs);
  ASSERT_EQ(pending_.size(), 1u);
  EXPECT_EQ(pending_[0].kind, Kind::FocusLost);
  EXPECT_EQ(pending_[0].window, 7u);
}

// The keyboard going away and a new one coming (the seat's capabilities
// changing) is no switch, and the new keyboard's keys come.
TEST_F(SeatInputTest, AKeyboardGoingAndComingIsNoSwitch) {
  server_->KeyboardEnter();
  ASSERT_EQ(Taken().size(), 1u);
  server_->KeyboardLeave();
  server_->Capabilities(WL_SEAT_CAPABILITY_POINTER);
  Taken();
  EXPECT_TRUE(server_->keyboards.empty()) << "the keyboard is let go";
  server_->Capabilities(WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_KEYBOARD);
  Taken();
  ASSERT_EQ(server_->keyboards.size(), 1u);
  server_->KeyboardEnter();
  server_->Key(KEY_A, true);
  seat_->FollowFocus(desktop::MonotonicNowNs() + 10 * KeyboardFocus::kGraceNs);
  const auto taken = Taken();
  ASSERT_EQ(taken.size(), 1u) << "no focus change, only the key";
  EXPECT_EQ(taken[0].kind, Kind::KeyDown);
}

// Where the pointer and the keyboard are, for the host to compare with its
// surfaces: each enter says so, each leave, each device going and each
// surface the host destroys forgets it, so that no surface made later at
// the same address is taken for it.
TEST_F(SeatInputTest, ThePointerAndTheKeyboardAreWhereTheyEnteredLast) {
  EXPECT_EQ(seat_->PointerSurface(), nullptr);
  EXPECT_EQ(seat_->KeyboardSurface(), nullptr);
  server_->PointerEnter(1, 1);
  server_->KeyboardEnter();
  Taken();
  EXPECT_EQ(seat_->PointerSurface(), surface_);
  EXPECT_EQ(seat_->KeyboardSurface(), surface_);
  server_->PointerLeave();
  server_->KeyboardLeave();
  Taken();
  EXPECT_EQ(seat_->PointerSurface(), nullptr);
  EXPECT_EQ(seat_->KeyboardSurface(), nullptr);

  server_->PointerEnter(1, 1);
  server_->KeyboardEnter();
  Taken();
  seat_->Forget(surface_);
  EXPECT_EQ(seat_->PointerSurface(), nullptr);
  EXPECT_EQ(seat_->KeyboardSurface(), nullptr);

  server_->PointerEnter(1, 1);
  server_->KeyboardEnter();
  Taken();
  server_->Capabilities(0);
  Taken();
  EXPECT_EQ(seat_->PointerSurface(), nullptr) << "the pointer went with its device";
  EXPECT_EQ(seat_->KeyboardSurface(), nullptr) << "the keyboard went with its device";
}

// A surface that is not the host's is none that is known.
TEST_F(SeatInputTest, ASurfaceNotOursIsNoneKnown) {
  seat_ = std::make_unique<SeatInput>(pending_, [](wl_surface*) { return 0u; });
  seat_->Capabilities(connection_->Seat(), connection_->SeatCapabilities());
  Taken();
  server_->PointerEnter(1, 1);
  server_->KeyboardEnter();
  Taken();
  EXPECT_EQ(seat_->PointerSurface(), nullptr);
  EXPECT_EQ(seat_->KeyboardSurface(), nullptr);
}

}  // namespace
}  // namespace platform::wayland
