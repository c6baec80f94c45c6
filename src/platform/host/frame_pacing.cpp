/*
 * Turns a refresh rate into a period, finds the next instant on that grid and sleeps until it, all
 * in nanoseconds of one monotonic clock.
 */
#include "host/frame_pacing.h"

#include <cerrno>
#include <ctime>

namespace platform::desktop {
namespace {
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr int kFallbackRefreshHz = 60;
}  // namespace

std::int64_t RefreshPeriodNs(int refreshRateHz) {
  const int rate = refreshRateHz > 0 ? refreshRateHz : kFallbackRefreshHz;
  // Whole nanoseconds, rounded down: 60 Hz gives 16,666,666.
  return kNsPerSecond / rate;
}

std::int64_t NextRefreshAfter(std::int64_t originNs, std::int64_t periodNs, std::int64_t nowNs) {
  if (periodNs <= 0 || nowNs < originNs) return originNs;
  const std::int64_t elapsedPeriods = (nowNs - originNs) / periodNs;
  // The added period makes the result strictly later: origin 0, period 10 and now 20 give 30.
  return originNs + (elapsedPeriods + 1) * periodNs;
}

std::int64_t MonotonicNowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * kNsPerSecond + now.tv_nsec;
}

void SleepUntil(std::int64_t deadlineNs) {
  if (deadlineNs <= 0) return;
  timespec deadline{};
  deadline.tv_sec = static_cast<time_t>(deadlineNs / kNsPerSecond);
  deadline.tv_nsec = static_cast<long>(deadlineNs % kNsPerSecond);
  // The deadline is absolute, so an interrupted sleep can restart with the same value.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace platform::desktop
