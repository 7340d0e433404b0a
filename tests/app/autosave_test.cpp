// The periodic autosave: when it writes, where, what, and what it never touches.
#include <gtest/gtest.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "app_fixture.h"
#include "dialog_answers.h"
#include "model/runtime_paths.h"
#include "model/storage.h"
#include "platform/host_fs.h"
#include "platform/use_mark.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

class AutosaveTest : public testing::MainFrameTest {
 protected:
  std::string untitled() const { return autosave_path(sandbox.runtime().data_dir); }
  std::string of(const std::string& project) const {
    return autosave_path(sandbox.runtime().data_dir, project);
  }
  void tick() {
    wxTimerEvent event(*frame->autosave_timer);
    frame->on_autosave(event);
  }
  std::vector<std::string> autosaves_folder() const {
    return list_directory(sandbox.runtime().data_dir + "\\autosaves");
  }
};

TEST_F(AutosaveTest, AnUnchangedProjectOrARunningBuildWritesNothing) {
  testing::write_file(to_host(untitled()), "earlier");
  frame->set_status("Something else.");
  tick();  // nothing unsaved
  frame->dirty = true;
  frame->build_running = true;
  tick();
  EXPECT_EQ(testing::read_file(to_host(untitled())), "earlier");
  EXPECT_EQ(frame->status->GetStatusText(), "Something else.");
  frame->build_running = false;
}

TEST_F(AutosaveTest, UnsavedWorkGoesToTheAutosaveOfItsPathAndNothingElseChanges) {
  frame->app_name->ChangeValue("Edited");  // as typed: the autosave collects the pages
  frame->dirty = true;
  const std::string settings_before = testing::read_file(to_host(sandbox.settings_path()));
  tick();
  EXPECT_EQ(Project::load(untitled()).app_name, "Edited");
  EXPECT_EQ(frame->status->GetStatusText(), "Autosaved.");
  EXPECT_TRUE(frame->dirty);
  EXPECT_FALSE(frame->project_path);
  EXPECT_EQ(frame->GetTitle(), "Untitled - Vellumark 1.0");
  EXPECT_TRUE(sandbox.spoken() == std::vector<std::string>{"Ready."});

  // Once the project has a file, its own autosave takes the work; the file itself is untouched.
  const std::string project = testing::write_project(sandbox.win("app.json"));
  const std::string project_text = testing::read_file(sandbox.host("app.json"));
  frame->project_path = project;
  frame->app_name->ChangeValue("Edited twice");
  tick();
  tick();
  EXPECT_EQ(Project::load(of(project)).app_name, "Edited twice");
  EXPECT_EQ(Project::load(untitled()).app_name, "Edited");
  EXPECT_EQ(testing::read_file(sandbox.host("app.json")), project_text);
  EXPECT_EQ(testing::read_file(to_host(sandbox.settings_path())), settings_before);
  EXPECT_EQ(frame->GetTitle(), "Untitled - Vellumark 1.0");
  for (const auto& name : autosaves_folder()) EXPECT_FALSE(name.ends_with(".bak")) << name;
}

TEST_F(AutosaveTest, PathsRelativeToTheProjectComeBackAsTheSameFiles) {
  const std::string folder = sandbox.runtime().data_dir + "\\autosaves";
  frame->project.paths_relative_to_project = true;
  frame->project.main_executable = folder + "\\bin\\app.exe";  // inside the autosave's folder
  frame->project.license_file = sandbox.win("licence.txt");       // elsewhere
  frame->_load();
  frame->dirty = true;
  tick();
  const auto stored = read_json(untitled());
  EXPECT_EQ(stored["main_executable"], "bin\\app.exe");
  EXPECT_EQ(stored["license_file"], sandbox.win("licence.txt"));
  EXPECT_EQ(stored["paths_relative_to_project"], true);
  EXPECT_EQ(frame->project.main_executable, folder + "\\bin\\app.exe");  // the window's own

  ASSERT_TRUE(frame->_load_project_file(untitled(), false));
  EXPECT_EQ(frame->project.main_executable, folder + "\\bin\\app.exe");
  EXPECT_EQ(frame->project.license_file, sandbox.win("licence.txt"));
  EXPECT_TRUE(frame->project.paths_relative_to_project);
}

TEST_F(AutosaveTest, AFailedAutosaveIsLoggedAndShownInTheStatusBarOnly) {
  testing::write_file(to_host(untitled()), "earlier");
  // The autosave cannot replace its file: a folder stands where the temporary file's rename
  // would put it.
  const std::string project = sandbox.win("app.json");
  fs::create_directories(to_host(of(project)) / "inside");
  frame->project_path = project;
  frame->dirty = true;
  tick();  // wxTEST_DIALOG is not armed: a dialog would fail the test
  EXPECT_EQ(frame->status->GetStatusText(), "Autosave failed; see diagnostic log.");
  EXPECT_TRUE(frame->dirty);
  EXPECT_NE(sandbox.log().find("ERROR root: Autosave failed: "), std::string::npos);
  EXPECT_TRUE(fs::is_directory(to_host(of(project))));
  EXPECT_EQ(testing::read_file(to_host(untitled())), "earlier");
  EXPECT_TRUE(sandbox.spoken() == std::vector<std::string>{"Ready."});
}

TEST_F(AutosaveTest, ClearingRemovesTheCurrentAutosaveAndLogsOnlyAFailure) {
  frame->dirty = true;
  tick();
  ASSERT_TRUE(path_exists(untitled()));
  frame->_clear_autosave();
  EXPECT_FALSE(path_exists(untitled()));
  const size_t log_before = sandbox.log().size();
  frame->_clear_autosave();  // nothing there: no error
  EXPECT_EQ(sandbox.log().size(), log_before);

  // The window's own autosave, in a folder where it may not remove files.
  tick();
  const fs::path folder = to_host(untitled()).parent_path();
  testing::AsOrdinaryUser::let_search(folder);
  fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  {
    testing::AsOrdinaryUser user;
    frame->_clear_autosave();
  }
  fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_TRUE(path_exists(untitled()));
  EXPECT_NE(sandbox.log().find("ERROR root: Could not remove autosave " + untitled() + "\n",
                               log_before),
            std::string::npos);
}

// Two windows editing one project share its autosave file. Saving or closing the project in
// one never takes the other's unsaved work: each removes only the autosave it wrote, and only
// while the file is still that one.
TEST_F(AutosaveTest, EachWindowOfOneProjectRemovesOnlyTheAutosaveItWrote) {
  Project saved;
  saved.app_name = "Saved";
  const std::string project = testing::write_project(sandbox.win("app.json"), saved);
  ASSERT_TRUE(frame->_load_project_file(project));
  MainFrame* other = testing::open_main_frame(sandbox, {.startup_action = "open", .startup_path = project});
  const auto autosaved = [&] { return Project::load(of(project)).app_name; };

  frame->app_name->SetValue("First window's work");
  tick();
  ASSERT_EQ(autosaved(), "First window's work");
  // The other window saves its unchanged project, then closes it.
  testing::choose(other, wxID_SAVE);
  EXPECT_EQ(autosaved(), "First window's work") << "saved unchanged";
  testing::StartupAnswer closed{.close = true};
  wxTEST_DIALOG(testing::choose(other, other->ID_CLOSE_PROJECT), testing::ExpectStartup(closed));
  EXPECT_EQ(autosaved(), "First window's work") << "closed";

  // The other window's work goes into the same file after the first window's.
  ASSERT_TRUE(other->_load_project_file(project));
  other->app_name->SetValue("Second window's work");
  wxTimerEvent event(*other->autosave_timer);
  other->on_autosave(event);
  // The first window saves. The other saved the project unchanged: the file holds what this
  // window read, which a save loses nothing of, and is not asked about.
  testing::choose(frame, wxID_SAVE);
  EXPECT_EQ(Project::load(project).app_name, "First window's work");
  EXPECT_EQ(autosaved(), "Second window's work") << "the first window saved";

  // The second window's own autosave goes with its save.
  wxTEST_DIALOG(testing::choose(other, wxID_SAVE), testing::ExpectMessageBox("File changed on disk", wxOK));
  EXPECT_FALSE(path_exists(of(project)));
  testing::close_main_frame(other);
}

// Saving or closing the project removes the window's autosave only while no other program still
// writes it: the other program's mark on it keeps it, with the work the other program put there.
TEST_F(AutosaveTest, AnAutosaveAnotherProgramStillWritesStaysWhenTheWindowSavesOrCloses) {
  const std::string project = testing::write_project(sandbox.win("app.json"));
  for (const std::string route : {"saving", "closing the project"}) {
    SCOPED_TRACE(route);
    ASSERT_TRUE(frame->_load_project_file(project));
    frame->app_name->SetValue("This window's work");
    tick();
    ASSERT_TRUE(path_exists(of(project)));
    testing::ProgramInChild other([&](const std::function<void()>& writing) {
      const UseMark mark(of(project));
      writing();
      for (;;) pause();
    });
    ASSERT_TRUE(other.arrived());
    if (route == "saving") {
      testing::choose(frame, wxID_SAVE);
    } else {
      testing::StartupAnswer closed{.close = true};
      wxTEST_DIALOG(testing::choose(frame, frame->ID_CLOSE_PROJECT),
                    testing::ExpectMessageBox("Vellumark 1.0", wxNO), testing::ExpectStartup(closed));
    }
    EXPECT_EQ(Project::load(of(project)).app_name, "This window's work");
    other.end(SIGKILL);
    fs::remove(to_host(of(project)));
  }
}

// A child program writes its autosave again and again, each time with another application
// name, until it is killed.
VELLUMARK_ATSPI_WINDOW(autosave_forever) {
  auto* frame = new MainFrame({.config_path = get_runtime_paths().settings_file});
  frame->CallAfter([frame] {
    wxTimerEvent tick(*frame->autosave_timer);
    for (int i = 0;; ++i) {
      frame->app_name->ChangeValue("Edit " + std::to_string(i));
      frame->project_notes->ChangeValue(wxString(20000, static_cast<char>('a' + i % 26)));
      frame->dirty = true;
      frame->on_autosave(tick);
    }
  });
  return frame;
}

// Killed at any moment, the program leaves an autosave that is whole: one of the versions it
// wrote, never a mix or a torn file.
TEST(AutosaveCrashTest, AProgramKilledWhileAutosavingLeavesAWholeAutosave) {
  testing::AppSandbox sandbox;
  const std::string autosave = autosave_path(sandbox.runtime().data_dir);
  testing::kill_while_writing("autosave_forever", autosave, 12, [&] {
    const Project kept = Project::load(autosave);  // complete and its digest intact
    ASSERT_TRUE(kept.app_name.starts_with("Edit ")) << kept.app_name;
    const int version = std::stoi(kept.app_name.substr(5));
    EXPECT_EQ(kept.project_notes, std::string(20000, static_cast<char>('a' + version % 26)));
  });
}

}  // namespace
}  // namespace vellumark
