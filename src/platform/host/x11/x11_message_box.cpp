#include "host/x11/x11_message_box.h"

#include "host/x11/x11_checked_requests.h"
#include "host/x11/x11_message_box_layout.h"
#include "host/x11/x11_message_box_paint.h"
#include "host/x11/x11_message_box_window.h"
#include "host/x11/x11_window_manager.h"

#include <X11/keysym.h>

#include <poll.h>

#include <cerrno>
#include <vector>

namespace platform::x11 {
namespace {

// A readable size first; then whatever the server has, since a box without
// the preferred font is better than none (and one without any font still
// shows, without text).
XFontStruct* LoadFont(Display* display) {
  static const char* const kNames[] = {
      "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1",
      "-misc-fixed-medium-r-semicondensed--13-*-*-*-*-*-iso8859-1",
      "fixed",
      "-misc-fixed-*",
      "-*-*-medium-r-normal--*-*-*-*-*-*-iso8859-1",
  };
  for (const char* name : kNames)
    if (XFontStruct* font = XLoadQueryFont(display, name)) return font;
  return nullptr;
}

MessageBoxFont MeasureWith(XFontStruct* font) {
  MessageBoxFont measure;
  if (!font) return measure;
  measure.ascent = font->ascent;
  measure.descent = font->descent;
  measure.widthOf = [font](std::string_view text) {
    return XTextWidth(font, text.data(), static_cast<int>(text.size()));
  };
  return measure;
}

bool IsAnswerKey(KeySym key) {
  return key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space;
}

Bool IsOfWindow(Display*, XEvent* event, XPointer window) {
  return event->xany.window == *reinterpret_cast<Window*>(window) ? True : False;
}

// X_CreateWindow; the protocol headers that name it clash with windows.h.
constexpr unsigned char kCreateWindowRequest = 1;

enum class Outcome { Waiting, Answered, Interrupted, Gone };

class Box {
 public:
  Box(Display* display, Window window, const MessageBoxLayout& layout, std::vector<std::string> lines,
      MessageBoxPainter& painter, Atom wmProtocols, Atom wmDeleteWindow)
      : display_(display), window_(window), layout_(layout), lines_(std::move(lines)), painter_(painter),
        wmProtocols_(wmProtocols), wmDeleteWindow_(wmDeleteWindow) {}

  Outcome Wait(int interruptFd, std::vector<XEvent>& others);

 private:
  void Handle(XEvent& event);

  Display* display_;
  Window window_;
  const MessageBoxLayout& layout_;
  std::vector<std::string> lines_;
  MessageBoxPainter& painter_;
  Atom wmProtocols_;
  Atom wmDeleteWindow_;
  Outcome outcome_ = Outcome::Waiting;
  bool focusRetried_ = false;
  // An answer is the release of a key or button pressed in the box: a key
  // held down as the box appears, or a press that slides off the button,
  // does not answer it, and the caller gets no lone release afterwards.
  unsigned armedKey_ = 0;
  bool buttonDown_ = false;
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

void Box::Handle(XEvent& event) {
  switch (event.type) {
    case MapNotify:
    case Expose:
      // Under a window manager the box may become viewable only now.
      if (!focusRetried_) focusRetried_ = TakeFocus(display_, window_);
      if (event.type == Expose && event.xexpose.count == 0) painter_.Paint(layout_, lines_, buttonDown_);
      break;
    case KeyPress:
      if (IsAnswerKey(XLookupKeysym(&event.xkey, 0))) armedKey_ = event.xkey.keycode;
      break;
    case KeyRelease:
      if (armedKey_ != 0 && event.xkey.keycode == armedKey_) outcome_ = Outcome::Answered;
      break;
    case ButtonPress:
      if (event.xbutton.button == Button1 && layout_.button.Contains(event.xbutton.x, event.xbutton.y)) {
        buttonDown_ = true;
        painter_.Paint(layout_, lines_, true);
      }
      break;
    case ButtonRelease:
      if (event.xbutton.button == Button1 && buttonDown_) {
        buttonDown_ = false;
        if (layout_.button.Contains(event.xbutton.x, event.xbutton.y)) outcome_ = Outcome::Answered;
        else painter_.Paint(layout_, lines_, false);
      }
      break;
    case ClientMessage:
      if (event.xclient.message_type == wmProtocols_ && event.xclient.format == 32 &&
          static_cast<Atom>(event.xclient.data.l[0]) == wmDeleteWindow_)
        outcome_ = Outcome::Answered;
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == window_) outcome_ = Outcome::Gone;
      break;
    default:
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
    XFontStruct* font = LoadFont(display);
    const std::vector<std::string> lines = MessageBoxLines(request.text ? request.text : "");
    const MessageBoxLayout layout = LayOutMessageBox(lines, MessageBoxHasIcon(request.style), MeasureWith(font),
                                                     DisplayWidth(display, screen), DisplayHeight(display, screen));
    MessageBoxPainter painter(display, screen, font, request.style);
    const Atom wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window focusBefore = 0;
    int revertBefore = 0;
    XGetInputFocus(display, &focusBefore, &revertBefore);

    const Window window =
        CreateMessageBoxWindow(display, screen, request, layout, {painter.Face(), painter.Border()}, wmDeleteWindow);
    XSync(display, False);
    const bool made = window != 0 && !errors.Failed(kCreateWindowRequest);
    const bool managed = made && WindowManagerRuns(display, RootWindow(display, screen));
    if (made) {
      painter.Attach(window);
      XMapRaised(display, window);
      XSync(display, False);
      // Without a window manager the box is viewable at once; with one it
      // is once the manager maps it (then MapNotify and Expose try again).
      TakeFocus(display, window);
      if (managed) AskForActivation(display, screen, window, request.owner);
      outcome = Box(display, window, layout, lines, painter, wmProtocols, wmDeleteWindow).Wait(interruptFd, others);
      if (outcome != Outcome::Gone) XDestroyWindow(display, window);
      // With no window manager to pass it on, the keyboard would fall back
      // on the root window; it goes back where it was.
      if (!managed && focusBefore != None && focusBefore != PointerRoot && focusBefore != window)
        XSetInputFocus(display, focusBefore, revertBefore, CurrentTime);
    }
    if (font) XFreeFont(display, font);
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
