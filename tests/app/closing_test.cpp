// The window title, the unsaved-changes prompt and closing the window, with and without a build.
#include <gtest/gtest.h>
#include <wx/testing.h>

#include "app_fixture.h"
#include "model/runtime_paths.h"
#include "platform/host_fs.h"
#include "platform/process.h"

namespace vellumark {
namespace {

using testing::ExpectMessageBox;

const long SAVE_CHANGES_STYLE = wxYES_NO | wxCANCEL | wxICON_QUESTION;
const long BUILD_RUNNING_STYLE = wxYES_NO | wxNO_DEFAULT | wxICON_WARNING;

ExpectMessageBox save_changes(int answer) {
  return ExpectMessageBox("Vellumark 1.0", answer, wxString("Save changes?"), SAVE_CHANGES_STYLE);
}

ExpectMessageBox build_running(int answer) {
  return ExpectMessageBox("Build in progress", answer,
                          wxString("A build is running. Cancel the build and exit?"),
                          BUILD_RUNNING_STYLE);
}

class ClosingTest : public testing::MainFrameTest {
 protected:
  // Asks the window to close as the close box does; true when it is going. A window that goes
  // stays readable until the next events are processed.
  bool close(bool can_refuse = true) {
    wxCloseEvent event(wxEVT_CLOSE_WINDOW, frame->GetId());
    event.SetEventObject(frame);
    event.SetCanVeto(can_refuse);
    frame->ProcessWindowEvent(event);
    return going();
  }
  bool going() const { return wxTheApp->IsScheduledForDestruction(frame); }
  void TearDown() override {
    if (frame && going()) {
      testing::pump_events();
      frame = nullptr;
    }
    MainFrameTest::TearDown();
  }
};

TEST_F(ClosingTest, TheTitleNamesTheProjectFileAndIgnoresUnsavedChanges) {
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {std::nullopt, "Untitled - Vellumark 1.0"},
      {"Z:\\work\\My App.json", "My App.json - Vellumark 1.0"},
      {"relative\\setup.project", "setup.project - Vellumark 1.0"},
  };
  for (const auto& [path, title] : cases) {
    for (bool dirty : {false, true}) {
      frame->project_path = path;
      frame->dirty = dirty;
      frame->_title();
      EXPECT_EQ(frame->GetTitle(), title);
    }
  }
}

TEST_F(ClosingTest, ThePromptRefusesDuringABuildAndAsksOnlyAboutUnsavedChanges) {
  frame->build_running = true;
  sandbox.clear_spoken();
  EXPECT_FALSE(frame->_discard());  // nothing unsaved, still refused, nothing asked
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"A build is running."});
  frame->build_running = false;

  EXPECT_TRUE(frame->_discard());  // nothing unsaved: nothing asked
  frame->dirty = true;
  bool answer = true;
  wxTEST_DIALOG(answer = frame->_discard(), save_changes(wxCANCEL));
  EXPECT_FALSE(answer);
  wxTEST_DIALOG(answer = frame->_discard(), save_changes(wxNO));
  EXPECT_TRUE(answer);
  EXPECT_TRUE(frame->dirty);  // No saves nothing
}

// Yes runs the save; changes that are still unsaved afterwards (an untitled project whose file
// dialog is cancelled, or a failed save) are never dropped.
TEST_F(ClosingTest, YesWithoutASuccessfulSaveKeepsTheChanges) {
  frame->dirty = true;
  bool answer = true;
  wxTEST_DIALOG(answer = frame->_discard(), save_changes(wxYES),
                testing::ExpectFileDialog(std::nullopt).Optional());
  EXPECT_FALSE(answer);
  EXPECT_TRUE(frame->dirty);
}

TEST_F(ClosingTest, AnUnchangedProjectClosesAtOnceAndStopsTheAutosave) {
  EXPECT_TRUE(close());
  EXPECT_FALSE(frame->autosave_timer->IsRunning());
}

TEST_F(ClosingTest, UnsavedChangesAreAskedAboutAndCancelKeepsTheWindow) {
  frame->dirty = true;
  bool closed = true;
  wxTEST_DIALOG(closed = close(), save_changes(wxCANCEL));
  EXPECT_FALSE(closed);
  EXPECT_TRUE(frame->autosave_timer->IsRunning());
  wxTEST_DIALOG(closed = close(), save_changes(wxYES),
                testing::ExpectFileDialog(std::nullopt).Optional());
  EXPECT_FALSE(closed);
  EXPECT_TRUE(frame->dirty);

  // No closes without saving and leaves the last autosave for the next start.
  wxTimerEvent tick(*frame->autosave_timer);
  frame->on_autosave(tick);
  const std::string autosave = autosave_path(sandbox.runtime().data_dir);
  ASSERT_TRUE(path_exists(autosave));
  wxTEST_DIALOG(closed = close(), save_changes(wxNO));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(path_exists(autosave));
}

TEST_F(ClosingTest, DuringABuildNoKeepsWindowAndBuildAndYesClosesWithoutTheSaveQuestion) {
  frame->build_running = true;
  frame->dirty = true;
  bool closed = true;
  wxTEST_DIALOG(closed = close(), build_running(wxNO));
  EXPECT_FALSE(closed);
  EXPECT_FALSE(frame->is_closing);
  EXPECT_FALSE(frame->build_cancel_event);

  // A compiler still running is ended; the save question never comes.
  const auto compiler = Process::start({"Z:\\bin\\sleep", "30"}, sandbox.win(""));
  frame->build_process = compiler;
  sandbox.clear_spoken();
  wxTEST_DIALOG(closed = close(), build_running(wxYES));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(frame->is_closing);
  EXPECT_TRUE(frame->build_cancel_event);
  EXPECT_TRUE(testing::wait_until([&] { return compiler->has_exited(); }));
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"A build is running."});
}

TEST_F(ClosingTest, ACompilerThatAlreadyEndedIsLeftAlone) {
  const auto compiler = Process::start({"Z:\\bin\\true"}, sandbox.win(""));
  compiler->read_until_exit([](const std::string&) {});
  ASSERT_TRUE(compiler->has_exited());
  frame->build_running = true;
  frame->build_process = compiler;
  bool closed = false;
  wxTEST_DIALOG(closed = close(), build_running(wxYES));
  EXPECT_TRUE(closed);
  EXPECT_EQ(sandbox.log().find("Could not terminate compiler process"), std::string::npos);
}

TEST_F(ClosingTest, ACloseThatCannotBeRefusedClosesWhateverTheAnswer) {
  frame->dirty = true;
  bool closed = false;
  wxTEST_DIALOG(closed = close(false), save_changes(wxCANCEL));
  EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace vellumark
