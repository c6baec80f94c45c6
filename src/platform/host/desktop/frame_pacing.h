// Pacing frames without spinning: 60 frames a second, as a 640 x 480 mode
// is shown on every display made today, whatever the display's own refresh.
// The frames are a fixed grid of instants on the monotonic clock (60 Hz),
// the display's refreshes another one starting at the same origin; a flip
// sleeps with an absolute deadline until the first refresh at or after the
// next frame's instant, so no drift builds up, a late frame takes the next
// refresh there is, and on a faster display (75, 120, 144 Hz) each frame is shown at
// the refresh after its time, never more often. On a 60 Hz display both
// grids are one.
#pragma once

#include <cstdint>

namespace platform::desktop {

// The frames' own rate, and the period of each.
inline constexpr int kFramesPerSecond = 60;
inline constexpr std::int64_t kFramePeriodNs = 1'000'000'000 / kFramesPerSecond;

// Nanoseconds between refreshes at the given rate (fractional rates such as
// 59.94 kept); a rate of 0 or less, or none at all (NaN: the display does
// not say, as under Xvfb), counts as 60 Hz.
std::int64_t RefreshPeriodNs(double refreshRateHz);

// The first point strictly after nowNs on the grid origin + n * period.
// Before the origin, the origin itself.
std::int64_t NextRefreshAfter(std::int64_t originNs, std::int64_t periodNs, std::int64_t nowNs);

// When the next frame is shown, the last one having been shown at
// previousNs (the origin before the first): the first refresh (origin + n *
// refreshPeriod) at or after the next frame instant (origin + k *
// kFramePeriodNs, the first after previousNs), or, when that instant has
// passed, the first refresh after nowNs. A frame more than a whole frame
// period late is given up and the frames go on from now, so a stall is not
// followed by a burst of frames.
std::int64_t NextFrameAfter(std::int64_t originNs, std::int64_t refreshPeriodNs, std::int64_t previousNs,
                            std::int64_t nowNs);

// CLOCK_MONOTONIC in nanoseconds.
std::int64_t MonotonicNowNs();

// Sleeps until the monotonic clock reaches deadlineNs (at once if it has),
// resuming after signals.
void SleepUntil(std::int64_t deadlineNs);

}  // namespace platform::desktop
