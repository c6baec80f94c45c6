/*
 * Answers tick readings from the monotonic clock or from one process-wide fake, chosen by its
 * inUse flag. The setters switch the fake on, and UseRealTick overwrites it with a default one.
 * Only GetTickCount applies the step, so CurrentTick can look without moving time.
 */
#include "kernel/tick_count.h"

#include <cstdint>
#include <ctime>

namespace platform {
namespace {

struct FakeClock {
  bool inUse = false;
  DWORD tick = 0;
  DWORD stepPerRead = 0;
};

FakeClock& Fake() {
  static FakeClock clock;
  return clock;
}

}  // namespace

DWORD MonotonicTick() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Unsigned arithmetic throughout: the cut to 32 bits is the wrap.
  const std::uint64_t milliseconds =
      static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<DWORD>(milliseconds);
}

DWORD CurrentTick() { return Fake().inUse ? Fake().tick : MonotonicTick(); }

void SetFakeTick(DWORD tick) {
  Fake().inUse = true;
  Fake().tick = tick;
}

void AdvanceFakeTick(DWORD milliseconds) {
  FakeClock& clock = Fake();
  // SetFakeTick writes the same static object that clock refers to, so the addition below starts
  // from the real reading.
  if (!clock.inUse) SetFakeTick(MonotonicTick());
  clock.tick += milliseconds;  // DWORD: wraps modulo 2^32
}

void SetFakeTickStepPerRead(DWORD milliseconds) {
  FakeClock& clock = Fake();
  if (!clock.inUse) SetFakeTick(MonotonicTick());
  clock.stepPerRead = milliseconds;
}

void UseRealTick() { Fake() = FakeClock{}; }
bool FakeTickInUse() { return Fake().inUse; }

}  // namespace platform

DWORD WINAPI GetTickCount(void) {
  platform::FakeClock& clock = platform::Fake();
  if (!clock.inUse) return platform::MonotonicTick();
  // The tick before the step is returned: from 100 with a step of 16, reads give 100, 116, 132.
  const DWORD tick = clock.tick;
  clock.tick += clock.stepPerRead;  // wraps modulo 2^32
  return tick;
}
