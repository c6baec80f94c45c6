// SDL's events as the input the layer's USER part turns into messages. Reads
// only the event records, so tests can feed it made-up events without a
// display.
#pragma once

#include "host/host.h"

#include <SDL_events.h>

#include <cstdint>
#include <deque>
#include <map>

namespace platform::sdl {

class SdlEventTranslator {
 public:
  // Events of windows that are not (or no longer) registered are dropped.
  void AddWindow(std::uint32_t window);
  void RemoveWindow(std::uint32_t window);

  // Appends the input that the event stands for, in order; nothing for
  // events the platform would not report (text input, exposure, ...).
  // - keys: the platform's virtual key and scan code, the system-key rule of
  //   sdl_keymap.h, repeats as repeat; keys without a platform code dropped;
  // - mouse: motion and left/right/middle buttons in window coordinates, the
  //   wheel in WHEEL_DELTA steps per notch (positive away from the user);
  // - focus gained or lost; the window's close button (and SDL_QUIT, the
  //   whole desktop's request, as window 0) as CloseRequest;
  // - the window hidden or minimised as DisplayLost, and shown or restored
  //   again as DisplayBack, each only on a change (the first showing of a new
  //   window is no DisplayBack).
  void Translate(const SDL_Event& event, std::deque<InputEvent>& out);

 private:
  struct WindowState {
    bool shown = false;
    bool minimized = false;
    bool lost = false;  // DisplayLost reported and not yet followed by DisplayBack
  };
  void OnWindowEvent(const SDL_WindowEvent& event, std::deque<InputEvent>& out);
  std::map<std::uint32_t, WindowState> windows_;
};

}  // namespace platform::sdl
