/*
 * Matches SDL driver names whole and without regard to case; a null name or list gives false.
 */
#include "host/sdl/sdl_video_driver.h"

#include <strings.h>

#include <string_view>

namespace platform::sdl {

bool ShowsNothing(const char* driver) {
  return driver != nullptr && (strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0 ||
                               strcasecmp(driver, "evdev") == 0);
}

bool AskedFor(const char* driver, const char* requested) {
  if (driver == nullptr || requested == nullptr) return false;
  const std::string_view name(driver);
  std::string_view list(requested);
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    // Equal lengths are required first, so "x11" does not match "x1"; spaces count, so "x11,
    // dummy" does not name "dummy".
    if (item.size() == name.size() && strncasecmp(item.data(), name.data(), name.size()) == 0) return true;
    // Without this break, npos + 1 would wrap to 0 and the loop would never end.
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace platform::sdl
