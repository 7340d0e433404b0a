/*
 * Unit tests for the project path conversions: turning absolute paths relative to a project folder
 * and back, converting a whole Project to portable form and resolving it again, and mapping run
 * targets onto the folders where Files entries install them. The Project-level tests compare
 * against an untouched copy of the input, so each conversion must return a new Project and leave
 * its argument as it was. The whole-project test builds its input with project_with_paths, so that
 * fields which must stay as they are remain visible in the comparison.
 */
#include "model/project_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace vellumark {
namespace {

// The base is "C:\Proj". A path is shortened only when it lies inside the base folder, compared
// without regard to case and after separators, doubled slashes and "." are cleaned up.
// "C:\Project2" shares only a text prefix with the base, so it stays absolute. Drive-relative,
// root-relative, other-drive and already relative values are returned unchanged, as is anything
// containing a {constant}.
TEST(ProjectPaths, RelativeKeepsConstantsRelativeValuesAndPathsOutsideTheBase) {
  struct Case {
    std::string value, expected;
  } cases[] = {
      {"C:\\Proj\\Bin\\App.exe", "Bin\\App.exe"},
      {"C:\\PROJ\\Bin\\App.exe", "Bin\\App.exe"},
      {"c:/Proj//Bin/./App.exe", "Bin\\App.exe"},
      {"C:\\Proj", "."},
      {"C:\\Proj\\", "."},
      {"C:\\Proj\\..\\x.exe", "..\\x.exe"},
      {"C:\\Project2\\x.exe", "C:\\Project2\\x.exe"},
      {"C:\\Other\\x.exe", "C:\\Other\\x.exe"},
      {"D:\\x.exe", "D:\\x.exe"},
      {"bin\\App.exe", "bin\\App.exe"},
      {"\\Proj\\x.exe", "\\Proj\\x.exe"},
      {"C:Proj\\x.exe", "C:Proj\\x.exe"},
      {"{app}\\readme.txt", "{app}\\readme.txt"},
      {"C:\\Proj\\{src}\\x.dll", "C:\\Proj\\{src}\\x.dll"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(_relative(c.value, "C:\\Proj"), c.expected) << c.value;
}

// Relative values are joined to the base and then ".." is collapsed, so "..\Shared" climbs out of
// Proj. A root-relative value such as "\Root\x.exe" takes the base's drive, and "." gives the base
// itself.
TEST(ProjectPaths, AbsoluteJoinsAndCollapsesRelativeValues) {
  struct Case {
    std::string value, expected;
  } cases[] = {
      {"Bin\\App.exe", "C:\\Proj\\Bin\\App.exe"},
      {"..\\Shared\\lic.txt", "C:\\Shared\\lic.txt"},
      {"C:/Tools//x.exe", "C:\\Tools\\x.exe"},
      {"\\Root\\x.exe", "C:\\Root\\x.exe"},
      {".", "C:\\Proj"},
      {"{src}\\x.dll", "{src}\\x.dll"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(_absolute(c.value, "C:\\Proj"), c.expected) << c.value;
}

// One value per converted place, and one per place that must never be touched.
Project project_with_paths(const std::string& root) {
  Project p;
  p.main_executable = root + "\\Bin\\App.exe";
  p.setup_icon_file = root + "\\art\\setup.ico";
  // A path on another drive is outside the base, so it stays absolute after conversion.
  p.wizard_image_file = "D:\\Art\\logo.bmp";
  // A value starting with a {constant} must pass through both directions untouched.
  p.wizard_small_image_file = "{src}\\small.bmp";
  p.license_file = root + "\\LICENSE.txt";
  p.info_before_file = root + "\\before.txt";
  p.info_after_file = root + "\\after.txt";
  p.output_dir = root + "\\Output";
  p.installer_launch_sound = root + "\\start.wav";
  p.installer_complete_sound = root + "\\done.wav";
  // iscc_path, the Files destination, shortcut filename and working folder, language sound and
  // messages file, run and delete entries and code_section keep their absolute values in the
  // expected result below.
  p.iscc_path = root + "\\iscc\\ISCC.exe";
  p.files.push_back(FileEntry{.source = root + "\\Bin\\*", .destination = root + "\\dest"});
  p.shortcuts.push_back(ShortcutEntry{.filename = root + "\\Bin\\App.exe",
                                      .working_dir = root,
                                      .icon_filename = root + "\\app.ico"});
  p.languages[0].license_file = root + "\\lic-en.txt";
  p.languages[0].info_before_file = root + "\\b-en.txt";
  p.languages[0].info_after_file = root + "\\a-en.txt";
  p.languages[0].installer_launch_sound = root + "\\s.wav";
  p.languages[0].messages_file = root + "\\en.isl";
  p.run.push_back(RunEntry{.filename = root + "\\Bin\\App.exe", .working_dir = root});
  p.uninstall_run.push_back(RunEntry{.filename = root + "\\Bin\\Un.exe"});
  p.install_delete.push_back(DeleteEntry{.name = root + "\\old"});
  p.code_section = root + "\\x";
  return p;
}

TEST(ProjectPaths, PortableAndBackConvertExactlyTheDeveloperSidePaths) {
  const Project original = project_with_paths("C:\\Proj");
  const Project before = original;

  // The base is given with forward slashes and a trailing slash, so it has to be normalised before
  // it is compared with the backslash values.
  const Project portable = make_project_portable(original, "C:/Proj/");
  // The function returns a converted copy, and the input must still equal its earlier snapshot.
  EXPECT_EQ(original, before);
  EXPECT_TRUE(portable.paths_relative_to_project);

  Project expected = original;
  expected.paths_relative_to_project = true;
  expected.main_executable = "Bin\\App.exe";
  expected.setup_icon_file = "art\\setup.ico";
  expected.license_file = "LICENSE.txt";
  expected.info_before_file = "before.txt";
  expected.info_after_file = "after.txt";
  expected.output_dir = "Output";
  expected.installer_launch_sound = "start.wav";
  expected.installer_complete_sound = "done.wav";
  expected.files[0].source = "Bin\\*";
  expected.shortcuts[0].icon_filename = "app.ico";
  expected.languages[0].license_file = "lic-en.txt";
  expected.languages[0].info_before_file = "b-en.txt";
  expected.languages[0].info_after_file = "a-en.txt";
  EXPECT_EQ(portable, expected);

  // Resolving brings the converted values back in normal form; the flag stays set.
  Project resolved = resolve_project_paths(portable, "C:\\Proj");
  EXPECT_EQ(portable, expected);
  EXPECT_TRUE(resolved.paths_relative_to_project);
  resolved.paths_relative_to_project = false;
  EXPECT_EQ(resolved, original);
}

// resolve_project_paths acts only when paths_relative_to_project is set; an unflagged relative
// value is returned as it is.
TEST(ProjectPaths, ResolveChangesNothingWhenTheProjectIsNotRelative) {
  Project relative_but_unflagged;
  relative_but_unflagged.main_executable = "bin\\App.exe";
  EXPECT_EQ(resolve_project_paths(relative_but_unflagged, "C:\\Proj"), relative_but_unflagged);

  Project empty;
  // Converting a project with no paths still marks it as relative.
  EXPECT_TRUE(make_project_portable(empty, "C:\\Proj").paths_relative_to_project);
}

// The base "link" points at real/proj, so resolving has to follow the link before it applies "..".
// That is why "..\shared" ends up under real rather than beside link.
TEST(ProjectPaths, ResolveFollowsTheHostFileSystemForRelativeValues) {
  testing::TempDir tmp;
  std::filesystem::create_directories(tmp.host() / "real" / "proj");
  // On hosts where no directory link can be created, the test is skipped instead of failing.
  if (!testing::make_directory_link(tmp.host() / "real" / "proj", tmp.host() / "link"))
    GTEST_SKIP() << "no symbolic links here";
  Project p;
  p.paths_relative_to_project = true;
  p.main_executable = "bin\\App.exe";
  p.license_file = "..\\shared\\lic.txt";
  const Project resolved = resolve_project_paths(p, tmp.win("link"));
  EXPECT_EQ(resolved.main_executable, tmp.win("real\\proj\\bin\\App.exe"));
  EXPECT_EQ(resolved.license_file, tmp.win("real\\shared\\lic.txt"));
}

// The run file maps to the first covering entry's destination plus its path below the source
// folder. A source ending in a wildcard component covers everything below that folder, while a
// bare folder, even when recursive, covers nothing. Sources are trimmed and compared without
// regard to case or separator style. Constants, blank sources and sources that cannot be resolved
// (here, those with an embedded NUL) are skipped. A run file that is a constant or cannot be
// resolved is returned unchanged.
TEST(ProjectPaths, RunTargetsMapToTheFirstFilesEntryThatInstallsThem) {
  struct Case {
    const char* what;
    std::vector<FileEntry> files;
    std::string run_file, expected;
  } cases[] = {
      {"wildcard folder, file in a subfolder",
       {{.source = "C:\\Dev\\App\\bin\\*", .destination = "{app}\\"}},
       "C:\\Dev\\App\\bin\\tools\\setup.exe",
       "{app}\\tools\\setup.exe"},
      {"single file",
       {{.source = "C:\\Dev\\App\\readme.txt", .destination = "{app}\\docs"}},
       "C:\\Dev\\App\\readme.txt",
       "{app}\\docs\\readme.txt"},
      {"earlier entry decides",
       {{.source = "C:\\Dev\\*", .destination = "{app}\\first"},
        {.source = "C:\\Dev\\x.exe", .destination = "{app}\\second"}},
       "C:\\Dev\\x.exe",
       "{app}\\first\\x.exe"},
      {"blanks around the source, case and separators differ",
       {{.source = "  c:/dev/BIN/?  ", .destination = "{app}\\bin\\"}},
       "C:\\Dev\\bin\\x.exe",
       "{app}\\bin\\x.exe"},
      {"empty destination",
       {{.source = "C:\\Dev\\*", .destination = ""}},
       "C:\\Dev\\x.exe",
       "\\x.exe"},
      {"bare folder maps nothing inside it",
       {{.source = "C:\\Dev\\bin", .destination = "{app}", .recursive = true}},
       "C:\\Dev\\bin\\x.exe",
       "C:\\Dev\\bin\\x.exe"},
      {"not covered",
       {{.source = "C:\\Dev\\bin\\*", .destination = "{app}"}},
       "C:\\Other\\x.exe",
       "C:\\Other\\x.exe"},
      {"constants and empty sources are skipped",
       {{.source = "{src}\\*", .destination = "{app}\\a"},
        {.source = "  ", .destination = "{app}\\b"},
        {.source = "C:\\Dev\\*", .destination = "{app}\\c"}},
       "C:\\Dev\\x.exe",
       "{app}\\c\\x.exe"},
      {"run file that is a constant", {{.source = "C:\\Dev\\*"}}, "{app}\\x.exe", "{app}\\x.exe"},
      {"run file that cannot be resolved",
       {{.source = "C:\\Dev\\*"}},
       std::string("C:\\Dev\\x.exe") + '\0' + "y",
       std::string("C:\\Dev\\x.exe") + '\0' + "y"},
      {"source that cannot be resolved is skipped",
       {{.source = std::string("C:\\Dev\\") + '\0' + "\\..\\*", .destination = "{app}\\a"},
        {.source = "C:\\Dev\\*", .destination = "{app}\\b"}},
       "C:\\Dev\\x.exe",
       "{app}\\b\\x.exe"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_installed_target_for_source(c.run_file, c.files), c.expected) << c.what;
  }

  Project p;
  p.files.push_back(FileEntry{.source = "C:\\Dev\\*", .destination = "{app}"});
  p.run.push_back(RunEntry{.filename = "C:\\Dev\\App.exe"});
  p.uninstall_run.push_back(RunEntry{.filename = "C:\\Dev\\App.exe"});
  const Project before = p;
  // Only run entries are mapped; uninstall_run keeps its developer-side path, and the input
  // project is left untouched.
  const Project mapped = normalize_installed_run_targets(p);
  EXPECT_EQ(p, before);
  EXPECT_EQ(mapped.run[0].filename, "{app}\\App.exe");
  EXPECT_EQ(mapped.uninstall_run[0].filename, "C:\\Dev\\App.exe");
}

}  // namespace
}  // namespace vellumark
