// Pacing frames to the display's refresh without spinning: the refreshes are
// a fixed grid of instants on the monotonic clock, and a flip sleeps until
// the next one with an absolute deadline, so no drift builds up and a late
// frame simply takes the next refresh.
#pragma once

#include <cstdint>

namespace platform::desktop {

// Nanoseconds between refreshes at the given rate; a rate of 0 or less (the
// display does not say, as under Xvfb) counts as 60 Hz.
std::int64_t RefreshPeriodNs(int refreshRateHz);

// The first refresh strictly after nowNs on the grid origin + n * period.
// Before the origin, the origin itself.
std::int64_t NextRefreshAfter(std::int64_t originNs, std::int64_t periodNs, std::int64_t nowNs);

// CLOCK_MONOTONIC in nanoseconds.
std::int64_t MonotonicNowNs();

// Sleeps until the monotonic clock reaches deadlineNs (at once if it has),
// resuming after signals.
void SleepUntil(std::int64_t deadlineNs);

}  // namespace platform::desktop
