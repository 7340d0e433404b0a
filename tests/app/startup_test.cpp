// The start-up sequence: settings, recovery of autosaved work, the start-up dialog and the main
// window it leads to; errors that escape event handlers.
#include <gtest/gtest.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/testing.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "app/app.h"
#include "app/recovery_dialog.h"
#include "app/startup_dialog.h"
#include "app_fixture.h"
#include "orca_listen.h"
#include "dialog_answers.h"
#include "model/diagnostics.h"
#include "model/runtime_paths.h"
#include "model/storage.h"
#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/use_mark.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::AppSandbox;
using testing::ExpectRecovery;
using testing::ExpectStartup;
using testing::RecoveryAnswer;
using testing::StartupAnswer;
using testing::ExpectMessageBox;

// The program's own application object, minus the start-up: the tests run start_up themselves.
class TestedApp : public App {
 public:
  bool OnInit() override { return true; }
};
const bool app_registered = testing::register_app_factory([] { return new TestedApp; });

class StartupTest : public ::testing::Test {
 protected:
  void TearDown() override { testing::close_main_frame(frame); }

  std::string data(const std::string& name) const {
    return sandbox.runtime().data_dir + "\\" + name;
  }
  // A project saved under `name` with `app_name`, and its autosave holding `autosaved_name`.
  std::string project_with_autosave(const std::string& name, const std::string& app_name,
                                    const std::string& autosaved_name) {
    Project project;
    project.app_name = app_name;
    const std::string path = testing::write_project(sandbox.win(name), project);
    project.app_name = autosaved_name;
    project.save(autosave_path(sandbox.runtime().data_dir, path));
    return path;
  }
  void write_settings(const nlohmann::ordered_json& settings) {
    atomic_write_json(sandbox.settings_path(), settings);
  }
  MainFrame* start() {
    frame = start_up(*wxTheApp);
    testing::pump_events();
    return frame;
  }

  AppSandbox sandbox;
  MainFrame* frame = nullptr;
};

TEST_F(StartupTest, AFirstStartOffersNoRecoveryAndOpensTheChosenProjectWindow) {
  StartupAnswer answer{.mode = "Advanced"};
  wxTEST_DIALOG(start(), ExpectStartup(answer));
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(answer.shown_recent.empty());
  EXPECT_EQ(answer.shown_mode, "Basic");
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(wxTheApp->GetTopWindow(), frame);
  EXPECT_EQ(frame->interface_mode, "Advanced");
  EXPECT_EQ(frame->config_path, sandbox.settings_path());
  EXPECT_EQ(frame->log_path, sandbox.runtime().logs_dir + "\\vellumark.log");
  EXPECT_EQ(frame->GetTitle(), "Untitled - Vellumark 1.0");
  EXPECT_NE(sandbox.log().find("INFO root: Storage mode: roaming; data directory: " +
                               sandbox.runtime().data_dir + "\n"),
            std::string::npos);
}

TEST_F(StartupTest, EndingTheStartupDialogEndsTheProgramWithoutWritingAnything) {
  StartupAnswer answer{.close = true};
  wxTEST_DIALOG(start(), ExpectStartup(answer));
  EXPECT_EQ(frame, nullptr);
  EXPECT_FALSE(path_exists(sandbox.settings_path()));
  for (wxWindow* window : wxTopLevelWindows) EXPECT_TRUE(window->IsBeingDeleted());
}

TEST_F(StartupTest, TheSettingsGiveTheDialogItsCleanedRecentListAndMode) {
  const std::string alpha = testing::write_project(sandbox.win("alpha.json"));
  const std::string beta = testing::write_project(sandbox.win("beta.json"));
  write_settings({{"mode", "Advanced"},
                  {"recent_projects",
                   {alpha, "", sandbox.win("gone.json"), beta, sandbox.win("ALPHA.json")}},
                  {"window", "kept"}});
  StartupAnswer answer{.mode = "Advanced", .action = "open", .path = beta};
  wxTEST_DIALOG(start(), ExpectStartup(answer));
  EXPECT_EQ(answer.shown_recent, (std::vector<std::string>{alpha, beta}));
  EXPECT_EQ(answer.shown_mode, "Advanced");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->project_path, beta);
}

// A settings file the program cannot use never stops the start; what can be used is used.
TEST_F(StartupTest, ASettingsFileOfTheWrongShapeIsLoggedAndTheStartGoesOn) {
  const std::string alpha = testing::write_project(sandbox.win("alpha.json"));
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> recent;
    const char* logged;
  } cases[] = {
      {"invalid JSON", "{\"mode\": ", {}, "ERROR root: Could not read settings from "},
      {"an array", "[\"Advanced\"]", {}, "ERROR root: Could not read settings from "},
      {"a number as the list", "{\"recent_projects\": 5}", {}, "WARNING root: Ignored"},
      {"numbers in the list",
       nlohmann::json{{"recent_projects", {1, alpha, nullptr}}}.dump(), {alpha},
       "WARNING root: Ignored"},
      {"a number as the mode", "{\"mode\": 5}", {}, nullptr},
  };
  for (const auto& c : cases) {
    testing::write_file(to_host(sandbox.settings_path()), c.text);
    const size_t log_before = sandbox.log().size();
    StartupAnswer answer;
    wxTEST_DIALOG(start(), ExpectStartup(answer));
    EXPECT_NE(frame, nullptr) << c.name;
    EXPECT_EQ(answer.shown_recent, c.recent) << c.name;
    EXPECT_EQ(answer.shown_mode, "Basic") << c.name;
    if (c.logged) {
      EXPECT_NE(sandbox.log().find(c.logged, log_before), std::string::npos) << c.name;
    }
    testing::close_main_frame(frame);
  }
}

TEST_F(StartupTest, RecoveryOffersTheUntitledAutosaveFirstThenTheRecentProjectsInOrder) {
  const std::string alpha = project_with_autosave("alpha.json", "Alpha", "Alpha edited");
  const std::string beta = project_with_autosave("beta.json", "Beta", "Beta edited");
  const std::string gamma = project_with_autosave("gamma.json", "Gamma", "Gamma edited");
  const std::string gone = project_with_autosave("gone.json", "Gone", "Gone edited");
  fs::remove(to_host(gone));  // its autosave belongs to no project in the cleaned list
  testing::write_file(to_host(autosave_path(sandbox.runtime().data_dir, gamma)), "");  // empty
  Project untitled;
  untitled.save(autosave_path(sandbox.runtime().data_dir));
  write_settings({{"recent_projects", {beta, gamma, alpha, gone}}});

  RecoveryAnswer recovery;  // declined; the delete question is answered No
  StartupAnswer startup;
  wxTEST_DIALOG(start(), ExpectRecovery(recovery),
                ExpectMessageBox("Delete autosave files", wxNO),
                ExpectStartup(startup));
  const std::string dir = sandbox.runtime().data_dir;
  EXPECT_EQ(recovery.rows,
            (std::vector<std::pair<std::string, std::string>>{
                {"Untitled project", autosave_path(dir)},
                {"beta.json", autosave_path(dir, beta)},
                {"alpha.json", autosave_path(dir, alpha)}}));
  // Nothing was deleted: the empty file and the orphan stay as well.
  for (const auto& path : {autosave_path(dir), autosave_path(dir, beta), autosave_path(dir, alpha),
                           autosave_path(dir, gamma), autosave_path(dir, gone)})
    EXPECT_TRUE(path_exists(path)) << path;
}

TEST_F(StartupTest, RecoveringAProjectsAutosaveGivesTheProjectBackUnsaved) {
  const std::string alpha = project_with_autosave("alpha.json", "Alpha", "Alpha edited");
  write_settings({{"mode", "Advanced"}, {"recent_projects", {alpha}}});
  RecoveryAnswer recovery{.recover = 0};
  wxTEST_DIALOG(start(), ExpectRecovery(recovery));  // no start-up dialog follows
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->project.app_name, "Alpha edited");
  EXPECT_EQ(frame->project_path, alpha);
  EXPECT_TRUE(frame->dirty);
  EXPECT_EQ(frame->GetTitle(), "alpha.json - Vellumark 1.0");
  EXPECT_EQ(frame->interface_mode, "Advanced");
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(frame->log_path, sandbox.runtime().logs_dir + "\\vellumark.log");
  // Recovery opens the autosave through the ordinary open, which remembers the file it opened.
  EXPECT_EQ(read_json(sandbox.settings_path())["recent_projects"][0],
            autosave_path(sandbox.runtime().data_dir, alpha));
  // The recovered autosave is the window's own now: saving the work removes it, and asks
  // nothing, as the project file is as it was when the work came back.
  testing::choose(frame, wxID_SAVE);
  EXPECT_EQ(Project::load(alpha).app_name, "Alpha edited");
  EXPECT_FALSE(path_exists(autosave_path(sandbox.runtime().data_dir, alpha)));
}

TEST_F(StartupTest, RecoveringTheUntitledAutosaveGivesAnUntitledUnsavedProject) {
  Project untitled;
  untitled.app_name = "Never saved";
  untitled.save(autosave_path(sandbox.runtime().data_dir));
  RecoveryAnswer recovery{.recover = 0};
  wxTEST_DIALOG(start(), ExpectRecovery(recovery));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->project.app_name, "Never saved");
  EXPECT_FALSE(frame->project_path);
  EXPECT_TRUE(frame->dirty);
  EXPECT_EQ(frame->GetTitle(), "Untitled - Vellumark 1.0");
}

// Paths the pages show relative to the project file (after making them portable) come back
// from an autosave as the same files, though the autosave lives in another folder.
TEST_F(StartupTest, RecoveringAPortableProjectGivesBackTheSameFiles) {
  Project saved;
  saved.main_executable = sandbox.win("app\\bin\\app.exe");
  saved.license_file = sandbox.win("licence.txt");
  const std::string path = testing::write_project(sandbox.win("app\\app.json"), saved);
  MainFrame* editing =
      testing::open_main_frame(sandbox, {.startup_action = "open", .startup_path = path});
  testing::choose(editing, editing->ID_MAKE_PORTABLE);
  ASSERT_EQ(editing->project.main_executable, "bin\\app.exe");
  wxTimerEvent tick(*editing->autosave_timer);
  editing->on_autosave(tick);
  testing::close_main_frame(editing);  // as a crash would: nothing saved

  RecoveryAnswer recovery{.recover = 0};
  wxTEST_DIALOG(start(), ExpectRecovery(recovery));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->project_path, path);
  EXPECT_EQ(frame->project.main_executable, sandbox.win("app\\bin\\app.exe"));
  EXPECT_EQ(frame->project.license_file, sandbox.win("licence.txt"));
  EXPECT_TRUE(frame->project.paths_relative_to_project);
  EXPECT_TRUE(frame->dirty);
}

// The autosave cannot be opened: the window holds a blank project, which must never take the
// project's path or count as changed, or a later save would put it over the user's file.
TEST_F(StartupTest, AFailedRecoveryLeavesTheProjectFileAlone) {
  const std::string alpha = project_with_autosave("alpha.json", "Alpha", "Alpha edited");
  const std::string autosave = autosave_path(sandbox.runtime().data_dir, alpha);
  testing::write_file(to_host(autosave), "{ truncated");
  write_settings({{"recent_projects", {alpha}}});
  const std::string project_file = testing::read_file(to_host(alpha));

  RecoveryAnswer recovery{.recover = 0};
  wxTEST_DIALOG(start(), ExpectRecovery(recovery), ExpectMessageBox("Open failed", wxOK));
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->project_path);
  EXPECT_FALSE(frame->dirty);
  EXPECT_EQ(frame->project.app_name, "My Application");
  EXPECT_EQ(frame->GetTitle(), "Untitled - Vellumark 1.0");
  // Closing asks nothing and writes nothing.
  frame->Close();
  testing::pump_events();
  frame = nullptr;
  EXPECT_EQ(testing::read_file(to_host(alpha)), project_file);
  EXPECT_TRUE(path_exists(autosave));
}

TEST_F(StartupTest, DecliningAndConfirmingDeletesTheListedAutosavesAndReportsFailures) {
  const std::string alpha = project_with_autosave("alpha.json", "Alpha", "Alpha edited");
  const std::string beta = project_with_autosave("beta.json", "Beta", "Beta edited");
  write_settings({{"recent_projects", {alpha, beta}}});
  const std::string dir = sandbox.runtime().data_dir;
  const std::string stuck = autosave_path(dir, alpha);
  RecoveryAnswer recovery{.while_shown = [&] {
    // Something takes the file's place that cannot be removed like a file.
    fs::remove(to_host(stuck));
    fs::create_directories(to_host(stuck) / "inside");
  }};
  StartupAnswer startup;
  wxTEST_DIALOG(start(), ExpectRecovery(recovery),
                ExpectMessageBox("Delete autosave files", wxYES,
                                 wxString("Delete all listed autosave files? This prevents the "
                                          "recovery dialog from appearing again for this "
                                          "autosaved work."),
                                 wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION),
                ExpectMessageBox("Autosave deletion incomplete", wxOK,
                                 wxString::FromUTF8("Some autosave files could not be deleted:\n\n"
                                                    "Could not remove " + stuck + ": Directory not empty"),
                                 wxOK | wxICON_WARNING),
                ExpectStartup(startup));
  EXPECT_FALSE(path_exists(autosave_path(dir, beta)));
  EXPECT_NE(sandbox.log().find("ERROR root: Could not delete autosave " + stuck + "\n"),
            std::string::npos);
  EXPECT_NE(frame, nullptr);  // the start goes on to the start-up dialog
}

// Work that a running window still writes (its autosave, marked in use) is that window's, not
// work left behind: another program's start neither offers it for recovery nor deletes it, even
// when the window starts writing it while the recovery dialog is shown; nor does the recent list
// offer it (a recovery puts an autosave there), nor does opening it take it. Once that window
// has gone, killed say, the autosave is offered again.
TEST_F(StartupTest, AnAutosaveThatARunningWindowStillWritesIsNeitherOfferedNorDeleted) {
  const std::string alpha = project_with_autosave("alpha.json", "Alpha", "Alpha being edited");
  const std::string beta = project_with_autosave("beta.json", "Beta", "Beta left behind");
  const std::string gamma = project_with_autosave("gamma.json", "Gamma", "Gamma left behind");
  const std::string dir = sandbox.runtime().data_dir;
  const std::string live = autosave_path(dir, alpha);
  write_settings({{"recent_projects", {live, alpha, beta, gamma}}});
  // The other program: a window of it edits alpha, its unsaved work in alpha's autosave.
  auto editing = std::make_unique<testing::ProgramInChild>([&](const std::function<void()>& editing) {
    const UseMark mark(live);
    editing();
    for (;;) pause();
  });
  ASSERT_TRUE(editing->arrived());
  std::optional<UseMark> started;  // a window that starts to write beta's autosave meanwhile
  RecoveryAnswer recovery{.while_shown = [&] { started.emplace(autosave_path(dir, beta)); }};
  StartupAnswer startup;
  wxTEST_DIALOG(start(), ExpectRecovery(recovery), ExpectMessageBox("Delete autosave files", wxYES),
                ExpectMessageBox("Autosave deletion incomplete", wxOK,
                                 wxString::FromUTF8("Some autosave files could not be deleted:\n\nCould not remove " +
                                                    autosave_path(dir, beta) + ": " + AUTOSAVE_IN_USE),
                                 wxOK | wxICON_WARNING),
                ExpectStartup(startup));
  EXPECT_EQ(recovery.rows, (std::vector<std::pair<std::string, std::string>>{
                               {"beta.json", autosave_path(dir, beta)}, {"gamma.json", autosave_path(dir, gamma)}}));
  EXPECT_EQ(Project::load(live).app_name, "Alpha being edited");
  EXPECT_EQ(Project::load(autosave_path(dir, beta)).app_name, "Beta left behind");
  EXPECT_FALSE(path_exists(autosave_path(dir, gamma)));
  EXPECT_EQ(startup.shown_recent, (std::vector<std::string>{alpha, beta, gamma}));
  ASSERT_NE(frame, nullptr);
  wxTEST_DIALOG(EXPECT_FALSE(frame->_load_project_file(live)),
                ExpectMessageBox("Open failed", wxOK,
                                 wxString::FromUTF8("Could not open " + live + ": " + AUTOSAVE_IN_USE)));
  testing::close_main_frame(frame);

  started.reset();
  editing->end(SIGKILL);
  editing.reset();
  RecoveryAnswer later;
  wxTEST_DIALOG(start(), ExpectRecovery(later), ExpectMessageBox("Delete autosave files", wxNO),
                ExpectStartup(startup));
  EXPECT_EQ(later.rows, (std::vector<std::pair<std::string, std::string>>{
                            {"alpha.json", live}, {"beta.json", autosave_path(dir, beta)}}));
}

// A recovery enters the autosave file itself in the recent list. Declining recovery and deleting
// the autosaves leaves that entry naming nothing: the start-up dialog no longer offers it.
TEST_F(StartupTest, AnAutosaveThatDecliningDeletedIsNoLongerOfferedAsARecentProject) {
  const std::string alpha = testing::write_project(sandbox.win("alpha.json"));
  Project untitled;
  untitled.app_name = "Never saved";
  const std::string autosave = autosave_path(sandbox.runtime().data_dir);
  untitled.save(autosave);
  write_settings({{"recent_projects", {autosave, alpha}}});
  RecoveryAnswer recovery;
  StartupAnswer startup;
  wxTEST_DIALOG(start(), ExpectRecovery(recovery),
                ExpectMessageBox("Delete autosave files", wxYES), ExpectStartup(startup));
  EXPECT_FALSE(path_exists(autosave));
  EXPECT_EQ(startup.shown_recent, std::vector<std::string>{alpha});
}

TEST_F(StartupTest, AnErrorBeforeTheWindowExistsLeavesNoWindow) {
  testing::write_file(sandbox.host("not-a-folder"), "x");
  testing::ScopedEnv config_home("XDG_CONFIG_HOME", sandbox.host("not-a-folder").string());
  EXPECT_THROW(start_up(*wxTheApp), OsError);
  testing::pump_events();
  for (wxWindow* window : wxTopLevelWindows) EXPECT_TRUE(window->IsBeingDeleted());
}

// An error thrown inside an event handler is logged, shown once, and the program goes on.
TEST_F(StartupTest, AnErrorInAnEventHandlerIsReportedAndTheProgramKeepsRunning) {
  StartupAnswer answer;
  wxTEST_DIALOG(start(), ExpectStartup(answer));
  ASSERT_NE(frame, nullptr);
  const int id = wxWindow::NewControlId();
  frame->Bind(wxEVT_MENU, [](wxCommandEvent&) { throw std::runtime_error("handler broke"); }, id);
  wxCommandEvent event(wxEVT_MENU, id);
  wxTEST_DIALOG(frame->GetEventHandler()->SafelyProcessEvent(event),
                ExpectMessageBox("Unexpected error", wxOK, wxString::FromUTF8(UNEXPECTED_ERROR_TEXT),
                                 wxOK | wxICON_ERROR));
  EXPECT_NE(sandbox.log().find("CRITICAL root: Unhandled exception:\nstd::runtime_error: handler broke\n"),
            std::string::npos);
  // Still running: the window answers the next command.
  wxCommandEvent about(wxEVT_MENU, frame->ID_ABOUT);
  wxTEST_DIALOG(frame->GetEventHandler()->SafelyProcessEvent(about),
                ExpectMessageBox("About Vellumark", wxOK));
}

// ---------------------------------------------------------------------------------------------
// What Orca says.

// The program as it starts with no settings yet: the start-up dialog, then the main window with
// what was chosen there.
VELLUMARK_ATSPI_WINDOW(program_start) {
  static testing::AppSandbox sandbox;
  return start_up(*wxTheApp);
}

// The wizard chosen in the start-up dialog and finished with Enter on every page: the closing
// box heard by its title, then the main window once, with its categories, as the box says.
TEST(StartupOrca, TheWizardFromTheStartUpDialogFinishedByEnterEndsInTheMainWindow) {
  const std::vector<testing::Heard> steps = {
      {"", {"Welcome to Vellumark dialog", "Basic"}},
      {"Tab", {"Start guided project setup wizard push button"}},
      {"Return", {"Guided project setup dialog", "Application name text"}},
      {"type:Walker", {}},
      {"Return", {"Application folder text"}},
      {"type:C:\\App", {}},
      {"Return", {"Installation scope panel"}},
      {"Tab", {"Supported Windows architecture"}},
      {"Tab", {"Installation folder text", "{autopf}\\Walker"}},
      {"Return", {"Create Start menu shortcut check box"}},
      {"Return", {"Project wizard summary", "Application: Walker"}},
      {"Return", {"Wizard complete", "Setup is complete."}},
      {"Return", {"Untitled - Vellumark 1.0 frame", "Installer categories", "Project"}},
  };
  const testing::OrcaTranscript heard =
      testing::orca_listen("program_start", "Welcome to Vellumark", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(testing::heard_as_expected(heard, steps, {"dialog dialog", "alert Information"}));
  const int last = static_cast<int>(steps.size()) - 2;
  EXPECT_EQ(testing::times_said(heard.said_after(last), "Vellumark 1.0 frame"), 1u) << heard.log;
}

}  // namespace
}  // namespace vellumark
