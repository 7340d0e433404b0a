// The validation view through the real window: the summary box of F7 with its spoken counts,
// and the issue cursor of Ctrl+F9, Ctrl+F10 and Ctrl+Shift+F10 taking the window to the page
// and control of each issue, read as a screen reader reads it.
#include <gtest/gtest.h>
#include <wx/button.h>

#include <sstream>

#include "app_fixture.h"
#include "platform/text.h"

namespace vellumark {
namespace {

using testing::ExpectMessageBox;

// Fixture for the validation tests: it builds a project with no issues, puts a project on screen
// in a given interface mode, and reads back the status bar text and the name of the page the book
// shows.
class ValidationTest : public testing::MainFrameTest {
 protected:
  // A project without any issue: one file that exists, which is also the main program.
  Project valid_project() {
    // The file is written at its host path while the project names it by its Windows path, so the
    // Files check finds the source present and the main executable among the files.
    testing::write_file(sandbox.host("app.exe"), "x");
    Project p;
    p.files = {FileEntry{.source = sandbox.win("app.exe")}};
    p.main_executable = sandbox.win("app.exe");
    return p;
  }
  // Sets a known status text and empties the spoken log, so each test sees only what the command
  // under test writes and speaks. A status still reading "Before." means the command left the
  // status bar alone.
  void show(const Project& p, const std::string& mode) {
    frame->project = p;
    frame->_load();
    frame->_apply_interface_mode(mode, false);
    frame->set_status("Before.");
    sandbox.clear_spoken();
  }
  std::string status() { return frame->status->GetStatusText().utf8_string(); }
  // Maps the book's selected index to a category name, so book pages must come in the order of
  // ALL_CATEGORIES.
  std::string shown_page() {
    return std::string(MainFrame::ALL_CATEGORIES[static_cast<size_t>(frame->book->GetSelection())]);
  }
};

// Only the caption, icon, spoken counts and return value come from the table. The message body is
// rebuilt from validate_project, so the wording of each issue is not pinned down here.
TEST_F(ValidationTest, F7ShowsEveryIssueWithTheCountsAndSpeaksThem) {
  struct Case {
    const char* name;
    std::function<void(Project&)> change;
    std::string caption;
    long icon;
    std::string spoken;
    bool result;
  };
  // Without any issue the caption carries no counts. The result is true whenever there are no
  // errors, even with warnings, and false as soon as one error appears. A new project has three
  // warnings: Files, Shortcuts and Run.
  const Case cases[] = {
      {"no issue", [](Project&) {}, "Validation", wxICON_INFORMATION, "No problems found.", true},
      {"one warning", [](Project& p) { p.app_version = "1.0 beta!"; },
       "Validation: 0 errors, 1 warnings", wxICON_WARNING, "0 errors. 1 warnings.", true},
      {"the new project's three warnings", [](Project& p) { p = Project(); },
       "Validation: 0 errors, 3 warnings", wxICON_WARNING, "0 errors. 3 warnings.", true},
      {"one error and three warnings", [](Project& p) { p = Project(), p.app_name.clear(); },
       "Validation: 1 errors, 3 warnings", wxICON_ERROR, "1 errors. 3 warnings.", false},
      {"two errors and one warning",
       [](Project& p) {
         // The comma operator chains three changes. The cleared name and output filename make the
         // two errors, and the version "1.0 beta!" makes the one warning.
         p.app_name.clear(), p.output_base_filename.clear(), p.app_version = "1.0 beta!";
       },
       "Validation: 2 errors, 1 warnings", wxICON_ERROR, "2 errors. 1 warnings.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p = valid_project();
    c.change(p);
    show(p, "Basic");
    std::vector<std::string> lines;
    // Issues are shown one per line, in the order validate_project returns them.
    for (const ValidationIssue& issue : validate_project(p)) lines.push_back(issue.display());
    const std::string message = lines.empty() ? "No problems found." : join(lines, "\n");
    // The result starts as the opposite of the expected value, so a passing check proves that
    // on_validate set it.
    bool result = !c.result;
    // The expected box has an OK button and the style OK plus the case's icon. wxTEST_DIALOG
    // answers it with OK and fails if no such box appears.
    wxTEST_DIALOG(result = frame->on_validate(),
                  ExpectMessageBox(wxString::FromUTF8(c.caption), wxOK,
                                   wxString::FromUTF8(message), wxOK | c.icon));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{c.spoken});
    // The summary must leave the issue cursor empty, so a later Ctrl+F10 validates afresh.
    EXPECT_TRUE(frame->validation_nav.issues.empty()) << "the summary moved the cursor";
    EXPECT_FALSE(frame->dirty);
  }
  // F7 and the Build page's Validate button reach the same command, on the project as the
  // pages show it.
  show(Project(), "Basic");
  wxTEST_DIALOG(testing::press(WXK_F7),
                ExpectMessageBox("Validation: 0 errors, 3 warnings", wxOK));
  // The control is cleared, not frame->project. The count moving from 0 to 1 errors shows that
  // validation reads the pages' values.
  frame->app_name->SetValue("");
  wxTEST_DIALOG(testing::click(frame->build_action_buttons.at("Validate")),
                ExpectMessageBox("Validation: 1 errors, 3 warnings", wxOK));
  // The spoken log is not cleared between the two commands, so both summaries are kept in order.
  EXPECT_EQ(sandbox.spoken(),
            (std::vector<std::string>{"0 errors. 3 warnings.", "1 errors. 3 warnings."}));
}

TEST_F(ValidationTest, PathsKeptRelativeNameFilesBesideTheProjectFile) {
  testing::write_file(sandbox.host("bin/app.exe"), "x");
  Project p;
  p.paths_relative_to_project = true;
  // One source exists under bin and one does not, so exactly one warning is expected.
  p.files = {FileEntry{.source = "bin\\app.exe"}, FileEntry{.source = "bin\\gone.dll"}};
  p.main_executable = "bin\\app.exe";
  show(p, "Basic");
  // Set after show, before F7. Validation resolves the relative sources against this file's
  // folder, and the warning names the absolute path of the missing DLL.
  frame->project_path = sandbox.win("app.json");
  wxTEST_DIALOG(testing::press(WXK_F7),
                ExpectMessageBox("Validation: 0 errors, 1 warnings", wxOK,
                                 wxString::FromUTF8("Warning: Files: Source does not exist: " +
                                                    sandbox.win("bin\\gone.dll"))));
  // The project itself keeps its relative paths.
  EXPECT_EQ(frame->project.files[0].source, "bin\\app.exe");
}

// The new project's issues: Files, Shortcuts and Run, in that order.
TEST_F(ValidationTest, NextAndPreviousStepThroughTheIssuesAndStopAtTheEnds) {
  // Advanced mode lists the Run page, so every one of the three issues can take the window to its
  // page.
  show(Project(), "Advanced");
  // Checks one presented issue. The book and the category list both select the issue's page. The
  // status reads "position Warning: page: message", while speech drops the page name and puts a
  // full stop after the severity.
  const auto presented = [&](const std::string& position, const std::string& page,
                             const std::string& message) {
    EXPECT_EQ(shown_page(), page);
    EXPECT_EQ(frame->category_list->GetFirstSelected(),
              std::find(MainFrame::ALL_CATEGORIES.begin(), MainFrame::ALL_CATEGORIES.end(), page) -
                  MainFrame::ALL_CATEGORIES.begin());
    EXPECT_EQ(status(), position + " Warning: " + page + ": " + message);
    ASSERT_FALSE(sandbox.spoken().empty());
    EXPECT_EQ(sandbox.spoken().back(), position + " Warning. " + message);
  };
  const std::string files = "No application files have been added.";
  const std::string shortcuts = "Desktop shortcut is enabled, but no main executable is set.";
  const std::string run = "Launch-after-install is enabled, but no main executable is set.";
  // The first Ctrl+F10 runs without Ctrl+F9 and still presents issue 1, so going forward from an
  // empty cursor validates first. Presses past either end repeat the end issue instead of
  // wrapping.
  const struct {
    int modifiers;  // Ctrl+F10 goes on, Ctrl+Shift+F10 back
    std::string position, page, message;
  } steps[] = {
      {wxMOD_CONTROL, "Issue 1 of 3.", "Files", files},
      {wxMOD_CONTROL, "Issue 2 of 3.", "Shortcuts", shortcuts},
      {wxMOD_CONTROL, "Issue 3 of 3.", "Run", run},
      {wxMOD_CONTROL, "Issue 3 of 3.", "Run", run},
      {wxMOD_CONTROL, "Issue 3 of 3.", "Run", run},
      {wxMOD_CONTROL | wxMOD_SHIFT, "Issue 2 of 3.", "Shortcuts", shortcuts},
      {wxMOD_CONTROL | wxMOD_SHIFT, "Issue 1 of 3.", "Files", files},
      {wxMOD_CONTROL | wxMOD_SHIFT, "Issue 1 of 3.", "Files", files},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.position + " " + step.page);
    testing::press(WXK_F10, step.modifiers);
    presented(step.position, step.page, step.message);
  }
  // Each of the eight presses speaks exactly once, including the repeated presses at the ends.
  EXPECT_EQ(sandbox.spoken().size(), std::size(steps));
  // Moving between issues must not mark the project changed.
  EXPECT_FALSE(frame->dirty);
}

TEST_F(ValidationTest, OnlyTheFirstIssueCommandValidatesAgain) {
  show(Project(), "Advanced");
  // Ctrl+F9 validates and presents issue 1. Ctrl+F10 and Ctrl+Shift+F10 walk the list this press
  // made.
  testing::press(WXK_F9, wxMOD_CONTROL);
  EXPECT_EQ(status(), "Issue 1 of 3. Warning: Files: No application files have been added.");
  // The user fixes the first issue; next walks the list made before the fix.
  frame->project.files = {FileEntry{.source = "{win}\\notepad.exe"}};
  testing::press(WXK_F10, wxMOD_CONTROL);
  EXPECT_EQ(status(),
            "Issue 2 of 3. Warning: Shortcuts: Desktop shortcut is enabled, but no main "
            "executable is set.");
  // A project put in place meanwhile leaves the list too.
  frame->project = valid_project();
  // The project is loaded into the pages, yet going back still reports the stale third-of-three
  // list.
  frame->_load();
  testing::press(WXK_F10, wxMOD_CONTROL | wxMOD_SHIFT);
  EXPECT_EQ(status(), "Issue 1 of 3. Warning: Files: No application files have been added.");
  // The first-issue command validates the project as it is now.
  testing::press(WXK_F9, wxMOD_CONTROL);
  // The valid project now has no issues, so the list empties. The status keeps the last issue's
  // text because nothing new was presented.
  EXPECT_TRUE(frame->validation_nav.issues.empty());
  EXPECT_EQ(sandbox.spoken().back(), "No validation issues.");
  EXPECT_EQ(status(), "Issue 1 of 3. Warning: Files: No application files have been added.");
}

TEST_F(ValidationTest, WithoutIssuesTheCursorSaysSoAndLeavesTheWindowAlone) {
  show(valid_project(), "Basic");
  frame->_select_category("Build");
  // The cast makes both elements int. wxMOD_CONTROL | wxMOD_SHIFT is already int, and the list's
  // type must deduce to one type.
  for (int modifiers : {int(wxMOD_CONTROL), wxMOD_CONTROL | wxMOD_SHIFT}) {
    testing::press(WXK_F10, modifiers);
    testing::press(WXK_F9, wxMOD_CONTROL);
  }
  // Each of the four presses speaks the same sentence, and neither the status nor the shown page
  // changes.
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>(4, "No validation issues."));
  EXPECT_EQ(status(), "Before.");
  EXPECT_EQ(shown_page(), "Build");
}

TEST_F(ValidationTest, PreviousOnAnEmptyListValidatesAndPresentsTheFirstIssue) {
  show(Project(), "Basic");
  // Going back from an empty cursor validates and lands on issue 1, not on the last issue.
  testing::press(WXK_F10, wxMOD_CONTROL | wxMOD_SHIFT);
  EXPECT_EQ(frame->validation_nav.issues.size(), 3u);
  EXPECT_EQ(status(), "Issue 1 of 3. Warning: Files: No application files have been added.");
}

TEST_F(ValidationTest, AnIssueOfAPageTheModeDoesNotListMovesNeitherPageNorFocus) {
  show(Project(), "Basic");
  // In Basic mode Ctrl+F9 presents the Files issue and Ctrl+F10 the Shortcuts issue, so the next
  // press reaches the Run issue.
  testing::press(WXK_F9, wxMOD_CONTROL);
  testing::press(WXK_F10, wxMOD_CONTROL);
  ASSERT_EQ(shown_page(), "Shortcuts");
  wxWindow* focus = wxWindow::FindFocus();
  testing::press(WXK_F10, wxMOD_CONTROL);  // the Run page is not listed in Basic mode
  EXPECT_EQ(shown_page(), "Shortcuts");
  // The category list keeps the row it already had selected. The status and speech below still
  // report the Run issue.
  EXPECT_EQ(frame->category_list->GetFirstSelected(), 3);
  EXPECT_EQ(wxWindow::FindFocus(), focus);
  EXPECT_EQ(status(),
            "Issue 3 of 3. Warning: Run: Launch-after-install is enabled, but no main executable "
            "is set.");
  EXPECT_EQ(sandbox.spoken().back(),
            "Issue 3 of 3. Warning. Launch-after-install is enabled, but no main executable is "
            "set.");
}

// True when the focus is on `window` or inside it.
bool focus_in(wxWindow* window) {
  // Walks up the parent chain from the focused window. With no focus at all the result is false.
  for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
    if (w == window) return true;
  return false;
}

TEST_F(ValidationTest, TheFocusLandsOnTheIssuesListWithItsEntrySelected) {
  for (const char* mode : {"Basic", "Advanced"}) {
    SCOPED_TRACE(mode);
    // The error is listed before the warning: issue 1 of 2 is the Files error, although Shortcuts
    // comes later in the category order.
    Project p = valid_project();
    // Entry 2 has no source (an error of "files[2]"); the shortcut names an unknown task
    // ("Shortcuts[1].tasks").
    p.files.push_back(FileEntry{});
    p.shortcuts = {ShortcutEntry{.name = "App", .tasks = "nosuchtask"}};
    show(p, mode);
    // Focus starts on the category list, so landing in the issue's list is a real move.
    frame->category_list->SetFocus();
    testing::press(WXK_F9, wxMOD_CONTROL);
    ASSERT_EQ(status(), "Issue 1 of 2. Error: Files: File entry 2 has no source.");
    EXPECT_EQ(shown_page(), "Files");
    // Focus moves after queued events, hence the wait. Row 1 is zero-based, so it is file entry 2.
    EXPECT_TRUE(testing::wait_until([&] { return focus_in(frame->files_list); }));
    EXPECT_EQ(frame->files_list->GetFirstSelected(), 1);
    EXPECT_EQ(frame->files_list->GetFocusedItem(), 1);

    testing::press(WXK_F10, wxMOD_CONTROL);
    ASSERT_EQ(status(), "Issue 2 of 2. Warning: Shortcuts: Entry 1 refers to unknown task 'nosuchtask'.");
    EXPECT_TRUE(testing::wait_until([&] { return focus_in(frame->shortcuts_list); }));
    // Shortcut entry 1 is row 0.
    EXPECT_EQ(frame->shortcuts_list->GetFirstSelected(), 0);
  }
}

TEST_F(ValidationTest, AFieldWithoutAControlOnTheIssuesPageFocusesThePagesFirstControl) {
  // The main executable is set on the Project page; its issue belongs to the Files page.
  Project p = valid_project();
  p.files.clear();
  show(p, "Basic");
  frame->category_list->SetFocus();
  // The first press validates and presents issue 1, the Files warning of a project without files.
  // The second press reaches the main-executable issue.
  testing::press(WXK_F10, wxMOD_CONTROL);
  testing::press(WXK_F10, wxMOD_CONTROL);
  ASSERT_EQ(status(),
            "Issue 2 of 2. Warning: Files: A main executable is set, but no files are included "
            "in the installer.");
  wxWindow* first = nullptr;
  // Mirrors the expected choice: the first direct child of the Files page that accepts focus, is
  // shown on screen and is enabled.
  for (wxWindow* child : frame->pages.at("Files")->GetChildren())
    if (child->AcceptsFocus() && child->IsShownOnScreen() && child->IsEnabled()) {
      first = child;
      break;
    }
  ASSERT_TRUE(first);
  EXPECT_TRUE(testing::wait_until([&] { return focus_in(first); }));
}

TEST_F(ValidationTest, TheFocusLandsOnTheControlOfTheIssuesFieldOnItsPage) {
  struct Case {
    const char* message;
    std::function<void(Project&)> change;
    std::function<wxWindow*(const MainFrame&)> control;
  };
  const Case cases[] = {
      {"Application version is required.", [](Project& p) { p.app_version.clear(); },
       [](const MainFrame& f) -> wxWindow* { return f.app_version; }},
      {"Output filename is required.", [](Project& p) { p.output_base_filename.clear(); },
       [](const MainFrame& f) -> wxWindow* { return f.output_name; }},
      {"Signed Release is selected, but signing is disabled.",
       [](Project& p) { p.build_profile = "Signed Release"; },
       [](const MainFrame& f) -> wxWindow* { return f.sign_enabled; }},
      {"Installer launch sound must be a WAV file.",
       [](Project& p) { p.installer_launch_sound = "{app}\\start.mp3"; },
       [](const MainFrame& f) -> wxWindow* { return f.installer_launch_sound; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Project p = valid_project();
    c.change(p);
    show(p, "Basic");
    frame->category_list->SetFocus();
    testing::press(WXK_F9, wxMOD_CONTROL);
    // At most ten steps forward, until the status names the case's issue. The issue's place in the
    // list is not fixed by the case.
    for (int i = 0; i < 10 && status().find(c.message) == std::string::npos; ++i)
      testing::press(WXK_F10, wxMOD_CONTROL);
    ASSERT_NE(status().find(c.message), std::string::npos) << status();
    wxWindow* control = c.control(*frame);
    EXPECT_TRUE(testing::wait_until([&] { return focus_in(control); }))
        << "the focus is on " << wxWindow::FindFocus()->GetName();
  }
}

// ---- What a screen reader meets after the step ----

VELLUMARK_ATSPI_WINDOW(second_file_issue) {
  // Two file entries, the second with no source. Ctrl+F9's handler is called directly with an
  // empty event, so the window opens with issue 1 already presented.
  auto* frame = new MainFrame({.startup_mode = "Advanced"});
  frame->project.files = {FileEntry{.source = "{app}\\one.exe"}, FileEntry{}};
  frame->_refresh_lists();
  wxCommandEvent event;
  frame->on_first_validation(event);
  return frame;
}

VELLUMARK_ATSPI_WINDOW(version_issue) {
  // The cleared version is loaded into the pages, and focus starts on the category list so
  // presenting the issue has to move it.
  auto* frame = new MainFrame();
  frame->project.app_version.clear();
  frame->_load();
  frame->category_list->SetFocus();
  wxCommandEvent event;
  frame->on_first_validation(event);
  return frame;
}

// The focused node of the window as AT-SPI reports it: the first line with the FOCUSED state.
std::string focused_node(const testing::AtspiDump& dump) {
  // Returns the line from its first '[' on, which holds the role, the name and the states. An
  // empty string means no node was focused.
  std::istringstream lines(dump.tree);
  for (std::string line; std::getline(lines, line);)
    if (line.find(" FOCUSED") != std::string::npos) return line.substr(line.find('['));
  return "";
}

TEST(ValidationAtspiTest, TheFocusedNodeIsTheControlOfTheIssuesField) {
  // The dump is taken of the window built under this name and is found by its title.
  const testing::AtspiDump dump = testing::atspi_dump("version_issue", "Untitled - Vellumark 1.0");
  VELLUMARK_REQUIRE_ATSPI(dump);
  ASSERT_EQ(dump.exit_code, 0) << dump.errors << dump.tree;
  // The text field itself holds the focus, not its page or its label.
  EXPECT_EQ(focused_node(dump), "[text] 'Application version' FOCUSABLE FOCUSED") << dump.tree;
  EXPECT_NE(dump.tree.find("[status bar] 'Issue 1 of 4. Error: Project: Application version is "
                           "required.'"),
            std::string::npos)
      << dump.tree;
}

TEST(ValidationAtspiTest, TheFocusedNodeIsTheIssuesEntryInItsList) {
  const testing::AtspiDump dump =
      testing::atspi_dump("second_file_issue", "Untitled - Vellumark 1.0");
  VELLUMARK_REQUIRE_ATSPI(dump);
  ASSERT_EQ(dump.exit_code, 0) << dump.errors << dump.tree;
  // For a list issue the table holds the focus. A cell reading '{app}' carries SELECTED, so the
  // entry's selection shows in the tree as well.
  EXPECT_EQ(focused_node(dump), "[table] 'Files entries' FOCUSABLE FOCUSED") << dump.tree;
  EXPECT_NE(dump.tree.find("[table cell] '{app}' FOCUSABLE SELECTED"), std::string::npos)
      << dump.tree;
  EXPECT_NE(dump.tree.find("[status bar] 'Issue 1 of 3. Error: Files: File entry 2 has no "
                           "source.'"),
            std::string::npos)
      << dump.tree;
}

}  // namespace
}  // namespace vellumark
