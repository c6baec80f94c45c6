// The C runtime's pseudo-random generator, as the platform's C runtime
// documents it: state = state * 214013 + 2531011 (mod 2^32), each draw the
// bits 16..30 of the new state (0..32767), initial seed 1. A seed therefore
// gives the same sequence on Linux as in the Windows build.
//
// glibc's rand draws up to 2^31 - 1 from another sequence. Rather than touch
// the saver's code, the layer defines rand and srand itself: an ELF program's
// own definition takes precedence over the C library's for every caller in
// the program (std::rand and ::rand alike), and this archive is linked before
// the C library, so programs linked with quorvalin_platform get this
// generator. Both live in this one file so that a program never ends up with
// one from here and the other from glibc.
#include <cstdint>
#include <cstdlib>

#include "kernel/call_log.h"

namespace {
// One state for the process: the saver draws from one thread only.
std::uint32_t randomState = 1;
}  // namespace

// noexcept matches the C library's declaration in <cstdlib>.
extern "C" void srand(unsigned int seed) noexcept {
  platform::LoggedCall call("srand(%u)", seed);
  randomState = seed;
}

extern "C" int rand(void) noexcept {
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int>((randomState >> 16) & 0x7FFFu);
}
