/*
 * Turns SDL events into the layer's input records, appended to the caller's queue. Input and
 * window events count only for registered windows; a quit request needs none. Keys, buttons and
 * wheel are converted on the spot from the event record, while window events also go through a
 * small state kept for each window, from which loss and return of the display are worked out. A
 * window has to be added before its first shown event, or that state starts out wrong.
 */
#include "host/sdl/sdl_events.h"

#include "host/sdl/sdl_keymap.h"

namespace platform::sdl {
namespace {

using Kind = InputEvent::Kind;

InputEvent Event(Kind kind, std::uint32_t window) {
  InputEvent event;
  event.kind = kind;
  event.window = window;
  return event;
}

// Leaves button untouched when it returns false.
bool ButtonOf(Uint8 sdlButton, InputEvent::Button& button) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: button = InputEvent::Button::Left; return true;
    case SDL_BUTTON_RIGHT: button = InputEvent::Button::Right; return true;
    case SDL_BUTTON_MIDDLE: button = InputEvent::Button::Middle; return true;
    default: return false;  // the side buttons have no message the saver sees
  }
}

}  // namespace

// Adding an id again resets its state to not shown, not minimised and not lost.
void SdlEventTranslator::AddWindow(std::uint32_t window) { windows_[window] = WindowState{}; }

void SdlEventTranslator::RemoveWindow(std::uint32_t window) { windows_.erase(window); }

void SdlEventTranslator::Translate(const SDL_Event& event, std::deque<InputEvent>& out) {
  switch (event.type) {
    case SDL_QUIT:
      out.push_back(Event(Kind::CloseRequest, 0));
      return;
    case SDL_WINDOWEVENT:
      OnWindowEvent(event.window, out);
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (!windows_.count(event.key.windowID)) return;
      const PlatformKey key = PlatformKeyFor(event.key.keysym.scancode, event.key.keysym.sym);
      // A virtual key of 0 marks a key without a platform code.
      if (key.virtualKey == 0) return;
      InputEvent input = Event(event.type == SDL_KEYDOWN ? Kind::KeyDown : Kind::KeyUp, event.key.windowID);
      input.virtualKey = key.virtualKey;
      input.scanCode = key.scanCode;
      input.extendedKey = key.extendedKey;
      input.systemKey = IsSystemKey(key.virtualKey, (event.key.keysym.mod & KMOD_ALT) != 0,
                                    (event.key.keysym.mod & KMOD_CTRL) != 0);
      input.repeat = event.key.repeat != 0;
      out.push_back(input);
      return;
    }
    case SDL_MOUSEMOTION: {
      if (!windows_.count(event.motion.windowID)) return;
      InputEvent input = Event(Kind::MouseMove, event.motion.windowID);
      input.x = event.motion.x;
      input.y = event.motion.y;
      out.push_back(input);
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (!windows_.count(event.button.windowID)) return;
      InputEvent input =
          Event(event.type == SDL_MOUSEBUTTONDOWN ? Kind::ButtonDown : Kind::ButtonUp, event.button.windowID);
      // Leaves before anything is queued, so an unmapped button yields neither a press nor a
      // release.
      if (!ButtonOf(event.button.button, input.button)) return;
      input.x = event.button.x;
      input.y = event.button.y;
      out.push_back(input);
      return;
    }
    case SDL_MOUSEWHEEL: {
      if (!windows_.count(event.wheel.windowID)) return;
      int notches = event.wheel.y;
      // A flipped wheel reports the opposite sign: y = -1 becomes 1 notch, and with WHEEL_DELTA at
      // 120 a delta of +120.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches == 0) return;  // horizontal scrolling only
      InputEvent input = Event(Kind::Wheel, event.wheel.windowID);
      input.wheelDelta = notches * WHEEL_DELTA;
      input.x = event.wheel.mouseX;
      input.y = event.wheel.mouseY;
      out.push_back(input);
      return;
    }
    default:
      return;
  }
}

void SdlEventTranslator::OnWindowEvent(const SDL_WindowEvent& event, std::deque<InputEvent>& out) {
  auto found = windows_.find(event.windowID);
  if (found == windows_.end()) return;
  WindowState& state = found->second;
  // Taken before the switch changes the flags, so that the code after it can compare old and new.
  // Focus and close events return from the switch, as they change neither flag.
  const bool wasAvailable = state.shown && !state.minimized;
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back(Event(Kind::FocusGained, event.windowID)); return;
    case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back(Event(Kind::FocusLost, event.windowID)); return;
    case SDL_WINDOWEVENT_CLOSE: out.push_back(Event(Kind::CloseRequest, event.windowID)); return;
    case SDL_WINDOWEVENT_SHOWN: state.shown = true; break;
    case SDL_WINDOWEVENT_HIDDEN: state.shown = false; break;
    case SDL_WINDOWEVENT_MINIMIZED: state.minimized = true; break;
    case SDL_WINDOWEVENT_RESTORED:
    // Maximising a minimised window brings it back too, so it clears the flag just as restoring
    // does.
    case SDL_WINDOWEVENT_MAXIMIZED: state.minimized = false; break;
    default: return;
  }
  const bool available = state.shown && !state.minimized;
  // Hidden and minimised are tracked apart, and both must be clear before the display is back. A
  // shown window that is minimised reports DisplayLost; hiding it then adds nothing, restoring it
  // while hidden adds nothing, and showing it reports DisplayBack. On a new window's first showing
  // lost is still false, so neither branch runs.
  if (wasAvailable && !available && !state.lost) {
    state.lost = true;
    out.push_back(Event(Kind::DisplayLost, event.windowID));
  } else if (available && state.lost) {
    state.lost = false;
    out.push_back(Event(Kind::DisplayBack, event.windowID));
  }
}

}  // namespace platform::sdl
