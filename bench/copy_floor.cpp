// Times memcpy of given byte counts: the floor that moving those bytes once
// costs on this machine now (bench/measure sets a frame's cost against the
// copy of the bytes that changed in it, timed in the same run).
//
//   copy_floor BYTES...
//
// For each count, the median over many copies from one buffer to another of
// that size, both already touched (warm, as a frame's pixels are when they
// are sent); prints one JSON line: {"BYTES": nanoseconds, ...}.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

double MedianCopyNs(std::size_t bytes) {
  std::vector<unsigned char> from(bytes, 1);
  std::vector<unsigned char> to(bytes, 2);
  // Enough copies for a steady figure in well under a second at any size.
  const int copies = static_cast<int>(std::clamp<std::size_t>((std::size_t{256} << 20) / (bytes + 1), 21, 2001));
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(copies));
  for (int i = 0; i < copies; ++i) {
    from[static_cast<std::size_t>(i) % bytes] = static_cast<unsigned char>(i);
    const std::int64_t start = NowNs();
    std::memcpy(to.data(), from.data(), bytes);
    asm volatile("" : : "r"(to.data()) : "memory");
    times.push_back(static_cast<double>(NowNs() - start));
  }
  std::nth_element(times.begin(), times.begin() + copies / 2, times.end());
  return times[static_cast<std::size_t>(copies / 2)];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: copy_floor BYTES...\n");
    return 2;
  }
  std::printf("{");
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    const unsigned long long bytes = std::strtoull(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || bytes == 0 || bytes > (1ull << 32)) {
      std::fprintf(stderr, "copy_floor: not a byte count: %s\n", argv[i]);
      return 2;
    }
    std::printf("%s\"%llu\": %.1f", i > 1 ? ", " : "", bytes, MedianCopyNs(static_cast<std::size_t>(bytes)));
  }
  std::printf("}\n");
  return 0;
}
