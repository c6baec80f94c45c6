#include "host/x11/x11_message_box.h"

#include "host/x11/x11_checked_requests.h"
#include "host/message_box/message_box.h"
#include "host/desktop/key_map.h"
#include "host/x11/x11_message_box_paint.h"
#include "host/x11/x11_message_box_window.h"
#include "host/x11/x11_window_manager.h"

#include <poll.h>

#include <cerrno>
#include <vector>

namespace platform::x11 {
namespace {

using message_box::MessageBoxPicture;

// The box's key and button events as the layer's input, for the answer
// rule: keys as the platform knows them (desktop/key_map.h), positions in the
// box's own coordinates. False for events the rule has no use for.
bool AsInput(XEvent& event, InputEvent& input) {
  switch (event.type) {
    case KeyPress:
    case KeyRelease: {
      const desktop::PlatformKey key = desktop::PlatformKeyFor(event.xkey.keycode, XLookupKeysym(&event.xkey, 0));
      input = InputEvent::Of(event.type == KeyPress ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, 0);
      input.virtualKey = key.virtualKey;
      input.scanCode = key.scanCode;
      input.extendedKey = key.extendedKey;
      return true;
    }
    case ButtonPress:
    case ButtonRelease:
      if (event.xbutton.button != Button1) return false;
      input = InputEvent::Of(event.type == ButtonPress ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp, 0);
      input.button = InputEvent::Button::Left;
      input.x = event.xbutton.x;
      input.y = event.xbutton.y;
      return true;
    default:
      return false;
  }
}

Bool IsOfWindow(Display*, XEvent* event, XPointer window) {
  return event->xany.window == *reinterpret_cast<Window*>(window) ? True : False;
}

// X_CreateWindow; the protocol headers that name it clash with windows.h.
constexpr unsigned char kCreateWindowRequest = 1;

enum class Outcome { Waiting, Answered, Interrupted, Gone };

class Box {
 public:
  // up and down: the picture with the button up and held down.
  Box(Display* display, Window window, const MessageBoxPicture& up, const MessageBoxPicture& down,
      MessageBoxPainter& painter, const DeleteWindowProtocol& deleteWindow)
      : display_(display), window_(window), up_(up), down_(down), painter_(painter), deleteWindow_(deleteWindow) {}

  Outcome Wait(int interruptFd, std::vector<XEvent>& others);

 private:
  void Handle(XEvent& event);
  void Take(const InputEvent& input);
  const MessageBoxPicture& Shown() const { return rule_.OkPressed() ? down_ : up_; }

  Display* display_;
  Window window_;
  const MessageBoxPicture& up_;
  const MessageBoxPicture& down_;
  MessageBoxPainter& painter_;
  DeleteWindowProtocol deleteWindow_;
  Outcome outcome_ = Outcome::Waiting;
  bool focusRetried_ = false;
  message_box::MessageBoxAnswerRule rule_;
};

Outcome Box::Wait(int interruptFd, std::vector<XEvent>& others) {
  pollfd sources[2] = {{ConnectionNumber(display_), POLLIN, 0}, {interruptFd, POLLIN, 0}};
  while (outcome_ == Outcome::Waiting) {
    // XPending flushes our requests and reads what the server sent; events
    // already queued are handled before anything sleeps.
    const bool queued = XPending(display_) > 0;
    const nfds_t count = sources[1].fd >= 0 ? 2 : 1;
    if (poll(sources, count, queued ? 0 : -1) < 0 && errno != EINTR) return Outcome::Interrupted;
    if (count == 2 && sources[1].revents != 0) {
      if (sources[1].revents & POLLNVAL) {
        sources[1].fd = -1;  // a closed descriptor would wake every poll
      } else {
        return Outcome::Interrupted;
      }
    }
    while (outcome_ == Outcome::Waiting && XEventsQueued(display_, QueuedAlready) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.xany.window == window_) {
        Handle(event);
      } else {
        // Every client hears of a new keyboard mapping, the box as well.
        if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
        others.push_back(event);
      }
    }
  }
  return outcome_;
}

void Box::Take(const InputEvent& input) {
  const bool pressed = rule_.OkPressed();
  if (rule_.Take(up_, input) == IDOK) {
    outcome_ = Outcome::Answered;
  } else if (rule_.OkPressed() != pressed) {
    painter_.Paint(Shown());
  }
}

void Box::Handle(XEvent& event) {
  InputEvent input;
  switch (event.type) {
    case MapNotify:
    case Expose:
      // Under a window manager the box may become viewable only now.
      if (!focusRetried_) focusRetried_ = FocusIfViewable(display_, window_);
      if (event.type == Expose && event.xexpose.count == 0) painter_.Paint(Shown());
      break;
    case ClientMessage:
      if (deleteWindow_.IsCloseRequest(event.xclient)) Take(InputEvent::Of(InputEvent::Kind::CloseRequest, 0));
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == window_) outcome_ = Outcome::Gone;
      break;
    default:
      if (AsInput(event, input)) Take(input);
      break;
  }
}

}  // namespace

int ShowMessageBox(Display* display, const MessageBoxRequest& request, int interruptFd) {
  if (!display) return 0;
  std::vector<XEvent> others;
  Outcome outcome = Outcome::Gone;
  {
    // The box's own errors (an owner already gone, a focus request that
    // loses a race with the window manager, a window destroyed from outside)
    // are its own to deal with; earlier requests' stay the caller's.
    CheckedRequests errors(display);
    const int screen = DefaultScreen(display);
    const int screenWidth = DisplayWidth(display, screen), screenHeight = DisplayHeight(display, screen);
    const auto up = message_box::DrawMessageBox(request.text, request.caption, request.style, false, screenWidth,
                                                screenHeight);
    if (!up) {
      message_box::ReportNoFontForMessageBox(request.caption);
      return 0;
    }
    const auto down = message_box::DrawMessageBox(request.text, request.caption, request.style, true, screenWidth,
                                                  screenHeight);
    // Drawn moments apart with the same font; should the font go meanwhile,
    // the button just does not show pressed.
    const MessageBoxPicture& held = down ? *down : *up;
    MessageBoxPainter painter(display, screen);
    const DeleteWindowProtocol deleteWindow = DeleteWindowProtocol::Of(display);
    Window focusBefore = 0;
    int revertBefore = 0;
    XGetInputFocus(display, &focusBefore, &revertBefore);

    const Window window =
        CreateMessageBoxWindow(display, screen, request, up->width, up->height,
                               {painter.PixelOf(message_box::kMessageBoxFace)}, deleteWindow);
    XSync(display, False);
    const bool made = window != 0 && !errors.Failed(kCreateWindowRequest);
    const bool managed = made && WindowManagerRuns(display, RootWindow(display, screen));
    if (made) {
      painter.Attach(window);
      XMapRaised(display, window);
      XSync(display, False);
      // Without a window manager the box is viewable at once; with one it
      // is once the manager maps it (then MapNotify and Expose try again).
      FocusIfViewable(display, window);
      if (managed) RequestActivation(display, RootWindow(display, screen), window, request.owner);
      outcome = Box(display, window, *up, held, painter, deleteWindow).Wait(interruptFd, others);
      if (outcome != Outcome::Gone) XDestroyWindow(display, window);
      // With no window manager to pass it on, the keyboard would fall back
      // on the root window; it goes back where it was.
      if (!managed && focusBefore != None && focusBefore != PointerRoot && focusBefore != window)
        XSetInputFocus(display, focusBefore, revertBefore, CurrentTime);
    }
    XSync(display, False);
    // The box's last events (its unmapping and destruction) are of no use
    // to the caller.
    if (made) {
      Window boxWindow = window;
      XEvent event;
      while (XCheckIfEvent(display, &event, IsOfWindow, reinterpret_cast<XPointer>(&boxWindow))) {
      }
    }
  }
  // XPutBackEvent puts each event in front of the queue: the last first.
  for (auto it = others.rbegin(); it != others.rend(); ++it) XPutBackEvent(display, &*it);
  return outcome == Outcome::Answered ? IDOK : 0;
}

}  // namespace platform::x11
