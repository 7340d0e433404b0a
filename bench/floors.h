#pragma once
// Each operation is timed next to its floor: the least any implementation must do to give the
// same result (write the same bytes, parse the same text, ...). The program prints, after
// Google Benchmark's own lines, a table of each operation's time over its floor's at every
// size, from the fastest of several rounds of the two taken in turn.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace vellumark::bench {

/// The sizes operations are timed at, as file entries of the large project.
inline constexpr int SIZES[] = {1000, 10000, 100000};

/// One timed loop; `size` is the argument it is registered with.
using Loop = std::function<void(benchmark::State& state, int size)>;

/// Registers `operation` and its floor at every size in `sizes`; `goal` is the largest ratio
/// of the two that is wanted.
void add_operation(std::string_view operation, double goal, const Loop& run, const Loop& floor,
                   std::initializer_list<int> sizes = {SIZES[0], SIZES[1], SIZES[2]});

/// A folder for the files of the benchmarks, removed when the program ends.
const std::filesystem::path& scratch_folder();

/// The whole file, read with one system call after its size is known.
std::string read_whole_file(const std::filesystem::path& path);

/// Registers the operations of one source file before main runs.
struct Registration {
  explicit Registration(void (*add)()) { add(); }
};

}  // namespace vellumark::bench
