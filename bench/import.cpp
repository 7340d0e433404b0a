// Script import, next to a baseline that only reads the same file and splits it into lines:
// the script generated from a large project (10,000 files and 1,000 entries of every other
// kind), and a script whose [Setup] holds one line of a megabyte.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "large_project.h"
#include "model/storage.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "script/iss_generator.h"
#include "script/iss_importer.h"

namespace {

using namespace vellumark;

// A script file in the temporary folder for the life of one benchmark, written as the program
// writes scripts (UTF-8 with a byte-order mark).
class ScriptFile {
 public:
  ScriptFile(const std::string& name, const std::string& text)
      : path_(from_host(std::filesystem::temp_directory_path() /
                        ("vellumark-bench-" + std::to_string(getpid()) + "-" + name))) {
    atomic_write_text(path_, text, TextEncoding::Utf8Sig);
  }
  ~ScriptFile() { remove_file(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string long_line_script() {
  const std::string blanks(1 << 20, ' ');
  return "[Setup]\nAppName" + blanks + "=" + blanks + "Wide\nAppVersion=1\n";
}

void run_import(benchmark::State& state, const std::string& text) {
  const ScriptFile file("import.iss", text);
  for (auto _ : state) benchmark::DoNotOptimize(import_iss(file.path()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void run_read_and_split(benchmark::State& state, const std::string& text) {
  const ScriptFile file("split.iss", text);
  for (auto _ : state) benchmark::DoNotOptimize(split_lines(read_file_bytes(file.path())));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ImportLargeScript(benchmark::State& state) { run_import(state, generate(bench::large_project())); }
BENCHMARK(BM_ImportLargeScript)->Unit(benchmark::kMillisecond);

void BM_ReadAndSplitLargeScript(benchmark::State& state) {
  run_read_and_split(state, generate(bench::large_project()));
}
BENCHMARK(BM_ReadAndSplitLargeScript)->Unit(benchmark::kMillisecond);

void BM_ImportMegabyteLine(benchmark::State& state) { run_import(state, long_line_script()); }
BENCHMARK(BM_ImportMegabyteLine)->Unit(benchmark::kMillisecond);

void BM_ReadAndSplitMegabyteLine(benchmark::State& state) {
  run_read_and_split(state, long_line_script());
}
BENCHMARK(BM_ReadAndSplitMegabyteLine)->Unit(benchmark::kMillisecond);

}  // namespace
