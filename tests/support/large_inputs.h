#pragma once
// Large inputs shared by the benchmarks and the tests that pin outputs: a project of a given
// number of file entries, and a compiler log of a given number of lines.
#include <cstdio>
#include <string>

#include "model/model.h"

namespace vellumark::testing {

/// `files` file entries (every tenth recursive, every other one signed) and a tenth as many
/// entries of every other kind, with defines, both installer sounds, a main executable, some
/// [Code] and a fixed application id, so that equal sizes give equal projects.
inline Project large_project(int files = 10000) {
  Project p;
  p.app_id = "{{5C0FFEE0-1234-4ABC-9DEF-0123456789AB}}";
  p.main_executable = "C:\\Build\\App\\App.exe";
  p.installer_launch_sound = "C:\\Media\\start.wav";
  p.installer_complete_sound = "C:\\Media\\done.wav";
  p.script_defines = "#define MyVersion \"1.2.3\"\n#define Publisher \"Example\"";
  p.code_section = "function InitializeSetup(): Boolean;\nbegin\n  Result := True;\nend;";
  for (int i = 0; i < files; ++i) {
    const std::string n = std::to_string(i);
    p.files.push_back(FileEntry{.source = "C:\\Build\\App\\folder" + n + "\\file" + n + ".dat",
                                .destination = "{app}\\folder" + n,
                                .flags = "ignoreversion Sign",
                                .components = "main",
                                .recursive = i % 10 == 0,
                                .sign_mode = i % 2 ? "Sign file" : "Do not sign"});
  }
  for (int i = 0; i < files / 10; ++i) {
    const std::string n = std::to_string(i);
    p.shortcuts.push_back(ShortcutEntry{.name = "Shortcut " + n, .location = "{group}\\"});
    p.registry.push_back(RegistryEntry{.subkey = "Software\\Example\\" + n,
                                       .value_name = "V" + n,
                                       .value_data = "{app}",
                                       .flags = "uninsdeletevalue"});
    p.run.push_back(RunEntry{.filename = "{app}\\tool" + n + ".exe", .flags = "runhidden"});
    p.uninstall_run.push_back(
        RunEntry{.filename = "{app}\\undo" + n + ".exe", .flags = "runhidden"});
    p.install_delete.push_back(DeleteEntry{.name = "{app}\\old" + n + ".log"});
    p.uninstall_delete.push_back(DeleteEntry{.name = "{app}\\cache" + n});
    p.languages.push_back(
        LanguageEntry{.name = "lang" + n, .messages_file = "compiler:Default.isl"});
    p.types.push_back(NameDescriptionEntry{.name = "type" + n, .description = "Type " + n});
    p.components.push_back(
        NameDescriptionEntry{.name = "comp" + n, .description = "Component " + n});
    p.tasks.push_back(
        TaskEntry{.name = "task" + n, .description = "Task " + n, .flags = "unchecked"});
  }
  return p;
}

/// A compiler log of `lines` CR LF lines in the forms the compiler writes while it packs files,
/// every twentieth an error line, taking each of the error forms in turn.
inline std::string large_build_log(int lines) {
  const char* const errors[] = {
      "Error on line %d in C:\\Build\\App\\setup.iss: Source file \"C:\\Build\\x.dat\" does not "
      "exist.",
      "Line %d: Column 3: Unknown identifier 'NoSuchFunction'",
      "C:\\Build\\App\\setup.iss(%d): Syntax error",
      "Error: Could not open file number %d",
      "Error in C:\\Build\\App\\setup.iss: Required [Setup] section directive %d not specified.",
  };
  std::string log;
  log.reserve(static_cast<std::size_t>(lines) * 64);
  char line[256];
  for (int i = 0; i < lines; ++i) {
    if (i % 20 == 19) {
      std::snprintf(line, sizeof line, errors[(i / 20) % 5], i);
    } else if (i % 4 == 0) {
      std::snprintf(line, sizeof line, "Parsing [Files] section, line %d", i);
    } else if (i % 4 == 1) {
      std::snprintf(line, sizeof line, "   Reading file: C:\\Build\\App\\folder%d\\file%d.dat", i,
                    i);
    } else {
      std::snprintf(line, sizeof line, "   Compressing: C:\\Build\\App\\folder%d\\file%d.dat", i,
                    i);
    }
    log += line;
    log += "\r\n";
  }
  return log;
}

}  // namespace vellumark::testing
