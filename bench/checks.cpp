// Validation and compiler-log parsing.
//   validation: validate_project() of the large project without the file-system checks. Floor:
//               one pass that reads every byte of every entry's text fields.
//   log parse: parse_build_errors() of a log of ten lines per file entry (100,000 at the middle
//              size), one in twenty an error. Floor: the log split into lines as views, each
//              trimmed.
#include <map>
#include <vector>

#include "checks/build_errors.h"
#include "checks/validation.h"
#include "floors.h"
#include "support/large_inputs.h"

namespace vellumark::bench {
namespace {

const Project& project(int size) {
  static std::map<int, Project> made;
  auto it = made.find(size);
  if (it == made.end()) it = made.emplace(size, testing::large_project(size)).first;
  return it->second;
}

const std::string& build_log(int size) {
  static std::map<int, std::string> made;
  auto it = made.find(size);
  if (it == made.end()) it = made.emplace(size, testing::large_build_log(10 * size)).first;
  return it->second;
}

void validation(benchmark::State& state, int size) {
  const Project& p = project(size);
  for (auto _ : state) benchmark::DoNotOptimize(validate_project(p, false));
}

// Adds up the bytes of every text field of every entry in `entries`.
template <class Entry>
unsigned read_texts(const std::vector<Entry>& entries) {
  std::vector<std::string Entry::*> texts;
  for (const auto& field : Entry::fields())
    if (const auto* text = std::get_if<std::string Entry::*>(&field.member)) texts.push_back(*text);
  unsigned sum = 0;
  for (const Entry& e : entries)
    for (const auto text : texts)
      for (const char c : e.*text) sum += static_cast<unsigned char>(c);
  return sum;
}

void validation_floor(benchmark::State& state, int size) {
  const Project& p = project(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(read_texts(p.files) + read_texts(p.shortcuts) + read_texts(p.registry) +
                             read_texts(p.run) + read_texts(p.uninstall_run) +
                             read_texts(p.install_delete) + read_texts(p.uninstall_delete) +
                             read_texts(p.languages) + read_texts(p.types) +
                             read_texts(p.components) + read_texts(p.tasks));
  }
}

void log_parse(benchmark::State& state, int size) {
  const std::string& log = build_log(size);
  for (auto _ : state) benchmark::DoNotOptimize(parse_build_errors(log));
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

void log_parse_floor(benchmark::State& state, int size) {
  const std::string& log = build_log(size);
  for (auto _ : state) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= log.size(); ++i) {
      if (i < log.size() && log[i] != '\n') continue;
      std::string_view line(log.data() + start, i - start);
      while (!line.empty() && blank(line.front())) line.remove_prefix(1);
      while (!line.empty() && blank(line.back())) line.remove_suffix(1);
      lines.push_back(line);
      start = i + 1;
    }
    benchmark::DoNotOptimize(lines);
  }
}

const Registration registered([] {
  add_operation("validation", 3, validation, validation_floor);
  add_operation("log parse", 3, log_parse, log_parse_floor);
});

}  // namespace
}  // namespace vellumark::bench
