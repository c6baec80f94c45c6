// gtest first: Xlib's None and Bool are macros that would rename gtest's own.
#include <gtest/gtest.h>

#include "host/x11/x11_events.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <linux/input-event-codes.h>

#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace platform::x11 {
namespace {

using Kind = InputEvent::Kind;

// The id that InputEvent::window is expected to carry, whichever X window an event named. It is
// far from the X window ids below, so a translator that passed an X id through would fail the
// comparisons.
constexpr std::uint32_t kHost = 7;
constexpr Window kMain = 0x400001;   // the window the saver draws on
constexpr Window kCover = 0x400002;  // a black cover on the other monitor
// Not registered by Fixture, so it stands for a foreign window. Two tests also use it as the
// parent or child of kMain in mapping events, and one registers it under a second host id.
constexpr Window kStranger = 0x500001;
// A non-zero x origin makes a forgotten subtraction show: root (2020, 50) must come out as (100,
// 50). The y origin is 0, so a mistake in y alone is caught by the test that moves the origin to
// (100, 60).
constexpr int kOriginX = 1920;  // the host window sits on the second monitor
constexpr int kOriginY = 0;
// No X server is asked for atoms here, so plain numbers do. They must differ from each other and
// from the 303 and 304 that the close test uses as the wrong protocol and the wrong message type.
constexpr Atom kWmProtocols = 301;
constexpr Atom kWmDeleteWindow = 302;

// X servers on Linux number a key as the kernel's code plus 8, since X keycodes start at 8. KEY_Q
// is 16, so its keycode is 24. The tests can then name keys by their kernel constants.
constexpr unsigned Keycode(unsigned linuxCode) { return linuxCode + 8; }

// A US layout, except where a test puts another symbol on a key.
unsigned long UsKeysym(unsigned keycode) {
  static const std::map<unsigned, unsigned long> symbols = {
      {Keycode(KEY_Q), XK_q}, {Keycode(KEY_A), XK_a},       {Keycode(KEY_X), XK_x},
      {Keycode(KEY_F10), XK_F10}, {Keycode(KEY_LEFTALT), XK_Alt_L}, {Keycode(KEY_ESC), XK_Escape},
  };
  // A key missing from the table gives NoSymbol, as a key without a symbol does in X. The right
  // Ctrl is missing too and still has to become VK_CONTROL, so that key must be recognised by its
  // position; adding it here would weaken that case.
  auto found = symbols.find(keycode);
  return found == symbols.end() ? NoSymbol : found->second;
}

// The state holds the modifiers as they were before the event, as X reports them. A press of Alt
// itself therefore has state 0, and Mod1Mask appears from the next key on.
XEvent Key(int type, unsigned linuxCode, Time time, unsigned state = 0, Window window = kMain) {
  XEvent event{};
  event.xkey.type = type;
  event.xkey.window = window;
  event.xkey.keycode = Keycode(linuxCode);
  event.xkey.time = time;
  event.xkey.state = state;
  return event;
}

// Local coordinates deliberately wrong: only the root position may count.
XEvent Motion(Window window, int rootX, int rootY) {
  // XEvent is a union whose members all begin with the type, so setting it through xmotion also
  // sets event.type. The same holds for the other builders here.
  XEvent event{};
  event.xmotion.type = MotionNotify;
  event.xmotion.window = window;
  event.xmotion.x = -999;
  event.xmotion.y = -999;
  event.xmotion.x_root = rootX;
  event.xmotion.y_root = rootY;
  return event;
}

// The default root position is (30, 40) from the host window's corner. Cases that are about the
// button alone leave it as it is; the position test passes its own.
XEvent ButtonEvent(int type, unsigned button, Window window = kMain, int rootX = kOriginX + 30,
                   int rootY = kOriginY + 40) {
  XEvent event{};
  event.xbutton.type = type;
  event.xbutton.window = window;
  event.xbutton.button = button;
  event.xbutton.x = -999;
  event.xbutton.y = -999;
  event.xbutton.x_root = rootX;
  event.xbutton.y_root = rootY;
  return event;
}

XEvent Focus(int type, int mode, int detail, Window window = kMain) {
  XEvent event{};
  event.xfocus.type = type;
  event.xfocus.window = window;
  event.xfocus.mode = mode;
  event.xfocus.detail = detail;
  return event;
}

// The defaults make a valid WM_DELETE_WINDOW message. Each argument can be replaced alone, so a
// test can spoil the protocol, the message type or the format while the rest stays right.
XEvent Close(Window window = kMain, Atom protocols = kWmProtocols, Atom what = kWmDeleteWindow, int format = 32) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = format;
  // X carries the protocol's atom in the first long of the data. It is stored there even when the
  // format says 8, so the 8-bit case differs from a valid message in the format field and nothing
  // else.
  event.xclient.data.l[0] = static_cast<long>(what);
  return event;
}

// sentTo: the window whose structure (or whose parent's substructure) was
// selected; changed: the window mapped or unmapped.
XEvent Mapping(int type, Window changed, Window sentTo) {
  XEvent event{};
  // The map and unmap events are separate structures of the union, so the one that belongs to the
  // type is filled. In both, event is the window the report was sent to and window the one that
  // changed.
  if (type == MapNotify) {
    event.xmap.type = MapNotify;
    event.xmap.event = sentTo;
    event.xmap.window = changed;
  } else {
    event.xunmap.type = UnmapNotify;
    event.xunmap.event = sentTo;
    event.xunmap.window = changed;
  }
  return event;
}
// Both windows are the same here, which is how a window hears of its own mapping when its
// structure events were selected. The cases that come through a parent or from a child call
// Mapping directly.
XEvent Map(Window window = kMain) { return Mapping(MapNotify, window, window); }
XEvent Unmap(Window window = kMain) { return Mapping(UnmapNotify, window, window); }

// The translator remembers keys held down and whether the window was shown, so the table-driven
// tests make a new Fixture for each case. Sharing one would turn a second press of X without a
// release into a repeat.
struct Fixture {
  X11EventTranslator translator{UsKeysym};
  Fixture() {
    // These two calls differ in nothing but the X window and their order, yet the mapping tests
    // expect kMain's unmapping to lose the display and the cover's to do nothing. Keep kMain
    // first.
    translator.AddWindow(kHost, kMain, kOriginX, kOriginY);
    translator.AddWindow(kHost, kCover, kOriginX, kOriginY);
    // Without this call no close request is expected at all; NoCloseRequestBeforeTheAtomsAreKnown
    // builds its own translator for that reason.
    translator.SetDeleteProtocol({kWmProtocols, kWmDeleteWindow});
  }
  // Runs the events as the host's loop does: each with the one queued after
  // it, skipping that one when the translator took it.
  std::deque<InputEvent> Run(const std::vector<XEvent>& events) {
    std::deque<InputEvent> out;
    for (std::size_t i = 0; i < events.size(); ++i) {
      // The last event gets a null pointer, meaning that nothing is queued yet. A release in that
      // place has to be reported as a release, since no press can be joined to it.
      const XEvent* next = i + 1 < events.size() ? &events[i + 1] : nullptr;
      translator.Translate(events[i], next, out);
      // ConsumedNext speaks of the Translate call just made, so it is asked before the next one.
      // With a release at index 1 and its press at index 2 taken together, i becomes 2 here and
      // the loop goes on at 3; without this the press would be translated a second time.
      if (translator.ConsumedNext()) ++i;
    }
    return out;
  }
  std::deque<InputEvent> One(const XEvent& event) { return Run({event}); }
};

// A key counts as a system key when Alt is held without Ctrl, or when it is F10 or Alt itself. The
// scan codes are tied to the position: KEY_X is 45, which is 0x2D, and the right Ctrl shares 0x1D
// with the left one and differs by the extended flag.
TEST(X11Events, KeysCarryThePlatformKeyAndTheSystemKeyRule) {
  struct Case {
    const char* label;
    XEvent event;
    Kind kind;
    UINT virtualKey;
    UINT scanCode;
    bool extended;
    bool system;
  } const cases[] = {
      {"a letter", Key(KeyPress, KEY_X, 1), Kind::KeyDown, 'X', 0x2D, false, false},
      {"a letter let go", Key(KeyRelease, KEY_X, 1), Kind::KeyUp, 'X', 0x2D, false, false},
      {"an extended key", Key(KeyPress, KEY_RIGHTCTRL, 1, ControlMask), Kind::KeyDown, VK_CONTROL, 0x1D, true,
       false},
      {"a letter with Alt (Mod1)", Key(KeyPress, KEY_X, 1, Mod1Mask), Kind::KeyDown, 'X', 0x2D, false, true},
      {"a letter with Alt and Shift", Key(KeyPress, KEY_X, 1, Mod1Mask | ShiftMask), Kind::KeyDown, 'X', 0x2D,
       false, true},
      {"a letter with Ctrl and Alt", Key(KeyPress, KEY_X, 1, Mod1Mask | ControlMask), Kind::KeyDown, 'X', 0x2D,
       false, false},
      {"a letter with AltGr (Mod5) is no Alt", Key(KeyPress, KEY_X, 1, Mod5Mask), Kind::KeyDown, 'X', 0x2D, false,
       false},
      {"F10 alone", Key(KeyPress, KEY_F10, 1), Kind::KeyDown, VK_F10, 0x44, false, true},
      {"Alt itself, before it counts as held", Key(KeyPress, KEY_LEFTALT, 1), Kind::KeyDown, VK_MENU, 0x38, false,
       true},
      {"Escape with Alt", Key(KeyPress, KEY_ESC, 1, Mod1Mask), Kind::KeyDown, VK_ESCAPE, 0x01, false, true},
      {"a key on the cover", Key(KeyPress, KEY_X, 1, 0, kCover), Kind::KeyDown, 'X', 0x2D, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // With a fresh translator the release case has no press before it, and a KeyUp is expected all
    // the same. It also makes the check that repeat is false hold for the many cases that press X.
    Fixture f;
    const auto out = f.One(c.event);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, c.kind);
    EXPECT_EQ(out[0].window, kHost);
    EXPECT_EQ(out[0].virtualKey, c.virtualKey);
    EXPECT_EQ(out[0].scanCode, c.scanCode);
    EXPECT_EQ(out[0].extendedKey, c.extended);
    EXPECT_EQ(out[0].systemKey, c.system);
    EXPECT_FALSE(out[0].repeat);
  }
}

TEST(X11Events, LettersFollowTheLayoutTheCallerReads) {
  // The letter comes from the symbol and the scan code from the position. Keycode 24, the Q
  // position, gives XK_a here, so the result is 'A' with scan code 0x10, where the US layout would
  // give 'Q' with the same scan code.
  X11EventTranslator translator([](unsigned keycode) -> unsigned long {
    if (keycode == Keycode(KEY_Q)) return XK_a;  // AZERTY
    if (keycode == Keycode(KEY_A)) return XK_q;
    return NoSymbol;
  });
  translator.AddWindow(kHost, kMain, 0, 0);
  const struct {
    const char* label;
    unsigned linuxCode;
    UINT virtualKey;
    UINT scanCode;
  } cases[] = {
      {"a on the Q position", KEY_Q, 'A', 0x10},
      {"q on the A position", KEY_A, 'Q', 0x1E},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::deque<InputEvent> out;
    translator.Translate(Key(KeyPress, c.linuxCode, 1), nullptr, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].virtualKey, c.virtualKey);
    EXPECT_EQ(out[0].scanCode, c.scanCode);
  }
}

TEST(X11Events, KeysWithoutAPlatformCodeAreDropped) {
  Fixture f;
  // UsKeysym has no symbol for this key, and that is what drops it: GermanKeysym gives the same
  // keycode a symbol, and the test below then expects 0xAD. Press and release must both vanish, or
  // the program would see a key let go that was never pressed.
  EXPECT_TRUE(f.Run({Key(KeyPress, KEY_MUTE, 1), Key(KeyRelease, KEY_MUTE, 2)}).empty());
}

// A German layout, where the right Alt key is AltGr; and two key numbers
// without a key of their own, as a tool sending a symbol the layout lacks
// puts it on one for the moment.
constexpr unsigned kSpareKeycode = 247;
constexpr unsigned kOtherSpareKeycode = 248;
unsigned long GermanKeysym(unsigned keycode) {
  // Case labels can call Keycode because it is constexpr. The two spare numbers are X keycodes
  // already and do not go through it.
  switch (keycode) {
    case Keycode(KEY_RIGHTALT): return XK_ISO_Level3_Shift;
    case Keycode(KEY_LEFTALT): return XK_Alt_L;
    case Keycode(KEY_MUTE): return XF86XK_AudioMute;
    case kSpareKeycode: return XF86XK_AudioPlay;
    case kOtherSpareKeycode: return XK_ISO_Level3_Shift;
    default: return NoSymbol;
  }
}

XEvent KeyNumber(int type, unsigned keycode, Time time, unsigned state = 0) {
  // Key would turn code 0 into keycode 8, so the number is overwritten on the next line. This lets
  // a test use keycodes that have no kernel constant.
  XEvent event = Key(type, 0, time, state);
  event.xkey.keycode = keycode;
  return event;
}

// AltGr comes as the platform's keyboards send it: Ctrl, then the right Alt,
// each an ordinary key (a close request of the saver's), released the
// other way round; Alt alone stays a system key, and the media keys are
// ordinary keys wherever they sit.
TEST(X11Events, AltGrIsCtrlThenAltAndMediaKeysAreOrdinaryKeys) {
  // This type hides the function Key inside the test, so events here are built with KeyNumber.
  struct Key {
    Kind kind;
    UINT virtualKey;
    UINT scanCode;
    bool extended;
    bool system;
    bool repeat;
  };
  // The Ctrl that comes with AltGr is the left one, hence not extended, while its Alt is the right
  // one and extended. Neither is a system key, although an Alt pressed alone is.
  constexpr Key kCtrlDown{Kind::KeyDown, VK_CONTROL, 0x1D, false, false, false};
  constexpr Key kAltGrAltDown{Kind::KeyDown, VK_MENU, 0x38, true, false, false};
  struct Case {
    const char* label;
    std::vector<XEvent> events;
    std::vector<Key> expected;
  } const cases[] = {
      {"AltGr pressed", {KeyNumber(KeyPress, Keycode(KEY_RIGHTALT), 1)}, {kCtrlDown, kAltGrAltDown}},
      {"AltGr pressed and let go",
       {KeyNumber(KeyPress, Keycode(KEY_RIGHTALT), 1), KeyNumber(KeyRelease, Keycode(KEY_RIGHTALT), 2, Mod5Mask)},
       {kCtrlDown, kAltGrAltDown, {Kind::KeyUp, VK_MENU, 0x38, true, false, false},
        {Kind::KeyUp, VK_CONTROL, 0x1D, false, false, false}}},
      {"AltGr held: both repeat",
       {KeyNumber(KeyPress, Keycode(KEY_RIGHTALT), 1), KeyNumber(KeyPress, Keycode(KEY_RIGHTALT), 2, Mod5Mask)},
       {kCtrlDown, kAltGrAltDown, {Kind::KeyDown, VK_CONTROL, 0x1D, false, false, true},
        {Kind::KeyDown, VK_MENU, 0x38, true, false, true}}},
      {"AltGr on a spare key number", {KeyNumber(KeyPress, kOtherSpareKeycode, 1)}, {kCtrlDown, kAltGrAltDown}},
      {"the left Alt on the same layout", {KeyNumber(KeyPress, Keycode(KEY_LEFTALT), 1)},
       {{Kind::KeyDown, VK_MENU, 0x38, false, true, false}}},
      {"mute", {KeyNumber(KeyPress, Keycode(KEY_MUTE), 1)}, {{Kind::KeyDown, 0xAD, 0x20, true, false, false}}},
      {"play on a spare key number", {KeyNumber(KeyPress, kSpareKeycode, 1)},
       {{Kind::KeyDown, 0xB3, 0x22, true, false, false}}},
      {"mute with Alt held is a system key, as any key is",
       {KeyNumber(KeyPress, Keycode(KEY_MUTE), 1, Mod1Mask)}, {{Kind::KeyDown, 0xAD, 0x20, true, true, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Fixture is not used because it is bound to the US layout. The translator is new for each
    // case so that an AltGr left down by one does not make the next one a repeat.
    X11EventTranslator translator(GermanKeysym);
    translator.AddWindow(kHost, kMain, 0, 0);
    std::deque<InputEvent> out;
    // Nothing is passed as the next event, so these cases cannot cover a release and press joined
    // into one repeat. The repeats here are presses without a release between them.
    for (const XEvent& event : c.events) translator.Translate(event, nullptr, out);
    // One AltGr event yields two inputs, so the count differs from the number of events. The check
    // has to stop the test on a mismatch, since the loop indexes expected by the size of out.
    ASSERT_EQ(out.size(), c.expected.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(out[i].kind, c.expected[i].kind);
      EXPECT_EQ(out[i].virtualKey, c.expected[i].virtualKey);
      EXPECT_EQ(out[i].scanCode, c.expected[i].scanCode);
      EXPECT_EQ(out[i].extendedKey, c.expected[i].extended);
      EXPECT_EQ(out[i].systemKey, c.expected[i].system);
      EXPECT_EQ(out[i].repeat, c.expected[i].repeat);
    }
  }
}

// A focus change is listed with virtualKey 0 and repeat false, so an input that is not a key must
// leave those fields at zero and false.
struct Expected {
  Kind kind;
  UINT virtualKey;
  bool repeat;
};

TEST(X11Events, RepeatsAreTheKeysPressedAgainWhileDown) {
  // This one is reported as FocusLost and also makes the translator forget the keys held down. X
  // sends no release for a key let go while another window has the focus, so a remembered key
  // would make the next real press look like a repeat.
  const XEvent focusOut = Focus(FocusOut, NotifyNormal, NotifyNonlinear);
  // A grab is not reported, yet it must clear the held keys as well. The case using it expects two
  // plain presses of X with nothing between them.
  const XEvent grabbed = Focus(FocusOut, NotifyGrab, NotifyNonlinear);
  struct Case {
    const char* label;
    std::vector<XEvent> events;
    std::vector<Expected> expected;
  } const cases[] = {
      {"detectable auto-repeat: presses without releases",
       {Key(KeyPress, KEY_X, 10), Key(KeyPress, KEY_X, 40), Key(KeyPress, KEY_X, 70), Key(KeyRelease, KEY_X, 90)},
       {{Kind::KeyDown, 'X', false}, {Kind::KeyDown, 'X', true}, {Kind::KeyDown, 'X', true},
        {Kind::KeyUp, 'X', false}}},
      {"classic auto-repeat: a release and a press at one time stamp are one repeat",
       {Key(KeyPress, KEY_X, 10), Key(KeyRelease, KEY_X, 40), Key(KeyPress, KEY_X, 40), Key(KeyRelease, KEY_X, 70),
        Key(KeyPress, KEY_X, 70), Key(KeyRelease, KEY_X, 90)},
       {{Kind::KeyDown, 'X', false}, {Kind::KeyDown, 'X', true}, {Kind::KeyDown, 'X', true},
        {Kind::KeyUp, 'X', false}}},
      {"a release and a later press are two strokes",
       {Key(KeyPress, KEY_X, 10), Key(KeyRelease, KEY_X, 40), Key(KeyPress, KEY_X, 41), Key(KeyRelease, KEY_X, 50)},
       {{Kind::KeyDown, 'X', false}, {Kind::KeyUp, 'X', false}, {Kind::KeyDown, 'X', false},
        {Kind::KeyUp, 'X', false}}},
      {"a release and another key's press at one time stamp stay apart",
       {Key(KeyPress, KEY_X, 10), Key(KeyRelease, KEY_X, 40), Key(KeyPress, KEY_A, 40)},
       {{Kind::KeyDown, 'X', false}, {Kind::KeyUp, 'X', false}, {Kind::KeyDown, 'A', false}}},
      {"two releases at one time stamp are no repeat",
       {Key(KeyPress, KEY_X, 10), Key(KeyPress, KEY_A, 10), Key(KeyRelease, KEY_X, 40), Key(KeyRelease, KEY_A, 40)},
       {{Kind::KeyDown, 'X', false}, {Kind::KeyDown, 'A', false}, {Kind::KeyUp, 'X', false},
        {Kind::KeyUp, 'A', false}}},
      {"another key pressed while one is held is no repeat",
       {Key(KeyPress, KEY_X, 10), Key(KeyPress, KEY_A, 20)},
       {{Kind::KeyDown, 'X', false}, {Kind::KeyDown, 'A', false}}},
      {"the last release with nothing queued after it",
       {Key(KeyPress, KEY_X, 10), Key(KeyRelease, KEY_X, 40)},
       {{Kind::KeyDown, 'X', false}, {Kind::KeyUp, 'X', false}}},
      {"a key held while the focus left is pressed anew when it is back",
       {Key(KeyPress, KEY_X, 10), focusOut, Key(KeyPress, KEY_X, 90)},
       {{Kind::KeyDown, 'X', false}, {Kind::FocusLost, 0, false}, {Kind::KeyDown, 'X', false}}},
      {"a key held while a grab took the keyboard is pressed anew after it",
       {Key(KeyPress, KEY_X, 10), grabbed, Key(KeyPress, KEY_X, 90)},
       {{Kind::KeyDown, 'X', false}, {Kind::KeyDown, 'X', false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fixture f;
    // Run supplies the look-ahead that classic repeat needs. In that case six events give four
    // inputs: the releases at 40 and 70 each merge with the press at the same time, leaving a
    // press, two repeats and the final release.
    const auto out = f.Run(c.events);
    ASSERT_EQ(out.size(), c.expected.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "input " << i);
      EXPECT_EQ(out[i].kind, c.expected[i].kind);
      EXPECT_EQ(out[i].virtualKey, c.expected[i].virtualKey);
      EXPECT_EQ(out[i].repeat, c.expected[i].repeat);
    }
  }
}

// Joining takes a release followed by a press of the same key at the same time stamp. One unit of
// time more, 40 against 41, already makes two strokes.
TEST(X11Events, OnlyAClassicRepeatTakesTheNextEvent) {
  const struct {
    const char* label;
    XEvent event;
    XEvent next;
    bool consumed;
  } cases[] = {
      {"release then press at one time stamp", Key(KeyRelease, KEY_X, 40), Key(KeyPress, KEY_X, 40), true},
      {"release then a later press", Key(KeyRelease, KEY_X, 40), Key(KeyPress, KEY_X, 41), false},
      {"press then press", Key(KeyPress, KEY_X, 40), Key(KeyPress, KEY_X, 40), false},
      {"release then motion", Key(KeyRelease, KEY_X, 40), Motion(kMain, 0, 0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Fixture f;
    std::deque<InputEvent> out;
    // The release comes without an earlier press in this translator, and the pair is still taken,
    // so the decision rests on the two events and not on the keys remembered as down.
    f.translator.Translate(c.event, &c.next, out);
    EXPECT_EQ(f.translator.ConsumedNext(), c.consumed);
    // It must not stick to the next event translated.
    f.translator.Translate(Motion(kMain, 0, 0), nullptr, out);
    // A flag left set would make Run, or a host loop like it, skip an event that nobody has
    // translated.
    EXPECT_FALSE(f.translator.ConsumedNext());
  }
}

// Positions left of or above the host window are negative and are not clamped: root x 300 on the
// cover gives 300 - 1920 = -1620. Wheel steps use the same origin as motion and clicks.
TEST(X11Events, PointerPositionsAreRelativeToTheHostWindowsOrigin) {
  const struct {
    const char* label;
    Window window;
    int rootX;
    int rootY;
    int x;
    int y;
  } cases[] = {
      {"on the host window", kMain, kOriginX + 100, kOriginY + 50, 100, 50},
      {"at the host window's corner", kMain, kOriginX, kOriginY, 0, 0},
      {"on the cover left of it", kCover, 300, 200, 300 - kOriginX, 200 - kOriginY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Fixture f;
    const auto moved = f.One(Motion(c.window, c.rootX, c.rootY));
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].kind, Kind::MouseMove);
    EXPECT_EQ(moved[0].window, kHost);
    EXPECT_EQ(moved[0].x, c.x);
    EXPECT_EQ(moved[0].y, c.y);
    const auto clicked = f.One(ButtonEvent(ButtonPress, Button1, c.window, c.rootX, c.rootY));
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0].window, kHost);
    EXPECT_EQ(clicked[0].x, c.x);
    EXPECT_EQ(clicked[0].y, c.y);
    const auto wheeled = f.One(ButtonEvent(ButtonPress, 4, c.window, c.rootX, c.rootY));
    ASSERT_EQ(wheeled.size(), 1u);
    EXPECT_EQ(wheeled[0].x, c.x);
    EXPECT_EQ(wheeled[0].y, c.y);
  }
}

TEST(X11Events, PositionsFollowTheOriginWhenItMoves) {
  Fixture f;
  // The origin belongs to the host id, so one call moves it for the cover as well. Root (110, 65)
  // then gives (10, 5) on both windows; a cover left at the old origin would give x = -1810.
  f.translator.MoveOrigin(kHost, 100, 60);
  const auto out = f.Run({Motion(kMain, 110, 65), Motion(kCover, 110, 65)});
  ASSERT_EQ(out.size(), 2u);
  for (const InputEvent& input : out) {
    EXPECT_EQ(input.x, 10);
    EXPECT_EQ(input.y, 5);
  }
}

TEST(X11Events, ButtonsAndTheWheel) {
  struct Case {
    const char* label;
    int type;
    unsigned button;
    std::optional<Kind> kind;  // nothing reported when empty
    // Wheel steps and unreported buttons have Left here as a filler. The checks compare this field
    // for button inputs alone, and wheelDelta for wheel steps alone.
    InputEvent::Button which;
    int wheelDelta;
  } const cases[] = {
      {"left pressed", ButtonPress, 1, Kind::ButtonDown, InputEvent::Button::Left, 0},
      {"left released", ButtonRelease, 1, Kind::ButtonUp, InputEvent::Button::Left, 0},
      {"middle pressed", ButtonPress, 2, Kind::ButtonDown, InputEvent::Button::Middle, 0},
      {"right pressed", ButtonPress, 3, Kind::ButtonDown, InputEvent::Button::Right, 0},
      {"right released", ButtonRelease, 3, Kind::ButtonUp, InputEvent::Button::Right, 0},
      {"wheel away from the user", ButtonPress, 4, Kind::Wheel, InputEvent::Button::Left, WHEEL_DELTA},
      {"wheel towards the user", ButtonPress, 5, Kind::Wheel, InputEvent::Button::Left, -WHEEL_DELTA},
      {"the wheel's release half", ButtonRelease, 4, std::nullopt, InputEvent::Button::Left, 0},
      {"the wheel's other release half", ButtonRelease, 5, std::nullopt, InputEvent::Button::Left, 0},
      {"scrolling left", ButtonPress, 6, std::nullopt, InputEvent::Button::Left, 0},
      {"scrolling right", ButtonPress, 7, std::nullopt, InputEvent::Button::Left, 0},
      {"back button", ButtonPress, 8, std::nullopt, InputEvent::Button::Left, 0},
      {"back button released", ButtonRelease, 8, std::nullopt, InputEvent::Button::Left, 0},
      {"forward button", ButtonPress, 9, std::nullopt, InputEvent::Button::Left, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fixture f;
    const auto out = f.One(ButtonEvent(c.type, c.button));
    // An empty kind means that no input may appear. The continue is needed because the checks
    // below read *c.kind and out[0], and neither exists in this case. X sends a wheel notch as a
    // press and a release, so reporting both halves would scroll twice.
    if (!c.kind) {
      EXPECT_TRUE(out.empty());
      continue;
    }
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, *c.kind);
    EXPECT_EQ(out[0].window, kHost);
    if (*c.kind == Kind::Wheel) {
      EXPECT_EQ(out[0].wheelDelta, c.wheelDelta);
    } else {
      EXPECT_EQ(out[0].button, c.which);
    }
  }
}

// Mode and detail decide together. NotifyGrab and NotifyUngrab are dropped because the focus
// itself has not moved, while NotifyWhileGrabbed is a real move. Of the details, NotifyInferior,
// NotifyPointer and NotifyPointerRoot are dropped even in normal mode.
TEST(X11Events, FocusChangesOfTheApplicationOnly) {
  struct Case {
    const char* label;
    int mode;
    int detail;
    bool reported;
  } const cases[] = {
      {"normal, from another top-level window", NotifyNormal, NotifyNonlinear, true},
      {"normal, along the ancestry", NotifyNormal, NotifyAncestor, true},
      {"normal, through a virtual crossing", NotifyNormal, NotifyNonlinearVirtual, true},
      {"normal, within our window", NotifyNormal, NotifyInferior, false},
      {"normal, following the pointer", NotifyNormal, NotifyPointer, false},
      {"normal, to the pointer root", NotifyNormal, NotifyPointerRoot, false},
      {"while a grab is on", NotifyWhileGrabbed, NotifyNonlinear, true},
      {"a grab by the window manager or a tool", NotifyGrab, NotifyNonlinear, false},
      {"the grab given back", NotifyUngrab, NotifyNonlinear, false},
  };
  for (const Case& c : cases) {
    for (int type : {FocusIn, FocusOut}) {
      SCOPED_TRACE(testing::Message() << c.label << (type == FocusIn ? ", in" : ", out"));
      // Both directions start from a new translator, so a FocusOut is expected to be reported even
      // though no FocusIn came before it.
      Fixture f;
      const auto out = f.One(Focus(type, c.mode, c.detail));
      if (!c.reported) {
        EXPECT_TRUE(out.empty());
        continue;
      }
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(out[0].kind, type == FocusIn ? Kind::FocusGained : Kind::FocusLost);
      EXPECT_EQ(out[0].window, kHost);
    }
  }
}

// The message type, the 32-bit format and the atom in the data must all match. A close on the
// cover is reported for the host id, since the program knows the two X windows as one.
TEST(X11Events, TheWindowManagersCloseIsACloseRequest) {
  const struct {
    const char* label;
    XEvent event;
    bool reported;
  } cases[] = {
      {"delete window on the host window", Close(), true},
      {"delete window on the cover", Close(kCover), true},
      {"another protocol", Close(kMain, kWmProtocols, 303), false},
      {"another message type", Close(kMain, 304, kWmDeleteWindow), false},
      {"the right atoms in 8-bit data", Close(kMain, kWmProtocols, kWmDeleteWindow, 8), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Fixture f;
    const auto out = f.One(c.event);
    if (!c.reported) {
      EXPECT_TRUE(out.empty());
      continue;
    }
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, Kind::CloseRequest);
    EXPECT_EQ(out[0].window, kHost);
  }
}

TEST(X11Events, NoCloseRequestBeforeTheAtomsAreKnown) {
  X11EventTranslator translator(UsKeysym);
  translator.AddWindow(kHost, kMain, 0, 0);
  std::deque<InputEvent> out;
  // With both atoms None, the message would equal atoms that are still unset if the translator
  // merely compared them. It has to refuse the match until SetDeleteProtocol has been called.
  translator.Translate(Close(kMain, None, None), nullptr, out);
  EXPECT_TRUE(out.empty());
}

// The translator has to tell a window never shown from one that was shown and then lost. Map,
// Unmap, Map gives nothing, then DisplayLost, then DisplayBack; repeating the state it is already
// in gives nothing. The window that changed decides, not the one the report was sent to.
TEST(X11Events, UnmapAndMapAreDisplayLostAndBackOnlyOnAChange) {
  struct Case {
    const char* label;
    std::vector<XEvent> events;
    std::vector<Kind> expected;
  } const cases[] = {
      {"the first mapping", {Map()}, {}},
      {"an unmapping before any mapping is no change", {Unmap()}, {}},
      {"unmapped after being shown", {Map(), Unmap()}, {Kind::DisplayLost}},
      {"unmapped and mapped again", {Map(), Unmap(), Map()}, {Kind::DisplayLost, Kind::DisplayBack}},
      {"a second unmapping", {Map(), Unmap(), Unmap()}, {Kind::DisplayLost}},
      {"a second mapping", {Map(), Unmap(), Map(), Map()}, {Kind::DisplayLost, Kind::DisplayBack}},
      {"lost and back twice", {Map(), Unmap(), Map(), Unmap(), Map()},
       {Kind::DisplayLost, Kind::DisplayBack, Kind::DisplayLost, Kind::DisplayBack}},
      {"the cover unmapped and mapped", {Map(), Map(kCover), Unmap(kCover), Map(kCover)}, {}},
      {"told through the parent's substructure",
       {Mapping(MapNotify, kMain, kStranger), Mapping(UnmapNotify, kMain, kStranger),
        Mapping(MapNotify, kMain, kStranger)},
       {Kind::DisplayLost, Kind::DisplayBack}},
      {"a child of ours unmapped", {Map(), Mapping(UnmapNotify, kStranger, kMain)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fixture f;
    const auto out = f.Run(c.events);
    ASSERT_EQ(out.size(), c.expected.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].kind, c.expected[i]);
      EXPECT_EQ(out[i].window, kHost);
    }
  }
}

TEST(X11Events, EventsOfWindowsNotRegisteredAreDropped) {
  const std::vector<XEvent> everything = {
      Key(KeyPress, KEY_X, 1, 0, kStranger), Motion(kStranger, 5, 5), ButtonEvent(ButtonPress, Button1, kStranger),
      ButtonEvent(ButtonPress, 4, kStranger), Focus(FocusIn, NotifyNormal, NotifyNonlinear, kStranger),
      Close(kStranger), Map(kStranger), Unmap(kStranger),
  };
  Fixture f;
  // One translator takes the whole list, with the stranger's Map before its Unmap. On the
  // registered main window that pair would give DisplayLost, so an empty result shows that the
  // window was looked up first.
  EXPECT_TRUE(f.Run(everything).empty());
}

TEST(X11Events, ARemovedWindowsEventsAreDroppedOnAllItsXWindows) {
  for (Window window : {kMain, kCover}) {
    SCOPED_TRACE(window == kMain ? "the host window" : "its cover");
    Fixture f;
    // A second host window under its own id, so that the last check can tell removing one host
    // from emptying the whole table.
    f.translator.AddWindow(kHost + 1, kStranger, 0, 0);
    // Removal goes by host id, and one call must drop both the main window and the cover. A cover
    // left behind would go on sending input for an id that is gone.
    f.translator.RemoveWindow(kHost);
    EXPECT_TRUE(f.Run({Key(KeyPress, KEY_X, 1, 0, window), Motion(window, 5, 5), Close(window),
                       Focus(FocusIn, NotifyNormal, NotifyNonlinear, window)})
                    .empty());
    // The other window is still heard.
    EXPECT_EQ(f.One(Motion(kStranger, 5, 5)).size(), 1u);
  }
}

TEST(X11Events, AWindowAddedAgainStartsAfresh) {
  Fixture f;
  // Leaves the window in the lost state, where another mapping would be reported as DisplayBack.
  // What this run reports is not looked at.
  f.Run({Map(), Unmap()});
  f.translator.RemoveWindow(kHost);
  f.translator.AddWindow(kHost, kMain, 0, 0);
  // Its mapping is a first one again, not the lost display coming back, and
  // the window is again the one whose unmapping loses the display.
  const auto out = f.Run({Map(), Unmap()});
  // If the lost state had survived the removal, Map would add a DisplayBack and there would be two
  // inputs. If the window were no longer taken as the main one, the Unmap would give none.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, Kind::DisplayLost);
}

}  // namespace
}  // namespace platform::x11
