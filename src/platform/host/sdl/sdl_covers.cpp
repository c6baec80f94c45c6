/*
 * Puts black windows over the displays the main window is not on and makes their input count as
 * the main window's. The window functions open, show, paint and destroy the covers, while the
 * owner table maps cover ids to owner ids for the event filter. Add reads ids from live windows,
 * so it has to run before CloseCovers; Remove needs only the owner's id.
 */
#include "host/sdl/sdl_covers.h"

#include <algorithm>

namespace platform::sdl {
namespace {

void PaintBlack(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window);
}

// Points into the event itself, so that ToOwner can rewrite the id in place; null for types it
// does not redirect.
std::uint32_t* WindowIdOf(SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return &event.key.windowID;
    case SDL_MOUSEMOTION: return &event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return &event.button.windowID;
    case SDL_MOUSEWHEEL: return &event.wheel.windowID;
    default: return nullptr;
  }
}

}  // namespace

std::vector<SDL_Window*> OpenCovers(SDL_Window* main, const char* title) {
  std::vector<SDL_Window*> covers;
  const int own = SDL_GetWindowDisplayIndex(main);
  for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
    SDL_Rect bounds{};
    // A display whose bounds can't be read is skipped, and the rest still get their covers.
    if (display == own || SDL_GetDisplayBounds(display, &bounds) != 0) continue;
    SDL_Window* cover = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED_DISPLAY(display),
                                         SDL_WINDOWPOS_UNDEFINED_DISPLAY(display), std::max(bounds.w, 1),
                                         std::max(bounds.h, 1),
                                         SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (cover == nullptr) continue;
    PaintBlack(cover);
    covers.push_back(cover);
  }
  return covers;
}

void ShowCovers(const std::vector<SDL_Window*>& covers, bool visible) {
  for (SDL_Window* cover : covers) {
    if (visible) {
      SDL_ShowWindow(cover);
      // The paint in OpenCovers went to a hidden window, so black is put up again once it is
      // shown.
      PaintBlack(cover);
    } else {
      SDL_HideWindow(cover);
    }
  }
}

void CloseCovers(std::vector<SDL_Window*>& covers) {
  for (SDL_Window* cover : covers) SDL_DestroyWindow(cover);
  covers.clear();
}

std::uint32_t CoverOwners::OwnerOf(std::uint32_t windowId) const {
  for (const Entry& entry : entries)
    if (entry.cover == windowId) return entry.owner;
  // 0 is free to mean "no cover" because SDL gives no valid window that id.
  return 0;
}

void CoverOwners::Add(std::uint32_t owner, const std::vector<SDL_Window*>& covers) {
  for (SDL_Window* cover : covers) entries.push_back({SDL_GetWindowID(cover), owner});
}

void CoverOwners::Remove(std::uint32_t owner) {
  entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.owner == owner; }),
                entries.end());
}

bool ToOwner(SDL_Event& event, const CoverOwners& owners) {
  if (event.type == SDL_WINDOWEVENT) {
    if (owners.OwnerOf(event.window.windowID) != 0) {
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
        PaintBlack(SDL_GetWindowFromID(event.window.windowID));
      return false;
    }
    if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
      SDL_Window* focus = SDL_GetKeyboardFocus();
      // If the focus went to a window that is no cover, OwnerOf gives 0, which matches no real
      // window, and the loss is passed on.
      if (focus != nullptr && owners.OwnerOf(SDL_GetWindowID(focus)) == event.window.windowID) return false;
    }
    return true;
  }
  std::uint32_t* id = WindowIdOf(event);
  if (id != nullptr) {
    const std::uint32_t owner = owners.OwnerOf(*id);
    if (owner != 0) *id = owner;
  }
  return true;
}

}  // namespace platform::sdl
