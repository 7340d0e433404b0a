// The start-up dialog: its controls, the five ways to begin, the mode, and ending it without a
// choice.
#include "app/startup_dialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "app_fixture.h"
#include "orca_listen.h"
#include "model/model.h"
#include "platform/text.h"

namespace vellumark {
namespace {

using testing::click;
using testing::show_modal_and;

// These files do not exist; the tests using this list never open a recent project.
const std::vector<std::string> RECENT = {"Z:\\projects\\alpha.json", "Z:\\projects\\beta.json"};

TEST(StartupDialogTest, ControlsComeInTheirOrderWithTheirTextsAndNames) {
  StartupDialog dialog(nullptr, RECENT);
  EXPECT_EQ(dialog.GetTitle(), "Welcome to Vellumark");
  EXPECT_EQ(dialog.GetName(), "Vellumark startup");
  // The size is checked before showing, as the constructor sets it.
  EXPECT_EQ(dialog.GetSize(), wxSize(650, 480));
  // Every control sits on the one panel, so the panel's children give the creation order.
  ASSERT_EQ(dialog.GetChildren().size(), 1u);
  wxWindow* panel = dialog.GetChildren().front();
  EXPECT_EQ(panel->GetName(), "Startup options");

  // Creation order is the tab order.
  const std::vector<std::pair<wxString, wxString>> expected = {
      {"What would you like to do?", "Startup question"},
      {"Interface mode", "Interface mode"},
      {"Guided setup &wizard...", "Start guided project setup wizard"},
      {"&Blank project", "Create blank project"},
      {"New from &template...", "New project from template"},
      {"&Open project...", "Open project"},
      {"Recent projects:", ""},  // the list's label, no name of its own
      {"", "Recent projects"},
      {"Open &selected", "Open selected recent project"},
      {"&Continue", "Continue to main window"},
  };
  const auto& children = panel->GetChildren();
  ASSERT_EQ(children.size(), expected.size());
  size_t i = 0;
  for (wxWindow* child : children) {
    // An empty text in the table means that attribute is not checked for that child.
    if (!expected[i].first.empty()) {
      EXPECT_EQ(child->GetLabel(), expected[i].first) << i;
    }
    if (!expected[i].second.empty()) {
      EXPECT_EQ(child->GetName(), expected[i].second) << i;
    }
    ++i;
  }
  const std::vector<wxWindow*> attributes = {
      dialog.mode,       dialog.wizard_button, dialog.new_button,  dialog.template_button,
      dialog.open_button, dialog.recent,       dialog.open_recent, dialog.continue_button};
  // Position 0 is the question text and position 6 the list's label, neither kept as a member.
  const std::vector<size_t> positions = {1, 2, 3, 4, 5, 7, 8, 9};
  for (size_t k = 0; k < attributes.size(); ++k)
    EXPECT_EQ(attributes[k], *std::next(children.begin(), positions[k])) << k;

  EXPECT_EQ(dialog.mode->GetCount(), 2u);
  EXPECT_EQ(dialog.mode->GetString(0), "Basic");
  EXPECT_EQ(dialog.mode->GetString(1), "Advanced");
  EXPECT_EQ(dialog.recent->GetCount(), 2u);
  EXPECT_EQ(dialog.recent->GetString(1), "Z:\\projects\\beta.json");
  EXPECT_EQ(dialog.recent->GetSelection(), wxNOT_FOUND);
  // These are the values before any choice: blank project, no path and the first template.
  EXPECT_EQ(dialog.action, "new");
  EXPECT_EQ(dialog.selected_path, "");
  EXPECT_EQ(dialog.selected_template, "Standard desktop app");
  // The naming check runs on the shown dialog.
  testing::show_active(&dialog);
  EXPECT_TRUE(testing::all_focusable_widgets_named(&dialog));
}

TEST(StartupDialogTest, TheRememberedModeIsPreselectedAndAnythingElseMeansBasic) {
  const std::pair<const char*, const char*> cases[] = {
      {"Basic", "Basic"}, {"Advanced", "Advanced"}, {"advanced", "Basic"}, {"", "Basic"}};
  for (const auto& [remembered, shown] : cases) {
    // The remembered mode is the third constructor argument; matching is exact, as in the main
    // frame.
    StartupDialog dialog(nullptr, {}, remembered);
    EXPECT_EQ(dialog.get_mode(), shown) << remembered;
  }
}

TEST(StartupDialogTest, EachButtonEndsTheDialogWithItsAction) {
  // Continue reports the same action as Blank project.
  const std::pair<wxButton* StartupDialog::*, const char*> cases[] = {
      {&StartupDialog::wizard_button, "wizard"},
      {&StartupDialog::new_button, "new"},
      {&StartupDialog::continue_button, "new"},
  };
  for (const auto& [button, action] : cases) {
    StartupDialog dialog(nullptr, RECENT, "Advanced");
    // Presetting the action shows that the click is what writes it.
    dialog.action = "untouched";
    EXPECT_EQ(show_modal_and(dialog, [&] { click(dialog.*button); }), wxID_OK) << action;
    EXPECT_EQ(dialog.action, action);
    EXPECT_EQ(dialog.selected_path, "");
    // Each button keeps the mode the dialog was given.
    EXPECT_EQ(dialog.get_mode(), "Advanced");
  }
}

// Alt and a button's letter press it, as in the File menu.
TEST(StartupDialogTest, AltAndAButtonsLetterPressIt) {
  // The letters are lowercase, pressed with Alt, while the focus is in the mode group and not on a
  // button.
  const std::pair<int, const char*> cases[] = {{'w', "wizard"}, {'b', "new"}, {'c', "new"}};
  for (const auto& [letter, action] : cases) {
    SCOPED_TRACE(action);
    StartupDialog dialog(nullptr, RECENT, "Advanced");
    dialog.action = "untouched";
    EXPECT_EQ(show_modal_and(dialog,
                             [&] {
                               dialog.mode->SetFocus();
                               // The focus can rest on an inner part of the radio box, so
                               // IsDescendant is tested instead of equality.
                               testing::wait_until(
                                   [&] { return dialog.mode->IsDescendant(wxWindow::FindFocus()); });
                               testing::press(letter, wxMOD_ALT);
                               // The key reaches the dialog through the event loop, so the test
                               // waits for the modal loop to end.
                               testing::wait_until([&] { return !dialog.IsModal(); });
                             }),
              wxID_OK);
    EXPECT_EQ(dialog.action, action);
  }
}

TEST(StartupDialogTest, ARecentProjectOpensByButtonOrDoubleClickAndNothingSelectedDoesNothing) {
  StartupDialog nothing(nullptr, RECENT);
  // With no selection, and with an empty list, the button does not end the dialog with OK.
  EXPECT_EQ(show_modal_and(nothing, [&] { click(nothing.open_recent); }), wxID_CANCEL);
  StartupDialog empty(nullptr, {});
  EXPECT_EQ(show_modal_and(empty, [&] { click(empty.open_recent); }), wxID_CANCEL);

  testing::TempDir dir;
  const std::vector<std::string> recent = {dir.win("alpha.json"), dir.win("beta.json")};
  // Real files are written because a missing recent project is reported instead of opened.
  for (const char* name : {"alpha.json", "beta.json"}) testing::write_file(dir.host() / name, "{}");
  StartupDialog by_button(nullptr, recent);
  EXPECT_EQ(show_modal_and(by_button,
                           [&] {
                             by_button.recent->SetSelection(1);
                             click(by_button.open_recent);
                           }),
            wxID_OK);
  EXPECT_EQ(by_button.action, "open");
  EXPECT_EQ(by_button.selected_path, recent[1]);

  StartupDialog by_double_click(nullptr, recent);
  EXPECT_EQ(show_modal_and(by_double_click,
                           [&] {
                             by_double_click.recent->SetSelection(0);
                             // The double click is synthesized with item 0 as its int and the list
                             // as its object, as the list box itself would send it.
                             wxCommandEvent event(wxEVT_LISTBOX_DCLICK,
                                                  by_double_click.recent->GetId());
                             event.SetEventObject(by_double_click.recent);
                             event.SetInt(0);
                             by_double_click.recent->ProcessWindowEvent(event);
                           }),
            wxID_OK);
  EXPECT_EQ(by_double_click.action, "open");
  EXPECT_EQ(by_double_click.selected_path, recent[0]);
}

// A recent project whose file is gone is not opened (that gave a blank project under its name):
// the dialog says so and stays open; Yes takes it out of the list and of the settings file,
// No keeps it in both.
TEST(StartupDialogTest, AMissingRecentProjectIsReportedAndRemovedWhenTheUserAgrees) {
  // The settings file also lists the lowercased gone path, and Yes removes that entry too, so
  // removal matches paths without regard to case.
  testing::TempDir dir;
  testing::write_file(dir.host() / "kept.json", "{}");
  const std::string gone = dir.win("gone.autosave.json"), kept = dir.win("kept.json");
  const std::string settings = dir.win("settings.json");
  const nlohmann::ordered_json written = {
      {"mode", "Advanced"}, {"recent_projects", {gone, kept, to_lower(gone)}}, {"other", 1}};
  const auto recent_in_settings = [&] {
    return nlohmann::ordered_json::parse(testing::read_file(dir.host() / "settings.json"))
        .at("recent_projects");
  };
  const wxString message = wxString::FromUTF8("The project file no longer exists:\n\n" + gone +
                                              "\n\nRemove it from the recent projects?");
  // No comes first; the file is rewritten on each pass, so each answer starts from the same list.
  for (const int answer : {wxNO, wxYES}) {
    testing::write_file(dir.host() / "settings.json", written.dump(2));
    // The fourth argument is the settings path the dialog updates on removal.
    StartupDialog dialog(nullptr, {gone, kept}, "Basic", settings);
    EXPECT_EQ(show_modal_and(dialog,
                             [&] {
                               dialog.recent->SetSelection(0);
                               wxTEST_DIALOG(click(dialog.open_recent),
                                             testing::ExpectMessageBox(
                                                 "Recent project missing", answer, message,
                                                 wxYES_NO | wxICON_WARNING));
                               // The dialog stays modal after the message, so the test ends it
                               // itself.
                               EXPECT_TRUE(dialog.IsModal()) << "the dialog ended";
                               dialog.EndModal(wxID_CANCEL);
                             }),
              wxID_CANCEL);
    if (answer == wxNO) {
      EXPECT_EQ(dialog.recent->GetCount(), 2u);
      EXPECT_EQ(recent_in_settings(), written.at("recent_projects"));
    } else {
      ASSERT_EQ(dialog.recent->GetCount(), 1u);
      EXPECT_EQ(dialog.recent->GetString(0), wxString::FromUTF8(kept));
      // After removal the remaining project is selected.
      EXPECT_EQ(dialog.recent->GetSelection(), 0);
      EXPECT_EQ(recent_in_settings(), nlohmann::ordered_json::array({kept}));
      const auto after = nlohmann::ordered_json::parse(testing::read_file(dir.host() / "settings.json"));
      // Removal rewrites only the recent list: the file's mode stays Advanced although the dialog
      // was given Basic.
      EXPECT_EQ(after.at("mode"), "Advanced");
      EXPECT_EQ(after.at("other"), 1);
    }
  }
}

// In the mode group the arrows choose as they move, as in every radio group, and the dialog ends
// with the mode last reached: the project opens in it.
TEST(StartupDialogTest, ArrowsInTheModeGroupChooseTheMode) {
  // Starting at Basic (0), Right reaches 1, Left 0 and Down 1, each chosen as it is reached.
  StartupDialog dialog(nullptr, RECENT, "Basic");
  std::vector<int> selections;
  EXPECT_EQ(show_modal_and(dialog,
                           [&] {
                             dialog.mode->SetFocus();
                             // Pumping events lets the focus settle in the group before the first
                             // key.
                             testing::pump_events();
                             for (int key : {WXK_RIGHT, WXK_LEFT, WXK_DOWN}) {
                               testing::press(key);
                               selections.push_back(dialog.mode->GetSelection());
                             }
                             click(dialog.continue_button);
                           }),
            wxID_OK);
  EXPECT_EQ(selections, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(dialog.get_mode(), "Advanced");
}

// Answers the template chooser: picks `name`, or cancels when it is empty.
class ExpectTemplateChooser
    : public wxExpectModalBase<wxSingleChoiceDialog, ExpectTemplateChooser> {
 public:
  // The chooser is answered through wxExpectModalBase: OnInvoked checks it and returns the code it
  // ends with.
  explicit ExpectTemplateChooser(wxString name) : name_(std::move(name)) {}

 protected:
  int OnInvoked(wxSingleChoiceDialog* chooser) const override {
    EXPECT_EQ(chooser->GetTitle(), "Project template");
    EXPECT_EQ(chooser->GetName(), "Project template");
    EXPECT_TRUE(testing::all_focusable_widgets_named(chooser));
    wxListBox* list = nullptr;
    // If the chooser had more than one list box, the last one found would be used.
    for (wxWindow* child : chooser->GetChildren())
      if (auto* box = dynamic_cast<wxListBox*>(child)) list = box;
    EXPECT_NE(list, nullptr);
    if (list) {
      std::vector<std::string> items;
      for (unsigned i = 0; i < list->GetCount(); ++i) items.push_back(list->GetString(i).utf8_string());
      // The offered templates must be exactly TEMPLATES in its order.
      EXPECT_EQ(items, std::vector<std::string>(TEMPLATES.begin(), TEMPLATES.end()));
    }
    if (name_.empty()) return wxID_CANCEL;
    // The choice is made on the chooser itself, by the index the list gives for the name.
    chooser->SetSelection(list ? list->FindString(name_) : 0);
    return wxID_OK;
  }

 private:
  wxString name_;
};

TEST(StartupDialogTest, AChosenTemplateEndsTheDialogAndACancelledChooserKeepsItOpen) {
  StartupDialog cancelled(nullptr, {});
  EXPECT_EQ(show_modal_and(cancelled,
                           [&] {
                             wxTEST_DIALOG(click(cancelled.template_button),
                                           ExpectTemplateChooser(""));
                             // Cancelling the chooser leaves the start-up dialog open and the
                             // default template in place.
                             EXPECT_TRUE(cancelled.IsModal());
                           }),
            wxID_CANCEL);
  EXPECT_EQ(cancelled.selected_template, "Standard desktop app");

  StartupDialog chosen(nullptr, {});
  EXPECT_EQ(show_modal_and(chosen,
                           [&] {
                             wxTEST_DIALOG(click(chosen.template_button),
                                           ExpectTemplateChooser("Portable app"));
                           }),
            wxID_OK);
  // A chosen template ends the dialog with no path.
  EXPECT_EQ(chosen.action, "template");
  EXPECT_EQ(chosen.selected_template, "Portable app");
  EXPECT_EQ(chosen.selected_path, "");
}

TEST(StartupDialogTest, OpenProjectAsksForAFileAndACancelledChoiceKeepsTheDialogOpen) {
  StartupDialog cancelled(nullptr, {});
  EXPECT_EQ(show_modal_and(cancelled,
                           [&] {
                             // A file dialog answered with nullopt is cancelled, and the start-up
                             // dialog is not ended with OK.
                             wxTEST_DIALOG(click(cancelled.open_button),
                                           testing::ExpectFileDialog(std::nullopt));
                           }),
            wxID_CANCEL);

  testing::TempDir dir;
  // The chosen file exists before it is picked.
  testing::write_file(dir.host() / "app.json", "{}");
  StartupDialog chosen(nullptr, {});
  EXPECT_EQ(show_modal_and(chosen,
                           [&] {
                             wxTEST_DIALOG(click(chosen.open_button),
                                           testing::ExpectFileDialog((dir.host() / "app.json").string()));
                           }),
            wxID_OK);
  EXPECT_EQ(chosen.action, "open");
  EXPECT_EQ(chosen.selected_path, dir.win("app.json"));  // the program's own form of the path
}

// Escape does what the close box does, wherever the focus is: the dialog ends by itself, with
// no choice made.
TEST(StartupDialogTest, EscapeOrTheCloseBoxEndsItWithoutAChoice) {
  struct Case {
    const char* way;
    // Each case gives a different way to end the dialog, run on a fresh dialog.
    std::function<void(StartupDialog&)> end;
  };
  const Case cases[] = {
      {"Escape in the mode group",
       [](StartupDialog& d) {
         d.mode->SetFocus();
         testing::wait_until([&] { return d.mode->IsDescendant(wxWindow::FindFocus()); });
         testing::press(WXK_ESCAPE);
       }},
      {"Escape in the recent projects",
       [](StartupDialog& d) {
         d.recent->SetFocus();
         // The recent list is a single window, so its focus is tested by equality.
         testing::wait_until([&] { return wxWindow::FindFocus() == d.recent; });
         testing::press(WXK_ESCAPE);
       }},
      {"the close box", [](StartupDialog& d) { d.Close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    StartupDialog dialog(nullptr, RECENT);
    // This records whether the dialog stopped being modal on its own within the wait, so the
    // ending is not the helper's.
    bool ended_by_itself = false;
    EXPECT_EQ(show_modal_and(dialog,
                             [&] {
                               c.end(dialog);
                               ended_by_itself = testing::wait_until([&] { return !dialog.IsModal(); });
                             }),
              wxID_CANCEL);
    EXPECT_TRUE(ended_by_itself);
  }
}

// The name startup_dialog is the one atspi_dump and orca_listen are given below.
VELLUMARK_ATSPI_WINDOW(startup_dialog) { return new StartupDialog(nullptr, RECENT, "Advanced"); }

TEST(StartupDialogAtspiTest, AScreenReaderHearsEveryControlByItsName) {
  // The dump is looked up by the window name and its title.
  const testing::AtspiDump dump = testing::atspi_dump("startup_dialog", "Welcome to Vellumark");
  VELLUMARK_REQUIRE_ATSPI(dump);
  ASSERT_EQ(dump.exit_code, 0) << dump.errors << dump.tree;
  for (const char* part :
       {"'Startup question'", "[radio button] 'Advanced' FOCUSABLE",
        "[radio button] 'Basic' FOCUSABLE", "[push button] 'Start guided project setup wizard'",
        "[push button] 'Create blank project'", "[push button] 'New project from template'",
        "[push button] 'Open project'", "[table] 'Recent projects'",
        "[table cell] 'Z:\\\\projects\\\\alpha.json'",
        "[push button] 'Open selected recent project'",
        "[push button] 'Continue to main window'"})
    EXPECT_NE(dump.tree.find(part), std::string::npos) << part << "\n" << dump.tree;
  // The remembered mode is the checked option, whether or not it holds the focus yet.
  const std::size_t advanced = dump.tree.find("[radio button] 'Advanced'");
  ASSERT_NE(advanced, std::string::npos);
  // The check is confined to the Advanced radio button's own line, up to the next newline.
  const std::string line = dump.tree.substr(advanced, dump.tree.find('\n', advanced) - advanced);
  EXPECT_NE(line.find(" CHECKED"), std::string::npos) << line;
  EXPECT_TRUE(dump.unnamed.empty()) << dump.tree;
}

// Opening, the dialog is heard by its title, the question once (with the panel the focus
// enters, not again with the dialog around it), then the remembered mode.
TEST(StartupDialogOrca, TheQuestionIsHeardOnceOnOpening) {
  const std::string question = "What would you like to do?";
  // The step with no key is what is heard on opening; the later steps give the key pressed and
  // what follows it.
  const std::vector<testing::Heard> steps = {
      {"", {"Welcome to Vellumark dialog", question, "Startup options panel", "Advanced"}},
      {"Tab", {"Start guided project setup wizard push button"}},
      {"Tab", {"Create blank project push button"}},
      {"shift+Tab", {"Start guided project setup wizard push button"}},
  };
  const testing::OrcaTranscript heard =
      testing::orca_listen("startup_dialog", "Welcome to Vellumark", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(testing::heard_as_expected(heard, steps));
  // The question must be said once in the whole transcript.
  EXPECT_EQ(testing::times_said(heard.said(), question), 1u) << heard.log;
}

// An arrow in the mode group moves to the other mode and chooses it: heard selected.
TEST(StartupDialogOrca, AnArrowInTheModeGroupChoosesTheModeReached) {
  const std::vector<testing::Heard> steps = {
      {"", {"Welcome to Vellumark dialog", "Advanced"}},
      {"Left", {"Basic", "selected radio button"}},
      {"Right", {"Advanced", "selected radio button"}},
      {"Down", {"Basic", "selected radio button"}},
  };
  const testing::OrcaTranscript heard =
      testing::orca_listen("startup_dialog", "Welcome to Vellumark", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  // "selected radio button" also occurs inside "not selected radio button", so "not selected" is
  // also passed to heard_as_expected as its own argument.
  EXPECT_TRUE(testing::heard_as_expected(heard, steps, {"not selected"}));
}

}  // namespace
}  // namespace vellumark
