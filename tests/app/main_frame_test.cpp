// The main window's construction, its start-up actions and the loading of a project file.
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/testing.h>

#include "app_fixture.h"
#include "dialog_answers.h"
#include "model/diagnostics.h"
#include "model/storage.h"
#include "platform/host_fs.h"
#include "ui/wizard.h"

namespace vellumark {
namespace {

using testing::AppSandbox;
using testing::ExpectWizard;
using testing::ExpectMessageBox;
using testing::MainFrameTest;

// Checks a frame straight from the fixture before any command runs: the title names no file, the
// mode is Basic, the status bar is the same object as `status`, and autosave runs on a timer that
// repeats.
TEST_F(MainFrameTest, ANewWindowShowsAnUntitledProjectWithEveryPartInPlace) {
  EXPECT_EQ(frame->GetTitle(), "Untitled - Vellumark 1.0");
  EXPECT_EQ(frame->GetName(), "Vellumark main window");
  // 1120 by 760 is the size the window is built with; the fixture does not resize it.
  EXPECT_EQ(frame->GetSize(), wxSize(1120, 760));
  EXPECT_FALSE(frame->project_path);
  EXPECT_FALSE(frame->dirty);
  EXPECT_EQ(frame->interface_mode, "Basic");
  EXPECT_EQ(frame->GetStatusBar(), frame->status);
  EXPECT_EQ(frame->status->GetStatusText(), "Ready.");
  EXPECT_EQ(frame->status->GetName(), "Application status");
  // ASSERT stops the test here, so the interval and one-shot checks only run against a timer that
  // was started. 60000 ms is one minute.
  ASSERT_TRUE(frame->autosave_timer->IsRunning());
  EXPECT_EQ(frame->autosave_timer->GetInterval(), 60000);
  EXPECT_FALSE(frame->autosave_timer->IsOneShot());
  // _ready ran once the window was up: the list has the focus and "Ready." was spoken.
  EXPECT_EQ(wxWindow::FindFocus(), frame->category_list);
  // Exactly one entry: nothing else is spoken while the window is built and shown.
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Ready."});
}

// Covers the fields other commands read before any of them has run.
TEST_F(MainFrameTest, TheStateStartsAsTheCommandsFindIt) {
  // The state the constructor creates, as other commands find it.
  EXPECT_EQ(frame->build_error_index, -1);
  // Both indexes start at -1, below the first valid index 0.
  EXPECT_EQ(frame->validation_nav.index, -1);
  EXPECT_FALSE(frame->build_running);
  EXPECT_FALSE(frame->build_cancel_event);
  EXPECT_FALSE(frame->is_closing);
  EXPECT_FALSE(frame->log_path);
  EXPECT_EQ(frame->config_path, sandbox.settings_path());
  // A window built without a settings path, or with an empty one, has none.
  for (const std::optional<std::string>& none : {std::optional<std::string>(), std::optional<std::string>("")}) {
    // Each extra frame is destroyed rather than closed. Its destruction is deferred to idle time,
    // which the pump below lets happen.
    MainFrame* other = new MainFrame({.config_path = none});
    EXPECT_FALSE(other->config_path);
    other->Destroy();
  }
  testing::pump_events();
}

// The start-up actions that need no file: the first matching rule wins; every one ends with an
// unchanged, untitled project.
TEST(StartupActionTest, EachActionGivesTheWindowItsFirstProject) {
  // Each case opens and closes its own frame in one shared sandbox, so no case sees the window of
  // another.
  AppSandbox sandbox;
  // The cases are tried in order. Only a template action with a non-empty, known name gets the
  // "lowest" privileges; an empty or missing name, or an unknown action, gives the defaults.
  const struct {
    const char* action;
    const char* path;
    std::optional<std::string> template_name;
    const char* privileges;  // tells the Per-user presets from the defaults
  } cases[] = {
      {"new", "", std::nullopt, "admin"},
      {"open", "", std::nullopt, "admin"},
      {"template", "", "Per-user desktop app", "lowest"},
      {"template", "", "", "admin"},
      {"template", "", std::nullopt, "admin"},
      {"something else", "", "Per-user desktop app", "admin"},
  };
  // The action, path and template are the start-up options; `open_main_frame` supplies the
  // sandbox's settings path.
  for (const auto& c : cases) {
    MainFrame* frame = testing::open_main_frame(
        sandbox, {.startup_action = c.action, .startup_path = c.path,
                  .startup_template = c.template_name});
    EXPECT_EQ(frame->project.privileges, c.privileges) << c.action;
    EXPECT_FALSE(frame->project_path) << c.action;
    EXPECT_FALSE(frame->dirty) << c.action;
    EXPECT_EQ(frame->GetTitle(), "Untitled - Vellumark 1.0") << c.action;
    testing::close_main_frame(frame);
  }
}

// The wizard's project exists nowhere else: it counts as unsaved, as when the wizard starts
// from the menu, so New asks before dropping it. A cancelled wizard leaves a clean blank one.
TEST(StartupActionTest, TheWizardGivesItsUnsavedProjectOrACleanBlankOneWhenCancelled) {
  AppSandbox sandbox;
  // A null answer stands for a cancelled wizard.
  for (const char* answer : {"Wizard App", static_cast<const char*>(nullptr)}) {
    MainFrame* frame = nullptr;
    // The wizard is shown modally while the frame is being built, so the construction itself sits
    // inside wxTEST_DIALOG.
    wxTEST_DIALOG(frame = new MainFrame({.startup_action = "wizard",
                                         .config_path = sandbox.settings_path()}),
                  ExpectWizard(answer));
    // A cancelled wizard leaves the default project, whose name is "My Application".
    EXPECT_EQ(frame->project.app_name, answer ? answer : "My Application");
    EXPECT_FALSE(frame->project_path);
    EXPECT_EQ(frame->dirty, answer != nullptr);
    if (answer) {
      // Answering Cancel to the save prompt must keep the wizard's project. This shows New treated
      // it as unsaved.
      wxTEST_DIALOG(testing::choose(frame, wxID_NEW),
                    ExpectMessageBox("Vellumark 1.0", wxCANCEL, wxString("Save changes?"),
                                     wxYES_NO | wxCANCEL | wxICON_QUESTION));
      EXPECT_EQ(frame->project.app_name, answer);
    }
    testing::close_main_frame(frame);
  }
}

// The text loading `path` as a file someone chose fails with.
std::string load_error(const std::string& path) {
  // With WhenMissing::Fail, a missing file raises an error instead of giving a blank project. The
  // test compares this error text with what the dialog shows.
  return testing::error_of([&] { Project::load(path, Project::WhenMissing::Fail); });
}

TEST(StartupActionTest, AFileThatFailsToOpenIsReportedAndTheWindowStartsBlank) {
  AppSandbox sandbox;
  // "{ not json" cannot be parsed, so opening it at start-up fails.
  testing::write_file(sandbox.host("broken.json"), "{ not json");
  MainFrame* frame = nullptr;
  // The error box appears during construction, so the expected text is taken from a direct load of
  // the same path.
  wxTEST_DIALOG(frame = new MainFrame({.startup_action = "open",
                                       .startup_path = sandbox.win("broken.json"),
                                       .config_path = sandbox.settings_path()}),
                ExpectMessageBox("Open failed", wxOK, load_error(sandbox.win("broken.json")),
                                 wxOK | wxICON_ERROR));
  EXPECT_FALSE(frame->project_path);
  EXPECT_FALSE(frame->dirty);
  EXPECT_EQ(frame->project.app_name, "My Application");
  EXPECT_EQ(frame->GetTitle(), "Untitled - Vellumark 1.0");
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Open failed."});
  testing::close_main_frame(frame);
}

TEST(StartupActionTest, OpeningAFileAdoptsItAndEntersItInTheRecentList) {
  AppSandbox sandbox;
  Project saved;
  saved.app_name = "Saved App";
  const std::string path = testing::write_project(sandbox.win("saved.json"), saved);
  MainFrame* frame = testing::open_main_frame(
      sandbox, {.startup_action = "open", .startup_path = path});
  EXPECT_EQ(frame->project.app_name, "Saved App");
  EXPECT_EQ(frame->project_path, path);
  EXPECT_FALSE(frame->dirty);
  EXPECT_EQ(frame->GetTitle(), "saved.json - Vellumark 1.0");
  // The recent list holds only this path, because the sandbox starts with no settings.
  EXPECT_EQ(read_json(sandbox.settings_path())["recent_projects"],
            nlohmann::ordered_json::array({path}));
  testing::close_main_frame(frame);
}

// Starts each test from a window with a file path, generated paths and unsaved changes, so a load
// shows what it replaces and what it keeps.
class LoadProjectFileTest : public MainFrameTest {
 protected:
  void SetUp() override {
    MainFrameTest::SetUp();
    Project other;
    other.app_name = "Other App";
    other_path = testing::write_project(sandbox.win("other.json"), other);
    frame->project_path = sandbox.win("current.json");
    frame->generated_iss = sandbox.win("current.iss");
    frame->last_installer = sandbox.win("Output\\setup.exe");
    frame->dirty = true;
  }
  std::string other_path;
};

// remember and adopt_path decide whether the window takes the file's path and whether the
// recent list learns it; the project, the generated paths and dirty always follow the load.
TEST_F(LoadProjectFileTest, RememberAndAdoptPathDecideWhatTheWindowKeeps) {
  // `path_adopted` follows `adopt_path`. `remembered` is true only when both flags are set.
  const struct {
    bool remember, adopt_path;
    bool path_adopted, remembered;
  } cases[] = {
      {true, true, true, true},
      {false, true, true, false},
      {true, false, false, false},
      {false, false, false, false},
  };
  for (const auto& c : cases) {
    // The settings file is removed first, so its existence afterwards shows whether the recent
    // list was written.
    std::filesystem::remove(to_host(sandbox.settings_path()));
    frame->project_path = sandbox.win("current.json");
    frame->generated_iss = sandbox.win("current.iss");
    frame->dirty = true;
    // Loads the other project with the flags under test. Its `other.json` title appears only when
    // the path is adopted.
    ASSERT_TRUE(frame->_load_project_file(other_path, c.remember, c.adopt_path));
    EXPECT_EQ(frame->project.app_name, "Other App");
    EXPECT_EQ(frame->project_path, c.path_adopted ? other_path : sandbox.win("current.json"));
    EXPECT_EQ(frame->GetTitle(), c.path_adopted ? "other.json - Vellumark 1.0"
                                                : "current.json - Vellumark 1.0");
    // The generated script and the last installer are cleared whichever flags are given.
    EXPECT_FALSE(frame->generated_iss);
    EXPECT_FALSE(frame->last_installer);
    EXPECT_FALSE(frame->dirty);
    // Streaming the two flags names the failing case in the message.
    EXPECT_EQ(std::filesystem::exists(to_host(sandbox.settings_path())),
              c.remembered)
        << c.remember << c.adopt_path;
  }
}

TEST_F(LoadProjectFileTest, PathsStoredRelativeToTheProjectAreShownAbsolute) {
  Project portable;
  portable.main_executable = "bin\\app.exe";
  portable.paths_relative_to_project = true;
  const std::string path = testing::write_project(sandbox.win("portable.json"), portable);
  // The relative "bin\\app.exe" is resolved against the folder of portable.json, so it becomes
  // sandbox.win("bin\\app.exe").
  ASSERT_TRUE(frame->_load_project_file(path));
  EXPECT_EQ(frame->project.main_executable, sandbox.win("bin\\app.exe"));
  EXPECT_TRUE(frame->project.paths_relative_to_project);
}

TEST_F(LoadProjectFileTest, AFailedLoadIsReportedAndChangesNothingItHadNotReached) {
  const struct {
    const char* name;
    const char* bytes;
  } files[] = {
      {"invalid.json", "{ not json"},
      {"array.json", "[1, 2]"},
      {"types.json", "{\"app_name\": 5}"},
      {"tampered.json", nullptr},  // a saved project edited by hand afterwards
      {"missing.json", ""},        // no file: never a blank project under its name
  };
  for (const auto& file : files) {
    const std::string path = sandbox.win(file.name);
    // There are three kinds of entry. Non-empty bytes are written as they stand. Null writes a
    // valid project and edits it. An empty string writes nothing, so the file is missing.
    if (file.bytes && *file.bytes) {
      testing::write_file(sandbox.host(file.name), file.bytes);
    } else if (!file.bytes) {
      testing::write_project(path);
      std::string text = testing::read_file(sandbox.host(file.name));
      // 14 is the length of "My Application". The test expects this hand edit alone to make the
      // load fail.
      text.replace(text.find("My Application"), 14, "Your Application");
      testing::write_file(sandbox.host(file.name), text);
    }
    frame->project.app_name = "Current App";
    sandbox.clear_spoken();
    bool loaded = true;
    // `loaded` starts true, so a load that never returns false fails the check below.
    wxTEST_DIALOG(loaded = frame->_load_project_file(path),
                  ExpectMessageBox("Open failed", wxOK, load_error(path), wxOK | wxICON_ERROR));
    EXPECT_FALSE(loaded) << file.name;
    // The name set just before, the path from SetUp and the dirty flag all remain, because a
    // failed load changes none of them.
    EXPECT_EQ(frame->project.app_name, "Current App") << file.name;
    EXPECT_EQ(frame->project_path, sandbox.win("current.json")) << file.name;
    EXPECT_TRUE(frame->dirty) << file.name;
    EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Open failed."}) << file.name;
  }
  // Of the five failures, only the tampered file is checked for its line in the diagnostic log.
  const std::string log = sandbox.log();
  EXPECT_NE(log.find(" ERROR root: Could not open project " + sandbox.win("tampered.json") + "\n"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace vellumark
