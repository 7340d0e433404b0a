// Import of Inno Setup scripts: reading, the section scanner, [Setup], [Code] with the
// generated sound-support block, and the whole-script behaviour.
#include "script/iss_importer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "files_in_memory.h"
#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "script/iss_generator.h"
#include "script/script_defines.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::pair<Project, ImportReport> import_text(const std::string& text) {
  return import_iss_bytes(text);
}

// The sound-support block as the generator writes it for these sound files: the importer must
// find the block in exactly that form.
std::string sound_block(const std::string& launch, const std::string& complete) {
  Project p;
  p.installer_launch_sound = launch;
  p.installer_complete_sound = complete;
  return _generated_sound_code(p);
}

// ---- Reading ----

TEST(ImportIssReading, ByteOrderMarkAndLineEndsDoNotChangeTheResult) {
  const std::string lf =
      "[Setup]\nAppName=Demo\nShowLanguageDialog=no\n\n[Files]\nSource: a.exe\n[Code]\n"
      "begin\n\nend.\n";
  auto strip_id = [](Project p) {
    p.app_id.clear();
    return p;
  };
  const Project expected = strip_id(import_text(lf).first);
  EXPECT_EQ(expected.app_name, "Demo");
  EXPECT_EQ(expected.code_section, "begin\n\nend.");

  std::string crlf, cr;
  for (char c : lf) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    cr += c == '\n' ? '\r' : c;
  }
  for (const std::string& variant : {"\xEF\xBB\xBF" + lf, crlf, cr, "\xEF\xBB\xBF" + crlf}) {
    auto [project, report] = import_text(variant);
    EXPECT_EQ(strip_id(project), expected);
    EXPECT_THAT(report.mapped_sections, ElementsAre("Setup", "Files", "Code"));
  }
}

// Scripts saved in other encodings keep their text, as Inno Setup reads them; what could not
// be read as written, and text read in the ANSI code page, is reported.
TEST(ImportIssReading, OtherEncodingsKeepTheirText) {
  const std::string ansi =
      "The script is not UTF-8 text and was read in the Windows code page 1252. Check its "
      "accented and other non-ASCII characters.";
  const std::string replaced =
      "Some characters of the script could not be read; each shows as U+FFFD.";
  // "AppName=Ä€😀" in UTF-16, with a marker for the character after "AppName=".
  const std::string unmarked =
      "The script is UTF-16 text without a byte-order mark, which the compiler does not read as "
      "UTF-16; it was imported as UTF-16 text.";
  const auto utf16 = [](bool big_endian, std::string_view units, bool marked = true) {
    std::string out = !marked ? "" : big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : std::string_view("[Setup]\r\nAppName=")) {
      out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    for (std::size_t i = 0; i + 1 < units.size(); i += 2)
      out += big_endian ? std::string{units[i], units[i + 1]} : std::string{units[i + 1], units[i]};
    return out;
  };
  const std::string text_units("\x00\xC4\x20\xAC\xD8\x3D\xDE\x00", 8);  // Ä € 😀
  const struct {
    const char* name;
    std::string bytes;
    std::string app_name;
    std::vector<std::string> warnings;
  } cases[] = {
      {"UTF-8", "[Setup]\nAppName=Caf\xC3\xA9\n", "Caf\xC3\xA9", {}},
      {"ANSI (Windows-1252)", "[Setup]\nAppName=Caf\xE9 \x80 \xA9\n",
       "Caf\xC3\xA9 \xE2\x82\xAC \xC2\xA9", {ansi}},
      {"UTF-16 little-endian", utf16(false, text_units), "\xC3\x84\xE2\x82\xAC\xF0\x9F\x98\x80", {}},
      {"UTF-16 big-endian", utf16(true, text_units), "\xC3\x84\xE2\x82\xAC\xF0\x9F\x98\x80", {}},
      {"UTF-16 with a lone surrogate", utf16(false, std::string("\xD8\x3D\x00\x41", 4)),
       "\xEF\xBF\xBD" "A", {replaced}},
      {"UTF-8 marked but broken", "\xEF\xBB\xBF[Setup]\nAppName=Caf\xE9\n", "Caf\xEF\xBF\xBD",
       {replaced}},
      {"UTF-16 little-endian without a mark", utf16(false, text_units, false),
       "\xC3\x84\xE2\x82\xAC\xF0\x9F\x98\x80", {unmarked}},
      {"UTF-16 big-endian without a mark", utf16(true, text_units, false),
       "\xC3\x84\xE2\x82\xAC\xF0\x9F\x98\x80", {unmarked}},
      {"NUL characters in a value", std::string("[Setup]\nAppName=Ca\0f\xC3\xA9\0\n", 24), "Caf\xC3\xA9",
       {"The script holds NUL characters, which were left out."}},
      {"NUL characters in ANSI text", std::string("[Setup]\nAppName=\0Caf\xE9\n", 22), "Caf\xC3\xA9",
       {ansi, "The script holds NUL characters, which were left out."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [project, report] = import_text(c.bytes);
    EXPECT_EQ(project.app_name, c.app_name);
    std::vector<std::string> warnings = c.warnings;
    warnings.push_back("The script has no AppId, so the compiler used the AppName; the project "
                       "keeps it as the AppId: " + c.app_name);
    EXPECT_EQ(report.warnings, warnings);
  }
}

TEST(ImportIssReading, ReadsAFileByItsWindowsPath) {
  testing::TempDir dir;
  testing::write_file(dir.host() / "a.iss", "\xEF\xBB\xBF[Setup]\r\nAppVersion=2.5\r\n");
  auto [project, report] = import_iss(dir.win("a.iss"));
  EXPECT_EQ(project.app_version, "2.5");
}

TEST(ImportIssReading, UnreadableFileRaisesTheReadingError) {
  testing::TempDir dir;
  EXPECT_THROW(import_iss(dir.win("missing.iss")), OsError);
  EXPECT_THROW(import_iss(dir.win()), OsError);  // a folder
}

// An import asked to stop ends with ImportCancelled, from wherever it stands: before it reads a
// line, and while it follows the files a script includes.
TEST(ImportIssReading, AnImportAskedToStopEndsCancelled) {
  ImportStop stop{true};
  EXPECT_THROW(import_iss_bytes("[Setup]\nAppName=A\n", {}, {}, &stop), ImportCancelled);
  testing::FilesInMemory disk;
  disk.files["C:\\s\\a.iss"] = "#define A 1\n";
  IncludeReader stopping = disk.reader();
  stopping.read = [&stop, read = stopping.read](const std::string& path, std::uint64_t most) {
    stop = true;  // asked while the first file is read
    return read(path, most);
  };
  stop = false;
  EXPECT_THROW(import_iss_bytes("#include \"a.iss\"\n#include \"b.iss\"\n", "C:\\s\\setup.iss",
                                stopping, &stop),
               ImportCancelled);
}

// What a script leaves out means the compiler's default, not the preset of a new project: an
// empty script gives fields that write no directive (or the compiler's own value), no language
// and no desktop-icon task.
TEST(ImportIssReading, EmptyScriptGivesTheCompilersDefaults) {
  auto [project, report] = import_text("");
  Project defaults;
  for (std::string* text :
       {&defaults.app_name, &defaults.app_version, &defaults.app_id, &defaults.default_dir,
        &defaults.default_group, &defaults.privileges, &defaults.architectures_allowed,
        &defaults.architectures_install_mode, &defaults.wizard_style,
        &defaults.disable_program_group_page, &defaults.output_dir, &defaults.compression,
        &defaults.compression_threads})
    text->clear();
  defaults.output_base_filename = "mysetup";
  defaults.allow_no_icons = false;
  defaults.solid_compression = false;
  defaults.create_desktop_shortcut = false;
  defaults.languages.clear();
  EXPECT_EQ(project, defaults);
  // Generated again, the script says nothing the empty script did not mean.
  EXPECT_EQ(generate(project),
            "; Generated by Vellumark 1.0\n\n[Setup]\nUninstallable=yes\nCloseApplications=yes\n"
            "RestartApplications=yes\nDisableReadyPage=no\nAllowNoIcons=no\n"
            "OutputBaseFilename=mysetup\nSolidCompression=no\nDiskSpanning=no\nUseSetupLdr=yes\n");
  EXPECT_EQ(report.summary(),
            "Import completed.\nMapped 0 section types.\nPreserved 0 section types.");
}

// ---- Sections ----

TEST(ImportIssSections, HeadersAreRecognisedInAnyCaseAndListedAsWritten) {
  auto [project, report] = import_text(
      "[SETUP]\nAppName=One\n[setup]\nAppVersion=2\n   [Setup]  \nAppPublisher=Co\n"
      "[ Files ]\nSource: a.exe\n[MyStuff]\nKey=1\n");
  EXPECT_EQ(project.app_name, "One");
  EXPECT_EQ(project.app_version, "2");
  EXPECT_EQ(project.publisher, "Co");
  ASSERT_EQ(project.files.size(), 1u);
  EXPECT_THAT(report.mapped_sections, ElementsAre("SETUP", "setup", "Setup", "Files"));
  EXPECT_THAT(report.preserved_sections, ElementsAre("MyStuff"));
  EXPECT_EQ(project.custom_iss_sections, "[MyStuff]\nKey=1");
}

TEST(ImportIssSections, HeaderFollowedByCommentIsALineOfThePreviousSection) {
  auto [project, report] = import_text("[Setup]\nAppName=A\n[Files] ; the files\nSource: x\n");
  EXPECT_THAT(report.mapped_sections, ElementsAre("Setup"));
  EXPECT_THAT(project.files, IsEmpty());
  EXPECT_EQ(project.custom_setup_directives, "[Files] ; the files\nSource: x\n");
}

TEST(ImportIssSections, CommentsAndBlanksSurviveOnlyInCodeAndUnknownSections) {
  auto [project, report] = import_text(
      "; head comment\n\n[Setup]\n; setup comment\n\nAppName=A\n[Files]\n; files comment\n"
      "Source: a\n[Extra]\n; extra comment\n\nK=V\n[Code]\n// pascal\n\n{ brace }\n"
      "; not a comment in Pascal but kept\nbegin end.\n");
  EXPECT_EQ(project.custom_setup_directives, "");
  EXPECT_EQ(project.custom_iss_sections, "[Extra]\n; extra comment\n\nK=V");
  EXPECT_EQ(project.code_section,
            "// pascal\n\n{ brace }\n; not a comment in Pascal but kept\nbegin end.");
}

TEST(ImportIssSections, DefineLinesGoToScriptDefinesExceptInCode) {
  auto [project, report] = import_text(
      "#define A 1\n[Setup]\n  #DEFINE B 2\n[Files]\n#define C \"x\"\n[Mine]\n#define D\n"
      "#defineE 5\n#define_F 6\n[Code]\n#define G 7\n");
  EXPECT_EQ(project.script_defines, "#define A 1\n  #DEFINE B 2\n#define C \"x\"\n#define D\n");
  EXPECT_EQ(project.code_section, "#define G 7");
  // "#defineE" and "#define_F" are not the word #define: ordinary lines of their section.
  EXPECT_EQ(project.custom_iss_sections, "[Mine]\n#defineE 5\n#define_F 6");
  EXPECT_THAT(project.files, IsEmpty());
}

TEST(ImportIssSections, LinesBeforeTheFirstHeader) {
  // A #define after another preprocessor line may depend on it, and keeps its place.
  auto [project, report] = import_text(
      "; c\n\n#define X 1\n#include \"common.iss\"\n#define Y X + 1\n[Setup]\n");
  EXPECT_EQ(project.script_defines, "#define X 1\n");
  EXPECT_EQ(project.custom_iss_sections, "#include \"common.iss\"\n#define Y X + 1");
  EXPECT_THAT(report.preserved_sections, IsEmpty());
  EXPECT_THAT(report.warnings,
              ElementsAre("The import did not read the file of \"#include \"common.iss\"\": the "
                          "import was given the script's text alone, with no way to read the files "
                          "it includes. The line counts as changing every preprocessor name, and "
                          "the parts of the script before and after it stay on their sides of it.",
                          "The lines before the first section were preserved under Advanced.",
                          "The script includes files that the import does not read. The Setup "
                          "directives that the script does not set itself are written only where "
                          "those files do not set them: see the custom Setup directives."));
}

// An included file may set [Setup] directives, and the compiler refuses one given twice: what
// the generated script writes although the script did not set it is written only where the
// included files did not set it.
TEST(ImportIssSections, DirectivesAnIncludedFileMaySetAreNotGivenTwice) {
  auto [project, report] =
      import_text("#include \"base.iss\"\n[Setup]\nAppName=N\nAllowNoIcons=yes\nWizardStyle=modern\n");
  std::string guarded;
  for (const char* directive :
       {"AppId=N", "Uninstallable=yes", "CloseApplications=yes", "RestartApplications=yes",
        "DisableReadyPage=no", "SolidCompression=no", "DiskSpanning=no", "UseSetupLdr=yes",
        "OutputBaseFilename=mysetup"}) {
    const std::string key = std::string(directive).substr(0, std::string(directive).find('='));
    guarded += "#if SetupSetting(\"" + key + "\") == \"\"\n" + directive + "\n#endif\n";
  }
  EXPECT_EQ(project.custom_setup_directives, guarded);
  EXPECT_EQ(project.app_id, "N");
  // The fields' own lines give way to the guarded ones; what the script set is written as ever.
  const std::string script = generate(project);
  EXPECT_NE(script.find("\nAllowNoIcons=yes\n"), std::string::npos) << script;
  EXPECT_EQ(script.find("\nAppId="), script.find("\nAppId=N\n#endif")) << script;
  EXPECT_EQ(script.find("UseSetupLdr=yes"), script.rfind("UseSetupLdr=yes")) << script;
}

// Where [Setup]'s kept lines may have left it (an included file that opens [Code]), the guarded
// directives open it again, so that none lands in another section.
TEST(ImportIssSections, GuardedDirectivesOpenSetupAgainAfterKeptLinesThatLeftIt) {
  testing::FilesInMemory disk;
  disk.files["C:\\s\\code.iss"] = "[Code]\nprocedure P; begin end;\n";
  const auto [project, report] = import_iss_bytes(
      "#include \"base.iss\"\n[Setup]\nAppName=N\n#include \"code.iss\"\n", "C:\\s\\setup.iss",
      disk.reader());
  EXPECT_TRUE(project.custom_setup_directives.starts_with(
      "#include \"code.iss\"\n[Setup]\n#if SetupSetting(\"AppId\") == \"\"\nAppId=N\n#endif\n"))
      << project.custom_setup_directives;
}

TEST(ImportIssSections, UnknownSectionWarningIsRaisedOnce) {
  auto [project, report] = import_text("[A]\nx\n[Setup]\nAppVersion=N\n[B]\ny\n[a]\n");
  EXPECT_EQ(project.custom_iss_sections, "[A]\nx\n[B]\ny\n[a]");
  EXPECT_THAT(report.preserved_sections, ElementsAre("A", "B", "a"));
  EXPECT_THAT(report.warnings, ElementsAre("Unknown sections were preserved under Advanced."));
}

// A section is unknown only when the compiler passes over it; the ones it knows that the
// program does not edit are named as such, and lines before the first section as those.
TEST(ImportIssSections, WhatWentToTheCustomSectionsIsSaidAsItIs) {
  const struct {
    const char* script;
    std::vector<std::string> warnings;
  } cases[] = {
      {"[Dirs]\nName: \"{app}\\d\"\n[INI]\nFilename: a.ini; Section: s\n[Messages]\nBeveledLabel=B\n"
       "[CustomMessages]\nHello=Hi\n[LangOptions]\nLanguageName=X\n[ISSigKeys]\nName: k\n[dirs]\n",
       {"The sections [Dirs], [INI], [Messages], [CustomMessages], [LangOptions], [ISSigKeys] and "
        "[dirs], which the program does not edit, were preserved under Advanced."}},
      {"[Messages]\nBeveledLabel=B\n[_ISTool]\nUseAbsolutePaths=false\n[Messages]\nx=y\n",
       {"The section [Messages], which the program does not edit, was preserved under Advanced.",
        "Unknown sections were preserved under Advanced."}},
      {"#pragma option -v+\n[Setup]\nAppId=A\n",
       {"The lines before the first section were preserved under Advanced."}},
      {"Bogus\n", {"The lines before the first section were preserved under Advanced."}},
      // Known sections kept in place for a reason of their own say that reason only.
      {"[Files]\nSource: a\n#ifdef X\n[Run]\nFilename: r\n#endif\n",
       {"[Files] section preserved unchanged because it holds preprocessor lines: #ifdef X",
        "The lines from \"#ifdef X\" to its #endif were preserved unchanged under Advanced because "
        "the condition holds section headers."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(import_text(c.script).second.warnings, c.warnings);
  }
}

TEST(ImportIssSections, EveryCodeSectionIsKeptInOrder) {
  auto [project, report] = import_text(
      "[Code]\nprocedure A;\nbegin end;\n[Setup]\nAppName=N\n[code]\nprocedure B;\nbegin end;\n");
  EXPECT_EQ(project.code_section, "procedure A;\nbegin end;\nprocedure B;\nbegin end;");
  EXPECT_THAT(report.mapped_sections, ElementsAre("Code", "Setup", "code"));
}

TEST(ImportIssSections, LinesSpannedWithABackslashAreJoinedOutsideCode) {
  auto [project, report] = import_text(
      "#define AppTitle \\\n  \"Spanned\"\n"
      "[Setup]\n"
      "AppName=My \\\n\tApp\n"
      "OutputDir=C:\\Out\\\n"
      "DefaultDirName={autopf}\\X\t\\\n"
      "\n"
      "[Icons]\n"
      "Name: \"{group}\\Tool\"; \\\n  Filename: \"{app}\\tool.exe\"; \\\n  Tasks: icons\n"
      "Name: \"{group}\\Web\"; \\\n  Filename: w; \\\n  Comment: \"Site\"\n"
      "[Code]\n"
      "S := 'a' + \\\n  'b';\n"
      "[Run]\n"
      "Filename: a.exe; \\");
  EXPECT_EQ(project.script_defines, "#define AppTitle \"Spanned\"\n");
  EXPECT_EQ(project.app_name, "My App");
  EXPECT_EQ(project.output_dir, "C:\\Out\\");  // no blank before the backslash
  EXPECT_EQ(project.default_dir, "{autopf}\\X");
  ASSERT_EQ(project.shortcuts.size(), 1u);
  EXPECT_EQ(project.shortcuts[0].name, "Tool");
  EXPECT_EQ(project.shortcuts[0].filename, "{app}\\tool.exe");
  EXPECT_EQ(project.shortcuts[0].tasks, "icons");
  EXPECT_THAT(project.preserved_section_lines.at("Icons"),
              ElementsAre("Name: \"{group}\\Web\"; Filename: w; Comment: \"Site\""));
  EXPECT_EQ(project.code_section, "S := 'a' + \\\n  'b';");
  // A backslash on the last line has nothing to join.
  ASSERT_EQ(project.run.size(), 1u);
  EXPECT_EQ(project.run[0].filename, "a.exe");
}

// Joined as the compiler's preprocessor joins them: only a "\" that is the very last character
// after a blank or tab spans a line; the white space before it stays, the next line's leading
// white space goes. A value that merely ends in a backslash ends its line.
TEST(ImportIssSections, SpanningIsExactlyThePreprocessorsRule) {
  struct Case {
    std::string setup_lines;
    std::string app_name;
    std::string custom;
  };
  const Case cases[] = {
      {"AppName=Test \\ \nSetupLogging=yes", "Test \\", "SetupLogging=yes\n"},
      {"AppName={app}\\\nSetupLogging=yes", "{app}\\", "SetupLogging=yes\n"},
      {"AppName=\"{app}\\\"\nSetupLogging=yes", "\"{app}\\\"", "SetupLogging=yes\n"},
      {"AppName=a   \\\n   b", "a   b", ""},
      {"AppName=a\t\\\n\tb \\\n c", "a\tb c", ""},
      {"AppName=a \\\n\nSetupLogging=yes", "a", "SetupLogging=yes\n"},
      {"SetupLogging=yes\t\\\n  \\\n; comment", "", "SetupLogging=yes\t; comment\n"},
      {"; a comment \\\nSetupLogging=yes", "", ""},
  };
  for (const auto& c : cases) {
    auto [project, report] = import_text("[Setup]\nAppName=\n" + c.setup_lines + "\n");
    EXPECT_EQ(project.app_name, c.app_name) << c.setup_lines;
    EXPECT_EQ(project.custom_setup_directives, c.custom) << c.setup_lines;
  }

  auto [project, report] = import_text(
      "[Files]\nSource: a; DestDir: {app}\\\nSource: b; DestDir: \"{app}\\\"\n"
      "Source: c; DestDir: {app}\\ \nSource: d\n");
  ASSERT_EQ(project.files.size(), 4u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(project.files[k].destination.back(), '\\');
  EXPECT_EQ(project.files[3].source, "d");
}

// A directive spanned over a million lines; joining it again for every piece would not finish.
TEST(ImportIssSections, LongSpannedLineIsJoinedInOnePass) {
  std::string script = "[Setup]\nAppName=";
  std::string expected;
  for (int i = 0; i < (1 << 20); ++i) {
    script += "x \\\n";
    expected += "x ";
  }
  auto [project, report] = import_text(script + "  end\n");
  EXPECT_EQ(project.app_name, expected + "end");
}

// ---- [Setup] ----

TEST(ImportIssSetup, DirectivesMapToFieldsAndTheRestIsKept) {
  auto [project, report] = import_text(
      "[Setup]\n"
      "AppId={{1234}\n"
      "AppName=\"My App\"\n"
      "AppVersion = 3.1 \n"
      "appvername=Demo 3.1\n"
      "SlicesPerDisk=3\n"
      "OutputDir=dist=x\n"
      "NoEqualsHere\n"
      "=starts with equals\n"
      "   = blank key\n"
      "SignTool=mytool\n"
      "SignedUninstaller=no\n"
      "Compression=zip\n"
      "Compression=lzma2/max\n");
  EXPECT_EQ(project.app_id, "{{1234}");
  EXPECT_EQ(project.app_name, "\"My App\"");
  EXPECT_EQ(project.app_version, "3.1");
  EXPECT_EQ(project.output_dir, "dist=x");
  EXPECT_EQ(project.sign_tool_name, "mytool");
  EXPECT_FALSE(project.signed_uninstaller);
  EXPECT_FALSE(project.sign_enabled);
  EXPECT_EQ(project.compression, "lzma2/max");
  EXPECT_EQ(project.slices_per_disk, 1);
  EXPECT_EQ(project.custom_setup_directives,
            "appvername=Demo 3.1\nSlicesPerDisk=3\nNoEqualsHere\n=starts with equals\n"
            "   = blank key\n");
  EXPECT_THAT(report.warnings,
              ElementsAre(::testing::StartsWith("The script signs the installer with SignTool")));
}

TEST(ImportIssSetup, EveryTextDirectiveReachesItsField) {
  struct Case {
    const char* key;
    std::string Project::*field;
  };
  const Case cases[] = {
      {"AppPublisherURL", &Project::publisher_url},
      {"AppSupportURL", &Project::support_url},
      {"AppUpdatesURL", &Project::updates_url},
      {"DefaultDirName", &Project::default_dir},
      {"DefaultGroupName", &Project::default_group},
      {"PrivilegesRequired", &Project::privileges},
      {"PrivilegesRequiredOverridesAllowed", &Project::privileges_overrides_allowed},
      {"ArchitecturesAllowed", &Project::architectures_allowed},
      {"ArchitecturesInstallIn64BitMode", &Project::architectures_install_mode},
      {"MinVersion", &Project::min_version},
      {"WizardStyle", &Project::wizard_style},
      {"DisableProgramGroupPage", &Project::disable_program_group_page},
      {"SetupIconFile", &Project::setup_icon_file},
      {"WizardImageFile", &Project::wizard_image_file},
      {"WizardSmallImageFile", &Project::wizard_small_image_file},
      {"LicenseFile", &Project::license_file},
      {"InfoBeforeFile", &Project::info_before_file},
      {"InfoAfterFile", &Project::info_after_file},
      {"OutputBaseFilename", &Project::output_base_filename},
      {"CompressionThreads", &Project::compression_threads},
  };
  for (const auto& c : cases) {
    auto [project, report] = import_text(std::string("[Setup]\n") + c.key + "=Value " + c.key);
    EXPECT_EQ(project.*(c.field), std::string("Value ") + c.key) << c.key;
    EXPECT_EQ(project.custom_setup_directives, "") << c.key;
  }
}

// A yes/no directive with a value that is not one of the compiler's yes/no words (an
// expression, a word of its own such as "force") is kept as written, and wins over the field.
TEST(ImportIssSetup, YesNoDirectives) {
  struct Case {
    const char* value;
    std::optional<bool> expected;  // nothing: kept as written
  };
  const Case cases[] = {{"yes", true},    {"Yes", true},   {"TRUE", true},     {"1", true},
                        {"no", false},    {"False", false}, {"0", false},      {"on", {}},
                        {"", {}},         {"yes ; c", {}}, {"force", {}},
                        {"not IsPortable", {}}};
  const char* keys[] = {"Uninstallable",    "CloseApplications", "RestartApplications",
                        "DisableReadyPage", "AllowNoIcons",      "SolidCompression",
                        "DiskSpanning",     "UseSetupLdr"};
  const bool Project::*fields[] = {
      &Project::uninstallable,      &Project::close_applications, &Project::restart_applications,
      &Project::disable_ready_page, &Project::allow_no_icons,     &Project::solid_compression,
      &Project::disk_spanning,      &Project::use_setup_ldr};
  for (std::size_t k = 0; k < std::size(keys); ++k) {
    for (const auto& c : cases) {
      const std::string line = std::string(keys[k]) + "=" + c.value;
      auto [project, report] = import_text("[Setup]\n" + line);
      if (c.expected) {
        EXPECT_EQ(project.*(fields[k]), *c.expected) << line;
        EXPECT_EQ(project.custom_setup_directives, "") << line;
      } else {
        EXPECT_EQ(project.custom_setup_directives, line + "\n");
        EXPECT_THAT(report.warnings,
                    ElementsAre(line + " is kept as written among the custom Setup directives: "
                                       "its value is not yes or no."));
        // The field's own line is not written beside it.
        const std::string script = generate(project);
        EXPECT_EQ(script.find(keys[k] + std::string("=")), script.rfind(keys[k] + std::string("=")))
            << script;
      }
    }
  }
}

// Lines inside a conditional block of [Setup] keep their block, mapped directives and #define
// lines included: taken out, they would apply to every build.
TEST(ImportIssSetup, ConditionalBlocksStayAsWritten) {
  auto [project, report] = import_text(
      "[Setup]\nAppName=N\n#ifdef WIN64\nArchitecturesInstallIn64BitMode=x64\n#define Bits 64\n"
      "#else\n  #define Bits 32\n#endif\nAppVersion=1\nOutputBaseFilename=setup{#Bits}\n");
  EXPECT_EQ(project.architectures_install_mode, "");
  EXPECT_EQ(project.app_version, "1");
  EXPECT_EQ(project.script_defines, "");
  // A directive using an expression after a kept #define may depend on it, and follows it.
  EXPECT_EQ(project.custom_setup_directives,
            "#ifdef WIN64\nArchitecturesInstallIn64BitMode=x64\n#define Bits 64\n#else\n"
            "  #define Bits 32\n#endif\nOutputBaseFilename=setup{#Bits}\n");
  const std::string script = generate(project);
  EXPECT_EQ(script.find("OutputBaseFilename="), script.rfind("OutputBaseFilename=")) << script;
}

// A #define of [Setup] that the script's #include precedes joins the include in the head, so
// that the directives using it stay fields, written after it.
TEST(ImportIssSetup, DefinesAfterTheHeadsIncludeJoinTheHead) {
  auto [project, report] = import_text(
      "#include \"deps.iss\"\n[Setup]\n#define Name 'P'\nAppName={#Name}\n[Mine]\nx\n");
  EXPECT_EQ(project.app_name, "{#Name}");
  EXPECT_EQ(project.custom_setup_directives.find("#define"), std::string::npos);
  EXPECT_EQ(project.custom_iss_sections, "#include \"deps.iss\"\n#define Name 'P'\n[Mine]\nx");
  const std::string script = generate(project);
  EXPECT_LT(script.find("#define Name 'P'"), script.find("AppName={#Name}")) << script;
}

// A conditional block that holds section headers is kept whole among the custom sections, with
// the header of the section it starts in; the lines after it belong to the section it opened.
TEST(ImportIssSections, ConditionalBlockAcrossHeadersIsKeptWhole) {
  auto [project, report] = import_text(
      "[Run]\nFilename: a\n#ifdef Light\n[Code]\nprocedure X;\nbegin\nend;\n#endif\n"
      "procedure Y;\nbegin\nend;\n[Files]\nSource: s; DestDir: d\n");
  EXPECT_THAT(project.preserved_section_lines.at("Run"), ElementsAre("Filename: a"));
  ASSERT_EQ(project.files.size(), 1u);
  EXPECT_EQ(project.code_section, "");
  EXPECT_EQ(project.custom_iss_sections,
            "[Run]\n#ifdef Light\n[Code]\nprocedure X;\nbegin\nend;\n#endif\n"
            "procedure Y;\nbegin\nend;");
  EXPECT_THAT(report.warnings,
              ElementsAre("[Run] section preserved unchanged because it holds preprocessor "
                          "lines: #ifdef Light",
                          "The lines from \"#ifdef Light\" to its #endif were preserved unchanged "
                          "under Advanced because the condition holds section headers."));
}

// A name defined more than once means one value before each later definition and another after
// it: every definition stays in its place, and so does every #define after one that stays.
TEST(ImportIssDefines, ANameDefinedAgainKeepsEveryDefinitionInItsPlace) {
  {
    auto [project, report] = import_text(
        "#define V \"1.0\"\n#define V \"2.0\"\n#define W V + \"-w\"\n[Setup]\nAppVersion={#V}\n");
    EXPECT_EQ(project.script_defines, "");
    EXPECT_EQ(project.custom_iss_sections, "#define V \"1.0\"\n#define V \"2.0\"\n#define W V + \"-w\"");
    EXPECT_EQ(project.app_version, "{#V}");
    const std::string script = generate(project);
    EXPECT_LT(script.find("#define V \"1.0\""), script.find("#define V \"2.0\"")) << script;
    EXPECT_LT(script.find("#define W"), script.find("AppVersion={#V}")) << script;
  }
  {
    // Between entries, and extended from its own value: the entries keep the lines around them.
    auto [project, report] = import_text(
        "#define Arch \"x86\"\n#define public Bin \"bin\"\n[Files]\nSource: \"{#Arch}\\a\"\n"
        "#define Arch \"x64\"\nSource: \"{#Arch}\\b\"\n#define public Bin Bin + \"\\x\"\n"
        "Source: \"{#Bin}\\c\"\n");
    EXPECT_EQ(project.script_defines, "");
    EXPECT_THAT(project.files, IsEmpty());
    EXPECT_THAT(project.preserved_section_lines.at("Files"),
                ElementsAre("Source: \"{#Arch}\\a\"", "#define Arch \"x64\"", "Source: \"{#Arch}\\b\"",
                            "#define public Bin Bin + \"\\x\"", "Source: \"{#Bin}\\c\""));
    EXPECT_THAT(report.warnings,
                ::testing::Contains("[Files] section preserved unchanged because it holds "
                                    "preprocessor lines: #define Arch \"x64\""));
  }
  {
    // In [Setup]: the directives before the new definition see the old value, those after it
    // the new one.
    auto [project, report] = import_text(
        "#define V \"1\"\n[Setup]\nAppName={#V}\n#define V \"2\"\nAppVersion={#V}\n");
    EXPECT_EQ(project.app_name, "{#V}");
    EXPECT_EQ(project.app_version, "");
    EXPECT_EQ(project.custom_setup_directives, "#define V \"2\"\nAppVersion={#V}\n");
    const std::string script = generate(project);
    EXPECT_LT(script.find("#define V \"1\""), script.find("AppName={#V}")) << script;
    EXPECT_LT(script.find("AppName={#V}"), script.find("#define V \"2\"")) << script;
    EXPECT_LT(script.find("#define V \"2\""), script.find("AppVersion={#V}")) << script;
  }
}

// A Check value quoted around an inline expression needs its quotes if what the expression
// gives holds a semicolon, which only the compile tells: the line is kept as written.
TEST(ImportIssEntries, QuotedExpressionInABareParameterKeepsTheLine) {
  auto [project, report] = import_text(
      "[Files]\nSource: a; Check: \"Wanted('a;b')\"\nSource: b; Check: \"Wanted('{#Parts}')\"\n"
      "Source: c; Check: {#Test}\n");
  ASSERT_EQ(project.files.size(), 1u);
  EXPECT_EQ(project.files[0].check, "Wanted('a;b')");
  EXPECT_THAT(project.preserved_section_lines.at("Files"),
              ElementsAre("Source: b; Check: \"Wanted('{#Parts}')\"", "Source: c; Check: {#Test}"));
  EXPECT_EQ(report.warnings.front(),
            "[Files] line preserved unchanged because its Check value holds a preprocessor "
            "expression in double quotes: Source: b; Check: \"Wanted('{#Parts}')\"");
  EXPECT_NE(generate(project).find("Source: \"a\"; Check: \"Wanted('a;b')\""), std::string::npos);
}

// A condition that holds section headers keeps its place among the lines of each section it
// holds: later parts of those sections stay after it, and [Code] before code in it stays before.
TEST(ImportIssSections, ConditionalBlockKeepsItsPlaceAmongTheSectionsItHolds) {
  auto [project, report] = import_text(
      "[Code]\nfunction A: Boolean;\nbegin Result := True; end;\n[Files]\nSource: a\n"
      "#ifndef NO_RUNTIME\n[Run]\nFilename: r; Check: B\n[Code]\nfunction B: Boolean;\n"
      "begin Result := A; end;\n#endif\n[Run]\nFilename: app\n[Icons]\nName: \"{group}\\a\"; Filename: a\n");
  // [Files] holds the line that opens the condition and is kept as written before it.
  EXPECT_THAT(project.preserved_section_lines.at("Files"), ElementsAre("Source: a"));
  EXPECT_THAT(project.run, IsEmpty());
  EXPECT_EQ(project.shortcuts.size(), 1u);
  EXPECT_EQ(project.code_section, "");
  EXPECT_EQ(project.custom_iss_sections,
            "[Code]\nfunction A: Boolean;\nbegin Result := True; end;\n[Files]\n#ifndef NO_RUNTIME\n"
            "[Run]\nFilename: r; Check: B\n[Code]\nfunction B: Boolean;\nbegin Result := A; end;\n"
            "#endif\n[Run]\nFilename: app");
  EXPECT_THAT(report.warnings,
              ElementsAre("[Code] section preserved unchanged under Advanced to stay before the "
                          "code in a condition that holds section headers.",
                          "[Files] section preserved unchanged because it holds preprocessor "
                          "lines: #ifndef NO_RUNTIME",
                          "The lines from \"#ifndef NO_RUNTIME\" to its #endif were preserved "
                          "unchanged under Advanced because the condition holds section headers.",
                          "[Run] section preserved unchanged under Advanced to stay after the "
                          "condition that holds its section before it."));
}

// A condition opened in [Code] that goes on over later sections is such a condition too.
TEST(ImportIssSections, ConditionOpenedInCodeAcrossSectionsIsKeptWhole) {
  auto [project, report] = import_text(
      "[Files]\nSource: a\n[Code]\nfunction A: Boolean;\nbegin Result := True; end;\n"
      "#ifdef WITH_HELPER\nfunction H: Boolean;\nbegin Result := A; end;\n[Files]\n"
      "Source: h; Check: H\n[Run]\nFilename: h\n#endif\n");
  ASSERT_EQ(project.files.size(), 1u);
  EXPECT_EQ(project.code_section, "");
  EXPECT_EQ(project.custom_iss_sections,
            "[Code]\nfunction A: Boolean;\nbegin Result := True; end;\n#ifdef WITH_HELPER\n"
            "function H: Boolean;\nbegin Result := A; end;\n[Files]\nSource: h; Check: H\n"
            "[Run]\nFilename: h\n#endif");
  const std::string script = generate(project);
  EXPECT_EQ(script.find("#ifdef"), script.rfind("#ifdef")) << script;
}

// A file included after [Setup] sets its directives where it stands: the directives the
// generated script would add are tested after it, at the end of the custom sections, and the
// generated [Setup] leaves them out.
TEST(ImportIssSections, DirectivesAFileIncludedAfterSetupMaySetAreTestedAfterIt) {
  auto [project, report] = import_text(
      "[Setup]\nAppName=N\nAppVersion=1\n[Files]\nSource: a\n#include \"more.iss\"\n");
  EXPECT_EQ(project.custom_setup_directives, "");
  const std::string& custom = project.custom_iss_sections;
  EXPECT_TRUE(custom.starts_with("[Setup]\n#if SetupSetting(\"AppId\") == \"\"\nAppId=N\n#endif\n"))
      << custom;
  EXPECT_TRUE(custom.ends_with("#if SetupSetting(\"OutputBaseFilename\") == \"\"\n"
                               "OutputBaseFilename=mysetup\n#endif"))
      << custom;
  EXPECT_THAT(report.warnings,
              ::testing::Contains("The script includes files after its [Setup] section that the "
                                  "import does not read. The Setup directives that the script "
                                  "does not set itself are written only where those files do not "
                                  "set them, in a [Setup] section at the end of the custom "
                                  "sections under Advanced."));
  const std::string script = generate(project);
  EXPECT_LT(script.find("#include \"more.iss\""), script.find("#if SetupSetting")) << script;
  for (const char* line : {"\nOutputBaseFilename=", "\nUninstallable=", "\nAppId="})
    EXPECT_EQ(script.find(line), script.rfind(line)) << line << "\n" << script;

  // The project's code is written last: a file included there is read after the test, which
  // the report says with the directives it concerns.
  const auto in_code = import_text(
      "[Setup]\nAppName=N\nAppId=I\nUninstallable=no\nCloseApplications=no\n"
      "RestartApplications=no\nDisableReadyPage=no\nAllowNoIcons=no\nSolidCompression=no\n"
      "DiskSpanning=no\n"
      "UseSetupLdr=yes\n[Code]\n#include \"code.iss\"\n");
  EXPECT_EQ(in_code.first.code_section, "#include \"code.iss\"");
  EXPECT_THAT(in_code.second.warnings,
              ::testing::Contains("The script includes files in [Code]; the generated script "
                                  "tests the Setup directives it adds before its [Code], so one "
                                  "of these that those files set would be given twice: "
                                  "OutputBaseFilename."));
}

// What the generated script will say otherwise than the script: the support and updates URLs
// fall back to the publisher's, and signing is off.
TEST(ImportIssSetup, WhatTheGeneratedScriptSaysOtherwiseIsReported) {
  auto [project, report] = import_text(
      "[Setup]\nAppId=I\nAppPublisherURL=https://p\nAppSupportURL=https://s\n");
  EXPECT_THAT(report.warnings,
              ElementsAre("The script has no AppUpdatesURL; the generated script gives it the "
                          "AppPublisherURL value https://p."));
  // Signing, which the import never turns on.
  EXPECT_THAT(import_text("[Setup]\nAppId=I\nSignTool=mine\n").second.warnings,
              ElementsAre("The script signs the installer with SignTool; the import leaves "
                          "signing off, so the generated script has no SignTool line. Turn "
                          "signing on and give the sign command on the Signing page to sign "
                          "again."));
}

// A value the preprocessor makes is given as it reads, where the import can tell: a variable
// whose last change before the directive is a #define of a string or a whole number outside a
// condition.
TEST(ImportIssSetup, ValuesMadeByThePreprocessorAreGivenAsRead) {
  const std::string no_app_id = "The script has no AppId, so the compiler used the AppName";
  const struct {
    const char* script;
    std::string warning;
  } cases[] = {
      {"#define N \"Orchard\"\n[Setup]\nAppName={#N} POS\n",
       no_app_id + ", Orchard POS; the project keeps it as the AppId: {#N} POS"},
      {"#define public N 7\n[Setup]\nAppName=App {# N }\n",
       no_app_id + ", App 7; the project keeps it as the AppId: App {# N }"},
      {"#define N GetEnv(\"USER\")\n[Setup]\nAppName={#N}\n",
       no_app_id + ", whatever the preprocessor makes of {#N}; the project keeps it as the AppId: {#N}"},
      {"#define N \"a\"\n#define N \"b\"\n[Setup]\nAppName={#N}\n[Files]\n#define N \"c\"\n",
       no_app_id + ", b; the project keeps it as the AppId: {#N}"},
      {"#include <v.iss>\n#define N \"a\"\n[Setup]\nAppName={#N}\n",
       no_app_id + ", a; the project keeps it as the AppId: {#N}"},
      {"#define N \"a\"\n#include <v.iss>\n[Setup]\nAppName={#N}\n",
       no_app_id + ", whatever the preprocessor makes of {#N}; the project keeps it as the AppId: {#N}"},
      {"#ifdef Beta\n#define N \"a\"\n#endif\n[Setup]\nAppName={#N}\n",
       no_app_id + ", whatever the preprocessor makes of {#N}; the project keeps it as the AppId: {#N}"},
      {"[Setup]\nAppName={#SetupSetting(\"AppVersion\")}\n",
       no_app_id + ", whatever the preprocessor makes of {#SetupSetting(\"AppVersion\")}; the "
                   "project keeps it as the AppId: {#SetupSetting(\"AppVersion\")}"},
      {"#define U \"https://example.com\"\n[Setup]\nAppId=I\nAppPublisherURL={#U}/app\n"
       "AppSupportURL=s\n",
       "The script has no AppUpdatesURL; the generated script gives it the AppPublisherURL value "
       "https://example.com/app."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_THAT(import_text(c.script).second.warnings, ::testing::Contains(c.warning));
  }
}

// The directives that go with a SignTool reach the signing fields, off like the SignTool the
// import drops, and the report names them with it; without a SignTool they mean what they say
// as they stand (SignedUninstaller=yes takes a signed uninstaller from SignedUninstallerDir), and
// are kept as written.
TEST(ImportIssSetup, SigningDirectivesGoWithSignTool) {
  const std::string dropped = "; the import leaves signing off, so the generated script has no ";
  const std::string sign_again =
      " line. Turn signing on and give the sign command on the Signing page to sign again.";
  struct Case {
    const char* lines;
    bool signed_uninstaller;  // the field's default is yes
    std::int64_t count, delay;
    const char* custom;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"SignedUninstaller=yes", true, 2, 500, "SignedUninstaller=yes\n", {}},
      {"SignToolRetryCount=5\nSignToolRetryDelay=100", true, 2, 500,
       "SignToolRetryCount=5\nSignToolRetryDelay=100\n", {}},
      {"SignTool=t\nSignedUninstaller=no", false, 2, 500, "",
       {"The script signs the installer with SignTool" + dropped + "SignTool or SignedUninstaller" +
        sign_again}},
      {"SignToolRetryCount=-1\nsigntoolretrydelay = 250\nSignTool=t", true, -1, 250, "",
       {"The script signs the installer with SignTool" + dropped +
        "SignTool, SignToolRetryCount or signtoolretrydelay" + sign_again}},
      {"SignTool=t\nSignToolRetryCount=+7", true, 7, 500, "",
       {"The script signs the installer with SignTool" + dropped + "SignTool or SignToolRetryCount" +
        sign_again}},
      {"SignTool=t\nSignToolRetryCount=abc", true, 2, 500, "SignToolRetryCount=abc\n",
       {"Invalid SignToolRetryCount preserved.",
        "The script signs the installer with SignTool" + dropped + "SignTool" + sign_again}},
      {"SignTool=t\nSignToolRetryDelay=", true, 2, 500, "SignToolRetryDelay=\n",
       {"Invalid SignToolRetryDelay preserved.",
        "The script signs the installer with SignTool" + dropped + "SignTool" + sign_again}},
      {"SignTool=t\nSignToolRetryCount=99999999999999999999", true, 2, 500,
       "SignToolRetryCount=99999999999999999999\n",
       {"Invalid SignToolRetryCount preserved.",
        "The script signs the installer with SignTool" + dropped + "SignTool" + sign_again}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    auto [project, report] = import_text(std::string("[Setup]\n") + c.lines + "\n");
    EXPECT_FALSE(project.sign_enabled);
    EXPECT_EQ(project.signed_uninstaller, c.signed_uninstaller);
    EXPECT_EQ(project.sign_retry_count, c.count);
    EXPECT_EQ(project.sign_retry_delay, c.delay);
    EXPECT_EQ(project.custom_setup_directives, c.custom);
    EXPECT_EQ(report.warnings, c.warnings);
  }
}

TEST(ImportIssSetup, VeryLongLinesAreHandled) {
  const std::string blanks(1 << 20, ' ');
  auto [project, report] = import_text("[Setup]\nAppName" + blanks + "=" + blanks + "Wide\n" +
                                       "Custom" + blanks + "x" + blanks + "\n" + blanks + "\n");
  EXPECT_EQ(project.app_name, "Wide");
  EXPECT_EQ(project.custom_setup_directives, "Custom" + blanks + "x\n");
}

// ---- What depends on its place ----

// The generated script writes its blocks in a fixed order, the preprocessor reads it top to
// bottom: a line that reads a name must still follow the lines that change it, and those lines
// must keep their order. Each script of the compile-and-compare test that needs this keeps the
// lines named here in this order, and the report names what was kept in place and why (and
// nothing more, for the scripts that need nothing kept).
TEST(ImportIssPosition, WhatANameDependsOnKeepsItsOrderAndIsReported) {
  const struct {
    const char* script;
    std::vector<std::vector<std::string>> in_order;  // each list in this order
    std::vector<std::string> notes;
  } cases[] = {
      {"define_redefined_after_section.iss",
       {{"ValueData: \"{#AppVer}\"", "#undef AppVer", "#define AppVer \"3.2.1\"",
         "Name: \"{group}\\Redefined After Section {#AppVer}\""}},
       {"Kept in place under Advanced: [Icons] uses AppVer, defined again before it in "
        "[Registry]."}},
      {"scratch_name_per_section.iss",
       {{"#define Item \"app\"", "Source: \"{#Item}.exe\"",
         "#define Item \"Software\\Scratch Name Per Section\"", "Subkey: \"{#Item}\"",
         "#define Item \"Scratch Name Per Section\"", "Name: \"{group}\\{#Item}\"",
         "#define Item \"app.exe\"", "Filename: \"{app}\\{#Item}\""}},
       {"Kept in place under Advanced: [Registry] defines Item again, which [Icons] after it "
        "defines again.",
        "Kept in place under Advanced: [Icons] defines Item again, defined again before it in "
        "[Registry].",
        "Kept in place under Advanced: [Run] uses Item, defined again before it in [Icons]."}},
      {"sub_defined_before_caller.iss",
       {{"#define DocPath", "#sub AddDoc", "Name: \"{group}\\Read Me\"", "#for {DocIndex"}},
       {"Kept in place under Advanced: [Icons] uses DocPath, defined before it in [Run].",
        "Kept in place under Advanced: [Files] uses AddDoc, defined before it in [Run]."}},
      {"setup_setting_after_setup.iss",
       {{"AppName=Setup Setting After Setup", "AppVersion=1.0", "#define Title",
         "Name: \"{group}\\{#Title}\"", "#define Key", "Subkey: \"{#Key}\"; ValueType: string; "
         "ValueName: \"Title\"; ValueData: \"{#Title}\""}},
       {"Kept in place in [Setup]: \"#define Title SetupSetting(\"AppName\") + \" \" + "
        "SetupSetting(\"AppVersion\")\" reads AppName through SetupSetting, set before it in "
        "the same section.",
        "Kept in place in [Registry]: \"#define Key \"Software\\\" + SetupSetting(\"AppName\")\" "
        "reads AppName through SetupSetting, set before it in [Setup]."}},
      {"setup_setting_between_directives.iss",
       {{"AppVerName=Setup Setting Between Directives 1.5", "OutputBaseFilename={#"}},
       {"Kept in place among the custom Setup directives: \"OutputBaseFilename={#StringChange("
        "SetupSetting(\"AppVerName\"), \" \", \"-\")}\" reads AppVerName through SetupSetting, "
        "set before it in the same section."}},
      {"define_in_code.iss",
       {{"#define Helper \"helper.exe\"", "Filename: \"{app}\\{#Helper}\""},
        {"#define Helper \"helper.exe\"", "ExpandConstant('{app}\\{#Helper}')"}},
       {"Moved to the #defines: \"#define Helper \"helper.exe\"\" of [Code], since [Run] after "
        "it uses Helper and the generated script writes [Code] last."}},
      {"define_in_code_condition.iss",
       {{"#ifdef Portable", "#define Starter \"app.exe\"", "#endif",
         "Filename: \"{app}\\{#Starter}\""}},
       {"Kept in place under Advanced: [Code] defines Starter again, which [Run] after it uses.",
        "Kept in place under Advanced: [Run] uses Starter, defined again before it in [Code]."}},
      {"defined_after_its_test.iss",
       {{"#ifdef Extra", "#endif", "#define Extra"}},
       {"Kept in place under Advanced: [Files] uses Extra, which [Dirs] after it defines."}},
      // Of [Setup], only the directive read before it stays in its place, with the lines
      // after it; AppName before it stays a field.
      {"setup_setting_before_setup.iss",
       {{"AppName=Setup Setting Before Setup", "{#SetupSetting(\"AppVersion\")}",
         "AppVersion=1.0"}},
       {"Kept in place under Advanced: [Code] reads AppVersion through SetupSetting, which "
        "[Setup] after it sets.",
        "Kept in place under Advanced with the lines after it in [Setup]: \"AppVersion=1.0\" "
        "sets AppVersion, read through SetupSetting before it in [Code]."}},
      // The condition that gives the directive stays whole.
      {"setup_setting_before_condition.iss",
       {{"AppName=Setup Setting Before Condition", "{#SetupSetting(\"AppVersion\")}", "#ifdef Beta",
         "AppVersion=1.1-beta", "#else", "AppVersion=1.0", "#endif", "OutputBaseFilename="}},
       {"Kept in place under Advanced: [Code] reads AppVersion through SetupSetting, which "
        "[Setup] after it sets.",
        "Kept in place under Advanced with the condition that holds it and the lines after it in "
        "[Setup]: \"AppVersion=1.0\" sets AppVersion, read through SetupSetting before it in "
        "[Code]."}},
      {"counter_between_sections.iss",
       {{"Filename: \"{app}\\step{#Count}.exe\"", "#expr Count++", "Name: \"{group}\\Step {#Count}\"",
         "#expr Count++", "DestName: \"step{#Count}.exe\""}},
       {"Kept in place under Advanced: [Icons] changes Count, changed before it in [Run].",
        "Kept in place under Advanced: [Files] uses Count, changed before it in [Icons]."}},
      // A file included at the top of [Dirs] defines the name again: the sections that read
      // it after the #include stay after it.
      {"include_redefines_name.iss",
       {{"#define DataDir \"{commonappdata}", "#include \"include_redefines_name_paths.inc\"",
         "DestDir: \"{#DataDir}\"", "WorkingDir: \"{#DataDir}\"", "Name: \"{#DataDir}\\cache\""}},
       {"Kept in place under Advanced: [Files] uses DataDir, defined again through \"#include "
        "\"include_redefines_name_paths.inc\"\" before it in [Dirs].",
        "Kept in place under Advanced: [Icons] uses DataDir, defined again through \"#include "
        "\"include_redefines_name_paths.inc\"\" before it in [Dirs].",
        "Kept in place under Advanced: [UninstallDelete] uses DataDir, defined again through "
        "\"#include \"include_redefines_name_paths.inc\"\" before it in [Dirs]."}},
      // A #define that gives again a name an included file defines stays after the #include,
      // which stays before [Icons]; [Setup]'s directives stay fields.
      {"define_overrides_include.iss",
       {{"AppName=Field Reports", "#include \"define_overrides_include_branding.inc\"",
         "Name: \"{group}\\Mail {#SupportMail}\"", "#define SupportMail \"reports-help@",
         "SupportLine="}},
       {"Kept in place under Advanced with the lines after it in [Setup]: \"#include "
        "\"define_overrides_include_branding.inc\"\" defines SupportMail, which "
        "[CustomMessages] after it defines again.",
        "Kept in place under Advanced: [Icons] uses SupportMail, defined through \"#include "
        "\"define_overrides_include_branding.inc\"\" before it in [Setup]."}},
      // A file the import cannot read may change any name and bring any section: what comes
      // after it stays after it.
      {"include_not_read.iss",
       {{"Parameters: \"--first-run\"", "#include AddBackslash(SourcePath)", "Name: \"{#LogDir}\"",
         "Source: \"sync.exe\"", "Parameters: \"--log"}},
       {"The import did not read the file of \"#include AddBackslash(SourcePath) + "
        "\"include_not_read_site.inc\"\": its name is an expression, which only the "
        "preprocessor works out. The line counts as changing every preprocessor name, and the "
        "parts of the script before and after it stay on their sides of it.",
        "Kept in place under Advanced: [Files] comes after \"#include AddBackslash(SourcePath) + "
        "\"include_not_read_site.inc\"\" in [Dirs], whose file the import did not read.",
        "Kept in place under Advanced: [Run] uses LogDir, perhaps changed through \"#include "
        "AddBackslash(SourcePath) + \"include_not_read_site.inc\"\" before it in [Dirs]."}},
      // A procedure's call changes what its body changes.
      {"values_made_by_the_preprocessor.iss",
       {{"ValueData: \"{#Shipped}\"", "#expr Ship", "Name: \"{group}\\{#Product} {#Shipped}\""}},
       {"Kept in place under Advanced: [Icons] uses Shipped, changed by calling Ship before it "
        "in [Run]."}},
      // Names that each line already reads after the lines that change them.
      {"define_changed_between_entries.iss",
       {{"#define Arch \"x64\"", "Source: \"{#Arch}\\second.dll\"", "#define public Bin Bin",
         "Source: \"{#Bin}\\third.dll\""}},
       {}},
      {"conditional_defines.iss", {{"#define MyVer", "AppVersion={#MyVer}"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // Read where it stands, with the files it includes.
    const auto [project, report] =
        import_iss(from_host(std::filesystem::path(VELLUMARK_IMPORT_MEANING_DIR) / c.script));
    const std::string script = generate(project);
    for (const auto& lines : c.in_order) {
      std::size_t at = 0;
      for (const std::string& line : lines) {
        at = script.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << " in order in\n" << script;
      }
    }
    std::vector<std::string> notes;
    for (const std::string& warning : report.warnings)
      if (warning.starts_with("Kept in place") || warning.starts_with("Moved to") ||
          warning.starts_with("The import did not read") ||
          warning.find("may differ") != std::string::npos)
        notes.push_back(warning);
    EXPECT_EQ(notes, c.notes);
  }
}

// A file the import did not read may bring any section: each part keeps its side of the
// #include line, in whatever block the generated script writes the part.
TEST(ImportIssPosition, PartsKeepTheirSidesOfAFileNotRead) {
  const std::string not_read = ", whose file the import did not read";
  const struct {
    const char* script;
    std::vector<std::string> in_order;
    std::vector<std::string> notes;
  } cases[] = {
      // In [Code], which the generated script writes last: it stays before [Files].
      {"[Code]\nprocedure A;\nbegin end;\n#include \"code.iss\"\n[Files]\nSource: a\n",
       {"#include \"code.iss\"", "Source: a"},
       {"Kept in place under Advanced: [Code] holds \"#include \"code.iss\"\"" + not_read +
            ", which [Files] after it must follow.",
        "Kept in place under Advanced: [Files] comes after \"#include \"code.iss\"\" in [Code]" +
            not_read + "."}},
      // In [Setup], after [Files]: the #include and the directives after it stay after [Files];
      // those before it stay fields.
      {"[Files]\nSource: a\n[Setup]\nAppName=A\n#include <s.iss>\nAppVersion=1\n",
       {"AppName=A", "Source: \"a\"", "#include <s.iss>", "AppVersion=1"},
       {"Kept in place under Advanced with the lines after it in [Setup]: \"#include <s.iss>\" "
        "must come after [Files] before it: the import did not read its file."}},
      // A [Setup] after it stays after it.
      {"[Setup]\nAppName=A\n[Dirs]\n#include <d.iss>\n[Setup]\nAppVersion=1\n",
       {"AppName=A", "#include <d.iss>", "AppVersion=1"},
       {"Kept in place under Advanced with the lines after it in [Setup]: \"AppVersion=1\" comes "
        "after \"#include <d.iss>\" in [Dirs]" + not_read + "."}},
      // Before the first section every part comes after it as it is.
      {"#include <v.iss>\n#define X 1\n[Setup]\nAppName={#X}\n[Files]\nSource: a\n",
       {"#include <v.iss>", "#define X 1", "AppName={#X}", "Source: \"a\""}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const auto [project, report] = import_text(c.script);
    const std::string script = generate(project);
    std::size_t at = 0;
    for (const std::string& line : c.in_order) {
      at = script.find(line, at);
      ASSERT_NE(at, std::string::npos) << line << " in order in\n" << script;
    }
    std::vector<std::string> notes;
    for (const std::string& warning : report.warnings)
      if (warning.starts_with("Kept in place")) notes.push_back(warning);
    EXPECT_EQ(notes, c.notes);
  }
}

// What the rule cannot keep is said, naming where the generated script writes each line: a
// #define of the custom sections, which it writes at its top, read before it there.
TEST(ImportIssPosition, WhatCannotBeKeptIsSaidOfTheGeneratedScript) {
  const auto [project, report] = import_text(
      "[Setup]\nAppName=A\n[Messages]\nBeveledLabel={#Defined(V) ? \"d\" : \"u\"}\n"
      "[CustomMessages]\n#define V \"2\"\nHello={#V}\n");
  EXPECT_THAT(report.warnings,
              ::testing::Contains("The generated script writes \"#define V \"2\"\" among the "
                                  "#defines at its top, before \"BeveledLabel={#Defined(V) ? \"d\" "
                                  ": \"u\"}\" in [Messages] among its custom sections, which come "
                                  "the other way round in the script: a value of V may differ."));
}

// What the rule cannot keep is said: directives that the generated script writes although the
// script does not give them, read through SetupSetting after the generated [Setup].
TEST(ImportIssPosition, DirectivesTheGeneratedScriptAddsAreReportedWhereTheyAreRead) {
  const auto [project, report] = import_text(
      "[Setup]\nAppName=E\nAppVersion=1\nDefaultDirName=d\n[Code]\nconst\n"
      "  Id = '{#SetupSetting(\"AppId\")}';\n  Name = '{#SetupSetting(\"AppName\")}';\n");
  EXPECT_THAT(report.warnings,
              ElementsAre("The script has no AppId, so the compiler used the AppName; the "
                          "project keeps it as the AppId: E",
                          "\"Id = '{#SetupSetting(\"AppId\")}';\" in [Code] reads AppId through "
                          "SetupSetting, which the script does not set before it; the generated "
                          "script sets it first (AppId=E), so the value read may differ."));
}

// ---- Languages and the end of the import ----

TEST(ImportIssLanguages, ImportedLanguagesReplaceTheDefault) {
  auto [project, report] = import_text(
      "[Languages]\nName: \"english\"; MessagesFile: \"compiler:Default.isl\"\n"
      "Name: \"german\"; MessagesFile: \"compiler:Languages\\German.isl\"\n");
  ASSERT_EQ(project.languages.size(), 2u);
  EXPECT_EQ(project.languages[0], LanguageEntry{});
  EXPECT_EQ(project.languages[1].name, "german");
  EXPECT_EQ(project.languages[1].messages_file, "compiler:Languages\\German.isl");
}

// ---- Sound-support block ----

TEST(ImportIssSounds, GeneratedBlockGivesBackTheSoundsAndLeavesTheUserCode) {
  const std::string script =
      "[Files]\n"
      "Source: \"C:\\Media\\Launch.WAV\"; Flags: dontcopy noencryption\n"
      "Source: \"D:/snd/done.wav\"; Flags: NoEncryption DontCopy\n"
      "Source: \"app.exe\"; DestDir: \"{app}\"\n"
      "[Code]\n" +
      sound_block("launch.wav", "done.wav") +
      "\n\nprocedure Mine;\nbegin\nend;\n";
  auto [project, report] = import_text(script);
  EXPECT_EQ(project.installer_launch_sound, "C:\\Media\\Launch.WAV");
  EXPECT_EQ(project.installer_complete_sound, "D:/snd/done.wav");
  ASSERT_EQ(project.files.size(), 1u);
  EXPECT_EQ(project.files[0].source, "app.exe");
  EXPECT_EQ(project.code_section, "procedure Mine;\nbegin\nend;");
}

TEST(ImportIssSounds, EntryWithoutNoEncryptionIsNotASoundButTheBlockIsCut) {
  auto [project, report] = import_text(
      "[Files]\nSource: \"C:\\Media\\launch.wav\"; Flags: dontcopy\n[Code]\n" +
      sound_block("launch.wav", ""));
  EXPECT_EQ(project.installer_launch_sound, "");
  ASSERT_EQ(project.files.size(), 1u);
  EXPECT_EQ(project.files[0].source, "C:\\Media\\launch.wav");
  EXPECT_EQ(project.code_section, "");
}

TEST(ImportIssSounds, OneEntryMaySetBothSoundsAndTheLastMatchWins) {
  Project project;
  project.files = {
      FileEntry{.source = "a\\x.wav", .flags = "dontcopy noencryption"},
      FileEntry{.source = "b/X.WAV", .flags = "noencryption dontcopy"},
      FileEntry{.source = "keep.wav", .flags = "ignoreversion"},
  };
  const std::string code = "before\n" + sound_block("x.wav", "x.wav") + "\nafter";
  EXPECT_EQ(importer_detail::lift_generated_sound_support(project, code), "before\n\nafter");
  EXPECT_EQ(project.installer_launch_sound, "b/X.WAV");
  EXPECT_EQ(project.installer_complete_sound, "b/X.WAV");
  ASSERT_EQ(project.files.size(), 1u);
  EXPECT_EQ(project.files[0].source, "keep.wav");
}

TEST(ImportIssSounds, PascalQuotesInTheFileNameAreRead) {
  Project project;
  project.files = {FileEntry{.source = "C:\\Media\\Bob's start.wav",
                             .flags = "dontcopy noencryption"}};
  importer_detail::lift_generated_sound_support(project, sound_block("Bob's start.wav", ""));
  EXPECT_EQ(project.installer_launch_sound, "C:\\Media\\Bob's start.wav");
  EXPECT_THAT(project.files, IsEmpty());
}

TEST(ImportIssSounds, WithoutAClosedBlockTheCodeIsUnchanged) {
  Project project;
  project.files = {FileEntry{.source = "x.wav", .flags = "dontcopy noencryption"}};
  const std::string cases[] = {
      "  plain code  ",
      "{ VMK_GENERATED_SOUND_SUPPORT_BEGIN }\nprocedure VMKInstallerLaunchSound;\n"
      "begin ExtractTemporaryFile('x.wav'); end;",
      "{ VMK_GENERATED_SOUND_SUPPORT_END }\n{ VMK_GENERATED_SOUND_SUPPORT_BEGIN }",
      "{ vmk_generated_sound_support_begin }\n{ vmk_generated_sound_support_end }",
  };
  for (const auto& code : cases) {
    EXPECT_EQ(importer_detail::lift_generated_sound_support(project, code), code);
    EXPECT_EQ(project.files.size(), 1u);
    EXPECT_EQ(project.installer_launch_sound, "");
  }
}

TEST(ImportIssSounds, ProcedureMatchingIgnoresCaseAndLayout) {
  Project project;
  project.files = {FileEntry{.source = "s\\go.wav", .flags = "dontcopy noencryption"},
                   FileEntry{.source = "s\\end.wav", .flags = "dontcopy noencryption"}};
  const std::string code =
      "{ VMK_GENERATED_SOUND_SUPPORT_BEGIN }\n"
      "PROCEDURE\n  vmkinstallerlaunchsound;\nbegin\n  Foo;\n  extracttemporaryfile('go.wav');\n"
      "end;\nprocedure VMKInstallerCompleteSound(A: Integer; B: Integer);\n"
      "begin ExtractTemporaryFile('end.wav'); end;\n"
      "{ VMK_GENERATED_SOUND_SUPPORT_END }";
  EXPECT_EQ(importer_detail::lift_generated_sound_support(project, code), "");
  EXPECT_EQ(project.installer_launch_sound, "s\\go.wav");
  // A parameter list holding ";" is not the generated form.
  EXPECT_EQ(project.installer_complete_sound, "");
  ASSERT_EQ(project.files.size(), 1u);
  EXPECT_EQ(project.files[0].source, "s\\end.wav");
}

// Blocks of a few megabytes made of near misses; searching each from every "procedure"
// again would not finish.
TEST(ImportIssSounds, LargeBlocksOfNearMisses) {
  auto repeated = [](const std::string& piece) {
    std::string s;
    while (s.size() < (4u << 20)) s += piece;
    return s;
  };
  struct Case {
    std::string body;
    std::string sound;
  };
  const Case cases[] = {
      {repeated("procedure VMKInstallerLaunchSound;\n") + "ExtractTemporaryFile('go.wav');",
       "C:\\go.wav"},
      {repeated("procedure VMKInstallerLaunchSound(") + ";ExtractTemporaryFile('go.wav');", ""},
      {"procedure VMKInstallerLaunchSound;" + repeated("ExtractTemporaryFile('go.wav''") + "x",
       ""},
      {"procedure VMKInstallerLaunchSound;" + repeated("ExtractTemporaryFile('g") + "o.wav');",
       "C:\\go.wav"},
  };
  for (const auto& c : cases) {
    Project project;
    project.files = {FileEntry{.source = "C:\\go.wav", .flags = "dontcopy noencryption"}};
    const std::string code = std::string(SOUND_BLOCK_BEGIN) + c.body + std::string(SOUND_BLOCK_END);
    EXPECT_EQ(importer_detail::lift_generated_sound_support(project, code), "");
    EXPECT_EQ(project.installer_launch_sound, c.sound);
  }
}

TEST(ImportIssSounds, PascalStringBody) {
  EXPECT_EQ(importer_detail::unpascal_string("Bob''s ''''x'"), "Bob's ''x'");
}

// ---- Real scripts ----

// The lines of the entry sections that hold preprocessor lines (other than #define), read
// straight from a script: section name in lower case to its non-blank lines, right-trimmed, from
// the first of its sections with such a line on (later sections of the name included).
std::map<std::string, std::vector<std::string>> conditioned_sections(std::string_view script) {
  static const std::set<std::string> entry_sections = {
      "types", "components", "tasks", "languages", "files", "icons", "registry", "run",
      "uninstallrun", "installdelete", "uninstalldelete"};
  struct Section {
    std::string name;
    std::vector<std::string> lines;
    bool conditioned = false;
    bool spans = false;  // inside a conditional block that holds section headers
  };
  std::vector<Section> sections;
  int depth = 0;
  for (const std::string& raw : split_lines(script)) {
    const std::string line = trim_right(raw);
    const std::string stripped = trim(line);
    if (stripped.size() > 2 && stripped.front() == '[' && stripped.back() == ']' &&
        stripped.find(']') == stripped.size() - 1) {
      if (depth > 0 && !sections.empty()) sections.back().spans = true;
      sections.push_back({to_lower(trim(stripped.substr(1, stripped.size() - 2))), {}});
      sections.back().spans = depth > 0;
    } else if (!sections.empty() && !stripped.empty()) {
      sections.back().lines.push_back(line);
      if (stripped.front() == '#' && !lower_equals(stripped.substr(0, 7), "#define"))
        sections.back().conditioned = true;
      const ConditionalStep step = conditional_step(stripped);
      depth += step == ConditionalStep::opens ? 1 : step == ConditionalStep::closes ? -1 : 0;
    }
  }
  std::map<std::string, std::vector<std::string>> kept;
  for (const Section& section : sections) {
    // A block across headers is kept whole among the custom sections.
    if (!entry_sections.contains(section.name) || section.spans) continue;
    if (!section.conditioned && !kept.contains(section.name)) continue;
    auto& lines = kept[section.name];
    lines.insert(lines.end(), section.lines.begin(), section.lines.end());
  }
  return kept;
}

// A section's lines in a generated script, after the generator's heading of kept lines, up to
// the next section or the custom content.
std::vector<std::string> kept_lines_of(std::string_view generated, std::string_view section) {
  std::vector<std::string> lines;
  bool in_section = false, kept = false;
  for (const std::string& line : split_lines(generated)) {
    if (!line.empty() && line.front() == '[') {
      in_section = lower_equals(line, "[" + std::string(section) + "]");
      kept = false;
    } else if (in_section && line == PRESERVED_COMMENT) {
      kept = true;
    } else if (in_section && line == CUSTOM_CONTENT_COMMENT) {
      in_section = kept = false;
    } else if (kept && !line.empty()) {
      lines.push_back(line);
    }
  }
  return lines;
}

TEST(ImportIssCorpus, SectionsWithPreprocessorLinesComeBackInTheirOrder) {
  const auto corpus = testing::corpus_scripts();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus of real scripts is not here";
  int scripts = 0;
  for (const auto& script : corpus) {
    SCOPED_TRACE(script.filename().string());
    const auto [project, report] = import_iss_bytes(testing::read_file(script));
    const std::string generated = generate(project);
    // The script's text as Inno Setup reads it: UTF-8, or else in the ANSI code page.
    std::string bytes = testing::read_file(script);
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    const auto expected = conditioned_sections(is_valid_utf8(bytes) ? bytes : ansi_to_utf8(bytes));
    if (expected.empty()) continue;
    ++scripts;
    for (const auto& [section, lines] : expected) {
      SCOPED_TRACE(section);
      // Lines of an earlier section of the name that were kept one by one come first.
      const std::vector<std::string> kept = kept_lines_of(generated, section);
      ASSERT_GE(kept.size(), lines.size());
      EXPECT_EQ(std::vector(kept.end() - lines.size(), kept.end()), lines);
    }
  }
  EXPECT_GT(scripts, 0);
}

TEST(ImportIssCorpus, EveryRealScriptImports) {
  const auto corpus = testing::corpus_scripts();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus of real scripts is not here";
  for (const auto& script : corpus) {
    SCOPED_TRACE(script.filename().string());
    const std::string bytes = testing::read_file(script);
    std::pair<Project, ImportReport> result;
    ASSERT_NO_THROW(result = import_iss_bytes(bytes));
    EXPECT_TRUE(result.second.summary().starts_with("Import completed.\n"));
    // The first generation settles what the import could not map (lines without a header
    // join the section before them, the program's own entries appear); from then on the
    // generator and the importer must agree on every line.
    const std::string settled = generate(import_iss_bytes(generate(result.first)).first);
    EXPECT_EQ(generate(import_iss_bytes(settled).first), settled);
  }
}

}  // namespace
}  // namespace vellumark
