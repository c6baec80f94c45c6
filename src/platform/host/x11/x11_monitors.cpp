/*
 * Finds the monitors behind an X display, the rectangles needed to cover them, and the refresh
 * rate. MonitorsOf asks Xinerama and then RandR, has MonitorsToCover order and thin out the list,
 * and falls back on the whole screen. OutsideOf and ModeRefreshRate are plain arithmetic that
 * needs no display. RefreshRateOf looks up the current mode through RandR and hands its timings to
 * ModeRefreshRate.
 */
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
  // XRRGetMonitors needs RandR 1.5, which is reckoned here as 1 * 100 + 5 = 105.
  if (!XRRQueryExtension(display, &event, &error) || !XRRQueryVersion(display, &major, &minor) ||
      major * 100 + minor < 105)
    return monitors;
  int count = 0;
  XRRMonitorInfo* listed = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
  for (int i = 0; i < count; ++i) {
    monitors.push_back({listed[i].x, listed[i].y, listed[i].width, listed[i].height});
    // Nothing is filtered out in this loop, so an index in the server's list is also the index in
    // monitors.
    if (listed[i].primary) primary = i;
  }
  if (listed != nullptr) XRRFreeMonitors(listed);
  return monitors;
}

}  // namespace

std::vector<Monitor> MonitorsToCover(std::vector<Monitor> listed, int primary) {
  // Moves the primary to the front and keeps the order of the others: A, B, C with primary 2
  // becomes C, A, B. Index 0 is in place already, and -1 or an index past the end changes nothing.
  if (primary > 0 && primary < static_cast<int>(listed.size()))
    std::rotate(listed.begin(), listed.begin() + primary, listed.begin() + primary + 1);
  std::vector<Monitor> distinct;
  for (const Monitor& m : listed) {
    if (m.width <= 0 || m.height <= 0) continue;
    // Compared with those chosen earlier only: 1280 x 720 after 1920 x 1080 at the same corner is
    // dropped, while in the opposite order both stay.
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

std::vector<Monitor> OutsideOf(const Monitor& m, const Monitor& primary) {
  const int left = std::max(m.x, primary.x);
  const int top = std::max(m.y, primary.y);
  const int right = std::min(m.x + m.width, primary.x + primary.width);
  const int bottom = std::min(m.y + m.height, primary.y + primary.height);
  if (left >= right || top >= bottom) return {m};
  std::vector<Monitor> parts;
  const auto add = [&](int x, int y, int width, int height) {
    if (width > 0 && height > 0) parts.push_back({x, y, width, height});
  };
  // The strips above and below take m's full width and the side ones just the rows in between, so
  // no two overlap. For m of 1920 x 1200 and primary of 1920 x 1080, both at 0,0, one part is
  // left: 1920 x 120 at 0,1080.
  add(m.x, m.y, m.width, top - m.y);                                   // above
  add(m.x, bottom, m.width, m.y + m.height - bottom);                  // below
  add(m.x, top, left - m.x, bottom - top);                             // left
  add(right, top, m.x + m.width - right, bottom - top);                // right
  return parts;
}

double ModeRefreshRate(unsigned long dotClock, unsigned hTotal, unsigned vTotal, unsigned long modeFlags) {
  double lines = static_cast<double>(vTotal);
  if (modeFlags & RR_DoubleScan) lines *= 2;
  if (modeFlags & RR_Interlace) lines /= 2;
  const double pixels = static_cast<double>(hTotal) * lines;
  if (dotClock == 0 || pixels <= 0) return 0;
  // A dot clock of 148500000 over 2200 x 1125 pixels gives 60.
  return static_cast<double>(dotClock) / pixels;
}

double RefreshRateOf(Display* display) {
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  if (!XRRQueryExtension(display, &event, &error) || !XRRQueryVersion(display, &major, &minor) ||
      major * 100 + minor < 103)
    return 0;
  const Window root = DefaultRootWindow(display);
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
  if (resources == nullptr) return 0;
  // The primary output's CRTC, else the first CRTC that shows a mode.
  RRCrtc crtc = 0;
  const RROutput primary = XRRGetOutputPrimary(display, root);
  if (primary != 0) {
    if (XRROutputInfo* output = XRRGetOutputInfo(display, resources, primary)) {
      // This is 0 when the primary output is switched off, and the search below then takes the
      // first CRTC that has a mode.
      crtc = output->crtc;
      XRRFreeOutputInfo(output);
    }
  }
  RRMode mode = 0;
  for (int i = 0; i < resources->ncrtc && mode == 0; ++i) {
    if (crtc != 0 && resources->crtcs[i] != crtc) continue;
    if (XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, resources->crtcs[i])) {
      mode = info->mode;
      XRRFreeCrtcInfo(info);
    }
  }
  double rate = 0;
  for (int i = 0; i < resources->nmode; ++i) {
    const XRRModeInfo& info = resources->modes[i];
    // A mode of 0 matches no entry, so the rate stays 0 when no CRTC showed one.
    if (info.id == mode) rate = ModeRefreshRate(info.dotClock, info.hTotal, info.vTotal, info.modeFlags);
  }
  XRRFreeScreenResources(resources);
  return rate;
}

}  // namespace platform::x11
