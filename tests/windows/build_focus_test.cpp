// The keyboard focus after a build, as a screen reader finds it from another process: on a
// control, never on the frame itself, however the build ends, and Tab goes on from there.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <functional>
#include <random>

#include "app/main_frame.h"
#include "platform/host_fs.h"
#include "support/test_support.h"
#include "windows_gui.h"

namespace vellumark {
namespace {

using windows_testing::FocusedObject;
using windows_testing::pump_events;
using windows_testing::read_focused_object;
using windows_testing::show_active;
using windows_testing::wait_until;

// Answers the next dialog of the program with OK.
class ExpectDialog : public wxExpectModalBase<wxDialog, ExpectDialog> {
 protected:
  int OnInvoked(wxDialog*) const override { return wxID_OK; }
};

class BuildFocus : public ::testing::Test {
 protected:
  void SetUp() override {
    VELLUMARK_REQUIRE_ISCC();
    frame = new MainFrame({.config_path = data.win("settings.json")});
    show_active(frame);
  }
  void TearDown() override {
    if (frame) frame->Destroy();
    pump_events();
  }

  // Opens `project` (saved beside its files) on the real compiler.
  void open(Project project) {
    project.iscc_path = from_host(testing::iscc_exe());
    const std::string path = data.win("project\\app.json");
    project.save(path);
    ASSERT_TRUE(frame->_load_project_file(path));
  }

  // Ctrl+B with the focus on `control`, as the user builds; `during` runs once the build is
  // under way; the failure box, when one comes, is answered.
  void build(wxWindow* control, bool fails, const std::function<void()>& during = {}) {
    frame->_focus_on_page(control);
    pump_events();
    ASSERT_EQ(wxWindow::FindFocus(), control);
    const auto keys_and_wait = [&] {
      wxUIActionSimulator().Char('B', wxMOD_CONTROL);
      ASSERT_TRUE(wait_until([&] { return frame->build_running; }));
      if (during) during();
      // A guard against waiting for good: the first compile in a wine prefix takes a while.
      for (int round = 0; round < 10 && frame->build_running; ++round)
        wait_until([&] { return !frame->build_running; });
      ASSERT_FALSE(frame->build_running);
      pump_events();
    };
    if (fails) {
      wxTEST_DIALOG(keys_and_wait(), wxExpectModal<wxMessageDialog>(wxID_OK));
    } else {
      keys_and_wait();
    }
    pump_events();
  }

  // Where a screen reader finds the focus now, checked against `control`; then Tab, after which
  // the focus is on another control of the window.
  void expect_focus_on(wxWindow* control, const std::string& item = {}) {
    const FocusedObject focused = read_focused_object(frame);
    EXPECT_EQ(focused.window, control->GetHWND())
        << "the focus is on \"" << focused.name << "\" (role " << focused.role << ")"
        << (focused.window == frame->GetHWND() ? ", the frame itself" : "");
    // Heard by its name, or by its focused item where MSAA names one (Windows' tree does,
    // wine's does not).
    if (item.empty() || focused.name == control->GetName().utf8_string())
      EXPECT_EQ(focused.name, control->GetName().utf8_string());
    else
      EXPECT_EQ(focused.name, item);
    wxUIActionSimulator().Char(WXK_TAB);
    windows_testing::wait_until_idle();
    const FocusedObject next = read_focused_object(frame);
    EXPECT_NE(next.window, nullptr);
    EXPECT_NE(next.window, focused.window) << "Tab left the focus on \"" << next.name << "\"";
    EXPECT_NE(next.window, frame->GetHWND());
  }

  testing::TempDir data;
  testing::ScopedEnv appdata{"APPDATA", data.win()};
  MainFrame* frame = nullptr;
};

TEST_F(BuildFocus, AfterASuccessfulBuildTheControlThatHadTheFocusHasItAgain) {
  open(Project());
  for (wxWindow* control : {static_cast<wxWindow*>(frame->app_name),
                            static_cast<wxWindow*>(frame->build_action_buttons.at("Compile"))}) {
    SCOPED_TRACE(control->GetName().utf8_string());
    build(control, false);
    EXPECT_TRUE(frame->last_installer);
    expect_focus_on(control);
  }
}

TEST_F(BuildFocus, AfterAFailedBuildTheErrorTreeHasTheFocusOnItsFirstError) {
  Project project;
  project.custom_setup_directives = "FooBarDirective=1";
  open(project);
  build(frame->app_name, true);
  ASSERT_FALSE(frame->build_error_tree_items.empty());
  EXPECT_EQ(frame->build_error_tree->GetSelection(), frame->build_error_tree_items.front());
  expect_focus_on(frame->build_error_tree,
                  frame->build_error_tree->GetItemText(frame->build_error_tree_items.front())
                      .utf8_string());
}

TEST_F(BuildFocus, AfterACancelledBuildTheControlThatHadTheFocusHasItAgain) {
  // Random bytes do not compress: the compiler takes seconds to pack them.
  std::mt19937 random(3);
  std::string payload(16 << 20, '\0');
  for (char& byte : payload) byte = static_cast<char>(random());
  testing::write_file(data.host() / "project" / "payload.bin", payload);
  Project project;
  project.files = {FileEntry{.source = data.win("project\\payload.bin")}};
  open(project);
  build(frame->app_name, false, [this] {
    ASSERT_TRUE(wait_until([&] { return frame->build_process.load() != nullptr; }));
    show_active(frame->build_progress_dialog.get());
    wxUIActionSimulator().Char(WXK_ESCAPE);
  });
  EXPECT_TRUE(frame->build_log->GetValue().EndsWith("Build cancelled.\n"));
  expect_focus_on(frame->app_name);
}

// What a build and the preflight report write into the program's own controls is no edit: a
// saved project stays saved, and a new project follows without a question.
TEST_F(BuildFocus, ABuildAndThePreflightReportLeaveASavedProjectUnchanged) {
  open(Project());
  ASSERT_FALSE(frame->dirty);
  build(frame->app_name, false);
  EXPECT_FALSE(frame->dirty);
  wxTEST_DIALOG(frame->_focus_on_page(frame->app_name); pump_events();
                wxUIActionSimulator().Char(WXK_F8, wxMOD_CONTROL);
                windows_testing::wait_until_idle(),
                ExpectDialog());
  EXPECT_FALSE(frame->dirty);
  EXPECT_TRUE(frame->_discard());  // no "Save changes?"
}

}  // namespace
}  // namespace vellumark
