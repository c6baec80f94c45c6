// The connection to the compositor the environment names, and the globals
// the host works with: wl_compositor, wl_shm, the first wl_seat, every
// wl_output (followed as they come and go), xdg_wm_base (answered when it
// pings), and where offered zwlr_layer_shell_v1 and zxdg_output_manager_v1
// (where each output lies in the desktop's layout).
//
// Only WAYLAND_DISPLAY (a name in XDG_RUNTIME_DIR or an absolute path) or a
// connection the compositor handed down (WAYLAND_SOCKET) is ever used: never
// the library's default socket, which with WAYLAND_DISPLAY unset may belong
// to another session.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace platform::wayland {

struct Output {
  std::uint32_t name = 0;  // the global's name in the registry
  wl_output* output = nullptr;
  int width = 0;   // the current mode, in the output's pixels
  int height = 0;
  int refreshMilliHz = 0;
  int scale = 1;
  bool done = false;  // its first description is complete
  // Its top-left corner in the desktop's layout, where the compositor says
  // (xdg-output); wl_output's own position is 0, 0 on many compositors.
  zxdg_output_v1* placement = nullptr;
  bool placed = false;
  int x = 0;
  int y = 0;
  void* owner = nullptr;  // the connection, for its listener
};

class Connection {
 public:
  // What the host does when the outputs or the seat change.
  class Listener {
   public:
    virtual void OutputsChanged() = 0;
    // The seat's capabilities (WL_SEAT_CAPABILITY_*), first and on change.
    virtual void SeatCapabilities(wl_seat* seat, std::uint32_t capabilities) = 0;
    virtual void SeatGone() = 0;

   protected:
    ~Listener() = default;
  };

  enum class Outcome {
    Answered,
    NoCompositor,    // nothing listens at the socket
    NoAnswer,        // it does not answer in time
    ProtocolError,   // it ended the connection for a request it refused
    ConnectionLost,  // the connection ended otherwise
    Interrupted,     // a close signal came before the answer
  };

  // Connects and reads the globals, waiting at most timeoutMs for the
  // compositor's answer. Null with the reason in outcome when it does not
  // answer (the socket in `socket` as a user finds it, and in `failure`
  // why a connection that was made ended).
  static std::unique_ptr<Connection> Open(int timeoutMs, Outcome& outcome, std::string& socket,
                                          std::string& failure);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void SetListener(Listener* listener) { listener_ = listener; }

  // One round trip (the compositor has answered every request sent before),
  // waiting at most until deadlineNs.
  Outcome Roundtrip(std::int64_t deadlineNs);
  // Sends what is buffered and dispatches what has arrived, without waiting.
  // False once the connection is lost or ended by a protocol error.
  bool ReadArrived();
  // Sends what is buffered, then waits until the compositor sends
  // something, a close signal comes or deadlineNs passes, and dispatches
  // what came. False as ReadArrived.
  bool WaitAndRead(std::int64_t deadlineNs);
  // Whether the last wait ended for a close signal, still to be taken.
  bool SignalWaiting() const { return signalWaiting_; }
  // Why the connection ended, in words (a protocol error with its
  // interface and code); empty while it works.
  std::string Failure() const;

  wl_display* Display() const { return display_; }
  wl_compositor* Compositor() const { return compositor_; }
  std::uint32_t CompositorVersion() const { return compositorVersion_; }
  wl_shm* Shm() const { return shm_; }
  wl_seat* Seat() const { return seat_; }
  std::uint32_t SeatCapabilities() const { return seatCapabilities_; }
  xdg_wm_base* WmBase() const { return wmBase_; }
  zwlr_layer_shell_v1* LayerShell() const { return layerShell_; }
  // Every output with a complete description: the one at the layout's
  // origin first (where the desktop's primary monitor is, as Windows has
  // it), then the others in the order announced. The order of announcement
  // alone says nothing of the layout: sway 1.10 announces the output at
  // its origin after the one to its right.
  std::vector<const Output*> Outputs() const;

 private:
  explicit Connection(wl_display* display);
  static void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
  static void OnGlobalRemoved(void* data, wl_registry* registry, std::uint32_t name);
  static void OnOutputDone(void* data, wl_output* output);
  static void OnSeatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
  static void OnPlacementDone(void* data, zxdg_output_v1* placement);
  void Bind(std::uint32_t name, const char* interface, std::uint32_t version);
  void AskPlacement(Output& output);

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  std::uint32_t compositorVersion_ = 0;
  wl_shm* shm_ = nullptr;
  wl_seat* seat_ = nullptr;
  std::uint32_t seatName_ = 0;
  std::uint32_t seatCapabilities_ = 0;
  xdg_wm_base* wmBase_ = nullptr;
  zwlr_layer_shell_v1* layerShell_ = nullptr;
  zxdg_output_manager_v1* placements_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
  Listener* listener_ = nullptr;
  bool signalWaiting_ = false;
};

// The socket WAYLAND_DISPLAY names, as a user finds it (absolute, or in
// XDG_RUNTIME_DIR); empty when WAYLAND_DISPLAY is unset or empty.
std::string NamedSocket();

}  // namespace platform::wayland
