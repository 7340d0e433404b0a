/*
 * Builds the project afresh on each call and returns it by value, so each caller gets its own copy
 * to read or change. The loop index, turned into text once per entry, is put into every name and
 * path, so no two entries of one kind share a source, name, subkey or file name.
 */
#pragma once
// A large project for the benchmarks: 10,000 file entries (every tenth recursive, every other
// one signed) and 1,000 entries of every other kind, with defines, both installer sounds, a
// main executable and some [Code].
#include <string>

#include "model/model.h"

namespace vellumark::bench {

inline Project large_project() {
  Project p;
  p.main_executable = "C:\\Build\\App\\App.exe";
  p.installer_launch_sound = "C:\\Media\\start.wav";
  p.installer_complete_sound = "C:\\Media\\done.wav";
  p.script_defines = "#define MyVersion \"1.2.3\"\n#define Publisher \"Example\"";
  p.code_section = "function InitializeSetup(): Boolean;\nbegin\n  Result := True;\nend;";
  for (int i = 0; i < 10000; ++i) {
    const std::string n = std::to_string(i);
    // File 3 gets "Sign file" because 3 % 2 is nonzero, and file 4 gets "Do not sign"; files 0,
    // 10, 20 and so on are recursive, 1,000 of the 10,000.
    p.files.push_back(FileEntry{.source = "C:\\Build\\App\\folder" + n + "\\file" + n + ".dat",
                                .destination = "{app}\\folder" + n,
                                .flags = "ignoreversion Sign",
                                .components = "main",
                                .recursive = i % 10 == 0,
                                .sign_mode = i % 2 ? "Sign file" : "Do not sign"});
  }
  // One loop fills all ten other lists, so each holds exactly 1,000 entries and entry k of every
  // list carries the same number k.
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

}  // namespace vellumark::bench
