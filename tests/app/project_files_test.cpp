// The project file commands: new, template, wizard, open, close project, save and save as,
// through the window's menu commands, with their dialogs answered by the tests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include "app/save_path.h"
#include "app_fixture.h"
#include "dialog_answers.h"
#include "model/runtime_paths.h"
#include "model/storage.h"
#include "platform/host_fs.h"
#include "platform/win_path.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::AsOrdinaryUser;
using testing::choose;
using testing::error_of;
using testing::ExpectCommandFileDialog;
using testing::ExpectMessageBox;
using testing::ExpectStartup;
using testing::ExpectWizard;
using testing::StartupAnswer;

const long SAVE_STYLE = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
const long OPEN_STYLE = wxFD_OPEN | wxFD_FILE_MUST_EXIST;

ExpectCommandFileDialog save_dialog(const std::optional<fs::path>& chosen) {
  return {"Save project", "Save project", PROJECT_WILDCARD, SAVE_STYLE, chosen};
}

ExpectCommandFileDialog open_dialog(const std::optional<fs::path>& chosen) {
  return {"Open project", "Open project", PROJECT_WILDCARD, OPEN_STYLE, chosen};
}

ExpectMessageBox save_changes(int answer) {
  return ExpectMessageBox("Vellumark 1.0", answer, wxString("Save changes?"),
                          wxYES_NO | wxCANCEL | wxICON_QUESTION);
}

class ProjectFilesTest : public testing::MainFrameTest {
 protected:
  // A window holding an edited project with a file, a generated script and an installer.
  void edit_titled_project() {
    frame->project_path = sandbox.win("current.json");
    frame->generated_iss = sandbox.win("current.iss");
    frame->last_installer = sandbox.win("Output\\setup.exe");
    frame->_title();
    frame->app_name->SetValue("Current");  // typed: unsaved
  }
  std::string autosave_of(const std::optional<std::string>& project) const {
    return autosave_path(sandbox.runtime().data_dir, project);
  }
  void tick() {
    wxTimerEvent event(*frame->autosave_timer);
    frame->on_autosave(event);
  }
  nlohmann::ordered_json recent() const {
    return read_json(sandbox.settings_path())["recent_projects"];
  }
  std::string last_spoken() {
    const auto spoken = sandbox.spoken();
    return spoken.empty() ? "" : spoken.back();
  }
};

TEST_F(ProjectFilesTest, NewAsksAboutUnsavedChangesThenGivesABlankUntitledProject) {
  edit_titled_project();
  wxTEST_DIALOG(choose(frame, wxID_NEW), save_changes(wxCANCEL));
  EXPECT_EQ(frame->app_name->GetValue(), "Current");
  EXPECT_EQ(frame->project_path, sandbox.win("current.json"));

  sandbox.clear_spoken();
  wxTEST_DIALOG(choose(frame, wxID_NEW), save_changes(wxNO));
  EXPECT_EQ(frame->project.app_name, "My Application");
  EXPECT_EQ(frame->app_name->GetValue(), "My Application");
  EXPECT_FALSE(frame->project_path);
  EXPECT_FALSE(frame->generated_iss);
  EXPECT_FALSE(frame->last_installer);
  EXPECT_FALSE(frame->dirty);
  EXPECT_EQ(frame->GetTitle(), "Untitled - Vellumark 1.0");
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"New project."});
}

// While a build runs, every command that would drop the project refuses before any dialog
// (the harness fails a test whose program opens one unasked); save is no such command.
TEST_F(ProjectFilesTest, CommandsThatDropTheProjectRefuseWhileABuildRuns) {
  edit_titled_project();
  frame->build_running = true;
  const struct {
    int id;
    std::vector<std::string> spoken;
  } cases[] = {
      {wxID_NEW, {"A build is running."}},
      {frame->ID_WIZARD, {"A build is running."}},
      {frame->ID_CLOSE_PROJECT, {"A build is running."}},
      {wxID_OPEN, {"Wait for the build to finish."}},
      {frame->ID_DUPLICATE_PROJECT, {"Wait for the build to finish."}},
      {frame->ID_RESTORE_BACKUP, {}},
  };
  for (const auto& c : cases) {
    sandbox.clear_spoken();
    choose(frame, c.id);
    EXPECT_EQ(sandbox.spoken(), c.spoken) << c.id;
    EXPECT_EQ(frame->app_name->GetValue(), "Current") << c.id;
    EXPECT_EQ(frame->project_path, sandbox.win("current.json")) << c.id;
    EXPECT_TRUE(frame->dirty) << c.id;
  }
  choose(frame, wxID_SAVE);
  EXPECT_EQ(Project::load(sandbox.win("current.json")).app_name, "Current");
  EXPECT_FALSE(frame->dirty);
  frame->build_running = false;
}

// Checks the template dialog and answers it: the template at `choice`, or Cancel (-1).
class ExpectTemplate : public wxExpectModalBase<wxSingleChoiceDialog, ExpectTemplate> {
 public:
  explicit ExpectTemplate(int choice) : choice_(choice) {}

 protected:
  int OnInvoked(wxSingleChoiceDialog* dialog) const override {
    EXPECT_EQ(dialog->GetTitle(), "New project");
    EXPECT_EQ(dialog->GetName(), "New project");
    EXPECT_EQ(testing::accessible_name(dialog), "New project");
    EXPECT_TRUE(testing::all_focusable_widgets_named(dialog));
    std::vector<std::string> offered;
    wxListBox* list = nullptr;
    for (wxWindow* child : dialog->GetChildren()) {
      if (auto* found = dynamic_cast<wxListBox*>(child)) list = found;
      if (child->GetLabel() == "Choose a starting template:") offered.push_back("message");
    }
    EXPECT_EQ(offered, std::vector<std::string>{"message"});
    offered.clear();
    if (list)
      for (unsigned i = 0; i < list->GetCount(); ++i)
        offered.push_back(list->GetString(i).utf8_string());
    EXPECT_EQ(offered, std::vector<std::string>(TEMPLATES.begin(), TEMPLATES.end()));
    if (choice_ < 0) return wxID_CANCEL;
    dialog->SetSelection(choice_);
    return wxID_OK;
  }

 private:
  int choice_;
};

TEST_F(ProjectFilesTest, TheTemplateIsChosenFirstAndTheUnsavedChangesQuestionFollows) {
  const int per_user = 2;
  ASSERT_EQ(TEMPLATES[per_user], "Per-user desktop app");
  edit_titled_project();
  sandbox.clear_spoken();
  // Cancelled: no question; OK, then Cancel in the question, or a build running: unchanged.
  wxTEST_DIALOG(choose(frame, frame->ID_TEMPLATE), ExpectTemplate(-1));
  wxTEST_DIALOG(choose(frame, frame->ID_TEMPLATE), ExpectTemplate(per_user),
                save_changes(wxCANCEL));
  frame->build_running = true;
  wxTEST_DIALOG(choose(frame, frame->ID_TEMPLATE), ExpectTemplate(per_user));
  frame->build_running = false;
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"A build is running."});
  EXPECT_EQ(frame->app_name->GetValue(), "Current");
  EXPECT_TRUE(frame->dirty);

  wxTEST_DIALOG(choose(frame, frame->ID_TEMPLATE), ExpectTemplate(per_user), save_changes(wxNO));
  EXPECT_EQ(frame->project.privileges, "lowest");
  EXPECT_EQ(frame->project.default_dir, "{localappdata}\\Programs\\My Application");
  EXPECT_FALSE(frame->project_path);
  EXPECT_FALSE(frame->generated_iss);
  EXPECT_EQ(frame->last_installer, sandbox.win("Output\\setup.exe"));
  EXPECT_FALSE(frame->dirty);
  EXPECT_EQ(frame->GetTitle(), "Untitled - Vellumark 1.0");
  EXPECT_EQ(last_spoken(), "Template loaded.");
}

TEST_F(ProjectFilesTest, TheWizardsProjectIsUntitledAndUnsaved) {
  edit_titled_project();
  wxTEST_DIALOG(choose(frame, frame->ID_WIZARD), save_changes(wxCANCEL));  // no wizard
  frame->dirty = false;
  wxTEST_DIALOG(choose(frame, frame->ID_WIZARD), ExpectWizard(nullptr));
  EXPECT_EQ(frame->app_name->GetValue(), "Current");
  EXPECT_EQ(frame->project_path, sandbox.win("current.json"));

  sandbox.clear_spoken();
  wxTEST_DIALOG(choose(frame, frame->ID_WIZARD), ExpectWizard("Wizard App"));
  EXPECT_EQ(frame->project.app_name, "Wizard App");
  EXPECT_EQ(frame->app_name->GetValue(), "Wizard App");
  EXPECT_FALSE(frame->project_path);
  EXPECT_FALSE(frame->generated_iss);
  EXPECT_EQ(frame->last_installer, sandbox.win("Output\\setup.exe"));
  EXPECT_TRUE(frame->dirty);
  EXPECT_EQ(frame->GetTitle(), "Untitled - Vellumark 1.0");
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Wizard complete."});
}

// Only closing a project and saving remove autosaves; new, template, wizard and open leave
// them, and the recent list, alone (open only adds the file it opened).
TEST_F(ProjectFilesTest, ReplacingTheProjectKeepsTheAutosavesAndTheRecentList) {
  const std::string other = testing::write_project(sandbox.win("other.json"));
  frame->_remember_recent(other);
  const auto recent_before = recent();
  const int per_user = 2;
  const std::vector<std::pair<int, std::function<void()>>> commands = {
      {wxID_NEW, [&] { choose(frame, wxID_NEW); }},
      {frame->ID_TEMPLATE,
       [&] { wxTEST_DIALOG(choose(frame, frame->ID_TEMPLATE), ExpectTemplate(per_user)); }},
      {frame->ID_WIZARD,
       [&] { wxTEST_DIALOG(choose(frame, frame->ID_WIZARD), ExpectWizard("Wizard App")); }},
      {wxID_OPEN,
       [&] { wxTEST_DIALOG(choose(frame, wxID_OPEN), open_dialog(sandbox.host("other.json"))); }},
  };
  for (const auto& [id, run] : commands) {
    frame->project_path = sandbox.win("current.json");
    frame->dirty = false;
    for (const auto& project : {std::optional(sandbox.win("current.json")), std::optional(other),
                                std::optional<std::string>()})
      Project().save(autosave_of(project));
    run();
    EXPECT_EQ(list_directory(sandbox.runtime().data_dir + "\\autosaves").size(), 3u) << id;
    if (id == wxID_OPEN)
      EXPECT_EQ(recent()[0], other);
    else
      EXPECT_EQ(recent(), recent_before) << id;
  }
}

TEST_F(ProjectFilesTest, OpenLoadsTheChosenFileAndPutsItFirstInTheRecentList) {
  Project saved;
  saved.app_name = "Saved App";
  const std::string path = testing::write_project(sandbox.win("saved.json"), saved);
  edit_titled_project();
  wxTEST_DIALOG(choose(frame, wxID_OPEN), save_changes(wxNO), open_dialog(std::nullopt));
  EXPECT_EQ(frame->app_name->GetValue(), "Current");

  sandbox.clear_spoken();
  wxTEST_DIALOG(choose(frame, wxID_OPEN), save_changes(wxNO),
                open_dialog(sandbox.host("saved.json")));
  EXPECT_EQ(frame->project.app_name, "Saved App");
  EXPECT_EQ(frame->app_name->GetValue(), "Saved App");
  EXPECT_EQ(frame->project_path, path);
  EXPECT_FALSE(frame->generated_iss);
  EXPECT_FALSE(frame->last_installer);
  EXPECT_FALSE(frame->dirty);
  EXPECT_EQ(frame->GetTitle(), "saved.json - Vellumark 1.0");
  EXPECT_EQ(recent(), nlohmann::ordered_json::array({path}));
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Opened."});
}

TEST_F(ProjectFilesTest, AFileThatCannotBeReadIsRefusedAndTheProjectStaysAsItWas) {
  const fs::path work = sandbox.host("x").parent_path();
  // Readable folders for the ordinary user, and the chooser can list them.
  const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(work, readable);
  fs::permissions(work.parent_path(), readable);
  testing::write_file(work / "invalid.json", "{ not json");
  testing::write_file(work / "types.json", "{\"app_name\": 5}");
  testing::write_project(sandbox.win("tampered.json"));
  std::string text = testing::read_file(work / "tampered.json");
  text.replace(text.find("My Application"), 14, "Your Application");
  testing::write_file(work / "tampered.json", text);
  fs::create_directories(work / "folder.json");
  testing::make_socket(work / "socket.json");
  // Neither is waited for nor read: a pipe's writer never comes, a device never ends.
  ASSERT_EQ(mkfifo((work / "pipe.json").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", work / "zero.json");
  testing::write_project(sandbox.win("private.json"));
  fs::permissions(work / "private.json", fs::perms::none);

  edit_titled_project();
  frame->dirty = false;  // nothing to ask about first
  for (const char* name : {"invalid.json", "types.json", "tampered.json", "folder.json",
                           "socket.json", "pipe.json", "zero.json", "private.json"}) {
    const std::string path = sandbox.win(name);
    sandbox.clear_spoken();
    std::string expected;
    {
      // Root reads every file: the file without permissions is read as an ordinary user.
      std::optional<AsOrdinaryUser> user;
      if (std::string(name) == "private.json") user.emplace();
      expected = error_of([&] { Project::load(path); });
      wxTEST_DIALOG(choose(frame, wxID_OPEN), open_dialog(work / name),
                    ExpectMessageBox("Open failed", wxOK, wxString::FromUTF8(expected),
                                     wxOK | wxICON_ERROR));
    }
    EXPECT_NE(expected, "no error") << name;
    EXPECT_EQ(frame->app_name->GetValue(), "Current") << name;
    EXPECT_EQ(frame->project_path, sandbox.win("current.json")) << name;
    EXPECT_EQ(frame->generated_iss, sandbox.win("current.iss")) << name;
    EXPECT_FALSE(frame->dirty) << name;
    EXPECT_EQ(frame->GetTitle(), "current.json - Vellumark 1.0") << name;
    EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Open failed."}) << name;
    EXPECT_NE(sandbox.log().find("ERROR root: Could not open project " + path + "\n"),
              std::string::npos)
        << name;
  }
  EXPECT_FALSE(fs::exists(to_host(sandbox.settings_path())) &&
               recent() != nlohmann::ordered_json::array());
}

class CloseProjectTest : public ProjectFilesTest {
 protected:
  void SetUp() override {
    ProjectFilesTest::SetUp();
    edit_titled_project();
    frame->dirty = false;
    frame->last_build_source = "; the last script";
    frame->build_log->ChangeValue(
        "Error on line 3 in Z:\\work\\app.iss: Unrecognized [Setup] section directive \"X\"\n");
    frame->_refresh_build_errors();
    frame->build_error_index = 0;
    ASSERT_EQ(frame->build_error_tree_items.size(), 1u);
    // The window's own autosave of the project.
    frame->dirty = true;
    tick();
    frame->dirty = false;
  }
};

TEST_F(CloseProjectTest, CancellingTheStartupDialogLeavesABlankProjectAndTheListFocused) {
  // The settings give the dialog its cleaned recent list and mode.
  const std::string kept = testing::write_project(sandbox.win("kept.json"));
  atomic_write_json(sandbox.settings_path(),
                    {{"mode", "Advanced"},
                     {"recent_projects", {kept, sandbox.win("gone.json"), kept}}});
  const std::string settings = testing::read_file(to_host(sandbox.settings_path()));
  const std::string other_autosave = autosave_of(kept);
  Project().save(other_autosave);
  sandbox.clear_spoken();
  StartupAnswer answer{.close = true};
  wxTEST_DIALOG(choose(frame, frame->ID_CLOSE_PROJECT), ExpectStartup(answer));
  EXPECT_EQ(answer.shown_recent, std::vector<std::string>{kept});
  EXPECT_EQ(answer.shown_mode, "Advanced");

  EXPECT_FALSE(path_exists(autosave_of(sandbox.win("current.json"))));
  EXPECT_TRUE(path_exists(other_autosave));
  EXPECT_EQ(frame->project.app_name, "My Application");
  EXPECT_FALSE(frame->project_path);
  EXPECT_FALSE(frame->generated_iss);
  EXPECT_FALSE(frame->last_installer);
  EXPECT_EQ(frame->last_build_source, "");
  EXPECT_EQ(frame->build_log->GetValue(), "");
  EXPECT_TRUE(frame->build_errors.empty());
  EXPECT_TRUE(frame->build_error_tree_items.empty());
  EXPECT_EQ(frame->build_error_index, -1);
  EXPECT_FALSE(frame->dirty);
  EXPECT_EQ(frame->interface_mode, "Basic");
  EXPECT_EQ(frame->GetTitle(), "Untitled - Vellumark 1.0");
  EXPECT_EQ(testing::read_file(to_host(sandbox.settings_path())), settings);
  EXPECT_TRUE(testing::wait_until([&] { return wxWindow::FindFocus() == frame->category_list; }));
  EXPECT_TRUE(sandbox.spoken().empty());
}

TEST_F(CloseProjectTest, WithoutSettingsTheCurrentModeIsOfferedAndTheChoiceIsApplied) {
  frame->_apply_interface_mode("Advanced", false);
  fs::remove(to_host(sandbox.settings_path()));
  Project chosen;
  chosen.app_name = "Chosen";
  const std::string path = testing::write_project(sandbox.win("chosen.json"), chosen);
  StartupAnswer answer{.mode = "Basic", .action = "open", .path = path};
  wxTEST_DIALOG(choose(frame, frame->ID_CLOSE_PROJECT), ExpectStartup(answer));
  EXPECT_TRUE(answer.shown_recent.empty());
  EXPECT_EQ(answer.shown_mode, "Advanced");
  EXPECT_EQ(frame->project.app_name, "Chosen");
  EXPECT_EQ(frame->project_path, path);
  EXPECT_EQ(frame->interface_mode, "Basic");
  EXPECT_EQ(frame->GetTitle(), "chosen.json - Vellumark 1.0");
  EXPECT_TRUE(testing::wait_until([&] { return wxWindow::FindFocus() == frame->category_list; }));
}

TEST_F(CloseProjectTest, CancelInTheQuestionKeepsTheProjectAndItsAutosave) {
  frame->dirty = true;
  wxTEST_DIALOG(choose(frame, frame->ID_CLOSE_PROJECT), save_changes(wxCANCEL));
  EXPECT_EQ(frame->app_name->GetValue(), "Current");
  EXPECT_EQ(frame->build_error_index, 0);
  EXPECT_TRUE(path_exists(autosave_of(sandbox.win("current.json"))));
}

TEST_F(ProjectFilesTest, SavingAnUntitledProjectAsksForAFileAndCancellingChangesNothing) {
  frame->app_name->SetValue("Unsaved");
  wxTEST_DIALOG(testing::press('S', wxMOD_CONTROL), save_dialog(std::nullopt));
  EXPECT_TRUE(frame->dirty);
  EXPECT_FALSE(frame->project_path);
  EXPECT_TRUE(fs::is_empty(sandbox.host("")));
  EXPECT_TRUE(sandbox.spoken() == std::vector<std::string>{"Ready."});
}

// The file gets the project extension unless it has it already, in any letter case; the saved
// file becomes the project's, heads the recent list and names the window.
TEST_F(ProjectFilesTest, SaveAsWritesTheChosenFileWithTheProjectExtension) {
  const struct {
    const char* typed;    // in the host's form, as the dialog gives it
    const char* written;  // in the program's
  } cases[] = {
      {"a/project", "a\\project.json"},
      {"b/project.txt", "b\\project.json"},
      {"c/project.JSON", "c\\project.JSON"},
  };
  for (const auto& c : cases) {
    fs::create_directories(sandbox.host(c.typed).parent_path());
    frame->app_name->SetValue(c.typed);
    sandbox.clear_spoken();
    wxTEST_DIALOG(choose(frame, wxID_SAVEAS), save_dialog(sandbox.host(c.typed)));
    const std::string written = sandbox.win(c.written);
    EXPECT_EQ(Project::load(written).app_name, c.typed);
    EXPECT_EQ(list_directory(WinPath::parse(written).parent().str()).size(), 1u) << c.typed;
    EXPECT_EQ(frame->project_path, written);
    EXPECT_FALSE(frame->dirty);
    EXPECT_EQ(frame->GetTitle(), WinPath::parse(written).name() + " - Vellumark 1.0");
    EXPECT_EQ(recent()[0], written);
    EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Saved."});
  }
  EXPECT_EQ(recent().size(), 3u);
}

TEST_F(ProjectFilesTest, SavingOverTheProjectFileKeepsItsPreviousContentAsBackup) {
  frame->project_path = sandbox.win("app.json");
  frame->app_name->SetValue("First");
  tick();
  ASSERT_TRUE(path_exists(autosave_of(frame->project_path)));
  testing::press('S', wxMOD_CONTROL);
  EXPECT_FALSE(path_exists(autosave_of(frame->project_path)));
  EXPECT_FALSE(fs::exists(sandbox.host("app.json.bak")));  // nothing was there before
  const std::string first = testing::read_file(sandbox.host("app.json"));
  frame->app_name->SetValue("Second");
  testing::press('S', wxMOD_CONTROL);
  EXPECT_EQ(Project::load(sandbox.win("app.json")).app_name, "Second");
  EXPECT_EQ(testing::read_file(sandbox.host("app.json.bak")), first);
}

TEST_F(ProjectFilesTest, AFailedSaveIsReportedAndLeavesTheChangesUnsaved) {
  // A folder stands where the file should go.
  fs::create_directories(sandbox.host("blocked.json"));
  const std::string blocked = sandbox.win("blocked.json");
  const std::string expected = error_of([&] { Project().save(blocked); });
  frame->project_path = sandbox.win("before.json");
  frame->_title();
  frame->dirty = true;
  sandbox.clear_spoken();
  wxTEST_DIALOG(choose(frame, wxID_SAVEAS), save_dialog(sandbox.host("blocked.json")),
                ExpectMessageBox("Save failed", wxOK, wxString::FromUTF8(expected),
                                 wxOK | wxICON_ERROR));
  EXPECT_TRUE(frame->dirty);
  // The chosen name stays the project's, so that Save tries it again; the title is as it was.
  EXPECT_EQ(frame->project_path, blocked);
  EXPECT_EQ(frame->GetTitle(), "before.json - Vellumark 1.0");
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Save failed."});
  EXPECT_NE(sandbox.log().find("ERROR root: Could not save project " + blocked + "\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(to_host(sandbox.settings_path())) &&
               recent() != nlohmann::ordered_json::array());
}

// The save dialog asked about the name as typed; a name the project extension changes into
// another existing file is asked about again.
TEST_F(ProjectFilesTest, AnExistingFileNamedByTheAddedExtensionIsAskedAboutAgain) {
  Project existing;
  existing.app_name = "Existing";
  testing::write_project(sandbox.win("setup.json"), existing);
  const std::string before = testing::read_file(sandbox.host("setup.json"));
  const auto replace = [](int answer) {
    return ExpectMessageBox("Replace file", answer,
                            wxString("setup.json already exists.\nDo you want to replace it?"),
                            wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
  };
  frame->app_name->SetValue("Mine");
  wxTEST_DIALOG(choose(frame, wxID_SAVEAS), save_dialog(sandbox.host("setup")), replace(wxNO));
  EXPECT_EQ(testing::read_file(sandbox.host("setup.json")), before);
  EXPECT_FALSE(frame->project_path);
  EXPECT_TRUE(frame->dirty);

  wxTEST_DIALOG(choose(frame, wxID_SAVEAS), save_dialog(sandbox.host("setup.txt")), replace(wxYES));
  EXPECT_EQ(Project::load(sandbox.win("setup.json")).app_name, "Mine");
  EXPECT_EQ(testing::read_file(sandbox.host("setup.json.bak")), before);
  EXPECT_EQ(frame->project_path, sandbox.win("setup.json"));

  // Chosen as it is written, it was the dialog's own question.
  frame->dirty = true;
  wxTEST_DIALOG(choose(frame, wxID_SAVEAS), save_dialog(sandbox.host("setup.json")));
  EXPECT_FALSE(frame->dirty);
}

// Another window (or program) saved the project file since this window opened or saved it:
// every save of this window asks before it puts its project over that (Save, the save of the
// unsaved-changes question, Save As and Duplicate onto the same file), whichever way the file
// changed, also where the file system gives no time finer than a second and the file's number
// comes back with another program's saves, or where the file's time was put back (touch -r).
// Cancel keeps both. A file as the window left it, or one that is gone, is saved without a word;
// the autosave, which never writes the project file, never asks.
TEST_F(ProjectFilesTest, SaveAsksBeforeOverwritingAFileThatChangedOnDiskSinceItWasOpened) {
  const auto changed_question = [](int answer) {
    return ExpectMessageBox(
        "File changed on disk", answer,
        wxString("app.json changed on disk since you opened or last saved it, perhaps in another "
                 "window of this program.\n\nOverwrite it with the project shown here? Cancel "
                 "keeps your changes unsaved; Save As can save them under another name."),
        wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_WARNING);
  };
  const auto on = [&](const fs::path& folder, const std::string& file_system) {
    const fs::path file = folder / "app.json";
    const std::string path = from_host(file);
    // What the file system shows of the file that a stamp is made of: its number, size and time.
    const auto stamp = [&] {
      struct stat info {};
      stat(file.c_str(), &info);
      return std::tuple(info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    };
    // Another program's save of a project as long as this window's, its application name `name`.
    const auto save_theirs = [&](const char* name) {
      Project theirs;
      theirs.app_name = name;
      theirs.save(path);
    };
    const struct {
      const char* what;
      std::function<void()> change;
      bool asks;
    } cases[] = {
        {"saved by another window", [&] { save_theirs("Theirs"); }, true},
        {"rewritten in place, as long as before",
         [&] {
           std::string text = testing::read_file(file);
           text.replace(text.find("Mine"), 4, "Ours");
           std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << text;
           fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
         },
         true},
        {"rewritten in place, as long as before, its time put back",
         [&] {
           const auto time = fs::last_write_time(file);
           std::string text = testing::read_file(file);
           text.replace(text.find("Mine"), 4, "Ours");
           std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << text;
           fs::last_write_time(file, time);
         },
         true},
        // Within one second, which is all the time such a file system keeps: the project, its
        // backup and the temporary file take back each other's numbers in turn.
        {"saved by another program until the file has its number back, within its second",
         [&] {
           const auto before = stamp();
           const auto time = fs::last_write_time(file);
           const char* names[] = {"Them", "They", "Thou", "Thee"};
           for (int saves = 0; saves < 12 && (saves == 0 || std::get<0>(stamp()) != std::get<0>(before)); ++saves)
             save_theirs(names[saves % 4]);
           fs::last_write_time(file, time);
         },
         true},
        {"untouched", [] {}, false},
        {"removed", [&] { fs::remove(file); }, false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(file_system + ", " + c.what);
      Project mine;
      mine.app_name = "Mine";
      testing::write_project(path, mine);
      ASSERT_TRUE(frame->_load_project_file(path));
      c.change();
      const std::string on_disk = fs::exists(file) ? testing::read_file(file) : "";
      frame->app_name->SetValue("Edited");
      tick();  // the autosave asks nothing (a dialog would fail the test)
      if (!c.asks) {
        testing::press('S', wxMOD_CONTROL);
        EXPECT_EQ(Project::load(path).app_name, "Edited");
        EXPECT_FALSE(frame->dirty);
        continue;
      }
      // Cancelled from Save, from the unsaved-changes question of New, from Save As and from
      // Duplicate onto the same file: nothing is written and nothing dropped.
      wxTEST_DIALOG(testing::press('S', wxMOD_CONTROL), changed_question(wxCANCEL));
      wxTEST_DIALOG(choose(frame, wxID_NEW), save_changes(wxYES), changed_question(wxCANCEL));
      wxTEST_DIALOG(choose(frame, wxID_SAVEAS), save_dialog(file), changed_question(wxCANCEL));
      wxTEST_DIALOG(choose(frame, frame->ID_DUPLICATE_PROJECT),
                    ExpectCommandFileDialog("Duplicate project", "Duplicate project", PROJECT_WILDCARD,
                                            SAVE_STYLE, file),
                    changed_question(wxCANCEL));
      EXPECT_EQ(testing::read_file(file), on_disk);
      EXPECT_TRUE(frame->dirty);
      EXPECT_EQ(frame->app_name->GetValue(), "Edited");
      // Overwritten when the user says so; the file is then as the window saved it, and the
      // next save asks nothing.
      wxTEST_DIALOG(testing::press('S', wxMOD_CONTROL), changed_question(wxOK));
      EXPECT_EQ(Project::load(path).app_name, "Edited");
      EXPECT_FALSE(frame->dirty);
      frame->app_name->SetValue("Edited again");
      testing::press('S', wxMOD_CONTROL);
      EXPECT_EQ(Project::load(path).app_name, "Edited again");
    }
  };
  on(sandbox.host(""), "the temporary folder");
#ifndef _WIN32
  testing::MountedImage seconds(testing::MountedImage::Kind::seconds_ext2);
  if (!seconds.mounted()) GTEST_SKIP() << "no file system of whole-second times to try: " << seconds.why_not();
  on(seconds.host(), "whole-second times");
#endif
}

// Once the work is in a file of its own, the autosave of the name it had before would only
// offer stale work at the next start.
TEST_F(ProjectFilesTest, SaveAsRemovesTheAutosaveOfTheFormerName) {
  frame->dirty = true;
  tick();
  ASSERT_TRUE(path_exists(autosave_of(std::nullopt)));
  wxTEST_DIALOG(testing::press('S', wxMOD_CONTROL), save_dialog(sandbox.host("first.json")));
  EXPECT_FALSE(path_exists(autosave_of(std::nullopt)));

  frame->dirty = true;
  tick();
  ASSERT_TRUE(path_exists(autosave_of(sandbox.win("first.json"))));
  wxTEST_DIALOG(choose(frame, wxID_SAVEAS), save_dialog(sandbox.host("second.json")));
  EXPECT_FALSE(path_exists(autosave_of(sandbox.win("first.json"))));
  EXPECT_EQ(frame->project_path, sandbox.win("second.json"));
  EXPECT_TRUE(list_directory(sandbox.runtime().data_dir + "\\autosaves").empty());
}

// Paths shown relative to the project file (after making the paths portable) keep naming the
// same files when the project is saved into another folder: in the new file, and in the window.
TEST_F(ProjectFilesTest, PortablePathsKeepNamingTheSameFilesThroughSaveAsIntoAnotherFolder) {
  frame->project_path = sandbox.win("old\\app.json");
  frame->main_exe->SetValue(sandbox.win("old\\bin\\app.exe"));
  frame->license_file->SetValue(sandbox.win("new\\licence.txt"));
  frame->project.files.push_back({.source = sandbox.win("old\\bin\\*")});
  choose(frame, frame->ID_MAKE_PORTABLE);
  ASSERT_EQ(frame->main_exe->GetValue(), "bin\\app.exe");  // the pages show it relative
  fs::create_directories(sandbox.host("new"));

  wxTEST_DIALOG(choose(frame, wxID_SAVEAS), save_dialog(sandbox.host("new/app.json")));
  const auto stored = read_json(sandbox.win("new\\app.json"));
  EXPECT_EQ(stored["main_executable"], sandbox.win("old\\bin\\app.exe"));
  EXPECT_EQ(stored["license_file"], "licence.txt");  // now beside the project file
  EXPECT_EQ(stored["files"][0]["source"], sandbox.win("old\\bin\\*"));
  EXPECT_EQ(stored["paths_relative_to_project"], true);
  const Project reopened = Project::load(sandbox.win("new\\app.json"));
  // The pages show where the files are; collecting them again keeps that.
  EXPECT_EQ(frame->main_exe->GetValue(), sandbox.win("old\\bin\\app.exe"));
  frame->_collect();
  EXPECT_EQ(frame->project.main_executable, sandbox.win("old\\bin\\app.exe"));
  EXPECT_EQ(frame->project.license_file, sandbox.win("new\\licence.txt"));
  EXPECT_EQ(frame->_project_with_absolute_paths().files, frame->project.files);
  EXPECT_TRUE(frame->project.paths_relative_to_project);
  EXPECT_FALSE(frame->dirty);
  EXPECT_TRUE(reopened.paths_relative_to_project);
}

// A program saves its project again and again, each time with another application name, until
// it is killed.
VELLUMARK_ATSPI_WINDOW(save_forever) {
  const RuntimePaths runtime = get_runtime_paths();
  auto* frame = new MainFrame({.config_path = runtime.settings_file});
  frame->project_path = runtime.data_dir + "\\project.json";
  frame->CallAfter([frame] {
    for (int i = 0;; ++i) {
      frame->app_name->ChangeValue("Edit " + std::to_string(i));
      frame->project_notes->ChangeValue(wxString(20000, static_cast<char>('a' + i % 26)));
      frame->dirty = true;
      frame->_save_project_file(*frame->project_path);
    }
  });
  return frame;
}

// Checks that a file holds one whole save: complete, digest intact, and the notes that go with
// its name.
void expect_whole_save(const std::string& path) {
  const Project kept = Project::load(path);
  EXPECT_TRUE(kept.app_name.starts_with("Edit ")) << path << ": " << kept.app_name;
  const int version = std::stoi(kept.app_name.substr(5));
  EXPECT_EQ(kept.project_notes, std::string(20000, static_cast<char>('a' + version % 26))) << path;
}

// Killed at any moment of a save, the program leaves the project file whole, and its backup
// too.
TEST(SaveCrashTest, AProgramKilledWhileSavingLeavesWholeFiles) {
  testing::AppSandbox sandbox;
  const std::string project = sandbox.runtime().data_dir + "\\project.json";
  testing::kill_while_writing("save_forever", project, 40, [&] {
    expect_whole_save(project);
    if (path_exists(project + ".bak")) expect_whole_save(project + ".bak");
  });
}

}  // namespace
}  // namespace vellumark
