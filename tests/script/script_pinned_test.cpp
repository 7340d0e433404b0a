// Generated and imported scripts, byte for byte: the text generate writes and what an import
// makes of a script are pinned by SHA-256 values, on the large benchmark project and on texts
// with every kind of line break, stray bytes, repeated parameter names and the other corners
// of the two formats.
#include <gtest/gtest.h>

#include <string>

#include "model/model.h"
#include "model/storage.h"
#include "script/iss_generator.h"
#include "script/iss_importer.h"
#include "support/large_inputs.h"
#include "support/pinned.h"

namespace vellumark {
namespace {

using testing::fingerprint;

constexpr const char* FIXED_ID = "{{00000000-0000-4000-8000-000000000000}}";

// Field texts with CR LF, lone CR, U+0085, U+2028, U+00A0, U+3000, stray bytes and quotes, flags
// in every case and spacing, recursive sources of every shape.
Project tricky_project() {
  Project p;
  p.app_id = FIXED_ID;
  p.app_name = "App \"X\"\xFF";
  p.publisher = "P\r\nQ";
  p.publisher_url = "http://x\xC2\x85";
  p.default_dir = "  ";
  p.min_version = "\xE2\x80\xA8";
  p.main_executable = "C:\\x\\My App.exe";
  p.custom_setup_directives = "  \r\nFoo=1\xC2\x85 \n";
  p.script_defines =
      "#define A 1\n#define a 2\xE2\x80\xA8#define B \"x\xFF\"\r\n not a define \n#define\n"
      "  #define   public   C  3  \n#define D\xC2\xA0"
      "4";
  p.custom_iss_sections = "[Dirs]\nName: x\n#define A 9\n#define E 3\r\n\xC2\x85";
  p.code_section =
      "  \xC2\xA0"
      "begin\xE2\x80\xA8"
      "end;  \xE3\x80\x80";
  p.installer_launch_sound = "C:\\S\\it's.wav";
  p.installer_complete_sound = "C:/S/done.WAV";
  p.sign_enabled = true;
  p.sign_retry_count = -5;
  p.disk_spanning = true;
  p.slices_per_disk = 3;
  const struct {
    const char* source;
    const char* flags;
    bool recursive;
    const char* sign_mode;
  } files[] = {
      {"C:\\a\\*", "ignoreversion SIGN signonce\xC2\x85recursesubdirs", true, "Sign file"},
      {"C:\\a\\b?", "\xC4\xB0gnore Sign\xE2\x80\xA8x", true, "Sign only if unsigned"},
      {"C:\\a\\bin\\*.dll", "\xFF sign", true, "Do not sign"},
      {"C:\\a\\dir\\ ", "RecurseSubdirs CREATEALLSUBDIRS", true, "Do not sign"},
      {"\\\\server\\share\\d", "", true, "Sign file"},
      {"rel\\dir", "  \t ", true, ""},
      {"", "sign", true, "Sign file"},
      {"C:\\a\\dir\\\xC2\xA0", "signonceX", false, "Sign only if unsigned"},
      {"C:\\\"quoted\".exe", "\xC3\xA9\xC3\x89", false, "Do not sign"},
  };
  for (const auto& f : files)
    p.files.push_back(FileEntry{.source = f.source,
                                .destination = "{app}\\\xE2\x80\xA8",
                                .flags = f.flags,
                                .tasks = "t1 t2",
                                .check = "IsX\xFF",
                                .recursive = f.recursive,
                                .sign_mode = f.sign_mode});
  p.tasks.push_back(TaskEntry{.name = "desktop\xC4\xB0"
                                      "con",
                              .description = "d"});
  p.shortcuts.push_back(ShortcutEntry{.name = "N \"q\"", .location = "{group}\\\\\\"});
  p.shortcuts.push_back(ShortcutEntry{.name = "", .location = ""});
  p.registry.push_back(RegistryEntry{.root = "HKLM", .value_data = "\"v\"\r\n"});
  p.run.push_back(RunEntry{.filename = "a.exe", .parameters = "/x \"y\"", .flags = "nowait"});
  p.languages.push_back(LanguageEntry{.name = "", .messages_file = ""});
  p.preserved_section_lines[" files "] = {"Source: kept1"};
  p.preserved_section_lines["FILES"] = {"Source: kept2", ""};
  p.preserved_section_lines["Dirs"] = {"Name: notwritten"};
  p.preserved_section_lines["uninstallrun"] = {"Filename: u"};
  p.preserved_section_lines["Icons\xC2\x85"] = {"Name: x"};
  return p;
}

// The fewest settings: no files, no tasks, no languages, a desktop shortcut without a program.
Project bare_project() {
  Project p;
  p.app_id = FIXED_ID;
  p.languages.clear();
  p.launch_after_install = false;
  return p;
}

Project kept_lines_only_project() {
  Project p = bare_project();
  p.create_desktop_shortcut = false;
  p.installer_complete_sound = "done.wav";
  p.preserved_section_lines["files"] = {"Source: x"};
  p.preserved_section_lines["Tasks"] = {};
  return p;
}

TEST(ScriptPinned, GeneratedScripts) {
  const struct {
    const char* name;
    Project project;
    const char* sha256;
  } cases[] = {
      {"large", testing::large_project(),
       "4c524e12575eff106ff031f42c5db62f17fc38e9237b52cda9c417205eca6e15"},
      {"tricky", tricky_project(),
       "3d2aa2e60794c827a512f6f7a51c4502aa9f9c405f9594f73249768af01f1b7c"},
      {"bare", bare_project(), "2dd6466814f06c9536555fdd6d984e570b4ae554f4bc19cb710f9ebefc98ec94"},
      {"kept lines only", kept_lines_only_project(),
       "2ae1345b55f5ae82851cff2ee38287b7a6ec245411daae943db500b69838ce92"},
  };
  for (const auto& c : cases) {
    const std::string text = generate(c.project);
    EXPECT_EQ(fingerprint(text), c.sha256) << c.name << "\n" << text.substr(0, 6000);
  }
}

// The imported project in its file layout and the report's summary; a script without an
// AppId gets a new random one, which is left out.
std::string import_outcome(std::string_view bytes) {
  auto [project, report] = import_iss_bytes(bytes);
  if (bytes.find("AppId") == std::string_view::npos) project.app_id = "new";
  return format_json(project.to_dict()) + "--\n" + report.summary();
}

TEST(ScriptPinned, ImportedScripts) {
  const std::string sound_code = [] {
    Project p;
    p.installer_launch_sound = "C:\\S\\Start.wav";
    p.installer_complete_sound = "C:\\S\\it''s.wav";
    return _generated_sound_code(p);
  }();
  const struct {
    const char* name;
    std::string script;
    const char* sha256;
  } cases[] = {
      {"large", generate(testing::large_project()),
       "58e9465d170f0f198cc057e361752902c4d92597ef13c2d070eb35799a652d1f"},
      // Re-pinned when the report began to name the characters it replaced.
      {"line breaks of every kind and stray bytes",
       "\xEF\xBB\xBF[Setup]\r\nAppName=Caf\xE9\r\nAppId={{X}\rAppVersion=1\xC2\x85"
       "AppPublisher=P\xE2\x80\xA8[Files]\nSource: \"a\xC2\x85"
       "b\"; DestDir: x\xE2\x80\xA9"
       "Source: s\xFF\xFE; Flags: \xC3\x28 sign\x0b\x0c\x1c\x1d\x1e\x1f[Code]\r\n"
       "begin\xC2\x85"
       "end.\r\n",
       "4490a6a6f353ec15bc4c8da0966895079b2ed4818b1dfb147b9d96ead42aa9e3"},
      {"repeated parameter names",
       "[Setup]\nAppId=I\n[Files]\n"
       "Source: \"a;b.exe\"; DestDir: {app}; Source: \"c\"\"d\"; source: e; Flags: ignoreversion "
       "SIGN; FLAGS: signonce recursesubdirs\n"
       "Source: a; DestDir: b; Colour: red; DestDir: c; colour: blue; Weight: 3; Bogus\n"
       "Source: x; ; ;; DestDir: \"\"; Flags: \"unterminated\n"
       "[Icons]\nName: \"{group}\\A\"; Name: \"{group}\\\"; Filename: f; Name: \"B\"\n"
       "[Registry]\nRoot: HKLM; Root: ; ValueType: dword; ValueData: \"1\"\"\"\n"
       "[Languages]\nName: en; Name: de; MessagesFile: m.isl\n",
       "953ff9d288f29270f99367a72016c617d7d7251382d6a1883f37ad49aa157202"},
      // Re-pinned when [files], holding #ifdef, began to be kept as written, again when
      // the report began to name [Dirs] as a section the program does not edit instead of
      // counting it among the unknown ones, and again when the SignTool retry directives of a
      // script without a SignTool began to be kept as written, as they mean nothing till one
      // is set, instead of going to the signing fields, which the generated script left out.
      {"lines spread over several, sections and directives",
       "[Setup]\nAppId=J\n  AppName  =  spaced  \nSignToolRetryCount=abc\n"
       "SignToolRetryDelay= +7\nUninstallable=YES\nSolidCompression=0\n=novalue\nNoEquals\n"
       "#define A 1\n#DEFINE B \\\n  2\n#definex 3\n"
       "[ files ]\nSource: a; \\\n   DestDir: b\n#ifdef X\nSource: c\n#endif\n"
       "; comment\n\n[Unknown]\nName: u\n; kept comment\n[Code]\nprocedure P; \\\n"
       "begin end;\n[tasks]\nName: t; Description: d; Flags: unchecked\n[Code]\n"
       "var X: Integer;\n[Dirs]\nName: \"{app}\\d\" \\",
       "728b045305a388c80aa39968aee7ac57b9d289a798dceb8fc04f1a95c5e3b63e"},
      {"the generated sound support",
       "[Setup]\nAppId=K\n[Files]\nSource: \"C:\\S\\Start.wav\"; Flags: dontcopy noencryption\n"
       "Source: \"C:\\S\\it's.wav\"; Flags: NoEncryption DontCopy\nSource: \"C:\\app.exe\"\n"
       "[Code]\nbegin\nend;\n\n" +
           sound_code + "\n\nfunction F: Boolean;\n",
       "1a170b866588b6c59933a3c256be93754344afdb28708d5430bc0216ad6412c0"},
      {"white space of every kind around lines",
       "\xC2\xA0[Setup]\xE3\x80\x80\n\tAppId=L\xC2\xA0\n AppName=\t\xC2\xA0N\xE3\x80\x80\n"
       "[Run]\n\xC2\xA0"
       "Filename: \"r\xC2\xA0\"\xC2\xA0; Parameters: \xE3\x80\x80p \n",
       "e108e3a9d5d15ee7ed3bf58240c72959e92aac656bb50d97db2c2a2f84f88682"},
      // Re-pinned when text that is not UTF-8 began to be read in the ANSI code page, again
      // when NUL characters began to be left out with a warning, and again when the report
      // began to call lines before any section header such, not unknown sections.
      {"nothing that looks like a script", std::string("\x00\xFF\xFE[\r\r\n]\x85\n[", 12),
       "8950bba4f5f42e601d6e51f44c814c9c51c193bfa4c554415dd1eba9053e5e96"},
  };
  for (const auto& c : cases) {
    const std::string text = import_outcome(c.script);
    EXPECT_EQ(fingerprint(text), c.sha256) << c.name << "\n" << text.substr(0, 6000);
  }
}

}  // namespace
}  // namespace vellumark
