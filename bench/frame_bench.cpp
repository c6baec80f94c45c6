// Times one frame of each workload (frame_workloads.h). Compare the figures
// as ratios to the baseline of the same run: the machines are shared.
#include <benchmark/benchmark.h>

#include "frame_workloads.h"

namespace {

void BM_Frame(benchmark::State& state, const std::string& name) {
  auto workload = bench::MakeWorkload(name);
  for (auto _ : state) workload->RenderFrame();
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  for (const std::string& name : bench::WorkloadNames())
    benchmark::RegisterBenchmark(("frame/" + name).c_str(), BM_Frame, name)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
