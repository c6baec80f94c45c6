// The covers' events as their owner's: made-up SDL events, no display.
#include <gtest/gtest.h>

#include "host/sdl/sdl_covers.h"

namespace platform::sdl {
namespace {

// Three distinct ids, none of them 0, so the 0 that WindowOf returns for other event types cannot
// pass for one of them.
constexpr std::uint32_t kOwner = 7;
constexpr std::uint32_t kCover = 8;
constexpr std::uint32_t kOther = 9;

// One cover with its owner; kOther is left out on purpose, to stand for a window the table does
// not know.
CoverOwners Owners() {
  CoverOwners owners;
  owners.entries.push_back({kCover, kOwner});
  return owners;
}

// SDL_Event is a union, so the window id has to be written through the member that belongs to the
// type. A type without a case here keeps window id 0.
SDL_Event Made(Uint32 type, std::uint32_t window) {
  SDL_Event event{};
  event.type = type;
  switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: event.key.windowID = window; break;
    case SDL_MOUSEMOTION: event.motion.windowID = window; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: event.button.windowID = window; break;
    case SDL_MOUSEWHEEL: event.wheel.windowID = window; break;
    default: break;
  }
  return event;
}

// Reads the id back through the same union member that Made wrote for the type.
std::uint32_t WindowOf(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    case SDL_MOUSEWHEEL: return event.wheel.windowID;
    default: return 0;
  }
}

TEST(SdlCoversTest, InputOnACoverIsItsOwnersAndOtherWindowsKeepTheirs) {
  const CoverOwners owners = Owners();
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP, SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP,
                      SDL_MOUSEWHEEL}) {
    SCOPED_TRACE(type);
    SDL_Event onCover = Made(type, kCover);
    // True means the event is to be handled; ToOwner rewrites the id in place, so the event itself
    // is checked next.
    ASSERT_TRUE(ToOwner(onCover, owners));
    EXPECT_EQ(WindowOf(onCover), kOwner);
    SDL_Event onOther = Made(type, kOther);
    ASSERT_TRUE(ToOwner(onOther, owners));
    EXPECT_EQ(WindowOf(onOther), kOther);
  }
}

// Window events are judged by the window they name: a cover's are refused with false, while those
// of the owner or an unlisted window pass.
TEST(SdlCoversTest, ACoversOwnWindowEventsAreDroppedTheOwnersKept) {
  const CoverOwners owners = Owners();
  struct Case {
    const char* label;
    std::uint32_t window;
    Uint8 what;
    bool kept;
  };
  const Case cases[] = {
      {"a cover gaining the keyboard", kCover, SDL_WINDOWEVENT_FOCUS_GAINED, false},
      {"a cover losing it", kCover, SDL_WINDOWEVENT_FOCUS_LOST, false},
      {"a cover's close button", kCover, SDL_WINDOWEVENT_CLOSE, false},
      {"a cover hidden", kCover, SDL_WINDOWEVENT_HIDDEN, false},
      {"a cover exposed (painted black again)", kCover, SDL_WINDOWEVENT_EXPOSED, false},
      {"the owner losing the keyboard to no cover", kOwner, SDL_WINDOWEVENT_FOCUS_LOST, true},
      {"the owner's close button", kOwner, SDL_WINDOWEVENT_CLOSE, true},
      {"another window hidden", kOther, SDL_WINDOWEVENT_HIDDEN, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = c.window;
    event.window.event = c.what;
    EXPECT_EQ(ToOwner(event, owners), c.kept);
    // Unlike input, a window event is never redirected: its id stays the same whether it is kept
    // or dropped.
    EXPECT_EQ(event.window.windowID, c.window);
  }
}

}  // namespace
}  // namespace platform::sdl
