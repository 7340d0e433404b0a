// Script generation and import.
//   generate: generate() of the large project. Floor: the same final lines appended into one
//             reserved string.
//   import: import_iss() of the script generated from the large project, as the program writes
//           it (UTF-8 with a byte-order mark). Floor: the same file read and split into lines
//           as views, byte by byte.
//   import long line: the same for a script whose [Setup] holds one line of a megabyte.
#include <map>
#include <vector>

#include "floors.h"
#include "model/storage.h"
#include "platform/host_fs.h"
#include "script/iss_generator.h"
#include "script/iss_importer.h"
#include "support/large_inputs.h"

namespace vellumark::bench {
namespace {

namespace fs = std::filesystem;

struct Script {
  Project project;
  std::vector<std::string> lines;  // the generated lines, without their line feeds
  std::size_t bytes = 0;
  fs::path host;
};

Script make_script(Project project, const std::string& text, const std::string& name) {
  Script s{std::move(project), {}, text.size(), scratch_folder() / name};
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    s.lines.push_back(text.substr(start, end - start));
  atomic_write_text(from_host(s.host), text, TextEncoding::Utf8Sig);
  return s;
}

const Script& large_script(int size) {
  static std::map<int, Script> made;
  auto it = made.find(size);
  if (it == made.end()) {
    Project p = testing::large_project(size);
    const std::string text = generate(p);
    it = made.emplace(size, make_script(std::move(p), text, "script-" + std::to_string(size) + ".iss"))
             .first;
  }
  return it->second;
}

const Script& long_line_script(int bytes) {
  static const Script s = [bytes] {
    const std::string blanks(static_cast<std::size_t>(bytes), ' ');
    return make_script(Project{}, "[Setup]\nAppName" + blanks + "=" + blanks + "Wide\nAppVersion=1\n",
                       "long-line.iss");
  }();
  return s;
}

void run_generate(benchmark::State& state, int size) {
  const Script& s = large_script(size);
  for (auto _ : state) benchmark::DoNotOptimize(generate(s.project));
}

void generate_floor(benchmark::State& state, int size) {
  const Script& s = large_script(size);
  for (auto _ : state) {
    std::string text;
    text.reserve(s.bytes);
    for (const std::string& line : s.lines) {
      text += line;
      text += '\n';
    }
    benchmark::DoNotOptimize(text);
  }
}

void import_file(benchmark::State& state, const Script& s) {
  const std::string path = from_host(s.host);
  for (auto _ : state) benchmark::DoNotOptimize(import_iss(path));
}

void read_and_split(benchmark::State& state, const Script& s) {
  for (auto _ : state) {
    const std::string bytes = read_whole_file(s.host);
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

const Registration registered([] {
  add_operation("generate", 6, run_generate, generate_floor);
  add_operation(
      "import", 4, [](benchmark::State& state, int size) { import_file(state, large_script(size)); },
      [](benchmark::State& state, int size) { read_and_split(state, large_script(size)); });
  add_operation(
      "import long line", 4,
      [](benchmark::State& state, int bytes) { import_file(state, long_line_script(bytes)); },
      [](benchmark::State& state, int bytes) { read_and_split(state, long_line_script(bytes)); },
      {1 << 20});
});

}  // namespace
}  // namespace vellumark::bench
