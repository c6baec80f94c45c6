// The seam between the platform layer's API logic (kernel, user, gdi, ddraw)
// and whatever shows its windows and frames and delivers its input: Xlib for
// the real program on X (x11/), libwayland-client on Wayland (wayland/), an
// in-memory twin for tests (memory/).
// Only the host implementations touch the screen, the input devices or other
// processes; everything above this header is plain logic.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

namespace platform {

// One piece of user or desktop input, before USER turns it into messages.
struct InputEvent {
  enum class Kind {
    KeyDown,       // virtualKey; systemKey when the platform sends WM_SYSKEYDOWN
    KeyUp,         // virtualKey; systemKey as for KeyDown
    MouseMove,     // x, y in window coordinates
    ButtonDown,    // button, x, y
    ButtonUp,      // button, x, y
    Wheel,         // wheelDelta (multiples of WHEEL_DELTA), x, y
    FocusGained,   // the window took the input focus: the application is activated
    FocusLost,     // another application's window took it
    CloseRequest,  // the desktop asks the window to close (WM_CLOSE)
    DisplayLost,   // the display took the surfaces' memory (hidden, minimised, reset)
    DisplayBack,   // the display can hold surfaces again
  };
  enum class Button { Left, Right, Middle };

  Kind kind = Kind::MouseMove;
  std::uint32_t window = 0;  // host window id; 0 for the desktop itself
  UINT virtualKey = 0;
  bool systemKey = false;
  bool repeat = false;
  UINT scanCode = 0;
  bool extendedKey = false;
  Button button = Button::Left;
  int x = 0;
  int y = 0;
  int wheelDelta = 0;

  // An event of that kind for the window, every other field as above.
  static InputEvent Of(Kind kind, std::uint32_t window) {
    InputEvent event;
    event.kind = kind;
    event.window = window;
    return event;
  }
};

struct HostWindowRequest {
  const char* title = "";
  const char* className = "";
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // The desktop's size in pixels (GetSystemMetrics).
  virtual int DesktopWidth() = 0;
  virtual int DesktopHeight() = 0;

  // A top-level window on the desktop, hidden until shown. Returns its id
  // (never 0), or 0 when the host cannot make one (no display at all).
  virtual std::uint32_t OpenWindow(const HostWindowRequest& request) = 0;
  virtual void CloseWindow(std::uint32_t window) = 0;
  virtual void ShowWindow(std::uint32_t window, bool visible) = 0;
  // Paints the whole window in one colour (UpdateWindow with the class's
  // background brush).
  virtual void PaintWindow(std::uint32_t window, COLORREF color) = 0;
  virtual void FocusWindow(std::uint32_t window) = 0;
  // Whether the pointer shows over the host's windows.
  virtual void SetCursorVisible(bool visible) = 0;

  // Takes the next input event without waiting; false when there is none.
  virtual bool PollInput(InputEvent& event) = 0;
  // Blocks (never spins) until PollInput has something to give.
  virtual void WaitForInput() = 0;

  // A modal box, owned by the window when one is given (0: no owner).
  // Returns the button pressed (IDOK), or 0 when no box could be shown.
  virtual int ShowMessageBox(std::uint32_t owner, const char* text, const char* caption, UINT style) = 0;

  // Exclusive full-screen presentation of a width x height 8-bit frame on
  // the window, without changing the desktop's own mode; false if the host
  // cannot. Leaving gives the desktop back as it was.
  virtual bool EnterExclusiveMode(std::uint32_t window, int width, int height) = 0;
  virtual void LeaveExclusiveMode() = 0;
  // Shows one frame of 8-bit indices through the 256-entry palette.
  // Rows are top-down, pitch bytes apart.
  virtual void Present(const std::uint8_t* indices, int width, int height, int pitch,
                       const PALETTEENTRY* palette) = 0;
  // Blocks until the display's next refresh (pacing for Flip); returns at
  // once when pacing is off.
  virtual void WaitForRefresh() = 0;
  // Whether the display can hold surfaces now (false while hidden, minimised
  // or reset).
  virtual bool DisplayAvailable() = 0;

  // The directory through which FindWindowA sees windows of other processes
  // of the same user. A class is listed from Announce until Withdraw or the
  // process's end, however it ends.
  virtual void AnnounceWindowClass(const char* className) = 0;
  virtual void WithdrawWindowClass(const char* className) = 0;
  virtual bool WindowClassListedElsewhere(const char* className) = 0;
};

// The host in use. Until one is installed it is a fresh in-memory host.
Host& CurrentHost();
// Replaces the host in use; the layer owns it from then on.
void InstallHost(std::unique_ptr<Host> host);

}  // namespace platform
