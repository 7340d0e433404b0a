// Script generation on a large project, next to a baseline that only joins as many prepared
// lines as the script has.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "large_project.h"
#include "script/iss_generator.h"

namespace {

using namespace vellumark;
using vellumark::bench::large_project;

void BM_Generate(benchmark::State& state) {
  const Project p = large_project();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = generate(p);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Generate)->Unit(benchmark::kMillisecond);

// The floor: the same lines of the same script, already made, only joined into one text.
void BM_JoinPreparedLines(benchmark::State& state) {
  const std::vector<std::string> lines = split_lines(generate(large_project()));
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = join(lines, "\n");
    text += '\n';
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_JoinPreparedLines)->Unit(benchmark::kMillisecond);

}  // namespace
