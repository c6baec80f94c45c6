// Renders a given number of frames of one workload, for counting
// instructions with callgrind: the difference between two frame counts,
// divided by the difference of the counts, is one frame's cost.
//   frame_count <baseline|ours|composed|compose-floor|presented-WxH> <frames>
#include <cstdio>
#include <cstdlib>

#include "frame_workloads.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <workload> <frames>\n", argv[0]);
    return 2;
  }
  auto workload = bench::MakeWorkload(argv[1]);
  if (!workload) {
    std::fprintf(stderr, "unknown workload: %s\n", argv[1]);
    return 2;
  }
  const long frames = std::strtol(argv[2], nullptr, 10);
  for (long i = 0; i < frames; ++i) workload->RenderFrame();
  return 0;
}
