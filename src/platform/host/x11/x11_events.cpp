#include "host/x11/x11_events.h"

#include "host/desktop/key_map.h"

#include <utility>

namespace platform::x11 {
namespace {

using Kind = InputEvent::Kind;

// The core protocol's pointer buttons; it has no names for those above 3.
constexpr unsigned kWheelAway = 4;
constexpr unsigned kWheelTowards = 5;

bool ButtonOf(unsigned xButton, InputEvent::Button& button) {
  switch (xButton) {
    case Button1: button = InputEvent::Button::Left; return true;
    case Button2: button = InputEvent::Button::Middle; return true;
    case Button3: button = InputEvent::Button::Right; return true;
    default: return false;
  }
}

// A focus change the platform would see as another application's: the
// server's own bookkeeping (focus moving inside our window, or following the
// pointer) and grabs by the window manager or a tool are not.
bool IsApplicationFocusChange(const XFocusChangeEvent& focus) {
  if (focus.mode != NotifyNormal && focus.mode != NotifyWhileGrabbed) return false;
  return focus.detail != NotifyInferior && focus.detail != NotifyPointer && focus.detail != NotifyPointerRoot;
}

// The window an event is about: for (un)mapping the window that changed,
// which differs from the one the event was sent to when it comes through
// the parent's substructure.
Window WindowOf(const XEvent& event) {
  switch (event.type) {
    case MapNotify: return event.xmap.window;
    case UnmapNotify: return event.xunmap.window;
    default: return event.xany.window;
  }
}

}  // namespace

X11EventTranslator::X11EventTranslator(KeysymOf keysymOf) : keysymOf_(std::move(keysymOf)) {}

void X11EventTranslator::AddWindow(std::uint32_t id, Window xid, int originX, int originY) {
  const bool first = windows_.count(id) == 0;
  HostWindow& window = windows_[id];
  window.originX = originX;
  window.originY = originY;
  xids_[xid] = Target{id, first};
}

void X11EventTranslator::RemoveWindow(std::uint32_t id) {
  windows_.erase(id);
  for (auto it = xids_.begin(); it != xids_.end();) {
    if (it->second.id == id) {
      it = xids_.erase(it);
    } else {
      ++it;
    }
  }
}

void X11EventTranslator::RemoveXid(Window xid) { xids_.erase(xid); }

void X11EventTranslator::MoveOrigin(std::uint32_t id, int originX, int originY) {
  auto found = windows_.find(id);
  if (found == windows_.end()) return;
  found->second.originX = originX;
  found->second.originY = originY;
}

void X11EventTranslator::SetDeleteProtocol(const DeleteWindowProtocol& protocol) { deleteWindow_ = protocol; }

void X11EventTranslator::Translate(const XEvent& event, const XEvent* next, std::deque<InputEvent>& out) {
  consumedNext_ = false;
  auto target = xids_.find(WindowOf(event));
  if (target == xids_.end()) return;
  const Target& to = target->second;
  HostWindow& window = windows_[to.id];
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
      OnKey(event.xkey, next, to.id, out);
      return;
    case MotionNotify: {
      InputEvent input = InputEvent::Of(Kind::MouseMove, to.id);
      input.x = event.xmotion.x_root - window.originX;
      input.y = event.xmotion.y_root - window.originY;
      out.push_back(input);
      return;
    }
    case ButtonPress:
    case ButtonRelease:
      OnButton(event.xbutton, window, to.id, out);
      return;
    case FocusIn:
    case FocusOut:
      // Releases of keys held now go to whoever takes the keyboard, so a
      // key pressed again after the focus comes back is a new press.
      if (event.type == FocusOut) keysDown_.clear();
      if (!IsApplicationFocusChange(event.xfocus)) return;
      out.push_back(InputEvent::Of(event.type == FocusIn ? Kind::FocusGained : Kind::FocusLost, to.id));
      return;
    case ClientMessage: {
      const XClientMessageEvent& message = event.xclient;
      if (!deleteWindow_.IsCloseRequest(message)) return;
      out.push_back(InputEvent::Of(Kind::CloseRequest, to.id));
      return;
    }
    case UnmapNotify:
      // The covers come and go with the monitors; only the window the saver
      // draws on decides whether its surfaces can be shown.
      if (!to.first) return;
      if (window.mapped && !window.lost) {
        window.lost = true;
        out.push_back(InputEvent::Of(Kind::DisplayLost, to.id));
      }
      window.mapped = false;
      return;
    case MapNotify:
      if (!to.first) return;
      window.mapped = true;
      if (window.lost) {
        window.lost = false;
        out.push_back(InputEvent::Of(Kind::DisplayBack, to.id));
      }
      return;
    default:
      return;
  }
}

void X11EventTranslator::OnKey(const XKeyEvent& key, const XEvent* next, std::uint32_t id,
                               std::deque<InputEvent>& out) {
  bool press = key.type == KeyPress;
  bool repeat = false;
  const XKeyEvent* source = &key;
  if (press) {
    repeat = keysDown_.count(key.keycode) != 0;
  } else if (next && next->type == KeyPress && next->xkey.keycode == key.keycode && next->xkey.time == key.time) {
    // Classic auto-repeat: the server sends each repeat as a release and a
    // press stamped with the same time; the key never went up.
    consumedNext_ = true;
    press = true;
    repeat = true;
    source = &next->xkey;
  }
  if (press) {
    keysDown_.insert(key.keycode);
  } else {
    keysDown_.erase(key.keycode);
  }

  desktop::KeyChange change;
  change.keycode = source->keycode;
  change.keysym = keysymOf_(source->keycode);
  change.pressed = press;
  change.repeat = repeat;
  change.altHeld = (source->state & Mod1Mask) != 0;
  change.ctrlHeld = (source->state & ControlMask) != 0;
  desktop::AppendKeyInput(change, id, out);
}

void X11EventTranslator::OnButton(const XButtonEvent& button, const HostWindow& window, std::uint32_t id,
                                  std::deque<InputEvent>& out) {
  const int x = button.x_root - window.originX;
  const int y = button.y_root - window.originY;
  if (button.button == kWheelAway || button.button == kWheelTowards) {
    // The server sends each notch as a press and its release at once.
    if (button.type != ButtonPress) return;
    InputEvent input = InputEvent::Of(Kind::Wheel, id);
    input.wheelDelta = button.button == kWheelAway ? WHEEL_DELTA : -WHEEL_DELTA;
    input.x = x;
    input.y = y;
    out.push_back(input);
    return;
  }
  InputEvent input = InputEvent::Of(button.type == ButtonPress ? Kind::ButtonDown : Kind::ButtonUp, id);
  if (!ButtonOf(button.button, input.button)) return;  // horizontal scrolling, back, forward
  input.x = x;
  input.y = y;
  out.push_back(input);
}

}  // namespace platform::x11
