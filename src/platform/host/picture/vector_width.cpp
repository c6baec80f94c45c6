/*
 * Keeps one process-wide flag for the kernels' vector width, set on first use from processor and
 * environment, then read or replaced atomically.
 */
#include "host/picture/vector_width.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace platform::simd {
namespace {

bool AllowedByEnvironment() {
  const char* choice = std::getenv("QUORVALIN_VECTORS");
  // Only the exact text sse2 refuses; unset, empty or "SSE2" allows.
  return choice == nullptr || std::strcmp(choice, "sse2") != 0;
}

std::atomic<bool>& Chosen() {
  static std::atomic<bool> chosen{ProcessorHasAvx2() && AllowedByEnvironment()};
  return chosen;
}

}  // namespace

bool ProcessorHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

bool WideVectors() { return Chosen().load(std::memory_order_relaxed); }

// Without AVX2 the flag stays false even when wide is true.
void UseWideVectors(bool wide) { Chosen().store(wide && ProcessorHasAvx2(), std::memory_order_relaxed); }

}  // namespace platform::simd
