// Where the project lives and how its paths are stored: the absolute view of the project's
// paths, duplicate, make portable, resolve paths and opening a backup.
#include <gtest/gtest.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "app/save_path.h"
#include "app_fixture.h"
#include "model/storage.h"
#include "platform/host_fs.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::choose;
using testing::ExpectCommandFileDialog;
using testing::ExpectMessageBox;
using testing::MainFrameTest;

ExpectCommandFileDialog duplicate_dialog(const std::optional<fs::path>& chosen) {
  return {"Duplicate project", "Duplicate project", PROJECT_WILDCARD,
          wxFD_SAVE | wxFD_OVERWRITE_PROMPT, chosen};
}

ExpectCommandFileDialog backup_dialog(const std::optional<fs::path>& chosen) {
  return {"Open project backup", "Open project backup",
          "Vellumark backups (*.bak)|*.bak|All files|*.*", wxFD_OPEN | wxFD_FILE_MUST_EXIST,
          chosen};
}

// Relative paths name files beside the project file, and only while the project says its
// paths are stored that way; the edited project itself is never changed.
TEST_F(MainFrameTest, TheAbsoluteViewResolvesRelativePathsAgainstTheProjectsFolderOnly) {
  Project& project = frame->project;
  project.main_executable = "bin\\app.exe";
  project.license_file = "..\\shared\\licence.txt";
  project.setup_icon_file = "Z:\\elsewhere\\app.ico";
  project.output_dir = "{src}\\Output";
  project.files.push_back({.source = "bin\\*"});
  project.shortcuts.push_back({.icon_filename = "art\\app.ico"});
  project.languages.front().info_before_file = "docs\\before.txt";
  const Project edited = project;

  const struct {
    bool relative_flag;
    std::optional<std::string> project_path;
    bool resolved;
  } cases[] = {
      {true, sandbox.win("app\\app.json"), true},
      {false, sandbox.win("app\\app.json"), false},  // paths are as the user typed them
      {true, std::nullopt, false},                    // untitled: there is no folder to go by
  };
  for (const auto& c : cases) {
    project.paths_relative_to_project = c.relative_flag;
    frame->project_path = c.project_path;
    const Project absolute = frame->_project_with_absolute_paths();
    Project expected = project;
    if (c.resolved) {
      expected.main_executable = sandbox.win("app\\bin\\app.exe");
      expected.license_file = sandbox.win("shared\\licence.txt");
      expected.files.front().source = sandbox.win("app\\bin\\*");
      expected.shortcuts.front().icon_filename = sandbox.win("app\\art\\app.ico");
      expected.languages.front().info_before_file = sandbox.win("app\\docs\\before.txt");
    }
    EXPECT_EQ(absolute, expected) << c.relative_flag << " " << c.project_path.has_value();
    Project unchanged = edited;
    unchanged.paths_relative_to_project = c.relative_flag;
    EXPECT_EQ(project, unchanged);
  }
}

class ProjectPathsTest : public MainFrameTest {
 protected:
  // A saved project, opened and then edited.
  void open_edited_project() {
    Project original;
    original.app_name = "Original";
    path = testing::write_project(sandbox.win("current.json"), original);
    ASSERT_TRUE(frame->_load_project_file(path));
    frame->app_name->SetValue("Edited");  // typed: unsaved
  }
  std::string autosave_of(const std::optional<std::string>& project) const {
    return autosave_path(sandbox.runtime().data_dir, project);
  }
  nlohmann::ordered_json recent() const {
    return read_json(sandbox.settings_path())["recent_projects"];
  }

  std::string path;  // the project file
};

// The window goes on editing the copy; the file it was copied from, and its autosave, stay.
TEST_F(ProjectPathsTest, DuplicateSavesTheEditedProjectAsACopyAndGoesOnWithTheCopy) {
  open_edited_project();
  const std::string original = testing::read_file(sandbox.host("current.json"));
  Project().save(autosave_of(path));
  wxTEST_DIALOG(choose(frame, frame->ID_DUPLICATE_PROJECT), duplicate_dialog(std::nullopt));
  EXPECT_EQ(frame->project_path, path);
  EXPECT_TRUE(frame->dirty);

  const struct {
    const char* typed;  // host form
    const char* copy;   // the program's
  } cases[] = {
      {"copy", "copy.json"},
      {"other.txt", "other.json"},
      {"upper.JSON", "upper.JSON"},
  };
  for (const auto& c : cases) {
    const std::string copy = sandbox.win(c.copy);
    Project().save(autosave_of(copy));
    frame->dirty = true;
    sandbox.clear_spoken();
    wxTEST_DIALOG(choose(frame, frame->ID_DUPLICATE_PROJECT),
                  duplicate_dialog(sandbox.host(c.typed)));
    EXPECT_EQ(Project::load(copy).app_name, "Edited") << c.typed;
    EXPECT_EQ(frame->project_path, copy);
    EXPECT_FALSE(frame->dirty);
    EXPECT_EQ(frame->GetTitle(), std::string(c.copy) + " - Vellumark 1.0");
    EXPECT_EQ(recent()[0], copy);
    EXPECT_EQ(sandbox.spoken(), (std::vector<std::string>{"Saved.", "Project duplicated."}));
    // An autosave of that name that this window did not write is another's work: it stays.
    EXPECT_TRUE(path_exists(autosave_of(copy)));
  }
  EXPECT_FALSE(fs::exists(sandbox.host("other.txt")));
  EXPECT_EQ(recent()[3], path);
  EXPECT_EQ(testing::read_file(sandbox.host("current.json")), original);
  EXPECT_TRUE(path_exists(autosave_of(path)));
}

TEST_F(ProjectPathsTest, AFailedDuplicateLeavesThePathAndTheUnsavedChanges) {
  open_edited_project();
  fs::create_directories(sandbox.host("blocked.json"));
  sandbox.clear_spoken();
  wxTEST_DIALOG(choose(frame, frame->ID_DUPLICATE_PROJECT),
                duplicate_dialog(sandbox.host("blocked.json")),
                ExpectMessageBox("Save failed", wxOK, std::nullopt, wxOK | wxICON_ERROR));
  EXPECT_EQ(frame->project_path, path);
  EXPECT_TRUE(frame->dirty);
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Save failed."});

  // A copy whose added extension names an existing file is asked about; No writes nothing.
  testing::write_project(sandbox.win("taken.json"));
  const std::string taken = testing::read_file(sandbox.host("taken.json"));
  wxTEST_DIALOG(choose(frame, frame->ID_DUPLICATE_PROJECT), duplicate_dialog(sandbox.host("taken")),
                ExpectMessageBox("Replace file", wxNO));
  EXPECT_EQ(testing::read_file(sandbox.host("taken.json")), taken);
  EXPECT_EQ(frame->project_path, path);
}

// Paths kept relative to the project file name the same files in a copy saved elsewhere:
// relative to the copy's folder when they lie in it, absolute otherwise.
TEST_F(ProjectPathsTest, ADuplicateInAnotherFolderKeepsNamingTheSameFiles) {
  frame->project_path = sandbox.win("old\\app.json");
  frame->project.main_executable = sandbox.win("old\\bin\\app.exe");
  frame->project.setup_icon_file = sandbox.win("copies\\art\\app.ico");
  frame->project.shortcuts.push_back({.icon_filename = sandbox.win("old\\art\\app.ico")});
  frame->_load();
  choose(frame, frame->ID_MAKE_PORTABLE);
  ASSERT_EQ(frame->main_exe->GetValue(), "bin\\app.exe");
  fs::create_directories(sandbox.host("copies"));
  wxTEST_DIALOG(choose(frame, frame->ID_DUPLICATE_PROJECT),
                duplicate_dialog(sandbox.host("copies/copy.json")));
  const auto stored = read_json(sandbox.win("copies\\copy.json"));
  EXPECT_EQ(stored["main_executable"], sandbox.win("old\\bin\\app.exe"));
  EXPECT_EQ(stored["setup_icon_file"], "art\\app.ico");
  EXPECT_EQ(stored["shortcuts"][0]["icon_filename"], sandbox.win("old\\art\\app.ico"));
  EXPECT_EQ(frame->project_path, sandbox.win("copies\\copy.json"));
  EXPECT_EQ(frame->main_exe->GetValue(), sandbox.win("old\\bin\\app.exe"));
  EXPECT_EQ(frame->project.main_executable, sandbox.win("old\\bin\\app.exe"));
  EXPECT_EQ(frame->project.shortcuts[0].icon_filename, sandbox.win("old\\art\\app.ico"));
  EXPECT_FALSE(frame->dirty);
}

TEST_F(ProjectPathsTest, PathCommandsNeedAProjectFile) {
  for (const int id : {frame->ID_MAKE_PORTABLE, frame->ID_RESOLVE_PATHS}) {
    frame->main_exe->ChangeValue("Z:\\app\\app.exe");
    frame->project.paths_relative_to_project = true;
    sandbox.clear_spoken();
    wxTEST_DIALOG(choose(frame, id),
                  ExpectMessageBox("Project path required", wxOK,
                                   wxString("Save the project first."), wxOK | wxICON_INFORMATION));
    EXPECT_EQ(frame->project.main_executable, "Z:\\app\\app.exe");
    EXPECT_TRUE(frame->project.paths_relative_to_project);
    EXPECT_FALSE(frame->dirty);
    EXPECT_TRUE(sandbox.spoken().empty());
  }
}

// Making the paths portable and resolving them again round-trips the paths inside the project
// folder; both work while a build runs, which builds from its own copy.
TEST_F(ProjectPathsTest, MakePortableAndResolvePathsConvertAgainstTheProjectFolder) {
  frame->project_path = sandbox.win("app\\app.json");
  frame->_title();
  frame->build_running = true;
  Project& project = frame->project;
  project.main_executable = sandbox.win("app\\bin\\app.exe");
  project.license_file = sandbox.win("elsewhere\\licence.txt");
  project.output_dir = "{src}\\Output";
  project.files.push_back({.source = sandbox.win("app\\bin\\*")});
  project.languages.front().info_after_file = sandbox.win("app\\docs\\after.txt");
  frame->_load();

  choose(frame, frame->ID_MAKE_PORTABLE);
  EXPECT_EQ(project.main_executable, "bin\\app.exe");
  EXPECT_EQ(frame->main_exe->GetValue(), "bin\\app.exe");  // the pages show them
  EXPECT_EQ(project.license_file, sandbox.win("elsewhere\\licence.txt"));
  EXPECT_EQ(project.output_dir, "{src}\\Output");
  EXPECT_EQ(project.files[0].source, "bin\\*");
  EXPECT_EQ(project.languages[0].info_after_file, "docs\\after.txt");
  EXPECT_TRUE(project.paths_relative_to_project);
  EXPECT_TRUE(frame->dirty);
  EXPECT_EQ(frame->GetTitle(), "app.json - Vellumark 1.0");

  frame->dirty = false;
  choose(frame, frame->ID_RESOLVE_PATHS);
  EXPECT_EQ(project.main_executable, sandbox.win("app\\bin\\app.exe"));
  EXPECT_EQ(frame->main_exe->GetValue(), sandbox.win("app\\bin\\app.exe"));
  EXPECT_EQ(project.files[0].source, sandbox.win("app\\bin\\*"));
  EXPECT_EQ(project.languages[0].info_after_file, sandbox.win("app\\docs\\after.txt"));
  EXPECT_EQ(project.output_dir, "{src}\\Output");
  EXPECT_FALSE(project.paths_relative_to_project);
  EXPECT_TRUE(frame->dirty);

  // Without the flag, resolving changes no path, and still clears the flag and marks a change.
  frame->main_exe->ChangeValue("bin\\typed.exe");
  frame->dirty = false;
  choose(frame, frame->ID_RESOLVE_PATHS);
  EXPECT_EQ(project.main_executable, "bin\\typed.exe");
  EXPECT_FALSE(project.paths_relative_to_project);
  EXPECT_TRUE(frame->dirty);
  EXPECT_EQ(sandbox.spoken(), (std::vector<std::string>{"Ready.", "Project paths made portable.",
                                                       "Project paths resolved.",
                                                       "Project paths resolved."}));
  frame->build_running = false;
}

// A backup opens as a new, untitled project, with its relative paths taken from its own folder.
TEST_F(ProjectPathsTest, ABackupOpensAsAnUntitledUnsavedProject) {
  Project backup;
  backup.app_name = "Backed up";
  backup.main_executable = "bin\\app.exe";
  backup.paths_relative_to_project = true;
  backup.save(sandbox.win("app.json"));
  fs::rename(sandbox.host("app.json"), sandbox.host("app.json.bak"));
  open_edited_project();
  frame->generated_iss = sandbox.win("current.iss");
  const auto recent_before = recent();

  wxTEST_DIALOG(choose(frame, frame->ID_RESTORE_BACKUP),
                ExpectMessageBox("Vellumark 1.0", wxCANCEL, wxString("Save changes?")));
  EXPECT_EQ(frame->app_name->GetValue(), "Edited");
  wxTEST_DIALOG(choose(frame, frame->ID_RESTORE_BACKUP), ExpectMessageBox("Vellumark 1.0", wxNO),
                backup_dialog(std::nullopt));
  EXPECT_EQ(frame->app_name->GetValue(), "Edited");

  sandbox.clear_spoken();
  wxTEST_DIALOG(choose(frame, frame->ID_RESTORE_BACKUP), ExpectMessageBox("Vellumark 1.0", wxNO),
                backup_dialog(sandbox.host("app.json.bak")));
  EXPECT_EQ(frame->project.app_name, "Backed up");
  EXPECT_EQ(frame->project.main_executable, sandbox.win("bin\\app.exe"));
  EXPECT_EQ(frame->main_exe->GetValue(), sandbox.win("bin\\app.exe"));
  EXPECT_FALSE(frame->project_path);
  EXPECT_FALSE(frame->generated_iss);
  EXPECT_TRUE(frame->dirty);
  EXPECT_EQ(frame->GetTitle(), "Untitled - Vellumark 1.0");
  EXPECT_EQ(recent(), recent_before);
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Backup opened. Save it as a project."});
  // Saving it asks for a name: it never replaces a file unasked.
  wxTEST_DIALOG(testing::press('S', wxMOD_CONTROL),
                ExpectCommandFileDialog("Save project", "Save project", PROJECT_WILDCARD,
                                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT, std::nullopt));
}

TEST_F(ProjectPathsTest, ABackupThatIsNoProjectIsRefusedAndTheProjectStays) {
  testing::write_file(sandbox.host("broken.json.bak"), "{ not json");
  open_edited_project();
  sandbox.clear_spoken();
  wxTEST_DIALOG(choose(frame, frame->ID_RESTORE_BACKUP), ExpectMessageBox("Vellumark 1.0", wxNO),
                backup_dialog(sandbox.host("broken.json.bak")),
                ExpectMessageBox("Open failed", wxOK, std::nullopt, wxOK | wxICON_ERROR));
  EXPECT_EQ(frame->app_name->GetValue(), "Edited");
  EXPECT_EQ(frame->project_path, path);
  EXPECT_TRUE(frame->dirty);
  EXPECT_EQ(frame->GetTitle(), "current.json - Vellumark 1.0");
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Open failed."});
}

}  // namespace
}  // namespace vellumark
