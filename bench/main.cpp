// The benchmark program: Google Benchmark's runner with rounds taken in turn by default, and a
// reporter that ends its output with the table of ratios to the floors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <vector>

#include "floors.h"

namespace vellumark::bench {

namespace {

// add_operation names the floor's benchmark with the operation's name plus this suffix, and
// Finalize looks the floor up by the same concatenation, so both must stay in step.
constexpr std::string_view FLOOR_SUFFIX = " floor";

// Kept in registration order, which is the order of the table's rows.
struct Operation {
  std::string name;
  double goal;
  std::vector<int> sizes;
};

// A function-local static, so registrations run from other files' static initializers before main
// find the list already constructed.
std::vector<Operation>& operations() {
  static std::vector<Operation> list;
  return list;
}

// Given to ComputeStatistics as "min": with rounds of 12, 11 and 13 ms it reports 11.
double fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

// Google Benchmark's console lines, then one row per operation and size: the fastest round of
// the operation, of its floor, and their ratio against the goal.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps the lowest time per name and argument from single rounds or from "min" aggregates, so
  // the table is filled whether or not only aggregates are reported; failed runs are skipped.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool round = run.run_type == Run::RT_Iteration;
      if (run.error_occurred || !(round || run.aggregate_name == "min")) continue;
      const auto key = std::make_pair(run.run_name.function_name, run.run_name.args);
      const double ms = run.GetAdjustedRealTime();
      const auto [it, added] = best_.emplace(key, ms);
      if (!added) it->second = std::min(it->second, ms);
    }
  }

  // A row is printed only if both the operation and its floor ran, for example under a filter; 30
  // ms over 10 ms prints 3.0x, and a goal of 3 is "over" only when the ratio is strictly above it.
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::FILE* out = stdout;
    std::fflush(out);
    std::fprintf(out, "\n%-22s %8s %12s %12s %8s %6s\n", "operation", "size", "time (ms)",
                 "floor (ms)", "ratio", "goal");
    for (const Operation& op : operations()) {
      for (int size : op.sizes) {
        const auto time = best_.find({op.name, std::to_string(size)});
        const auto floor = best_.find({op.name + std::string(FLOOR_SUFFIX), std::to_string(size)});
        if (time == best_.end() || floor == best_.end()) continue;
        const double ratio = time->second / floor->second;
        std::fprintf(out, "%-22s %8d %12.3f %12.3f %7.1fx %5.1fx%s\n", op.name.c_str(), size,
                     time->second, floor->second, ratio, op.goal, ratio > op.goal ? "  over" : "");
      }
    }
  }

 private:
  // Keyed by function name and argument text; the argument is the size in decimal, as Arg set it.
  std::map<std::pair<std::string, std::string>, double> best_;
};

}  // namespace

// The lambda copies the loop, so the benchmark keeps it after this call returns; Arg(size) puts
// the size into the run name that Finalize matches with to_string(size).
void add_operation(std::string_view operation, double goal, const Loop& run, const Loop& floor,
                   std::initializer_list<int> sizes) {
  operations().push_back({std::string(operation), goal, sizes});
  for (const auto& [name, loop] : {std::pair{std::string(operation), run},
                                   std::pair{std::string(operation) + std::string(FLOOR_SUFFIX),
                                             floor}}) {
    for (int size : sizes) {
      benchmark::RegisterBenchmark(name.c_str(),
                                   [loop = loop, size](benchmark::State& state) { loop(state, size); })
          ->Arg(size)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->ComputeStatistics("min", fastest);
    }
  }
}

// Made on the first call; the static's destructor removes the folder at exit, ignoring errors, and
// the process id keeps runs at the same time apart.
const std::filesystem::path& scratch_folder() {
  struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("vellumark-bench-" + std::to_string(getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

// One read of st_size bytes; if fewer come back it throws rather than reading again.
std::string read_whole_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) throw std::runtime_error("cannot read " + path.string());
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  const ssize_t n = ::read(fd, bytes.data(), bytes.size());
  ::close(fd);
  if (n != info.st_size) throw std::runtime_error("short read of " + path.string());
  return bytes;
}

}  // namespace vellumark::bench

// Nine rounds of every benchmark in random turn and only their summaries shown, unless the
// command line says otherwise (a later flag wins over these).
int main(int argc, char** argv) {
  // The flags are writable arrays because Initialize takes non-const char pointers.
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=9";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {repetitions, interleave, aggregates});
  // Initialize removes the flags it knows and lowers count; anything left is unknown, and the
  // program exits with 1.
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  vellumark::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
