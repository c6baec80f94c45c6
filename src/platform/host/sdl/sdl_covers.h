// Black windows over every display but the saver's own (the other outputs
// of a Wayland compositor, the other monitors SDL knows), so that a window
// over the desktop covers all of it. Input on them is the saver window's.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace platform::sdl {

// One hidden full-screen black window on each display other than main's.
std::vector<SDL_Window*> OpenCovers(SDL_Window* main, const char* title);
void ShowCovers(const std::vector<SDL_Window*>& covers, bool visible);
void CloseCovers(std::vector<SDL_Window*>& covers);

// The window whose covers these are, for an event of one of them; 0 for
// any other window.
struct CoverOwners {
  std::uint32_t OwnerOf(std::uint32_t windowId) const;
  void Add(std::uint32_t owner, const std::vector<SDL_Window*>& covers);
  void Remove(std::uint32_t owner);
  struct Entry {
    std::uint32_t cover;
    std::uint32_t owner;
  };
  std::vector<Entry> entries;
};

// Makes an event of a cover one of its owner (keys, pointer, wheel: the
// positions stay the cover's). False for events to drop: a cover's own
// window events (it is repainted black when exposed), and the owner's loss
// of the keyboard to one of its covers, which is no switch to another
// application.
bool ToOwner(SDL_Event& event, const CoverOwners& owners);

}  // namespace platform::sdl
