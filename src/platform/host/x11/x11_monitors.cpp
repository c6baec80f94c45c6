#include "host/x11/x11_monitors.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace platform::x11 {
namespace {

std::vector<Monitor> XineramaHeads(Display* display) {
  std::vector<Monitor> monitors;
  int event = 0;
  int error = 0;
  if (!XineramaQueryExtension(display, &event, &error) || !XineramaIsActive(display)) return monitors;
  int count = 0;
  XineramaScreenInfo* heads = XineramaQueryScreens(display, &count);
  for (int i = 0; i < count; ++i) monitors.push_back({heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height});
  if (heads != nullptr) XFree(heads);
  return monitors;
}

std::vector<Monitor> RandrMonitors(Display* display, int& primary) {
  std::vector<Monitor> monitors;
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  if (!XRRQueryExtension(display, &event, &error) || !XRRQueryVersion(display, &major, &minor) ||
      major * 100 + minor < 105)
    return monitors;
  int count = 0;
  XRRMonitorInfo* listed = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
  for (int i = 0; i < count; ++i) {
    monitors.push_back({listed[i].x, listed[i].y, listed[i].width, listed[i].height});
    if (listed[i].primary) primary = i;
  }
  if (listed != nullptr) XRRFreeMonitors(listed);
  return monitors;
}

}  // namespace

std::vector<Monitor> MonitorsToCover(std::vector<Monitor> listed, int primary) {
  if (primary > 0 && primary < static_cast<int>(listed.size()))
    std::rotate(listed.begin(), listed.begin() + primary, listed.begin() + primary + 1);
  std::vector<Monitor> distinct;
  for (const Monitor& m : listed) {
    if (m.width <= 0 || m.height <= 0) continue;
    const bool inside = std::any_of(distinct.begin(), distinct.end(), [&](const Monitor& o) {
      return m.x >= o.x && m.y >= o.y && m.x + m.width <= o.x + o.width && m.y + m.height <= o.y + o.height;
    });
    if (!inside) distinct.push_back(m);
  }
  return distinct;
}

std::vector<Monitor> MonitorsOf(Display* display) {
  // Xinerama names no primary head: its first is the desktop's first.
  int primary = -1;
  std::vector<Monitor> monitors = XineramaHeads(display);
  if (monitors.empty()) monitors = RandrMonitors(display, primary);
  monitors = MonitorsToCover(std::move(monitors), primary);
  if (monitors.empty()) {
    const int screen = DefaultScreen(display);
    monitors.push_back({0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)});
  }
  return monitors;
}

int RefreshRateOf(Display* display) {
  int event = 0;
  int error = 0;
  if (!XRRQueryExtension(display, &event, &error)) return 0;
  XRRScreenConfiguration* config = XRRGetScreenInfo(display, DefaultRootWindow(display));
  if (config == nullptr) return 0;
  const int rate = XRRConfigCurrentRate(config);
  XRRFreeScreenConfigInfo(config);
  return rate;
}

}  // namespace platform::x11
