// The entry sections, kept lines, custom content and [Code] of generated scripts.
#include <gtest/gtest.h>

#include "platform/text.h"
#include "script/iss_generator.h"

namespace vellumark {
namespace {

// A project that writes nothing after [Setup] unless a test adds it.
Project bare_project() {
  // Only these fields differ from a default Project, and the tests depend on each of them: with no
  // languages and no desktop shortcut, generate writes nothing after the [Setup] block unless a
  // test adds entries.
  Project p;
  p.app_id = "{{GUID}}";
  // Cleared so that no [Languages] section appears; LanguageEntry{} alone would bring the english
  // Default.isl line, as the DesktopIconTask test shows.
  p.languages.clear();
  // When true, a desktopicon line is added to [Tasks], so it is off here and turned on only by the
  // tests that expect that line.
  p.create_desktop_shortcut = false;
  return p;
}

// Everything after the [Setup] block: from its first empty line on.
std::string after_setup(const Project& p) {
  const std::string text = generate(p);
  // The first blank line after the [Setup] header ends the setup block. For
  // "[Setup]\nX=1\n\n[Files]\n…", end points at the first of the two newlines.
  const size_t setup = text.find("[Setup]\n");
  const size_t end = text.find("\n\n", setup);
  // Taking the text from end + 1 keeps one leading newline, so every expected string starts with
  // "\n[". Without a blank line the result is empty, which tests use to say that nothing was
  // written.
  return end == std::string::npos ? std::string() : text.substr(end + 1);
}

TEST(EntryLines, WorkedExamples) {
  Project p = bare_project();
  // The quotes inside the source are doubled in the output. With no flags given, the entry gets
  // ignoreversion by default.
  p.files.push_back(FileEntry{.source = "C:\\x\\readme \"a\".txt", .tasks = "docs", .check = "IsAdmin"});
  // The trailing slash plus recursive turns the source into C:\Build\App\* with backslashes. The
  // "Sign" flag is dropped and signonce is written instead, because of the sign mode, ahead of the
  // recursion flags.
  p.files.push_back(FileEntry{.source = "C:/Build/App/",
                              .flags = "ignoreversion Sign",
                              .recursive = true,
                              .sign_mode = "Sign only if unsigned"});
  // The doubled trailing backslash of the location collapses to one separator before the name. The
  // empty working folder writes no WorkingDir field.
  p.shortcuts.push_back(ShortcutEntry{.name = "Help",
                                      .filename = "{app}\\help.chm",
                                      .location = "{group}\\\\",
                                      .working_dir = ""});
  // Root and ValueType are not set here; the expected line shows HKCU and string as the values
  // written.
  p.registry.push_back(RegistryEntry{
      .subkey = "Software\\Co", .value_name = "Path", .value_data = "{app}", .flags = "uninsdeletekey"});
  // The main executable adds the {autoprograms} shortcut and the launch entry in [Run], both
  // naming only the file under {app}, not the build path.
  p.main_executable = "C:\\Build\\App\\Tool.exe";
  // Only the name is set; the type is written as "files".
  p.install_delete.push_back(DeleteEntry{.name = "{app}\\*.log"});
  EXPECT_EQ(after_setup(p),
            "\n[Files]\n"
            "Source: \"C:\\x\\readme \"\"a\"\".txt\"; DestDir: \"{app}\"; Flags: ignoreversion; "
            "Tasks: docs; Check: IsAdmin\n"
            "Source: \"C:\\Build\\App\\*\"; DestDir: \"{app}\"; Flags: ignoreversion signonce "
            "recursesubdirs createallsubdirs\n"
            "\n[Icons]\n"
            "Name: \"{group}\\Help\"; Filename: \"{app}\\help.chm\"\n"
            "Name: \"{autoprograms}\\My Application\"; Filename: \"{app}\\Tool.exe\"\n"
            "\n[Registry]\n"
            "Root: HKCU; Subkey: \"Software\\Co\"; ValueType: string; ValueName: \"Path\"; "
            "ValueData: \"{app}\"; Flags: uninsdeletekey\n"
            "\n[Run]\n"
            "Filename: \"{app}\\Tool.exe\"; Description: \"Launch My Application\"; Flags: nowait "
            "postinstall skipifsilent\n"
            "\n[InstallDelete]\n"
            "Type: \"files\"; Name: \"{app}\\*.log\"\n");
}

// Each field is set so that the expected text pins down both the section order and the order of
// the pairs within each line.
TEST(EntryLines, EverySectionInOrderWithItsPairs) {
  Project p = bare_project();
  // The launch sound is set on the language but never written into its line.
  p.languages = {LanguageEntry{.name = "de",
                               .messages_file = "compiler:Languages\\German.isl",
                               .license_file = "L.txt",
                               .info_before_file = "B.txt",
                               .info_after_file = "A.txt",
                               .installer_launch_sound = "ignored.wav"}};
  p.types = {NameDescriptionEntry{.name = "full", .description = "Full", .flags = "iscustom"}};
  p.components = {NameDescriptionEntry{
      .name = "main", .description = "Main", .flags = "fixed", .types = "full", .components = "x", .tasks = "t"}};
  p.tasks = {TaskEntry{.name = "t", .description = "T", .group_description = "G", .flags = "unchecked",
                       .types = "full", .components = "main", .tasks = "u"}};
  // With no filename, location or working folder, the shortcut gets {app}\MyProgram.exe,
  // {autoprograms} and WorkingDir {app}. An explicitly empty location behaves differently, as
  // ProgramShortcutsAndLaunch shows.
  p.shortcuts = {ShortcutEntry{.name = "S", .parameters = "-p", .icon_filename = "i.ico",
                               .tasks = "t", .components = "main"}};
  // StatusMsg is written before Flags in the output, although the struct lists flags first.
  p.run = {RunEntry{.filename = "a.exe", .parameters = "/x", .working_dir = "{app}", .description = "D",
                    .flags = "runhidden", .status_message = "M", .tasks = "t", .components = "main"}};
  p.uninstall_run = {RunEntry{.filename = "u.exe", .flags = "runhidden"}};
  p.uninstall_delete = {DeleteEntry{.entry_type = "filesandordirs", .name = "{app}\\cache"}};
  EXPECT_EQ(after_setup(p),
            "\n[Languages]\n"
            "Name: \"de\"; MessagesFile: \"compiler:Languages\\German.isl\"; LicenseFile: \"L.txt\"; "
            "InfoBeforeFile: \"B.txt\"; InfoAfterFile: \"A.txt\"\n"
            "\n[Types]\n"
            "Name: \"full\"; Description: \"Full\"; Flags: iscustom\n"
            "\n[Components]\n"
            "Name: \"main\"; Description: \"Main\"; Flags: fixed; Types: full; Components: x; Tasks: t\n"
            "\n[Tasks]\n"
            "Name: \"t\"; Description: \"T\"; GroupDescription: \"G\"; Flags: unchecked; Types: full; "
            "Components: main; Tasks: u\n"
            "\n[Icons]\n"
            "Name: \"{autoprograms}\\S\"; Filename: \"{app}\\MyProgram.exe\"; Parameters: \"-p\"; "
            "WorkingDir: \"{app}\"; IconFilename: \"i.ico\"; Tasks: t; Components: main\n"
            "\n[Run]\n"
            "Filename: \"a.exe\"; Parameters: \"/x\"; WorkingDir: \"{app}\"; Description: \"D\"; "
            "StatusMsg: \"M\"; Flags: runhidden; Tasks: t; Components: main\n"
            "\n[UninstallRun]\n"
            "Filename: \"u.exe\"; Flags: runhidden\n"
            "\n[UninstallDelete]\n"
            "Type: \"filesandordirs\"; Name: \"{app}\\cache\"\n");
}

TEST(FileEntries, SourceText) {
  struct Case {
    std::string source;
    bool recursive;
    std::string expected;
  };
  // Worked cases: "..\out\.\bin\\" drops the "." component and the doubled separator but keeps
  // ".."; three leading backslashes reduce to one root. "C:" gets no separator before "*" because
  // the path stays drive-relative.
  const Case cases[] = {
      {"C:/Build/App", false, "C:/Build/App"},
      {"C:/Build/App/", true, "C:\\Build\\App\\*"},
      {"bin", true, "bin\\*"},
      {"", true, "*"},
      {"..\\out\\.\\bin\\\\", true, "..\\out\\bin\\*"},
      {"\\\\server\\share\\app", true, "\\\\server\\share\\app\\*"},
      {"C:\\Build\\*", true, "C:\\Build\\*"},
      {"C:\\Build\\file?  ", true, "C:\\Build\\file?  "},
      // A pattern in the last component is kept as it stands: bin\*.dll with recursesubdirs
      // takes every DLL below bin, while bin\*.dll\* would match nothing.
      {"C:\\Build\\*.dll", true, "C:\\Build\\*.dll"},
      {"bin/*.dll", true, "bin/*.dll"},
      {"bin\\lib?.dll ", true, "bin\\lib?.dll "},
      // A pattern in an earlier component names no folder of its own to take.
      {"C:\\*\\App", true, "C:\\*\\App\\*"},
      // A source ending in a pattern character stays as typed, also where that character
      // belongs to a share name rather than a component.
      {"\\\\server\\share*", true, "\\\\server\\share*"},
      {"//server/sh? ", true, "//server/sh? "},
      // Drives, roots and odd components: the normal form of the folder, then "\\*".
      {"C:bin", true, "C:bin\\*"},
      {"C:", true, "C:*"},
      {"C:.", true, "C:*"},
      {"C:\\", true, "C:\\*"},
      {"\\bin", true, "\\bin\\*"},
      {".", true, "*"},
      {"a\\.", true, "a\\*"},
      {"a\\..\\b", true, "a\\..\\b\\*"},
      {"x:y:z", true, "x:y:z\\*"},
      {"1:b", true, "1:b\\*"},
      {"\\\\\\bin", true, "\\bin\\*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    Project p = bare_project();
    // The flags are set to empty on purpose. An entry built with only a source gets ignoreversion
    // (as at 646), so this is what keeps Flags out of non-recursive lines.
    p.files.push_back(FileEntry{.source = c.source, .flags = "", .recursive = c.recursive});
    const std::string flags = c.recursive ? "; Flags: recursesubdirs createallsubdirs" : "";
    // entry_fields builds the expected Source field, so these cases check the path rewriting and
    // not the quoting rules.
    EXPECT_EQ(after_setup(p), "\n[Files]\n" + entry_fields({{"Source", c.expected}}) +
                                  "; DestDir: \"{app}\"" + flags + "\n");
  }
}

TEST(FileEntries, FlagText) {
  struct Case {
    std::string flags, sign_mode;
    bool recursive;
    std::string expected;
  };
  // Worked cases: whitespace collapses to single spaces. "Do not sign" removes sign and signonce
  // in any letter case. "Sign file" adds sign before createallsubdirs. The lowercase "sign file"
  // adds nothing. An existing recursesubdirs is not written twice, whatever its letter case.
  const Case cases[] = {
      {"ignoreversion", "Do not sign", false, "ignoreversion"},
      {"  b\tA  b ", "Do not sign", false, "b A b"},
      {"SIGN x signonce SignOnce", "Do not sign", false, "x"},
      {"x sign", "Sign file", false, "x sign"},
      {"signonce", "Sign only if unsigned", false, "signonce"},
      {"", "sign file", false, ""},
      {"", "Do not sign", true, "recursesubdirs createallsubdirs"},
      {"RecurseSubdirs x", "Sign file", true, "RecurseSubdirs x sign createallsubdirs"},
      {"CreateAllSubDirs recursesubdirs", "Do not sign", true, "CreateAllSubDirs recursesubdirs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags + "|" + c.sign_mode);
    Project p = bare_project();
    p.files.push_back(FileEntry{
        .source = "s", .destination = "", .flags = c.flags, .recursive = c.recursive, .sign_mode = c.sign_mode});
    // A recursive source "s" is written as s\*, by the same rule SourceText checks.
    const std::string source = c.recursive ? "s\\*" : "s";
    EXPECT_EQ(after_setup(p),
              "\n[Files]\n" + entry_fields({{"Source", source}, {"Flags", c.expected}}) + "\n");
  }
  // All in one project, each twice in a row and then all again: no entry's Flags are taken
  // from the entry before, whether its flags are the same as written or not.
  Project p = bare_project();
  std::string expected = "\n[Files]\n";
  // Round 0 adds each case twice and round 1 once, 27 entries in all. A flag text reused from the
  // entry before would show up as a mismatch in the repeated pairs.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      for (int times = round == 0 ? 2 : 1; times > 0; --times) {
        p.files.push_back(FileEntry{.source = "s", .destination = "", .flags = c.flags,
                                    .recursive = c.recursive, .sign_mode = c.sign_mode});
        expected += entry_fields({{"Source", c.recursive ? "s\\*" : "s"}, {"Flags", c.expected}}) + "\n";
      }
    }
  }
  EXPECT_EQ(after_setup(p), expected);
}

TEST(PreservedLines, WrittenAfterTheEntriesOfTheirSection) {
  Project p = bare_project();
  // Kept lines come after the generated entries, under one comment line. "Foo" is no section the
  // generator writes, and an empty list writes no section or comment.
  p.preserved_section_lines["Files"] = {"Source: \"kept.txt\"; DestDir: \"{app}\""};
  p.preserved_section_lines["Foo"] = {"never written"};
  p.preserved_section_lines["Registry"] = {};
  EXPECT_EQ(after_setup(p),
            "\n[Files]\n; Imported lines preserved unchanged\nSource: \"kept.txt\"; DestDir: \"{app}\"\n");

  p.files.push_back(FileEntry{.source = "a.txt"});
  // [UninstallRun] is written only because of kept lines, since the project has no uninstall run
  // entries.
  p.preserved_section_lines["UninstallRun"] = {"Filename: \"x.exe\"", "Filename: \"y.exe\""};
  EXPECT_EQ(after_setup(p),
            "\n[Files]\n"
            "Source: \"a.txt\"; DestDir: \"{app}\"; Flags: ignoreversion\n"
            "; Imported lines preserved unchanged\n"
            "Source: \"kept.txt\"; DestDir: \"{app}\"\n"
            "\n[UninstallRun]\n"
            "; Imported lines preserved unchanged\n"
            "Filename: \"x.exe\"\n"
            "Filename: \"y.exe\"\n");
}

TEST(PreservedLines, SectionNamesIgnoreLetterCase) {
  // Inno Setup reads [files] as [Files]; lines an import kept under that spelling must not be
  // lost. Every matching key contributes, in the mapping's order, under one comment line.
  Project p = bare_project();
  p.preserved_section_lines["files"] = {"Source: \"a\""};
  p.preserved_section_lines["Icons"] = {"Name: \"i\""};
  // Surrounding spaces are ignored along with letter case. "Files2" below still does not match.
  p.preserved_section_lines[" FILES "] = {"Source: \"b\""};
  p.preserved_section_lines["Files"] = {"Source: \"c\""};
  p.preserved_section_lines["Files2"] = {"Source: \"never\""};
  // The expected order a, b, c follows the order the keys were added above. Sorted by bytes, the
  // order would be b, c, a.
  EXPECT_EQ(after_setup(p),
            "\n[Files]\n; Imported lines preserved unchanged\n"
            "Source: \"a\"\nSource: \"b\"\nSource: \"c\"\n"
            "\n[Icons]\n; Imported lines preserved unchanged\nName: \"i\"\n");

  std::vector<std::string> out;
  // A section with no kept lines gets nothing, not even the comment line. Otherwise the comment
  // comes first, then the lines.
  append_preserved(out, p, "Run");
  EXPECT_TRUE(out.empty());
  append_preserved(out, p, "Icons");
  EXPECT_EQ(out, (std::vector<std::string>{std::string(PRESERVED_COMMENT), "Name: \"i\""}));
}

TEST(DesktopIconTask, AddedUnlessATaskHasItsName) {
  const std::string fixed =
      "Name: \"desktopicon\"; Description: \"Create a desktop shortcut\"; GroupDescription: "
      "\"Additional shortcuts:\"";
  Project p = bare_project();
  p.create_desktop_shortcut = true;
  EXPECT_EQ(after_setup(p), "\n[Tasks]\n" + fixed + "\n");

  // After the [Components] position, and after kept [Tasks] lines.
  p.components = {NameDescriptionEntry{.name = "c"}};
  p.preserved_section_lines["Tasks"] = {"Name: \"kept\""};
  p.files = {FileEntry{.source = "f"}};
  EXPECT_EQ(after_setup(p),
            "\n[Components]\nName: \"c\"\n"
            "\n[Tasks]\n; Imported lines preserved unchanged\nName: \"kept\"\n" + fixed + "\n"
            "\n[Files]\nSource: \"f\"; DestDir: \"{app}\"; Flags: ignoreversion\n");

  struct Case {
    std::string task_name;
    bool fixed_line;
  };
  // The task name matches in any letter case but is not trimmed, so " desktopicon" still brings
  // the fixed line. Section names, by contrast, are trimmed.
  for (const Case& c : {Case{"DesktopIcon", false}, Case{"desktopicon", false},
                        Case{" desktopicon", true}, Case{"desktopicon2", true}}) {
    SCOPED_TRACE(c.task_name);
    Project q = bare_project();
    q.create_desktop_shortcut = true;
    q.tasks = {TaskEntry{.name = c.task_name}};
    const std::string tasks = "\n[Tasks]\n" + quote(c.task_name).insert(0, "Name: ") + "\n";
    EXPECT_EQ(after_setup(q), c.fixed_line ? tasks + fixed + "\n" : tasks);
  }

  // A kept line declaring the task (kept for its Check:, or among preprocessor lines) is the
  // task: a second one would be a duplicate name.
  for (const Case& c : {Case{"Name: \"DesktopIcon\"; Description: d; Check: IsAdmin", false},
                        Case{"#ifdef X", true}, Case{"Name: desktopicons; Check: C", true}}) {
    SCOPED_TRACE(c.task_name);
    Project q = bare_project();
    q.create_desktop_shortcut = true;
    // The lowercase key still reaches [Tasks], by the letter-case rule tested above.
    q.preserved_section_lines["tasks"] = {c.task_name};
    const std::string tasks = "\n[Tasks]\n; Imported lines preserved unchanged\n" + c.task_name + "\n";
    EXPECT_EQ(after_setup(q), c.fixed_line ? tasks + fixed + "\n" : tasks);
  }

  p = bare_project();
  p.tasks = {TaskEntry{.name = "t"}};
  // Without create_desktop_shortcut, [Tasks] holds only the project's own tasks.
  EXPECT_EQ(after_setup(p), "\n[Tasks]\nName: \"t\"\n");

  // Custom [Setup] text that is only "[Tasks]" does not stand for the section: the line would
  // otherwise land among the [Languages] entries.
  p = bare_project();
  p.create_desktop_shortcut = true;
  p.languages = {LanguageEntry{}};
  // Custom [Setup] text made only of a header is not treated as opening [Tasks]. If it were, the
  // fixed line would be written right after the [Languages] entries without a [Tasks] header of
  // its own.
  p.custom_setup_directives = "[Tasks]";
  EXPECT_EQ(after_setup(p).substr(after_setup(p).find("[Languages]")),
            "[Languages]\nName: \"english\"; MessagesFile: \"compiler:Default.isl\"\n"
            "\n[Tasks]\n" + fixed + "\n");
}

TEST(ProgramShortcutsAndLaunch, FollowTheMainExecutable) {
  Project p = bare_project();
  p.main_executable = "bin/Tool.exe";
  p.create_desktop_shortcut = true;
  // An explicitly empty location writes the name with a bare leading backslash. Leaving location
  // unset gives {autoprograms} instead.
  p.shortcuts = {ShortcutEntry{.name = "Tool", .filename = "{app}\\Tool.exe", .location = "", .working_dir = ""}};
  p.run = {RunEntry{.filename = "{app}\\Tool.exe"}};
  p.preserved_section_lines["Run"] = {"Filename: \"kept.exe\""};
  // The main executable in bin/ still becomes {app}\Tool.exe. The desktop shortcut carries Tasks:
  // desktopicon. The launch line follows the project's own run entry even though the two name the
  // same file.
  EXPECT_EQ(after_setup(p),
            "\n[Tasks]\n"
            "Name: \"desktopicon\"; Description: \"Create a desktop shortcut\"; GroupDescription: "
            "\"Additional shortcuts:\"\n"
            "\n[Icons]\n"
            "Name: \"\\Tool\"; Filename: \"{app}\\Tool.exe\"\n"
            "Name: \"{autoprograms}\\My Application\"; Filename: \"{app}\\Tool.exe\"\n"
            "Name: \"{autodesktop}\\My Application\"; Filename: \"{app}\\Tool.exe\"; Tasks: desktopicon\n"
            "\n[Run]\n"
            "Filename: \"{app}\\Tool.exe\"\n"
            "Filename: \"{app}\\Tool.exe\"; Description: \"Launch My Application\"; Flags: nowait "
            "postinstall skipifsilent\n"
            "; Imported lines preserved unchanged\n"
            "Filename: \"kept.exe\"\n");
  // generate writes the launch entry without adding it to the project's run list.
  EXPECT_EQ(p.run.size(), 1u);

  // Without a main executable neither the program shortcuts nor the launch entry exist.
  p.main_executable = "";
  p.shortcuts.clear();
  p.run.clear();
  p.preserved_section_lines.clear();
  p.create_desktop_shortcut = false;
  // With no main executable, no desktop shortcut and no entries, nothing at all follows [Setup].
  EXPECT_EQ(after_setup(p), "");

  p.main_executable = "C:\\A\\Tool.exe";
  p.launch_after_install = false;
  // Turning off the launch removes [Run] but keeps the program shortcut.
  EXPECT_EQ(after_setup(p),
            "\n[Icons]\nName: \"{autoprograms}\\My Application\"; Filename: \"{app}\\Tool.exe\"\n");
}

TEST(CustomContent, WrittenAfterTheEntrySections) {
  Project p = bare_project();
  p.uninstall_delete = {DeleteEntry{.name = "x"}};
  p.custom_iss_sections = "\n\n[Messages]\nWelcomeLabel1=Hi  \n\n[CustomMessages]\nA=1\n\n";
  // Blank lines around the custom text are trimmed. The blank line between its sections and the
  // trailing spaces on its lines are kept.
  EXPECT_EQ(after_setup(p),
            "\n[UninstallDelete]\nType: \"files\"; Name: \"x\"\n"
            "\n; Preserved or custom ISS content\n"
            "[Messages]\nWelcomeLabel1=Hi  \n\n[CustomMessages]\nA=1\n");

  // #define lines of the custom text move to the define block; nothing is left behind.
  p.custom_iss_sections = "#define A 1\n  #define B 2";
  const std::string text = generate(p);
  EXPECT_EQ(text.find("; Preserved or custom ISS content"), std::string::npos);
  EXPECT_NE(text.find("; Script preprocessor constants\n#define A 1\n#define B 2\n\n[Setup]"),
            std::string::npos);
}

// What the generator writes after kept text that may leave the compiler in another section (an
// #include whose file opens [Code], where a ";" line is no comment) starts in a section of its
// own opening, or is left out when it is only a heading.
TEST(CustomContent, NothingOfItsOwnLandsInASectionKeptLinesLeftOpen) {
  Project p = bare_project();
  p.preserved_section_lines["Files"] = {"Source: a", "#include \"code.iss\""};
  p.custom_iss_sections = "[Setup]\nX=1";
  // After a kept #include, the custom [Setup] text follows without its comment line. The included
  // file may have opened [Code], where a ";" line would not be a comment.
  EXPECT_EQ(after_setup(p),
            "\n[Files]\n; Imported lines preserved unchanged\nSource: a\n#include \"code.iss\"\n"
            "\n[Setup]\nX=1\n");
  // Kept lines that bring no lines and open no section leave the heading in place.
  p.preserved_section_lines["Files"] = {"Source: a", "#ifdef X", "Source: b", "#endif"};
  EXPECT_NE(generate(p).find("#endif\n\n; Preserved or custom ISS content\n[Setup]"),
            std::string::npos);

  Project tasks = bare_project();
  tasks.create_desktop_shortcut = true;
  tasks.preserved_section_lines["Tasks"] = {"#include \"tasks.iss\""};
  // The desktopicon line gets a fresh [Tasks] header after the kept #include, rather than being
  // written into whatever section that file left open.
  EXPECT_EQ(after_setup(tasks),
            "\n[Tasks]\n; Imported lines preserved unchanged\n#include \"tasks.iss\"\n\n[Tasks]\n"
            "Name: \"desktopicon\"; Description: \"Create a desktop shortcut\"; GroupDescription: "
            "\"Additional shortcuts:\"\n");

  Project setup = bare_project();
  // An #emit may write a header, so the custom [Dirs] text follows it with no comment line between
  // them.
  setup.custom_setup_directives = "#emit \"[Code]\"";
  setup.custom_iss_sections = "[Dirs]\nName: d";
  EXPECT_NE(generate(setup).find("#emit \"[Code]\"\n\n[Dirs]\nName: d"), std::string::npos)
      << generate(setup);
}

// Custom lines before the first section header belong to no section: they are written before
// [Setup], where a script's head is; a header inside a conditional block stays with it.
TEST(CustomContent, LinesBeforeTheFirstHeaderComeBeforeSetup) {
  Project p = bare_project();
  p.script_defines = "#define A 1";
  p.custom_iss_sections =
      "#include \"common.iss\"\n#ifdef X\n[Messages]\nB=1\n#endif\n\n[CustomMessages]\nC=2";
  const std::string text = generate(p);
  // The head of the custom text comes right after the defines, before [Setup]. The header inside
  // #ifdef stays in the head, and the rest goes at the end.
  EXPECT_NE(text.find("#define A 1\n\n; Preserved or custom ISS content\n#include \"common.iss\"\n"
                      "#ifdef X\n[Messages]\nB=1\n#endif\n\n[Setup]\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("\n; Preserved or custom ISS content\n[CustomMessages]\nC=2\n")) << text;

  // Each case is the custom text, then its expected head and rest. The blank line between a head
  // and its header is dropped. A line with text after "]" is not taken as a header.
  const std::pair<const char*, std::pair<const char*, const char*>> cases[] = {
      {"", {"", ""}},
      {"[A]\nx", {"", "[A]\nx"}},
      {"h\n\n[A]\nx", {"h", "[A]\nx"}},
      {"#if 1\n[A]\n#endif\n[B]", {"#if 1\n[A]\n#endif", "[B]"}},
      {"[A] ; not a header\n[B]", {"[A] ; not a header", "[B]"}},
  };
  for (const auto& [custom, parts] : cases)
    EXPECT_EQ(split_custom_head(custom),
              (std::pair<std::string_view, std::string_view>(parts.first, parts.second)))
        << custom;
}

TEST(CodeSection, UserCodeTrimmed) {
  Project p = bare_project();
  // Code made only of blank lines and spaces writes no [Code] section.
  p.code_section = "\n\n  \n";
  EXPECT_EQ(after_setup(p), "");
  // Blank lines at both ends are trimmed; the indentation inside the code is kept.
  p.code_section = "\n\nprocedure A;\nbegin\n  Log('x');\nend;\n\n";
  EXPECT_EQ(after_setup(p), "\n[Code]\nprocedure A;\nbegin\n  Log('x');\nend;\n");
}

TEST(Generate, LeavesTheProjectUnchangedAndRepeats) {
  Project p = bare_project();
  p.main_executable = "a.exe";
  // The flag and sign-mode combination is rewritten in the output only. The comparison with before
  // checks that the project itself is left unchanged, and the second call checks that the output
  // is the same each time.
  p.files = {FileEntry{.source = "src", .flags = "sign", .recursive = true, .sign_mode = "Sign file"}};
  p.installer_launch_sound = "s.wav";
  const Project before = p;
  const std::string first = generate(p);
  EXPECT_EQ(p, before);
  EXPECT_EQ(generate(p), first);
}

TEST(Generate, IllFormedTextIsWrittenAsItStands) {
  // Scripts imported from odd encodings may carry stray bytes; generation neither fails nor
  // changes them.
  const std::string odd = "a\xff\xc3 b\xe2\x80";
  Project p = bare_project();
  p.app_name = odd;
  p.script_defines = odd + "\n#define X " + odd;
  p.custom_iss_sections = odd;
  p.code_section = odd;
  p.installer_launch_sound = odd;
  p.main_executable = odd;
  // No sign mode is set, so the " sign" flag is dropped. The expected Flags field shows only the
  // odd text and the recursion flags.
  p.files = {FileEntry{.source = odd, .flags = odd + " sign", .recursive = true}};
  p.shortcuts = {ShortcutEntry{.name = odd, .location = odd}};
  p.tasks = {TaskEntry{.name = odd}};
  p.preserved_section_lines[odd] = {odd};
  std::string text;
  ASSERT_NO_THROW(text = generate(p));
  EXPECT_NE(text.find("\nAppName=" + odd + "\n"), std::string::npos);
  // The defines are written line by line as given, with no check on their content.
  EXPECT_NE(text.find("\n#define X " + odd + "\n" + odd + "\n"), std::string::npos);
  EXPECT_NE(text.find("Source: \"" + odd + "\\*\"; DestDir: \"{app}\"; Flags: " + odd +
                      " recursesubdirs createallsubdirs\n"),
            std::string::npos);
}

}  // namespace
}  // namespace vellumark
