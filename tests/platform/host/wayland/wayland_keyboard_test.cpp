#include "host/wayland/wayland_keyboard.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace platform::wayland {
namespace {

// A layout's keymap as a compositor sends it: the text of xkbcommon's own
// compile of the system's layout files.
std::string KeymapText(const char* layout) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (context == nullptr) return "";
  xkb_rule_names names{};
  names.layout = layout;
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  std::string text;
  if (keymap != nullptr) {
    char* made = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    if (made != nullptr) text = made;
    std::free(made);
    xkb_keymap_unref(keymap);
  }
  xkb_context_unref(context);
  return text;
}

// The keymap in a memory file, as wl_keyboard.keymap hands it over (with
// the trailing NUL compositors send).
int KeymapFile(const std::string& text, std::size_t extra = 0) {
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  const std::size_t size = text.size() + 1 + extra;
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return -1;
  if (write(fd, text.c_str(), text.size() + 1) != static_cast<ssize_t>(text.size() + 1)) return -1;
  return fd;
}

bool Open(int fd) { return fcntl(fd, F_GETFD) != -1; }

std::deque<InputEvent> Press(KeyboardInput& keys, std::uint32_t code) {
  std::deque<InputEvent> out;
  keys.Key(code, true, 7, out);
  return out;
}

class KeyboardInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    us_ = KeymapText("us");
    fr_ = KeymapText("fr");
    if (us_.empty() || fr_.empty()) GTEST_SKIP() << "no xkb layouts on this system (xkb-data)";
  }
  std::string us_, fr_;
};

TEST_F(KeyboardInputTest, LettersFollowTheKeymapsLayoutAndOtherKeysTheirPosition) {
  KeyboardInput keys;
  const int fd = KeymapFile(fr_);
  ASSERT_TRUE(keys.TakeKeymap(1, fd, static_cast<std::uint32_t>(fr_.size() + 1)));
  EXPECT_FALSE(Open(fd)) << "the descriptor is closed once read";
  // On a French keyboard the key in Q's place types 'a'; the digit row
  // stays digits by position.
  const auto a = Press(keys, KEY_Q);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].kind, InputEvent::Kind::KeyDown);
  EXPECT_EQ(a[0].virtualKey, static_cast<UINT>('A'));
  EXPECT_EQ(a[0].scanCode, 0x10u);
  EXPECT_EQ(a[0].window, 7u);
  EXPECT_EQ(Press(keys, KEY_1).at(0).virtualKey, static_cast<UINT>('1'));
  EXPECT_EQ(Press(keys, KEY_F10).at(0).virtualKey, static_cast<UINT>(VK_F10));
}

TEST_F(KeyboardInputTest, RepeatsReleasesAndSystemKeysAsOnX) {
  KeyboardInput keys;
  ASSERT_TRUE(keys.UseKeymapText(us_.c_str(), us_.size() + 1));
  std::deque<InputEvent> out;
  keys.Key(KEY_A, true, 1, out);
  keys.Key(KEY_A, true, 1, out);
  keys.Key(KEY_A, false, 1, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_FALSE(out[0].repeat);
  EXPECT_TRUE(out[1].repeat) << "a press of a key already down";
  EXPECT_EQ(out[2].kind, InputEvent::Kind::KeyUp);
  EXPECT_TRUE(Press(keys, KEY_F10).at(0).systemKey);
  EXPECT_TRUE(Press(keys, KEY_LEFTALT).at(0).systemKey);
  EXPECT_FALSE(Press(keys, KEY_B).at(0).systemKey);
  // Alt held, as the compositor's modifiers say: Mod1 in xkb's numbering.
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* keymap = xkb_keymap_new_from_string(context, us_.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS);
  const std::uint32_t alt = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_ALT);
  const std::uint32_t ctrl = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  keys.Modifiers(alt, 0, 0, 0);
  EXPECT_TRUE(Press(keys, KEY_C).at(0).systemKey);
  keys.Modifiers(alt | ctrl, 0, 0, 0);
  EXPECT_FALSE(Press(keys, KEY_D).at(0).systemKey) << "never with Ctrl held too";
}

// On a layout with AltGr (German: the right Alt is ISO_Level3_Shift), AltGr
// comes as the X host sends it, Ctrl then the right Alt and neither a system
// key, released the other way round; the media keys are known by the
// keymap's symbols. Both from the key map every desktop host shares.
TEST_F(KeyboardInputTest, AltGrIsCtrlThenAltAndMediaKeysAreKnownByTheirSymbols) {
  const std::string de = KeymapText("de");
  if (de.empty()) GTEST_SKIP() << "no German xkb layout on this system (xkb-data)";
  KeyboardInput keys;
  ASSERT_TRUE(keys.UseKeymapText(de.c_str(), de.size() + 1));
  std::deque<InputEvent> out;
  keys.Key(KEY_RIGHTALT, true, 7, out);
  keys.Key(KEY_RIGHTALT, false, 7, out);
  ASSERT_EQ(out.size(), 4u);
  const struct {
    InputEvent::Kind kind;
    UINT virtualKey;
    bool extended;
  } expected[] = {{InputEvent::Kind::KeyDown, VK_CONTROL, false},
                  {InputEvent::Kind::KeyDown, VK_MENU, true},
                  {InputEvent::Kind::KeyUp, VK_MENU, true},
                  {InputEvent::Kind::KeyUp, VK_CONTROL, false}};
  for (std::size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out[i].kind, expected[i].kind);
    EXPECT_EQ(out[i].virtualKey, expected[i].virtualKey);
    EXPECT_EQ(out[i].extendedKey, expected[i].extended);
    EXPECT_FALSE(out[i].systemKey);
  }
  EXPECT_TRUE(Press(keys, KEY_LEFTALT).at(0).systemKey) << "the left Alt stays Alt";
  const auto mute = Press(keys, KEY_MUTE);
  ASSERT_EQ(mute.size(), 1u);
  EXPECT_EQ(mute[0].virtualKey, 0xADu);
  EXPECT_EQ(mute[0].scanCode, 0x20u);
  EXPECT_TRUE(mute[0].extendedKey);
}

// Without a keymap, keys are known by position and still end the saver;
// modifiers the compositor sends change nothing and crash nothing.
TEST(KeyboardInputWithoutKeymap, KeysAreKnownByTheirPositionAndModifiersAreIgnored) {
  KeyboardInput keys;
  keys.Modifiers(0xFF, 0xFF, 0xFF, 3);
  const auto q = Press(keys, KEY_Q);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].virtualKey, static_cast<UINT>('Q'));
  std::deque<InputEvent> out;
  keys.Key(KEY_LEFTALT, true, 7, out);
  keys.Key(KEY_X, true, 7, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[1].systemKey) << "Alt held, by the keys held";
  EXPECT_TRUE(Press(keys, 0x2FF).empty()) << "a code the platform has no key for";
  EXPECT_TRUE(Press(keys, 0xFFFFFFFFu).empty());
}

// Whatever the compositor hands over, the keyboard goes on without a
// keymap, the descriptor closed.
TEST(KeyboardInputWithoutKeymap, KeymapsThatCannotBeUsedLeaveNoneAndCloseTheirDescriptor) {
  const std::string garbage = "xkb_keymap { this is not a keymap";
  struct Case {
    const char* label;
    std::uint32_t format;
    std::string text;
    std::int64_t sizeDelta;  // the size said, against the file's
  };
  const Case cases[] = {
      {"no keymap format (0)", 0, "x", 0},
      {"text that does not compile", 1, garbage, 0},
      {"an empty file", 1, "", 0},
      {"a size beyond the file's end", 1, garbage, 1 << 20},
      {"a size beyond the bound", 1, garbage, static_cast<std::int64_t>(KeyboardInput::kMaxKeymapBytes)},
  };
  for (const Case& c : cases) {
    KeyboardInput keys;
    const int fd = KeymapFile(c.text);
    ASSERT_GE(fd, 0);
    const auto said = static_cast<std::uint32_t>(static_cast<std::int64_t>(c.text.size() + 1) + c.sizeDelta);
    EXPECT_FALSE(keys.TakeKeymap(c.format, fd, c.text.empty() ? 0 : said)) << c.label;
    EXPECT_FALSE(keys.HasKeymap()) << c.label;
    EXPECT_FALSE(Open(fd)) << c.label;
    EXPECT_EQ(Press(keys, KEY_A).at(0).virtualKey, static_cast<UINT>('A')) << c.label;
  }
  KeyboardInput keys;
  EXPECT_FALSE(keys.TakeKeymap(1, -1, 100)) << "no descriptor at all";
}

}  // namespace
}  // namespace platform::wayland
