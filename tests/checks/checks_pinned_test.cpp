// Validation issues and compiler-log records, pinned by SHA-256 values taken from an earlier
// implementation, on the large benchmark inputs and on texts with every kind of line break,
// stray bytes and letters whose lower case is not ASCII.
#include <gtest/gtest.h>

#include <string>

#include "checks/build_errors.h"
#include "checks/validation.h"
#include "support/large_inputs.h"
#include "support/pinned.h"

namespace vellumark {
namespace {

using testing::fingerprint;

// Each issue becomes one '|'-separated line, so the hash pins the count, the order and the exact
// text of every issue.
std::string issues_text(const std::vector<ValidationIssue>& issues) {
  std::string text;
  for (const auto& i : issues)
    text += i.severity() + "|" + i.category() + "|" + i.field() + "|" + i.message() + "\n";
  return text;
}

// The project mixes case-only duplicates of sources, task and component names that differ only in
// case or are not declared, blank and whitespace-only sources, a wildcard and a '|' in a name.
Project tricky_project() {
  Project p;
  p.app_id = "{{00000000-0000-4000-8000-000000000000}}";
  p.app_version = "1.0 \xC3\xA9";
  // The literal is split because a hex escape takes every hex digit that follows it, so "E" would
  // otherwise join the escape.
  p.output_base_filename =
      "Setup.\xC4\xB0"
      "EXE";
  p.output_dir = " .. ";
  p.script_defines =
      "#define A \"1\n#define\xC2\x85"
      "bad line\xE2\x80\xA8#define B \xFF\r\n; c";
  p.installer_launch_sound = "C:\\S\\Done.wav";
  p.installer_complete_sound = "D:/T/DONE.WAV";
  p.sign_command = "signtool /P secret";
  p.sign_enabled = true;
  p.sign_tool_name = "\xC2\xA0";
  const char* sources[] = {
      "C:\\\xC3\x89\\a.exe", "c:\\\xC3\xA9\\A.EXE", "",         "  ", "{app}\\x",
      "C:\\dir\\*",          "C:\\bad|name",        "C:\\a\xFF"};
  // Each source gets the same destination, tasks and components, so every reference problem
  // repeats once for each entry.
  for (const char* source : sources)
    p.files.push_back(FileEntry{.source = source,
                                .destination = "{APP}",
                                .tasks = "DesktopIcon T1 t\xC4\xB0 unknown\xC2\xA0x",
                                .components = "Main MAIN main\xE2\x80\xA8y"});
  p.tasks.push_back(TaskEntry{.name = "t1"});
  p.tasks.push_back(TaskEntry{.name = "T\xC4\xB0"});
  p.components.push_back(NameDescriptionEntry{.name = "main"});
  p.shortcuts.push_back(ShortcutEntry{.tasks = "T1", .components = "none"});
  p.registry.push_back(RegistryEntry{.components = "\xFF"});
  p.run.push_back(RunEntry{.tasks = "x\xC2\x85y"});
  return p;
}

// The tricky project runs both with and without check_files, so the hash also pins the issues that
// come only from file checks.
TEST(ChecksPinned, ValidationIssues) {
  const struct {
    const char* name;
    Project project;
    bool check_files;
    const char* sha256;
  } cases[] = {
      {"large", testing::large_project(), false,
       "769bc77f20e498200e11558107fd376b00a840f9c6cb2bf624dee6053d32c186"},
      {"tricky", tricky_project(), false,
       "8f6396bd2a4f3cb4cc5aad0bac3333a258bd8050881005d02bae8d81995530d4"},
      {"tricky with file checks", tricky_project(), true,
       "fddbc33614489120562c835a29b5c2cea804ed2c19b155a8e617416d631ecc92"},
  };
  for (const auto& c : cases) {
    const std::string text = issues_text(validate_project(c.project, c.check_files));
    // A mismatch prints the case name and at most the first 6000 characters, enough to see the
    // change without flooding the log.
    EXPECT_EQ(fingerprint(text), c.sha256) << c.name << "\n" << text.substr(0, 6000);
  }
}

// The log is split on each break kind, and every record is hashed as its line number, message and
// raw text.
TEST(ChecksPinned, CompilerLogRecords) {
  const struct {
    const char* name;
    std::string log;
    const char* sha256;
  } cases[] = {
      {"large", testing::large_build_log(100000),
       "8d10f6e3d9d4b73b8dee56c4765f67c3beb6993ae50b5ceb971540b40d3045d9"},
      {"line breaks of every kind and stray bytes",
       std::string(
           "  Error: a \xC2\xA0\r\nError on line 3 in C:\\x.iss: m\xC2\x85Line 4: b\xE2\x80\xA8"
           "x.iss(5):c\xE2\x80\xA9\xFF"
           "Error in Z:\\q.iss: \xC3\x28\x0b(6) : d\x0c"
           "Error on line 7:\x1c\x1d\x1eLine 8: Including file: y\x1fLine 9 : no\r"
           "\rERROR ON LINE 10 IN X: \xE3\x80\x80M\xE3\x80\x80\n") +
           std::string("Error: nul\0inside\n", 18),
       // The stray byte before "Error in Z:\\q.iss" keeps that line from being an error.
       "c38e80c454ba333cb336ea287cfebe9bb05c3cc57ea5c1e19c2e8c8db8393213"},
  };
  for (const auto& c : cases) {
    std::string text;
    for (const auto& e : parse_build_errors(c.log))
      text +=
          (e.line() ? std::to_string(*e.line()) : "-") + "|" + e.message() + "|" + e.raw() + "\n";
    EXPECT_EQ(fingerprint(text), c.sha256) << c.name << "\n" << text.substr(0, 6000);
  }
}

}  // namespace
}  // namespace vellumark
