/*
 * Tests ValidationIssue and validate_project. validate_project returns Error and Warning issues,
 * each with a category, a field path and a message, in an order fixed by its rules. Passing false
 * as its second argument skips the rules that look at the disk. ValidateRules writes
 * developer-side files to a scratch folder and builds a clean project pointing at them. Each
 * RuleCase changes a copy of that project, and run_cases compares the complete issue list and
 * checks that validation left the project unchanged.
 */
#include "checks/validation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/text.h"
#include "support/test_support.h"

namespace vellumark {

// Lets gtest print a failing issue as its display text with the field in brackets, because
// display() omits the field.
void PrintTo(const ValidationIssue& issue, std::ostream* os) {
  *os << "{" << issue.display() << " [" << issue.field() << "]}";
}

namespace {

namespace fs = std::filesystem;
using Issues = std::vector<ValidationIssue>;
using testing::TempDir;
using testing::write_file;

ValidationIssue error(std::string category, std::string field, std::string message) {
  return ValidationIssue("Error", std::move(category), std::move(field), std::move(message));
}
ValidationIssue warning(std::string category, std::string field, std::string message) {
  return ValidationIssue("Warning", std::move(category), std::move(field), std::move(message));
}

// Equality and hashing include the field although display() does not. So both sets keep two of the
// three issues: a and same collapse, and other_field stays apart.
TEST(ValidationIssue, DisplayEqualityAndUseAsKey) {
  ValidationIssue a = error("Project", "app_name", "Application name is required.");
  EXPECT_EQ(a.display(), "Error: Project: Application name is required.");
  ValidationIssue same = error("Project", "app_name", "Application name is required.");
  ValidationIssue other_field = error("Project", "app_id", "Application name is required.");
  EXPECT_EQ(a, same);
  EXPECT_NE(a, other_field);
  EXPECT_EQ(a.display(), other_field.display());  // the field is not shown
  EXPECT_EQ((std::set<ValidationIssue>{a, same, other_field}).size(), 2u);
  EXPECT_EQ((std::unordered_set<ValidationIssue>{a, same, other_field}).size(), 2u);
}

TEST(ValidateProject, DefaultProjectHasOnlyThreeWarnings) {
  Issues expected = {
      warning("Files", "files", "No application files have been added."),
      warning("Shortcuts", "create_desktop_shortcut",
              "Desktop shortcut is enabled, but no main executable is set."),
      warning("Run", "launch_after_install",
              "Launch-after-install is enabled, but no main executable is set."),
  };
  EXPECT_EQ(validate_project(Project{}), expected);
  // The default project has no source paths on disk, so turning file checks off yields the same
  // three warnings.
  EXPECT_EQ(validate_project(Project{}, false), expected);
}

// A project without any issue, whose developer-side files exist in a scratch folder.
class ValidateRules : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"app.exe", "app.ico", "license.txt", "launch.wav", "done.wav", "bin/a.dll"}) {
      // dir.host() is the path this process writes to. The project below refers to the same files
      // through dir.win().
      write_file(dir.host() / name, "x");
    }
    // "bin/*.dll" can exist on a Linux host, never on Windows: where it can, it must still
    // count as missing.
    try {
      // A host that refuses this name throws runtime_error from write_file, and the catch lets
      // set-up go on without the file.
      write_file(dir.host() / "bin/*.dll", "x");
    } catch (const std::runtime_error&) {
    }
    // Every path rule points at an existing file, which is what makes clean draw no issue.
    clean.files = {FileEntry{.source = dir.win("app.exe")}};
    clean.main_executable = dir.win("app.exe");
    clean.setup_icon_file = dir.win("app.ico");
    clean.license_file = dir.win("license.txt");
    clean.installer_launch_sound = dir.win("launch.wav");
    clean.installer_complete_sound = dir.win("done.wav");
  }

  TempDir dir;
  Project clean;
};

TEST_F(ValidateRules, CleanProjectHasNoIssue) {
  EXPECT_EQ(validate_project(clean), Issues{});
}

// check_files defaults to true. Cases whose paths do not exist on disk set it false to keep
// existence warnings out of the expected list.
struct RuleCase {
  const char* name;
  std::function<void(Project&, const TempDir&)> change;
  Issues expected;
  bool check_files = true;
};

// Each case works on its own copy of clean, so cases cannot affect one another.
void run_cases(const Project& clean, const TempDir& dir, const std::vector<RuleCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Project p = clean;
    c.change(p, dir);
    // The snapshot is taken after the change, so the last check sees only what validate_project
    // itself did to the project.
    const Project before = p;
    EXPECT_EQ(validate_project(p, c.check_files), c.expected);
    EXPECT_EQ(p, before);
  }
}

TEST_F(ValidateRules, IdentityAndOutputName) {
  const auto required = [](const char* field, const char* message) {
    return Issues{error("Project", field, message)};
  };
  // The version is trimmed before its pattern test, so " 1.0 " passes. The cases accept digits,
  // letters, dots, hyphen, underscore and plus. They warn on an inner blank, brackets, a leading
  // dot or a non-ASCII digit. A blank version draws only the required error, with no pattern
  // warning on top.
  const Issues unusual_version = {
      warning("Project", "app_version", "Version contains unusual characters.")};
  // The ID is not trimmed: a leading blank warns, as do single braces. Any text inside double
  // braces passes, and only an empty ID is an error.
  const Issues unusual_id = {warning(
      "Project", "app_id",
      "Application ID is unusual. A generated GUID in double braces is recommended.")};
  // Output name errors: an empty name is required, and " . " or ".." is invalid after trimming.
  // ':', '/' and '|' are invalid characters, while dots inside a name pass.
  const auto build = [](const char* message) {
    return error("Build", "output_base_filename", message);
  };
  // The .exe test ignores letter case but not a trailing blank: "setup.EXE" warns and "setup.exe "
  // does not. For "a/b.exe" this warning comes before the character error.
  const ValidationIssue exe_warning = warning(
      "Build", "output_base_filename",
      "OutputBaseFilename normally should not include the .exe extension.");
  const ValidationIssue bad_char = build("Output filename contains an invalid character.");

  // A name of a space, a tab and a non-ASCII space counts as blank. A single letter is enough to
  // pass.
  run_cases(clean, dir, {
      {"blank name", [](Project& p, auto&) { p.app_name = " \t\u00a0"; },
       required("app_name", "Application name is required.")},
      {"one-letter name", [](Project& p, auto&) { p.app_name = "X"; }, {}},
      {"blank version, no pattern warning", [](Project& p, auto&) { p.app_version = "   "; },
       required("app_version", "Application version is required.")},
      {"version tested trimmed", [](Project& p, auto&) { p.app_version = " 1.0 "; }, {}},
      {"version with all allowed marks", [](Project& p, auto&) { p.app_version = "2024.1-rc_1+b"; },
       {}},
      {"version with inner blank", [](Project& p, auto&) { p.app_version = "1.0 beta"; },
       unusual_version},
      {"version in brackets", [](Project& p, auto&) { p.app_version = "(1.0)"; }, unusual_version},
      {"version starting with a dot", [](Project& p, auto&) { p.app_version = ".1"; },
       unusual_version},
      {"version with non-ASCII digit", [](Project& p, auto&) { p.app_version = "1.\u0663"; },
       unusual_version},
      {"empty id", [](Project& p, auto&) { p.app_id = ""; },
       required("app_id", "Application ID is required.")},
      {"id with a leading blank", [](Project& p, auto&) { p.app_id = " " + p.app_id; },
       unusual_id},
      {"id in single braces",
       [](Project& p, auto&) { p.app_id = p.app_id.substr(1, p.app_id.size() - 2); }, unusual_id},
      {"any text in double braces", [](Project& p, auto&) { p.app_id = "{{MyApp}}"; }, {}},
      {"blank folder", [](Project& p, auto&) { p.default_dir = "\n"; },
       required("default_dir", "Default installation folder is required.")},
      // A required directive given among the custom [Setup] lines, even in a conditional
      // block, is given; without an AppId the compiler takes the AppName.
      {"required directives among the custom lines",
       [](Project& p, auto&) {
         // Keys match without regard to case, both branches of #ifdef count, and "appvername"
         // stands for the version. So none of the four required-field errors appears.
         p.app_name = p.app_version = p.app_id = p.default_dir = "";
         p.custom_setup_directives =
             "#ifdef X\nAppName=A\n#else\nAppName=B\n#endif\nappvername = A 1\n"
             "DefaultDirName={autopf}\\A\n";
       },
       {}},
      {"commented directives are not given",
       [](Project& p, auto&) {
         p.app_name = p.app_version = "";
         // A ';' comment and a #define line are not Setup directives. So the name and version
         // errors return, in that order.
         p.custom_setup_directives = "; AppName=A\n#define AppVersion=1\n";
       },
       {error("Project", "app_name", "Application name is required."),
        error("Project", "app_version", "Application version is required.")}},
      {"empty output name", [](Project& p, auto&) { p.output_base_filename = ""; },
       {build("Output filename is required.")}},
      {"dot output name", [](Project& p, auto&) { p.output_base_filename = " . "; },
       {build("Output filename is invalid.")}},
      {"dot-dot output name", [](Project& p, auto&) { p.output_base_filename = ".."; },
       {build("Output filename is invalid.")}},
      {"exe output name", [](Project& p, auto&) { p.output_base_filename = "setup.EXE"; },
       {exe_warning}},
      {"exe then blank", [](Project& p, auto&) { p.output_base_filename = "setup.exe "; }, {}},
      {"colon in name", [](Project& p, auto&) { p.output_base_filename = "my:setup"; },
       {bad_char}},
      {"slash and exe", [](Project& p, auto&) { p.output_base_filename = "a/b.exe"; },
       {exe_warning, bad_char}},
      {"bar in name", [](Project& p, auto&) { p.output_base_filename = "a|b"; }, {bad_char}},
      {"dots inside a name", [](Project& p, auto&) { p.output_base_filename = "my.setup.1"; }, {}},
  });
}

TEST_F(ValidateRules, FileEntries) {
  // The field carries the one-based entry number, such as "files[2]".
  const auto missing = [](const std::string& n, const std::string& source) {
    return warning("Files", "files[" + n + "]", "Source does not exist: " + source);
  };
  run_cases(clean, dir, {
      {"no files with a main executable",
       [](Project& p, auto&) { p.files.clear(); },
       {warning("Files", "files", "No application files have been added."),
        warning("Files", "main_executable",
                "A main executable is set, but no files are included in the installer.")}},
      {"three entries differing in letter case give one warning",
       [](Project& p, auto&) {
         // Three entries whose sources differ only in letter case collapse into one duplicate
         // warning, however many repeats there are. File checks are off because the lowercased
         // path need not exist.
         FileEntry e = p.files[0];
         e.source = to_lower(e.source);
         p.files = {p.files[0], e, p.files[0]};
       },
       {warning("Files", "files", "Duplicate file source and destination entries were found.")},
       false},
      {"letter case beyond ASCII still makes a duplicate",
       [](Project& p, auto&) {
         // Case folding reaches past ASCII: accented letters fold, the Kelvin sign matches 'K',
         // and "{app}" matches "{APP}".
         p.files = {FileEntry{.source = "C:\\Ünïcode\\Kelvin.txt", .destination = "{app}"},
                    FileEntry{.source = "c:\\üNÏCODE\\\u212Aelvin.TXT", .destination = "{APP}"}};
       },
       {warning("Files", "files", "Duplicate file source and destination entries were found.")},
       false},
      {"texts apart only in non-letters are no duplicates",
       [](Project& p, auto&) {
         // Only letters fold. '\\' and '|', '@' and '`', and '0' and 0x10 each differ by 0x20, as
         // letter pairs do, yet none are letters, so these entries are no duplicates.
         p.files = {FileEntry{.source = "C:\\x\\a.txt", .destination = "@0"},
                    FileEntry{.source = "C:|x|a.txt", .destination = "`\x10"}};
       },
       {},
       false},
      {"same source, other destination",
       [](Project& p, auto&) {
         // A duplicate needs source and destination both to match, so the same source sent to
         // another folder passes.
         p.files.push_back(p.files[0]);
         p.files[1].destination = "{app}\\bin";
       },
       {}},
      {"blank source first, then a missing one",
       [](Project& p, const TempDir& d) {
         // A blank source is an Error for files[1]. The missing second source is a Warning
         // numbered 2, and the existing third entry draws nothing.
         p.files = {FileEntry{.source = " \t"}, FileEntry{.source = d.win("nothere.txt")},
                    p.files[0]};
       },
       {error("Files", "files[1]", "File entry 1 has no source."),
        missing("2", dir.win("nothere.txt"))}},
      {"no existence rules without check_files",
       [](Project& p, const TempDir& d) {
         // With file checks off, neither the no-source error nor any missing-path warning appears,
         // including the one for the main executable.
         p.files = {FileEntry{.source = ""}, FileEntry{.source = d.win("nothere.txt")}};
         p.main_executable = d.win("nothere.exe");
       },
       {},
       false},
      {"constants and trailing wildcards",
       [](Project& p, const TempDir& d) {
         // Constants are not looked up. A trailing "\\*" or "/?" tests the folder, even after a
         // doubled separator or trailing blanks. Trailing blanks after a plain file name are
         // ignored, and a bare "*" passes.
         p.files = {FileEntry{.source = "{src}\\readme.txt"},
                    FileEntry{.source = d.win("bin") + "\\*", .destination = "a"},
                    FileEntry{.source = d.win("bin") + "/?", .destination = "b"},
                    FileEntry{.source = d.win("bin") + "\\\\*  ", .destination = "c"},
                    FileEntry{.source = d.win("app.exe") + " \t", .destination = "d"},
                    FileEntry{.source = "*", .destination = "e"}};
       },
       {}},
      {"wildcards that are tested as written",
       [](Project& p, const TempDir& d) {
         // A wildcard inside a name is tested as written: "bin\\*.dll" is missing even where SetUp
         // wrote such a file, and "bi*" does not reach "bin". Issues follow entry order.
         p.files = {FileEntry{.source = d.win("bin") + "\\*.dll"},
                    FileEntry{.source = d.win("bi") + "*", .destination = "x"},
                    FileEntry{.source = "Q:\\nowhere\\app.exe", .destination = "y"}};
       },
       {missing("1", dir.win("bin") + "\\*.dll"), missing("2", dir.win("bi") + "*"),
        missing("3", "Q:\\nowhere\\app.exe")}},
      {"a relative source is taken from the current folder",
       [](Project& p, auto&) { p.files = {FileEntry{.source = "surely-not-here.txt"}}; },
       {missing("1", "surely-not-here.txt")}},
      // The compiler finds names whatever their letter case, on Windows as under wine.
      {"names in other letter case name the same files",
       [](Project& p, const TempDir& d) {
         // Lookups ignore letter case, for file sources as for the main executable and the sounds.
         p.files = {FileEntry{.source = d.win("APP.EXE")},
                    FileEntry{.source = d.win("Bin") + "\\*", .destination = "a"}};
         p.main_executable = d.win("App.exe");
         p.installer_launch_sound = d.win("LAUNCH.WAV");
       },
       {}},
  });
}

// A path the system cannot look along is said so, with the system's reason, not as missing.
TEST_F(ValidateRules, WhereTheSystemCannotTellItSaysWhy) {
  std::error_code error;
  // The link "loop" points at itself, so looking through it fails with a system error rather than
  // a plain not-found.
  std::filesystem::create_directory_symlink("loop", dir.host() / "loop", error);
  // Where a symbolic link cannot be made, the test is skipped with the system's message.
  if (error) GTEST_SKIP() << "no symbolic link here: " << error.message();
  const std::string source = dir.win("loop") + "\\app.exe";
  const std::string licence = dir.win("loop") + "\\licence.txt";
  Project p = clean;
  p.files = {FileEntry{.source = source}};
  p.license_file = licence;
  const Issues issues = validate_project(p);
  // The file entry comes first, then the licence. Each message says "could not be checked" and
  // continues with the system's reason.
  ASSERT_EQ(issues.size(), 2u);
  EXPECT_EQ(issues[0].field(), "files[1]");
  EXPECT_THAT(issues[0].message(),
              ::testing::StartsWith("Source could not be checked: " + source + ". Could not look at"));
  EXPECT_EQ(issues[1].field(), "license_file");
  EXPECT_THAT(issues[1].message(), ::testing::StartsWith("Licence file could not be checked: " +
                                                         licence + ". Could not look at"));
}

TEST_F(ValidateRules, ProjectFilesAndSounds) {
  const std::string gone = dir.win("gone");
  run_cases(clean, dir, {
      {"missing developer-side files, in field order",
       [&](Project& p, auto&) {
         // Assigned in another order, yet reported as main executable, icon and then licence.
         p.license_file = gone + ".txt";
         p.main_executable = gone + ".exe";
         p.setup_icon_file = gone + ".ico";
       },
       {warning("Project", "main_executable", "Main executable does not exist: " + gone + ".exe"),
        warning("Project", "setup_icon_file", "Setup icon does not exist: " + gone + ".ico"),
        warning("Project", "license_file", "Licence file does not exist: " + gone + ".txt")}},
      {"constants and a folder are accepted",
       [](Project& p, const TempDir& d) {
         // Paths starting with a constant are not looked up, and a folder counts as an existing
         // licence file.
         p.main_executable = "{app}\\App.exe";
         p.setup_icon_file = "{#Icon}";
         p.license_file = d.win("bin");
       },
       {}},
      {"empty sounds are not looked at",
       [](Project& p, auto&) {
         // Empty sound paths draw neither the type rule nor the existence rule.
         p.installer_launch_sound = "";
         p.installer_complete_sound = "";
       },
       {}},
      {"missing mp3: type error, then existence warning",
       [](Project& p, auto&) { p.installer_launch_sound = "C:\\a\\beep.mp3"; },
       {error("Appearance", "installer_launch_sound", "Installer launch sound must be a WAV file."),
        warning("Appearance", "installer_launch_sound",
                "Installer launch sound does not exist: C:\\a\\beep.mp3")}},
      {"extension rules", [](Project& p, auto&) {
         // The extension test does not trim, so a trailing blank makes "chime.wav " fail. A name
         // that is only ".wav" fails too.
         p.installer_launch_sound = "{tmp}\\chime.wav ";
         p.installer_complete_sound = "{tmp}\\.wav";
       },
       {error("Appearance", "installer_launch_sound", "Installer launch sound must be a WAV file."),
        error("Appearance", "installer_complete_sound",
              "Installation complete sound must be a WAV file.")}},
      {"upper-case extension and trailing separator",
       [](Project& p, auto&) {
         // The extension ignores letter case, a trailing separator is dropped before the name is
         // taken, and a dot in a folder name does not count.
         p.installer_launch_sound = "{tmp}\\x.y\\chime.WAV";
         p.installer_complete_sound = "{tmp}\\done.wav\\";
       },
       {}},
      {"no extension", [](Project& p, auto&) { p.installer_complete_sound = "{tmp}\\chime"; },
       {error("Appearance", "installer_complete_sound",
              "Installation complete sound must be a WAV file.")}},
      {"same file name in two folders",
       [](Project& p, auto&) {
         // File names are compared without case across folders. The clash error is put on the
         // completion sound.
         p.installer_launch_sound = "C:\\A\\chime.wav";
         p.installer_complete_sound = "D:\\B\\CHIME.wav";
       },
       {error("Appearance", "installer_complete_sound",
              "Launch and completion sounds use different files with the same filename. Rename "
              "one WAV file so Setup can extract them unambiguously.")},
       false},
      {"one file spelled two ways",
       [](Project& p, auto&) {
         // After separators, doubled slashes, "." and letter case are normalised, both paths are
         // one file, so there is no clash. File checks are off because the paths do not exist.
         p.installer_launch_sound = "C:\\Sounds\\Chime.wav";
         p.installer_complete_sound = "c:/sounds//./chime.WAV";
       },
       {},
       false},
  });
}

TEST_F(ValidateRules, TaskAndComponentReferences) {
  // Fields take the form "Kind[n].tasks", with n one-based and the kind as category.
  const auto unknown_task = [](const std::string& k, const std::string& n, const std::string& t) {
    return warning(k, k + "[" + n + "].tasks", "Entry " + n + " refers to unknown task '" + t + "'.");
  };
  const auto unknown_component = [](const std::string& k, const std::string& n,
                                     const std::string& t) {
    return warning(k, k + "[" + n + "].components",
                   "Entry " + n + " refers to unknown component '" + t + "'.");
  };
  run_cases(clean, dir, {
      {"every token tested, desktopicon always known",
       [](Project& p, auto&) {
         // Each blank-separated token is checked on its own, with no de-duplication, so "extra"
         // and "Extra" both warn. "desktopicon" is known in any case, and an empty list is fine.
         p.shortcuts = {ShortcutEntry{}, ShortcutEntry{.tasks = "desktopicon DesktopIcon extra Extra"}};
       },
       {unknown_task("Shortcuts", "2", "extra"), unknown_task("Shortcuts", "2", "Extra")}},
      {"declared names match without case",
       [](Project& p, auto&) {
         // Declared names match without case, non-ASCII ones included. The unnamed TaskEntry adds
         // no name.
         p.tasks = {TaskEntry{.name = "Extra"}, TaskEntry{}, TaskEntry{.name = "Ünï"}};
         p.components = {NameDescriptionEntry{.name = "Main"},
                         NameDescriptionEntry{.name = "\u212Aernel"}};
         p.shortcuts = {ShortcutEntry{.tasks = "extra EXTRA üNÏ", .components = "main kERNEL"}};
       },
       {}},
      {"names apart only in non-letters are not the same",
       [](Project& p, auto&) {
         // As with file entries, '|' against '\\' and "@0" against "`\x10" differ by 0x20 but are
         // not letters, so both stay unknown.
         p.tasks = {TaskEntry{.name = "a|b"}};
         p.components = {NameDescriptionEntry{.name = "@0"}};
         p.run = {RunEntry{.tasks = "a\\b", .components = "`\x10"}};
       },
       {unknown_task("Run", "1", "a\\b"), unknown_component("Run", "1", "`\x10")}},
      {"entries sharing a list each get their warnings, under their own numbers",
       [](Project& p, auto&) {
         p.tasks = {TaskEntry{.name = "quick"}};
         // No component is declared, so every component name is unknown. "Quick" matches the task
         // "quick". Each entry gets its own task warning before its component warning.
         p.files = {FileEntry{.source = "a", .tasks = "ghost", .components = "main"},
                    FileEntry{.source = "b", .tasks = "ghost", .components = "main"},
                    FileEntry{.source = "c", .tasks = "Quick", .components = "main"},
                    FileEntry{.source = "d", .tasks = "ghost", .components = "MAIN"},
                    FileEntry{.source = "e", .tasks = "ghost", .components = "MAIN"}};
       },
       {unknown_task("Files", "1", "ghost"), unknown_component("Files", "1", "main"),
        unknown_task("Files", "2", "ghost"), unknown_component("Files", "2", "main"),
        unknown_component("Files", "3", "main"), unknown_task("Files", "4", "ghost"),
        unknown_component("Files", "4", "MAIN"), unknown_task("Files", "5", "ghost"),
        unknown_component("Files", "5", "MAIN")},
       false},
      {"list order, tasks before components, expressions not read",
       [](Project& p, auto&) {
         p.tasks = {TaskEntry{.name = "quick"}};
         p.run = {RunEntry{.tasks = "ghost", .components = "c1"}};
         p.registry = {RegistryEntry{.components = "c2"}};
         // Words of a task expression are checked as names: "and" and "not" are unknown, while
         // "desktopicon" and "quick" pass. Issues run Files, Registry, Run. uninstall_run and
         // types are not checked.
         p.files[0].tasks = "desktopicon and not quick";
         p.files[0].components = "core";
         p.uninstall_run = {RunEntry{.tasks = "nowhere"}};
         p.types = {NameDescriptionEntry{.name = "full", .components = "nothing"}};
       },
       {unknown_task("Files", "1", "and"), unknown_task("Files", "1", "not"),
        unknown_component("Files", "1", "core"), unknown_component("Registry", "1", "c2"),
        unknown_task("Run", "1", "ghost"), unknown_component("Run", "1", "c1")}},
  });
}

// The output folder is trimmed, so " .. " warns as the parent, while "./Output" below the project
// passes.
TEST_F(ValidateRules, SigningDiskSpanningAndOutputFolder) {
  // The password warning comes from "/p" or "-p" followed by a blank, in any case, or from
  // "password=" anywhere, in any case. "/p" at the very end is not flagged, and nothing is flagged
  // while signing is off.
  const ValidationIssue password = warning(
      "Signing", "sign_command",
      "The signing command may contain a password. Do not store secrets in projects.");
  const auto signing_with = [](std::string command) {
    return [command](Project& p, const TempDir&) {
      p.sign_enabled = true;
      p.sign_command = command;
    };
  };
  run_cases(clean, dir, {
      {"signed release without signing",
       [](Project& p, auto&) { p.build_profile = "Signed Release"; },
       {error("Signing", "sign_enabled", "Signed Release is selected, but signing is disabled.")}},
      {"profile name compared exactly",
       [](Project& p, auto&) { p.build_profile = "signed release"; }, {}},
      {"entries asking for signing give one error",
       [](Project& p, auto&) {
         // Two entries asking for signing still give one error. The mode texts are compared
         // exactly, so "sign file" asks for nothing.
         p.files.push_back(FileEntry{.source = p.files[0].source, .destination = "a",
                                     .sign_mode = "Sign file"});
         p.files.push_back(FileEntry{.source = p.files[0].source, .destination = "b",
                                     .sign_mode = "Sign only if unsigned"});
       },
       {error("Signing", "sign_enabled",
              "One or more Files entries request code signing, but installer signing is "
              "disabled.")}},
      {"sign mode compared exactly",
       [](Project& p, auto&) { p.files[0].sign_mode = "sign file"; }, {}},
      {"signing with the defaults", [](Project& p, auto&) { p.sign_enabled = true; }, {}},
      {"signing needs a tool and a command",
       [](Project& p, auto&) {
         // Once signing is enabled, the profile and entry errors disappear. A blank tool name and
         // an empty command are each required.
         p.sign_enabled = true;
         p.build_profile = "Signed Release";
         p.files[0].sign_mode = "Sign file";
         p.sign_tool_name = " ";
         p.sign_command = "";
       },
       {error("Signing", "sign_tool_name", "Signing tool name is required."),
        error("Signing", "sign_command", "Signing command is required.")}},
      {"switch /P with a blank", signing_with("signtool sign /P secret $f"), {password}},
      {"switch -p with a blank", signing_with("tool -p x"), {password}},
      {"password= anywhere", signing_with("tool --PASSWORD=x"), {password}},
      {"/p at the very end", signing_with("tool /p"), {}},
      {"password switch ignored while signing is off",
       [](Project& p, auto&) { p.sign_command = "tool /p x"; }, {}},
      {"no slices per disk",
       [](Project& p, auto&) {
         p.disk_spanning = true;
         // Spanning needs at least one slice per disk. Without spanning, even -3 draws nothing.
         p.slices_per_disk = 0;
       },
       {error("Build", "slices_per_disk", "Slices per disk must be at least one.")}},
      {"one slice per disk",
       [](Project& p, auto&) {
         p.disk_spanning = true;
         p.slices_per_disk = 1;
       },
       {}},
      {"slices ignored without spanning", [](Project& p, auto&) { p.slices_per_disk = -3; }, {}},
      {"output folder is the parent", [](Project& p, auto&) { p.output_dir = " .. "; },
       {warning("Build", "output_dir",
                "The output folder points at the project directory or its parent.")}},
      {"output folder below the project", [](Project& p, auto&) { p.output_dir = "./Output"; },
       {}},
  });
}

TEST_F(ValidateRules, DefineLines) {
  run_cases(clean, dir, {
      {"every line numbered, raw line quoted",
       [](Project& p, auto&) {
         p.script_defines = "#define A 1\n#define B \"x\ngarbage\n   ; comment\n  more junk";
       },
       {error("Advanced", "script_defines",
              "Script constant line 2 has an unmatched double quote: #define B \"x"),
        error("Advanced", "script_defines",
              "Script constant line 3 is not a valid #define directive: garbage"),
        error("Advanced", "script_defines",
              "Script constant line 5 is not a valid #define directive:   more junk")}},
      {"quotes counted in the value only",
       [](Project& p, auto&) {
         // Only double quotes in the value are counted. 'a"b"c"' holds three, an odd count, so it
         // fails. "#define S" with no value is valid.
         p.script_defines = "#define Q \"a\"\n#define R 'a\"b\"c\"'\n#define S";
       },
       {error("Advanced", "script_defines",
              "Script constant line 2 has an unmatched double quote: #define R 'a\"b\"c\"'")}},
      {"legacy defines in custom sections are checked, duplicates are not",
       [](Project& p, auto&) {
         p.script_defines = "#define A 1";
         p.custom_iss_sections = "[X]\n#define a \"bad\n#define C \"bad";
       },
       {error("Advanced", "script_defines",
              "Script constant line 2 has an unmatched double quote: #define C \"bad")}},
  });
}

template <class R>
void fill_texts(R& record, const std::string& text) {
  // Sets every std::string field that R::fields() lists to the text and leaves fields of other
  // types alone.
  for (const auto& field : R::fields()) {
    visit_field(record, field, [&](auto& value) {
      using T = std::decay_t<decltype(value)>;
      if constexpr (std::is_same_v<T, std::string>) value = text;
    });
  }
}

TEST(ValidateProject, AnyTextIsReportedNotThrown) {
  for (const std::string& text :
       std::vector<std::string>{"\xff\xfe\xc3", "\u2028\x0b;\"", std::string("a\0b*", 4)}) {
    Project p;
    fill_texts(p, text);
    p.files.resize(2);
    p.shortcuts.resize(1);
    p.run.resize(1);
    p.tasks.resize(1);
    for (auto& e : p.files) fill_texts(e, text);
    for (auto& e : p.shortcuts) fill_texts(e, text);
    for (auto& e : p.run) fill_texts(e, text);
    for (auto& e : p.tasks) fill_texts(e, text);
    p.sign_enabled = true;
    p.disk_spanning = true;
    p.slices_per_disk = -1;
    EXPECT_NO_THROW(validate_project(p));
    EXPECT_FALSE(validate_project(p).empty());
  }
}

TEST(ValidateProject, NeverChangesTheProject) {
  Project p;
  p.files = {FileEntry{.source = "Q:\\missing", .tasks = "x"}, FileEntry{}};
  p.script_defines = "junk";
  p.preserved_section_lines.set("Dirs", {"Name: {app}\\x"});
  const Project before = p;
  // A project with missing paths, a task reference, bad define text and preserved lines must come
  // out equal to its copy.
  validate_project(p);
  EXPECT_EQ(p, before);
}

}  // namespace
}  // namespace vellumark
