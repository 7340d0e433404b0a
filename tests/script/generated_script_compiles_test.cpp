// Generated scripts are compiled by the real Inno Setup compiler.
#include <gtest/gtest.h>

#include <filesystem>

#include "script/iss_generator.h"
#include "script/pascal_snippets.h"
#include "support/iss_compile.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A tiny valid WAV file (PCM, mono, 8 kHz, a few samples of silence).
std::string wav_bytes() {
  // 0x80 is the midpoint of unsigned 8-bit samples, so these 16 bytes are silence.
  const std::string samples(16, '\x80');
  // Both helpers write little-endian, low byte first, as RIFF requires.
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  // The RIFF size counts "WAVE" (4), the fmt chunk (8 + 16) and the data header (8) before the
  // samples: 36 + 16 = 52 here. The fmt fields are PCM, 1 channel, 8000 samples/s, 8000 bytes/s (1
  // byte per sample), block align 1, 8 bits.
  return "RIFF" + u32(36 + samples.size()) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(8000) +
         u32(8000) + u16(1) + u16(8) + "data" + u32(samples.size()) + samples;
}

// Generates the script, compiles it inside dir, and expects exit code 0 plus
// Output\<output_base_filename>.exe. On failure the compiler output and the whole script are
// printed.
void expect_compiles(const TempDir& dir, const Project& p) {
  const std::string script = generate(p);
  const auto result = testing::compile_script_text(dir, script);
  EXPECT_EQ(result.exit_code, 0) << result.output << "\n--- script ---\n" << script;
  EXPECT_TRUE(fs::is_regular_file(dir.host() / "Output" / (p.output_base_filename + ".exe")))
      << result.output;
}

TEST(GeneratedScriptCompiles, DefaultProject) {
  VELLUMARK_REQUIRE_ISCC();
  TempDir dir;
  expect_compiles(dir, Project{});
}

// Every entry section filled, components, types and tasks referring to each other, both
// installer sounds, #define lines used in [Setup], custom [Setup] directives, a custom section,
// kept lines and every snippet that is a whole routine in [Code].
Project rich_project(const TempDir& dir) {
  // Every source is written before the project names it, because the compiler reads each one.
  // "Manual; v2.pdf" puts a semicolon and a space in a Source value. skip.txt lies in bin but does
  // not match *.dll.
  for (const char* name : {"src/App.exe", "src/readme.txt", "src/license.txt", "src/Manual; v2.pdf",
                           "src/data/a.dat", "src/data/sub/b.dat", "src/bin/deep/x.dll", "src/bin/deep/y.dll",
                           "src/bin/skip.txt", "src/kept.txt", "src/kept2.txt"}) {
    testing::write_file(dir.host() / name, std::string("content of ") + name);
  }
  testing::write_file(dir.host() / "media/start.wav", wav_bytes());
  // An apostrophe in the path of a sound file.
  testing::write_file(dir.host() / "media/Bob's done.wav", wav_bytes());
  const std::string src = dir.win("src");

  Project p;
  // app_version and publisher below are {#...} expansions of these symbols, so they resolve only
  // when these lines reach the script ahead of [Setup].
  p.script_defines =
      "#define MyVersion \"2.5.1\"\n#define public Publisher \"Example Co\"\n#ifndef Extra\n"
      "  #define Extra 1\n#endif";
  // Extra comes from script_defines, while LegacyName is defined within the custom text itself.
  p.custom_iss_sections =
      "#define LegacyName \"Legacy\"\n[Messages]\nBeveledLabel={#LegacyName} {#Extra}\n\n"
      "[CustomMessages]\nHello=Hello there";
  p.app_name = "Rich App";
  p.app_version = "{#MyVersion}";
  p.publisher = "{#Publisher}";
  p.publisher_url = "https://example.com";
  p.support_url = "https://example.com/help";
  p.default_dir = "{autopf}\\Rich App";
  p.default_group = "Rich App";
  p.main_executable = src + "\\App.exe";
  p.min_version = "6.1";
  p.license_file = src + "\\license.txt";
  p.installer_launch_sound = dir.win("media\\start.wav");
  p.installer_complete_sound = dir.win("media\\Bob's done.wav");
  p.output_base_filename = "rich-setup";
  p.compression = "zip";
  p.custom_setup_directives = "SetupLogging=yes\nShowLanguageDialog=no";

  // The "compiler:" prefix names a messages file in the compiler's own folder, so none is written
  // here.
  p.languages.push_back(LanguageEntry{.name = "german", .messages_file = "compiler:Languages\\German.isl"});
  p.types = {NameDescriptionEntry{.name = "full", .description = "Full installation"},
             NameDescriptionEntry{.name = "compact", .description = "Compact installation"},
             NameDescriptionEntry{.name = "custom", .description = "Custom", .flags = "iscustom"}};
  // Component types must name the types above, and the task's components must name a component
  // here.
  p.components = {
      NameDescriptionEntry{.name = "main", .description = "Program", .flags = "fixed", .types = "full compact custom"},
      NameDescriptionEntry{.name = "docs", .description = "Documentation", .types = "full"}};
  p.tasks = {TaskEntry{.name = "readme", .description = "Show the \"readme\"", .group_description = "Extras:",
                       .flags = "unchecked", .components = "docs"}};

  // HasDocs, named as a Check, is defined in the code built below.
  p.files = {
      FileEntry{.source = src + "\\App.exe", .components = "main"},
      FileEntry{.source = src + "\\readme.txt", .components = "docs", .check = "HasDocs"},
      FileEntry{.source = src + "\\Manual; v2.pdf", .destination = "{app}\\docs", .components = "docs"},
      FileEntry{.source = src + "\\data", .destination = "{app}\\data", .recursive = true},
      FileEntry{.source = src + "\\bin\\*.dll", .destination = "{app}\\bin", .recursive = true},
  };
  // Two kept-line keys that differ only in letter case. Each names a file written above, so the
  // compiler reads both where they are emitted.
  p.preserved_section_lines["Files"] = {"Source: \"" + src + "\\kept.txt\"; DestDir: \"{app}\""};
  p.preserved_section_lines["files"] = {"Source: \"" + src + "\\kept2.txt\"; DestDir: \"{app}\""};
  p.shortcuts = {ShortcutEntry{.name = "Readme", .filename = "{app}\\readme.txt", .location = "{group}\\",
                               .components = "docs"},
                 ShortcutEntry{.name = "Rich App (safe mode)", .filename = "{app}\\App.exe", .parameters = "/safe",
                               .icon_filename = "{app}\\App.exe"}};
  p.registry = {RegistryEntry{.subkey = "Software\\Example\\Rich", .value_name = "Path", .value_data = "{app}",
                              .flags = "uninsdeletekey"},
                RegistryEntry{.root = "HKA", .subkey = "Software\\Example\\Rich", .value_type = "dword",
                              .value_name = "Runs", .value_data = "0", .components = "main"}};
  p.run = {RunEntry{.filename = "{app}\\readme.txt", .description = "Show the readme",
                    .flags = "shellexec postinstall skipifsilent unchecked", .tasks = "readme"}};
  p.uninstall_run = {RunEntry{.filename = "{app}\\App.exe", .parameters = "/cleanup",
                              .flags = "runhidden", .status_message = "Cleaning up..."}};
  // A kept [UninstallRun] line next to the generated uninstall_run entry.
  p.preserved_section_lines["UninstallRun"] = {"Filename: \"{app}\\App.exe\"; Parameters: \"/bye\"; RunOnceId: \"Bye\""};
  p.install_delete = {DeleteEntry{.name = "{app}\\*.tmp"}};
  p.uninstall_delete = {DeleteEntry{.entry_type = "filesandordirs", .name = "{app}\\cache"}};

  // HasDocs comes first so the readme entry's Check has a routine to call.
  std::string code = "function HasDocs: Boolean;\nbegin\n  Result := True;\nend;\n\n";
  for (const auto& name : snippet_names()) {
    const std::string& text = get_snippet(name);
    // rfind at position 0 tests for a prefix. Only snippets that open with function or procedure
    // are added whole; the others are left out of [Code].
    if (text.rfind("function ", 0) == 0 || text.rfind("procedure ", 0) == 0) code += text + "\n";
  }
  p.code_section = code;
  return p;
}

TEST(GeneratedScriptCompiles, ProjectUsingEveryKindOfContent) {
  VELLUMARK_REQUIRE_ISCC();
  TempDir dir;
  Project p = rich_project(dir);
  expect_compiles(dir, p);
  // bin holds DLLs only in a subfolder: the compiler fails on a pattern that matches no file,
  // so this compiles only when the recursive pattern source is written as the pattern.
  const std::string script = generate(p);
  // The recursive pattern must reach the script as bin\*.dll with recursesubdirs, not as a list of
  // the DLLs.
  EXPECT_NE(script.find("\\bin\\*.dll\"; DestDir: \"{app}\\bin\"; Flags: ignoreversion recursesubdirs"),
            std::string::npos);
}

TEST(GeneratedScriptCompiles, PerUserProjectWithOneSoundAndSigningSettingsOff) {
  VELLUMARK_REQUIRE_ISCC();
  TempDir dir;
  testing::write_file(dir.host() / "in/tool.exe", "tool");
  testing::write_file(dir.host() / "in/done.wav", wav_bytes());
  // A project from the "Portable app" template with only the completion sound set; the launch
  // sound stays empty.
  Project p = Project::from_template("Portable app");
  p.main_executable = dir.win("in\\tool.exe");
  // A file whose sign_mode is "Do not sign".
  p.files = {FileEntry{.source = dir.win("in\\tool.exe"), .sign_mode = "Do not sign"}};
  // A Windows path with a forward slash, passed to the generator as written.
  p.installer_complete_sound = dir.win("in/done.wav");
  p.launch_after_install = false;
  p.disable_program_group_page = "yes";
  p.script_defines = "#define Out \"out\"";
  p.output_dir = "Output";
  // The name is a preprocessor expansion, so expect_compiles would look for "{#Out}.exe". The test
  // compiles directly instead and checks out.exe.
  p.output_base_filename = "{#Out}";
  p.custom_setup_directives = "UninstallDisplayName=Tool";
  // [Code] holds a single snippet.
  p.code_section = get_snippet("Uninstall step event");
  const auto result = testing::compile_script_text(dir, generate(p));
  EXPECT_EQ(result.exit_code, 0) << result.output << "\n" << generate(p);
  EXPECT_TRUE(fs::is_regular_file(dir.host() / "Output" / "out.exe"));
}

}  // namespace
}  // namespace vellumark
