#include "host/wayland/wayland_keyboard.h"

#include "host/desktop/key_map.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <string>

namespace platform::wayland {
namespace {

// xkbcommon's key numbers are the kernel's moved up by 8, as X's.
constexpr std::uint32_t kEvdevOffset = 8;
// wl_keyboard.keymap_format.xkb_v1
constexpr std::uint32_t kXkbTextFormat = 1;

}  // namespace

KeyboardInput::KeyboardInput() : context_(xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES)) {
  // A keymap that does not compile is no keymap, not lines on standard
  // error: the keys are known by their position then.
  if (context_ != nullptr) xkb_context_set_log_level(context_, XKB_LOG_LEVEL_CRITICAL);
}

KeyboardInput::~KeyboardInput() {
  DropKeymap();
  if (context_ != nullptr) xkb_context_unref(context_);
}

void KeyboardInput::DropKeymap() {
  if (state_ != nullptr) xkb_state_unref(state_);
  if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
  state_ = nullptr;
  keymap_ = nullptr;
}

bool KeyboardInput::TakeKeymap(std::uint32_t format, int fd, std::uint32_t size) {
  DropKeymap();
  if (fd < 0) return false;
  std::string text;
  struct stat file {};
  // The file must hold what the compositor says it does: reading past its
  // end would fault.
  const bool readable = format == kXkbTextFormat && size > 0 && size <= kMaxKeymapBytes && fstat(fd, &file) == 0 &&
                        file.st_size >= static_cast<off_t>(size);
  if (readable) {
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped != MAP_FAILED) {
      text.assign(static_cast<const char*>(mapped), size);
      munmap(mapped, size);
    }
  }
  close(fd);
  if (text.empty()) return false;
  return UseKeymapText(text.data(), text.size());
}

bool KeyboardInput::UseKeymapText(const char* text, std::size_t length) {
  DropKeymap();
  if (context_ == nullptr || text == nullptr) return false;
  while (length > 0 && text[length - 1] == '\0') --length;
  if (length == 0) return false;
  keymap_ = xkb_keymap_new_from_buffer(context_, text, length, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap_ == nullptr) return false;
  state_ = xkb_state_new(keymap_);
  if (state_ == nullptr) {
    DropKeymap();
    return false;
  }
  return true;
}

void KeyboardInput::Modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                              std::uint32_t group) {
  if (state_ != nullptr) xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

bool KeyboardInput::AltHeld() const {
  if (state_ != nullptr) return xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
  return down_.count(KEY_LEFTALT) != 0;
}

bool KeyboardInput::CtrlHeld() const {
  if (state_ != nullptr) return xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
  return down_.count(KEY_LEFTCTRL) != 0 || down_.count(KEY_RIGHTCTRL) != 0;
}

void KeyboardInput::Key(std::uint32_t linuxCode, bool pressed, std::uint32_t window, std::deque<InputEvent>& out) {
  if (linuxCode > 0xFFFF) return;
  const std::uint32_t keycode = linuxCode + kEvdevOffset;
  unsigned long keysym = 0;
  if (keymap_ != nullptr) {
    const xkb_keysym_t* syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap_, keycode, 0, 0, &syms) > 0) keysym = syms[0];
  }
  const bool wasDown = down_.count(linuxCode) != 0;
  if (pressed)
    down_.insert(linuxCode);
  else
    down_.erase(linuxCode);
  // A release of a key we never saw pressed (held as the focus came) is
  // still the platform's key-up.
  desktop::KeyChange change;
  change.keycode = keycode;
  change.keysym = keysym;
  change.pressed = pressed;
  change.repeat = pressed && wasDown;
  change.altHeld = AltHeld();
  change.ctrlHeld = CtrlHeld();
  desktop::AppendKeyInput(change, window, out);
}

}  // namespace platform::wayland
