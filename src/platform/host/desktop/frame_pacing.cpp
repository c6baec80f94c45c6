#include "host/desktop/frame_pacing.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace platform::desktop {
namespace {
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
// Faster than any display: a period of at least a millisecond.
constexpr double kFastestRefreshHz = 1000.0;
}  // namespace

std::int64_t RefreshPeriodNs(double refreshRateHz) {
  // Written so that NaN fails the test too.
  if (!(refreshRateHz > 0.0)) return kFramePeriodNs;
  if (refreshRateHz > kFastestRefreshHz) refreshRateHz = kFastestRefreshHz;
  if (refreshRateHz == static_cast<double>(static_cast<int>(refreshRateHz)))
    return kNsPerSecond / static_cast<int>(refreshRateHz);  // whole rates exactly as the frames' own
  return static_cast<std::int64_t>(static_cast<double>(kNsPerSecond) / refreshRateHz);
}

std::int64_t NextRefreshAfter(std::int64_t originNs, std::int64_t periodNs, std::int64_t nowNs) {
  if (periodNs <= 0 || nowNs < originNs) return originNs;
  const std::int64_t elapsedPeriods = (nowNs - originNs) / periodNs;
  return originNs + (elapsedPeriods + 1) * periodNs;
}

std::int64_t NextFrameAfter(std::int64_t originNs, std::int64_t refreshPeriodNs, std::int64_t previousNs,
                            std::int64_t nowNs) {
  std::int64_t frame = NextRefreshAfter(originNs, kFramePeriodNs, previousNs);
  if (nowNs - frame >= kFramePeriodNs) frame = NextRefreshAfter(originNs, kFramePeriodNs, nowNs);
  // The first refresh at or after the frame's instant, and after now.
  return NextRefreshAfter(originNs, refreshPeriodNs, std::max(frame - 1, nowNs));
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
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace platform::desktop
