// The main window as a screen-reader user meets it: the arrival, the keyboard focus that every
// command leaves on a control the user can see, the notes of the pages read once, typing into a
// filled field, the context help box. Through Orca itself, and in process for the focus.
#include <gtest/gtest.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>

#include "app_fixture.h"
#include "dialog_answers.h"
#include "orca_listen.h"
#include "ui/dialogs.h"

namespace vellumark {
namespace {

using testing::Heard;

// ---------------------------------------------------------------------------------------------
// No command leaves the focus on a control of a page that is not shown: there it would take every
// key, Tab and the menus included, and the user could not get out.

class PageFocusTest : public testing::MainFrameTest {};

// The focused window is one the user sees, and a control inside the book lies on the page shown.
::testing::AssertionResult focus_on_a_shown_control(MainFrame* frame) {
  wxWindow* focused = wxWindow::FindFocus();
  if (!focused) return ::testing::AssertionFailure() << "nothing has the focus";
  if (!focused->IsShownOnScreen())
    return ::testing::AssertionFailure()
           << "the focus is on \"" << focused->GetName() << "\", which is not shown";
  if (frame->book->IsDescendant(focused) && !frame->book->GetCurrentPage()->IsDescendant(focused))
    return ::testing::AssertionFailure()
           << "the focus is on \"" << focused->GetName() << "\", off the page shown";
  return ::testing::AssertionSuccess() << "focus on \"" << focused->GetName() << "\"";
}

TEST_F(PageFocusTest, NoCommandLeavesTheFocusOnAHiddenPage) {
  struct Case {
    const char* mode;                            // the interface mode the window is in
    std::function<wxWindow*(MainFrame&)> start;  // the control focused before the command
    int MainFrame::*command;                     // the menu command
  };
  const auto app_name = [](MainFrame& f) -> wxWindow* { return f.app_name; };
  const auto sign_name = [](MainFrame& f) -> wxWindow* { return f.sign_name; };
  const auto wizard_style = [](MainFrame& f) -> wxWindow* { return f.wizard_style; };
  const auto output_dir = [](MainFrame& f) -> wxWindow* { return f.output_dir; };
  const auto code_section = [](MainFrame& f) -> wxWindow* { return f.code_section; };
  const auto languages = [](MainFrame& f) -> wxWindow* { return f.languages_list; };
  const std::vector<Case> cases = {
      {"Basic", app_name, &MainFrame::ID_FIRST_ERROR},
      {"Basic", sign_name, &MainFrame::ID_NEXT_ERROR},
      {"Basic", wizard_style, &MainFrame::ID_PREVIOUS_ERROR},
      {"Basic", sign_name, &MainFrame::ID_FIRST_VALIDATION},
      {"Basic", app_name, &MainFrame::ID_NEXT_VALIDATION},
      {"Basic", output_dir, &MainFrame::ID_ADVANCED},
      {"Advanced", code_section, &MainFrame::ID_BASIC},
      {"Advanced", languages, &MainFrame::ID_BASIC},
      {"Advanced", code_section, &MainFrame::ID_FIRST_ERROR},
  };
  for (const Case& c : cases) {
    frame->_apply_interface_mode(c.mode, false);
    wxWindow* start = c.start(*frame);
    frame->_focus_on_page(start);
    testing::pump_events();
    ASSERT_EQ(wxWindow::FindFocus(), start) << start->GetName();
    testing::choose(frame, frame->*c.command);
    testing::pump_events();
    EXPECT_TRUE(focus_on_a_shown_control(frame))
        << "from \"" << start->GetName() << "\" in the " << c.mode << " mode, command "
        << frame->GetMenuBar()->GetLabel(frame->*c.command);
  }
}

// F8 and F9 without a compiler error go to the build log: on the Build page, shown.
TEST_F(PageFocusTest, TheBuildLogIsFocusedOnTheBuildPageShown) {
  frame->_focus_on_page(frame->app_name);
  testing::pump_events();
  testing::choose(frame, frame->ID_FIRST_ERROR);
  testing::pump_events();
  EXPECT_EQ(wxWindow::FindFocus(), frame->build_log);
  EXPECT_EQ(frame->book->GetCurrentPage(), frame->pages.at("Build"));
  EXPECT_EQ(frame->_selected_category_index(), 4);  // "Build" in the Basic mode
}

// A control of a page the mode does not list gets no focus: the category list keeps it.
TEST_F(PageFocusTest, AControlOfAnUnlistedPageLeavesTheFocusOnTheList) {
  frame->_focus_on_page(frame->code_section);
  testing::pump_events();
  EXPECT_EQ(wxWindow::FindFocus(), frame->category_list);
  EXPECT_TRUE(focus_on_a_shown_control(frame));
}

// "Wizard complete" tells the user that the focus moves to the category list: after a finished
// wizard it is there, whichever control had it before; a cancelled wizard changes nothing.
TEST_F(PageFocusTest, AFinishedWizardLeavesTheFocusOnTheCategoryList) {
  const auto build_log = [](MainFrame& f) -> wxWindow* { return f.build_log; };
  const auto app_name = [](MainFrame& f) -> wxWindow* { return f.app_name; };
  const auto categories = [](MainFrame& f) -> wxWindow* { return f.category_list; };
  struct Case {
    std::function<wxWindow*(MainFrame&)> start;  // the control focused before the wizard
    const char* app_name;                        // the wizard's answer; nullptr: cancelled
    std::function<wxWindow*(MainFrame&)> after;  // the control focused after it
  };
  const Case cases[] = {{build_log, "Wizard App", categories},
                        {app_name, "Wizard App", categories},
                        {build_log, nullptr, build_log}};
  for (const Case& c : cases) {
    wxWindow* start = c.start(*frame);
    frame->_focus_on_page(start);
    testing::pump_events();
    ASSERT_EQ(wxWindow::FindFocus(), start) << start->GetName();
    wxTEST_DIALOG(testing::choose(frame, frame->ID_WIZARD), testing::ExpectWizard(c.app_name));
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), c.after(*frame))
        << "from \"" << start->GetName() << "\", " << (c.app_name ? "finished" : "cancelled");
    frame->dirty = false;
  }
}

// ---------------------------------------------------------------------------------------------
// Every window is heard by the title a sighted user sees, and the role is the screen reader's
// to say: a name that ends in "dialog" is heard as "… dialog dialog".

/// The windows the commands open, seen as they open, each answered with Cancel.
class SeenWindows : public wxModalDialogHook {
 public:
  struct Seen {
    std::string title, name, heard;
  };
  SeenWindows() { Register(); }
  ~SeenWindows() override { Unregister(); }
  std::vector<Seen> seen;

 private:
  testing::AllowModalDialogs allow_;
  int Enter(wxDialog* dialog) override {
    // A chooser's title is its message.
    wxString title = dialog->GetTitle();
    if (auto* chooser = dynamic_cast<wxFileDialog*>(dialog)) title = chooser->GetMessage();
    if (auto* chooser = dynamic_cast<wxDirDialog*>(dialog)) title = chooser->GetMessage();
    seen.push_back({title.utf8_string(), dialog->GetName().utf8_string(),
                    testing::accessible_name(dialog).utf8_string()});
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};

class DialogNameTest : public testing::MainFrameTest {};

TEST_F(DialogNameTest, EveryWindowACommandOpensIsHeardByItsTitle) {
  struct Case {
    const char* title;
    std::function<void(MainFrame&)> open;
  };
  const auto menu = [](int MainFrame::*id) {
    return [id](MainFrame& f) { testing::choose(&f, f.*id); };
  };
  const auto stock = [](int id) { return [id](MainFrame& f) { testing::choose(&f, id); }; };
  const Case cases[] = {
      {"New project", menu(&MainFrame::ID_TEMPLATE)},
      {"Open project", stock(wxID_OPEN)},
      {"Open project backup", menu(&MainFrame::ID_RESTORE_BACKUP)},
      {"Import Inno Setup script", menu(&MainFrame::ID_IMPORT_ISS)},
      {"Choose application folder", menu(&MainFrame::ID_BULK_IMPORT)},
      {"Save project", stock(wxID_SAVEAS)},
      {"Save build log",
       [](MainFrame& f) {
         f.build_log->ChangeValue("Compiling...\n");
         testing::choose(&f, f.ID_SAVE_BUILD_LOG);
       }},
      {"ISS preview", menu(&MainFrame::ID_PREVIEW)},
      {"Project preflight report", menu(&MainFrame::ID_PROJECT_REPORT)},
      {"Guided project setup", menu(&MainFrame::ID_WIZARD)},
      {"Add File",
       [](MainFrame& f) {
         wxCommandEvent event;
         f.on_entry_add(event, "Files", "add");
       }},
      {"Choose Setup icon", [](MainFrame& f) { f._browse(f.app_name, "Setup icon"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    frame->dirty = false;
    SeenWindows windows;
    c.open(*frame);
    ASSERT_EQ(windows.seen.size(), 1u);
    EXPECT_EQ(windows.seen[0].title, c.title);
    EXPECT_EQ(windows.seen[0].heard, c.title);
    EXPECT_EQ(windows.seen[0].name, c.title);
  }
}

// ---------------------------------------------------------------------------------------------
// What Orca says.

// A main window of its own, as the program shows it after the start-up dialog: a blank project.
testing::AppSandbox& window_sandbox() {
  static testing::AppSandbox sandbox;
  return sandbox;
}

VELLUMARK_ATSPI_WINDOW(main_window_basic) {
  return new MainFrame({.config_path = window_sandbox().settings_path()});
}

VELLUMARK_ATSPI_WINDOW(main_window_advanced) {
  return new MainFrame(
      {.startup_mode = "Advanced", .config_path = window_sandbox().settings_path()});
}

const std::string SOUNDS_NOTE =
    "Optional WAV sounds can play when Setup opens and when installation completes.";
const std::string SIGNING_NOTE = "Passwords should not be stored in the project.";
const std::string CONSTANTS_NOTE = "Script constants are compile-time values";

// Arriving, the window is heard by its title, then the focused category list with its rows; F1
// tells which control it explains; each page's note is read once as the page is entered, by its
// text; Tab into a filled field selects its text once its name is heard, and typing replaces it.
TEST(MainWindowOrca, ArrivalHelpNotesAndTypingIntoAFilledField) {
  const std::vector<Heard> steps = {
      {"", {"Untitled - Vellumark 1.0 frame", "Installer categories", "table with 15 rows"}},
      {"F1",
       {"alert Help: Installer categories",
        "Choose a project area. Basic mode shows common settings"}},
      {"Escape", {"Installer categories", "Project"}},
      {"Tab", {"Application name text", "My Application selected"}},
      {"type:X", {}},
      {"shift+Tab", {"Installer categories", "Project"}},
      {"Tab", {"Application name text", "X", "selected"}},
      {"shift+Tab", {"Installer categories"}},
      {"Down", {"Appearance"}},
      {"Tab", {SOUNDS_NOTE, "Appearance settings panel", "Wizard style combo box"}},
      {"shift+Tab", {"Installer categories"}},
      {"End", {"Advanced"}},
      {"Tab", {CONSTANTS_NOTE, "Script constants list"}},
      {"Tab", {"Add script constant push button"}},
      {"shift+Tab", {"Script constants list"}},
      {"shift+Tab", {"Installer categories"}},
      {"Up", {"Signing"}},
      {"Tab", {SIGNING_NOTE, "Signing settings panel", "Digitally sign generated installer EXE"}},
  };
  const testing::OrcaTranscript heard =
      testing::orca_listen("main_window_advanced", "Vellumark", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(testing::heard_as_expected(
      heard, steps,
      {"XMy Application", "table column header", "Installer sounds help", "scroll pane",
       "Context help"}));
  for (const std::string& note : {SOUNDS_NOTE, SIGNING_NOTE, CONSTANTS_NOTE})
    EXPECT_EQ(testing::times_said(heard.said(), note), 1u) << note << "\n" << heard.log;
}

// F8 on a fresh project: no compiler error, the Build page is shown with its log focused, and
// Shift+Tab, Tab and the menu bar still work from there.
TEST(MainWindowOrca, NoCompilerErrorLeavesTheKeyboardWorking) {
  const std::vector<Heard> steps = {
      {"", {"Untitled - Vellumark 1.0 frame", "Installer categories", "table with 6 rows"}},
      {"Tab", {"Application name text"}},
      {"F8", {"Build settings panel", "Build log read only text"}},
      {"shift+Tab", {"push button"}},
      {"Tab", {"Build log read only text"}},
      {"F10", {"File menu"}},
      {"Escape", {"Build log read only text"}},
  };
  const testing::OrcaTranscript heard =
      testing::orca_listen("main_window_basic", "Vellumark", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  // The pages scroll, and are heard as the panels they are.
  EXPECT_TRUE(testing::heard_as_expected(heard, steps, {"scroll pane", "scroll bar"}));
}

// The snippet chooser's caption on the Advanced page is the chooser's own: entering the page, by
// Tab or by Shift+Tab, it is not read with the page (it used to be read twice, once for each
// panel around it), and each visit to the chooser hears the chooser's name once.
TEST(MainWindowOrca, TheSnippetCaptionIsHeardWithItsChooserOnly) {
  const std::string chooser = "Pascal code snippet combo box";
  const std::vector<Heard> steps = {
      {"", {"Untitled - Vellumark 1.0 frame", "Installer categories"}},
      {"End", {"Advanced"}},
      {"Tab", {"Advanced settings panel", CONSTANTS_NOTE, "Script constants list"}},
      {"shift+Tab", {"Installer categories"}},
      {"shift+Tab", {"Advanced settings panel", "Insert selected Pascal code snippet push button"}},
      {"shift+Tab", {chooser}, {"InitializeSetup function"}},
      {"Tab", {"Insert selected Pascal code snippet push button"}},
      {"shift+Tab", {chooser}},
  };
  const testing::OrcaTranscript heard =
      testing::orca_listen("main_window_advanced", "Vellumark", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(testing::heard_as_expected(heard, steps, {"Pascal code snippet:"}));
  for (int key = 0; key + 1 < static_cast<int>(steps.size()); ++key)
    EXPECT_LE(testing::times_said(heard.said_after(key), chooser), 1u)
        << "after key " << key + 1 << "\n" << heard.log;
}

// A filled field reached with Tab or Shift+Tab is heard once on every visit: its name and role,
// then its value, already selected so that typing replaces it. Its value is never heard a second
// time as news of the selection.
TEST(MainWindowOrca, AFieldReachedWithTabIsHeardOnceByNameRoleAndValue) {
  const std::vector<std::string> filename = {"Output filename text", "setup selected"};
  const std::vector<std::string> directory = {"Output directory text", "Output selected"};
  const std::vector<Heard> steps = {
      {"", {"Untitled - Vellumark 1.0 frame", "Installer categories"}},
      {"Down", {"Appearance"}},
      {"Down", {"Files"}},
      {"Down", {"Shortcuts"}},
      {"Down", {"Build"}},
      {"Tab", {"Build settings panel", "Inno Setup compiler text"}},
      {"Tab", {"Browse for inno setup compiler push button"}},
      {"Tab", {"Build profile combo box"}, {"Release"}},
      {"Tab", directory},
      {"Tab", filename},
      {"shift+Tab", directory},
      {"Tab", filename},
      {"Tab", {"Compression combo box"}, {"lzma2"}},
      {"shift+Tab", filename},
      {"shift+Tab", directory},
      {"Tab", filename},
      {"Tab", {"Compression combo box"}},
      {"shift+Tab", filename},
  };
  const testing::OrcaTranscript heard =
      testing::orca_listen("main_window_basic", "Vellumark", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(testing::heard_as_expected(heard, steps));
  int visits = 0;
  for (int key = 0; key + 1 < static_cast<int>(steps.size()); ++key) {
    if (steps[key + 1].fragments != filename) continue;
    ++visits;
    EXPECT_EQ(testing::times_said(heard.said_after(key), "setup"), 1u)
        << "after key " << key + 1 << "\n" << heard.log;
  }
  EXPECT_EQ(visits, 5);
}

// The whole wizard from the main window by keys, after F8 had put the focus in the build log:
// File, New with setup wizard, the answers, Enter on the review to finish, the closing message
// heard by its title, Enter on it; then the category list is heard, as the message says, and
// not the build log.
TEST(MainWindowOrca, AfterTheWizardTheCategoryListIsHeard) {
  const std::vector<Heard> steps = {
      {"", {"Untitled - Vellumark 1.0 frame", "Installer categories"}},
      {"F8", {"Build log read only text"}},
      {"alt+f", {"File menu"}},
      {"w", {"Guided project setup dialog", "Application name text"}},
      {"Return", {"Application folder text"}},
      {"type:C:\\App", {}},
      {"Return", {"Installation scope panel"}},
      {"Tab", {"Supported Windows architecture"}},
      {"Tab", {"Installation folder text"}},
      {"Return", {"Create Start menu shortcut check box"}},
      {"Tab", {"Offer desktop shortcut check box"}},
      {"Tab", {"Offer launch after installation check box"}},
      {"Tab", {"< Back push button"}},
      {"Tab", {"Next > push button"}},
      {"Return", {"Project wizard summary"}},
      {"Return", {"Wizard complete", "Setup is complete."}},
      {"Return", {"Installer categories"}},
  };
  const testing::OrcaTranscript heard =
      testing::orca_listen("main_window_basic", "Vellumark", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(testing::heard_as_expected(heard, steps, {"alert Information", "dialog dialog"}));
  EXPECT_EQ(testing::times_said(heard.said_after(static_cast<int>(steps.size()) - 2), "Build log"),
            0u)
      << heard.log;
}

// The script preview opens on the script, heard by its title; closed, it hands the focus back to
// the window, which is heard once: the view is gone as it closes.
TEST(MainWindowOrca, ThePreviewOpensOnTheScriptAndClosesBackToTheWindowHeardOnce) {
  const std::vector<Heard> steps = {
      {"", {"Untitled - Vellumark 1.0 frame", "Installer categories"}},
      {"ctrl+p", {"ISS preview", "Generated ISS preview read only text", "; Generated by"}},
      {"Escape", {"Untitled - Vellumark 1.0 frame", "Installer categories"}},
  };
  const testing::OrcaTranscript heard =
      testing::orca_listen("main_window_basic", "Vellumark", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(testing::heard_as_expected(heard, steps, {"dialog dialog", "OK push button"}));
  EXPECT_EQ(testing::times_said(heard.said_after(1), "Vellumark 1.0 frame"), 1u) << heard.log;
}

// Each name is heard once: the categories panel by its name and its role, and the Minimum
// Windows version field, an editable combo box, by its name and role whether the focus comes from
// the next control or from another group of controls.
TEST(MainWindowOrca, ThePanelAndTheEditableComboBoxAreNamedOnce) {
  const std::string combo = "Minimum Windows version editable combo box";
  const std::vector<Heard> steps = {
      {"", {"Untitled - Vellumark 1.0 frame", "Categories panel", "Installer categories"}},
      {"shift+Tab", {"Project settings panel", "Restart applications after installation"}},
      {"shift+Tab", {"Close applications using installed files"}},
      {"shift+Tab", {"Create an uninstaller"}},
      {"shift+Tab", {combo}},
      {"Tab", {"Create an uninstaller"}},
      {"shift+Tab", {combo}},
      {"shift+Tab", {"64-bit install mode other or advanced values text"}},
      {"Tab", {combo}},
  };
  const testing::OrcaTranscript heard =
      testing::orca_listen("main_window_basic", "Vellumark", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(testing::heard_as_expected(heard, steps, {"panel panel"}));
  for (int key = 0; key + 1 < static_cast<int>(steps.size()); ++key)
    if (steps[key + 1].fragments == std::vector<std::string>{combo})
      EXPECT_EQ(testing::times_said(heard.said_after(key), "Minimum Windows version"), 1u)
          << "after key " << key + 1 << "\n" << heard.log;
}

// Alt and a title's letter open each menu, heard by its name and its first item, both as
// written: the mnemonic marker is neither said nor spelt.
TEST(MainWindowOrca, AltAndTheMenuLetterOpenEachMenuHeardByItsName) {
  const std::vector<Heard> steps = {
      {"", {"Untitled - Vellumark 1.0 frame", "Installer categories"}},
      {"alt+f", {"File menu", "New blank project"}},
      {"Down", {"New with setup wizard..."}},
      {"Escape", {}},
      {"alt+v", {"View menu", "Basic mode"}},
      {"Escape", {}},
      {"alt+b", {"Build menu", "Validate"}},
      {"Right", {"Help menu", "Open diagnostic log"}},
      {"Escape", {}},
  };
  const testing::OrcaTranscript heard =
      testing::orca_listen("main_window_basic", "Vellumark", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(testing::heard_as_expected(heard, steps, {"&", "_", "underline"}));
}

}  // namespace
}  // namespace vellumark
