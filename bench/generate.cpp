// Script generation on a large project, next to a baseline that only joins as many prepared
// lines as the script has.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "script/iss_generator.h"

namespace {

using namespace vellumark;

Project large_project() {
  Project p;
  p.main_executable = "C:\\Build\\App\\App.exe";
  p.installer_launch_sound = "C:\\Media\\start.wav";
  p.installer_complete_sound = "C:\\Media\\done.wav";
  p.script_defines = "#define MyVersion \"1.2.3\"\n#define Publisher \"Example\"";
  p.code_section = "function InitializeSetup(): Boolean;\nbegin\n  Result := True;\nend;";
  for (int i = 0; i < 10000; ++i) {
    const std::string n = std::to_string(i);
    p.files.push_back(FileEntry{.source = "C:\\Build\\App\\folder" + n + "\\file" + n + ".dat",
                                .destination = "{app}\\folder" + n,
                                .flags = "ignoreversion Sign",
                                .components = "main",
                                .recursive = i % 10 == 0,
                                .sign_mode = i % 2 ? "Sign file" : "Do not sign"});
  }
  for (int i = 0; i < 1000; ++i) {
    const std::string n = std::to_string(i);
    p.shortcuts.push_back(ShortcutEntry{.name = "Shortcut " + n, .location = "{group}\\"});
    p.registry.push_back(RegistryEntry{.subkey = "Software\\Example\\" + n, .value_name = "V" + n,
                                       .value_data = "{app}", .flags = "uninsdeletevalue"});
    p.run.push_back(RunEntry{.filename = "{app}\\tool" + n + ".exe", .flags = "runhidden"});
    p.uninstall_run.push_back(RunEntry{.filename = "{app}\\undo" + n + ".exe", .flags = "runhidden"});
    p.install_delete.push_back(DeleteEntry{.name = "{app}\\old" + n + ".log"});
    p.uninstall_delete.push_back(DeleteEntry{.name = "{app}\\cache" + n});
    p.languages.push_back(LanguageEntry{.name = "lang" + n, .messages_file = "compiler:Default.isl"});
    p.types.push_back(NameDescriptionEntry{.name = "type" + n, .description = "Type " + n});
    p.components.push_back(NameDescriptionEntry{.name = "comp" + n, .description = "Component " + n});
    p.tasks.push_back(TaskEntry{.name = "task" + n, .description = "Task " + n, .flags = "unchecked"});
  }
  return p;
}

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
