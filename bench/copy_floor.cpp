// Times memcpy of given byte counts: the floor that moving those bytes once
// costs on this machine now (bench/measure sets a frame's cost against the
// copy of the bytes that changed in it, timed in the same run).
//
//   copy_floor [--into BYTES] [--cold] BYTES...
//
// For each count, the median over many copies from one buffer to another.
// Without --into both are of that size and already touched: a warm copy,
// the caches holding both sides. With --into D the destination is a buffer
// of D bytes (a screen's framebuffer) and each copy goes to the next part of
// it, as a server's copies of successive frames land all over its screen;
// the source stays warm (pixels a program has just written). With --cold,
// before each copy the caches are filled with other memory (more than the
// machine's last-level cache holds), as a server woken once a frame finds
// them on a busy machine: neither side is cached. Prints one JSON line:
// {"BYTES": nanoseconds, ...}.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// More than any last-level cache of these machines.
constexpr std::size_t kEvictBytes = std::size_t{128} << 20;

// Touches every line of other memory, so that the caches hold none of the
// copy's.
void Evict(std::vector<unsigned char>& other) {
  for (std::size_t i = 0; i < other.size(); i += 64) other[i] = static_cast<unsigned char>(other[i] + 1);
  asm volatile("" : : "r"(other.data()) : "memory");
}

// into: the destination's size, at least bytes.
double MedianCopyNs(std::size_t bytes, std::size_t into, bool cold) {
  std::vector<unsigned char> from(bytes, 1);
  std::vector<unsigned char> to(into, 2);
  std::vector<unsigned char> other(cold ? kEvictBytes : 0, 3);
  // Enough copies for a steady figure in well under a second at any size,
  // and, into a larger destination, enough to go round it a few times;
  // cold copies are few (each is preceded by a sweep of the caches).
  const std::size_t rounds = into / bytes * 4;
  const int copies =
      cold ? 31
           : static_cast<int>(
                 std::clamp<std::size_t>(std::max((std::size_t{256} << 20) / (bytes + 1), rounds), 21, 2001));
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(copies));
  std::size_t at = 0;
  for (int i = 0; i < copies; ++i) {
    from[static_cast<std::size_t>(i) % bytes] = static_cast<unsigned char>(i);
    if (at + bytes > into) at = 0;
    if (cold) Evict(other);
    const std::int64_t start = NowNs();
    std::memcpy(to.data() + at, from.data(), bytes);
    asm volatile("" : : "r"(to.data()) : "memory");
    times.push_back(static_cast<double>(NowNs() - start));
    // The next copy lands where this one did not (rounded to whole lines).
    at += (bytes + 63) / 64 * 64;
  }
  std::nth_element(times.begin(), times.begin() + copies / 2, times.end());
  return times[static_cast<std::size_t>(copies / 2)];
}

bool ParseBytes(const char* text, unsigned long long& bytes) {
  char* end = nullptr;
  bytes = std::strtoull(text, &end, 10);
  return end != text && *end == '\0' && bytes > 0 && bytes <= (1ull << 32);
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  unsigned long long into = 0;
  bool cold = false;
  for (; first < argc && std::string(argv[first]).starts_with("--"); ++first) {
    const std::string option = argv[first];
    if (option == "--cold") {
      cold = true;
    } else if (option == "--into" && first + 1 < argc && ParseBytes(argv[first + 1], into)) {
      ++first;
    } else {
      first = argc;
      break;
    }
  }
  if (argc <= first) {
    std::fprintf(stderr, "usage: copy_floor [--into BYTES] [--cold] BYTES...\n");
    return 2;
  }
  std::printf("{");
  for (int i = first; i < argc; ++i) {
    unsigned long long bytes = 0;
    if (!ParseBytes(argv[i], bytes)) {
      std::fprintf(stderr, "copy_floor: not a byte count: %s\n", argv[i]);
      return 2;
    }
    const std::size_t size = static_cast<std::size_t>(bytes);
    std::printf("%s\"%llu\": %.1f", i > first ? ", " : "", bytes,
                MedianCopyNs(size, std::max<std::size_t>(size, static_cast<std::size_t>(into)), cold));
  }
  std::printf("}\n");
  return 0;
}
