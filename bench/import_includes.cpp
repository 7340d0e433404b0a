// Imports of scripts whose includes once made the import take minutes: each file's effect is
// worked out once, however often it is included, so the time goes with what is read.
//   import 15 MiB included: a script of N lines that each include one 15 MiB file of [Files]
//                           entries (N = 1,000 and 10,000). Floor: the script and the file read
//                           once each and split into lines.
//   import 12 B included: a script of N lines that each include a 12-byte file holding one
//                         #define (N = 100,000). Floor: the same.
//   import files in a mesh: N files that each include the other N - 1, all included by the
//                           script (N = 256). Floor: every file read once and split into lines.
// The floors of the last two read a few bytes per #include line, which the import looks up,
// follows and places among the names: it stays some tens of times their time, and far under a
// second.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "floors.h"
#include "platform/host_fs.h"
#include "script/iss_importer.h"

namespace vellumark::bench {
namespace {

namespace fs = std::filesystem;

const std::string HEAD = "[Setup]\nAppName=Hostile\nAppVersion=1\nDefaultDirName={autopf}\\Hostile\n[Files]\n";

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// A folder of its own for a case: its script and the files it includes.
struct Case {
  fs::path script;
  std::vector<fs::path> read;  // every file the least import reads, each once
};

const Case& large_file_case(int times) {
  static std::map<int, Case> made;
  auto it = made.find(times);
  if (it != made.end()) return it->second;
  const fs::path dir = scratch_folder() / ("large-included-" + std::to_string(times));
  static const std::string entries = [] {
    std::string text;
    for (int k = 0; text.size() < (15u << 20) - 64; ++k)
      text += "Source: \"bin\\file" + std::to_string(k) + ".dll\"; DestDir: \"{app}\\bin\"\n";
    return text;
  }();
  write(dir / "entries.iss", entries);
  std::string script = HEAD;
  for (int k = 0; k < times; ++k) script += "#include \"entries.iss\"\n";
  write(dir / "setup.iss", script);
  return made.emplace(times, Case{dir / "setup.iss", {dir / "setup.iss", dir / "entries.iss"}}).first->second;
}

const Case& small_file_case(int times) {
  static std::map<int, Case> made;
  auto it = made.find(times);
  if (it != made.end()) return it->second;
  const fs::path dir = scratch_folder() / ("small-included-" + std::to_string(times));
  write(dir / "twelve.iss", "#define A 1\n");
  std::string script = HEAD;
  for (int k = 0; k < times; ++k) script += "#include \"twelve.iss\"\n";
  write(dir / "setup.iss", script);
  return made.emplace(times, Case{dir / "setup.iss", {dir / "setup.iss", dir / "twelve.iss"}}).first->second;
}

const Case& mesh_case(int files) {
  static std::map<int, Case> made;
  auto it = made.find(files);
  if (it != made.end()) return it->second;
  const fs::path dir = scratch_folder() / ("mesh-" + std::to_string(files));
  Case c{dir / "setup.iss", {dir / "setup.iss"}};
  const auto name = [](int f) {
    std::string text = std::to_string(f);
    text.insert(0, 1, 'f');
    return text + ".iss";
  };
  std::string script = HEAD;
  for (int f = 0; f < files; ++f) {
    std::string others;
    for (int g = 0; g < files; ++g)
      if (g != f) others += "#include \"" + name(g) + "\"\n";
    const fs::path file = dir / name(f);
    write(file, others);
    c.read.push_back(file);
    script += "#include \"" + name(f) + "\"\n";
  }
  write(c.script, script);
  return made.emplace(files, std::move(c)).first->second;
}

void import_case(benchmark::State& state, const Case& c) {
  const std::string path = from_host(c.script);
  for (auto _ : state) benchmark::DoNotOptimize(import_iss(path));
}

void read_case(benchmark::State& state, const Case& c) {
  for (auto _ : state) {
    for (const fs::path& file : c.read) {
      const std::string bytes = read_whole_file(file);
      std::vector<std::string_view> lines;
      std::size_t start = 0;
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
          lines.emplace_back(bytes.data() + start, i - start);
          start = i + 1;
        }
      }
      benchmark::DoNotOptimize(lines);
    }
  }
}

const Registration registered([] {
  add_operation(
      "import 15 MiB included", 10,
      [](benchmark::State& state, int times) { import_case(state, large_file_case(times)); },
      [](benchmark::State& state, int times) { read_case(state, large_file_case(times)); },
      {1000, 10000});
  add_operation(
      "import 12 B included", 50,
      [](benchmark::State& state, int times) { import_case(state, small_file_case(times)); },
      [](benchmark::State& state, int times) { read_case(state, small_file_case(times)); },
      {100000});
  add_operation(
      "import files in a mesh", 50,
      [](benchmark::State& state, int files) { import_case(state, mesh_case(files)); },
      [](benchmark::State& state, int files) { read_case(state, mesh_case(files)); }, {256});
});

}  // namespace
}  // namespace vellumark::bench
