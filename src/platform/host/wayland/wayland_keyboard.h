// The seat's keys as the layer's input: the compositor's keymap (xkbcommon,
// from the descriptor wl_keyboard.keymap hands over) names each key's
// unshifted symbol and says whether Alt or Ctrl is held; the key map every
// desktop host shares (desktop/key_map.h) gives the platform's codes, AltGr
// and the media keys included.
//
// A keymap that cannot be read (no descriptor, an empty or oversized one, a
// format other than xkb's text, text that does not compile) is no keymap:
// keys are then known by their position alone and Alt and Ctrl by the keys
// held, so a key still ends the saver. Pure logic over the events' values:
// tested without a compositor.
#pragma once

#include "host/host.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace platform::wayland {

class KeyboardInput {
 public:
  // The largest keymap read: real ones are tens of kilobytes.
  static constexpr std::size_t kMaxKeymapBytes = 4u << 20;

  KeyboardInput();
  ~KeyboardInput();
  KeyboardInput(const KeyboardInput&) = delete;
  KeyboardInput& operator=(const KeyboardInput&) = delete;

  // wl_keyboard.keymap: format (1 is xkb's text), the descriptor (closed
  // here, whatever happens) and the size it holds. False, and no keymap
  // from then on, when it cannot be used.
  bool TakeKeymap(std::uint32_t format, int fd, std::uint32_t size);
  // The keymap from its text (length bytes, a trailing NUL allowed).
  bool UseKeymapText(const char* text, std::size_t length);
  bool HasKeymap() const { return keymap_ != nullptr; }

  // wl_keyboard.modifiers.
  void Modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
  // wl_keyboard.key: the kernel's key code, pressed or released, as the
  // window's input (a press of a key already down is a repeat; keys the
  // platform has no code for give nothing).
  void Key(std::uint32_t linuxCode, bool pressed, std::uint32_t window, std::deque<InputEvent>& out);
  // The focus left: the keys held go to another client now, and a press
  // after the focus returns is a new one.
  void ForgetKeysHeld() { down_.clear(); }

 private:
  void DropKeymap();
  bool AltHeld() const;
  bool CtrlHeld() const;

  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  std::set<std::uint32_t> down_;  // kernel key codes
};

}  // namespace platform::wayland
