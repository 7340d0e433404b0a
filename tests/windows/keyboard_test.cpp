// The keyboard as Windows users know it, with the program's application-wide settings in force
// (the ones GTK needed must not change it): Tab into a single-line field selects its text, and
// so does a dialog or page opening on one; arrows in a radio group select, OK stands before
// Cancel, an editable combo box is one Tab stop; Alt and a letter open a menu; Enter on a list's
// row acts and a list reached with Tab has a selected row; Enter on the wizard's last page
// finishes it, and the focus then goes where the wizard says. What a screen reader reads of the
// focus comes from another process, through MSAA (msaa_focus.exe).
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "app/main_frame.h"
#include "app/recovery_dialog.h"
#include "app/startup_dialog.h"
#include "model/model.h"
#include "model/runtime_paths.h"
#include "support/test_support.h"
#include "ui/accessibility.h"
#include "ui/dialogs.h"
#include "ui/report_list.h"
#include "ui/wizard.h"
#include "shown_main_frame.h"
#include "windows_gui.h"

namespace vellumark {
namespace {

using windows_testing::FocusedObject;
using windows_testing::press;
using windows_testing::pump_events;
using windows_testing::read_focused_object;
using windows_testing::show_active;
using windows_testing::ShownMainFrame;
using windows_testing::wait_until;

bool focus_is(const wxWindow* window) {
  for (wxWindow* focus = wxWindow::FindFocus(); focus; focus = focus->GetParent())
    if (focus == window) return true;
  return false;
}

// Waits for `dialog`, shown modally, to end by what the test did (this runs inside its loop,
// which ends only after); ends it with Cancel when nothing ended it.
void ends_by_itself(wxDialog& dialog) {
  if (!wait_until([&] { return dialog.GetReturnCode() != 0; })) dialog.EndModal(wxID_CANCEL);
}

// MSAA's roles and states met below.
constexpr int ROLE_LIST_ITEM = 34;
constexpr int ROLE_TEXT = 42;
constexpr long STATE_SELECTED = 0x2;
constexpr long STATE_FOCUSED = 0x4;

// A screen reader reading `focused` hears the list `list` (by its name `list_name`) and, where
// MSAA names the focused row, the row `row` with the states `states`.
::testing::AssertionResult heard_on_row(const FocusedObject& focused, const wxWindow* list,
                                        const std::string& list_name, const std::string& row,
                                        long states) {
  if (focused.window != list->GetHWND())
    return ::testing::AssertionFailure() << "the focus is not in the list but on \""
                                         << focused.name << "\"";
  if (focused.role != ROLE_LIST_ITEM) {
    if (focused.name == list_name) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the list is heard as \"" << focused.name << "\"";
  }
  if (focused.name != row || (focused.states & states) != states)
    return ::testing::AssertionFailure() << "the row heard is \"" << focused.name
                                         << "\" with the states " << focused.states;
  return ::testing::AssertionSuccess();
}

TEST(WindowsKeyboard, TabIntoASingleLineFieldSelectsItsText) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Keyboard");
  auto* panel = new wxPanel(frame);
  auto* button = set_name(new wxButton(panel, wxID_ANY, "First"), "First button");
  auto* field = set_name(new wxTextCtrl(panel, wxID_ANY, "MyProgram-setup"), "Output file name");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(button);
  sizer->Add(field, 0, wxEXPAND);
  panel->SetSizer(sizer);
  show_active(frame);
  button->SetFocus();
  pump_events();

  press(WXK_TAB);
  ASSERT_TRUE(wait_until([&] { return focus_is(field); }));
  long from = -1, to = -1;
  field->GetSelection(&from, &to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, field->GetLastPosition());
  frame->Destroy();
  pump_events();
}

// The same in every dialog: the wizard, the Add File dialog with its multi-value editor, another
// entry's editor and the script constant's dialog.
TEST(WindowsKeyboard, TabIntoAFilledFieldOfADialogSelectsItsText) {
  using windows_testing::tab_into_and_type;
  ProjectWizard wizard(nullptr);
  wizard.CallAfter([&] {
    ASSERT_TRUE(wait_until([&] { return focus_is(wizard.app_name); }));
    EXPECT_EQ(tab_into_and_type(wizard.version, "Q"), "Q");
    EXPECT_EQ(tab_into_and_type(wizard.app_name, "Q", /*backward=*/true), "Q");
    wizard.app_name->ChangeValue("My Application");
    wizard.version->SetFocus();
    pump_events();
    EXPECT_EQ(tab_into_and_type(wizard.app_name, "Q"), "Q") << "round the buttons and back";
    wizard.EndModal(wxID_CANCEL);
  });
  wizard.RunWizard(wizard.first_page());

  const FileEntry file{.source = "bin\\app.exe", .flags = "ignoreversion customflag"};
  DataclassDialog<FileEntry> add_file(nullptr, "Add File", file);
  const RegistryEntry key{.subkey = "Software\\Demo", .value_name = "Path"};
  DataclassDialog<RegistryEntry> edit_key(nullptr, "Edit Registry", key);
  ScriptDefineDialog define(nullptr, "public", "AppVer", "\"1.0\"");
  auto* flags = dynamic_cast<MultiValueEditor*>(add_file.control("flags"));
  ASSERT_NE(flags, nullptr);
  ASSERT_EQ(flags->custom->GetValue(), "customflag");
  const std::tuple<wxDialog*, wxWindow*, bool> cases[] = {
      {&add_file, add_file.control("destination"), false},
      {&add_file, flags->custom, false},
      {&edit_key, edit_key.control("value_name"), false},
      {&define, define.value, false},
      {&define, define.name, true}};
  for (const auto& [dialog, field, backward] : cases) {
    SCOPED_TRACE(field->GetName().utf8_string());
    show_active(dialog);
    // Under wine the first window activated after a modal one has ended may be left without a
    // focus; what is tested starts from a control inside the dialog.
    if (!focus_is(dialog)) dialog->SetFocus();
    ASSERT_TRUE(wait_until([&] { return focus_is(dialog); })) << "the dialog takes the focus";
    auto* text = dynamic_cast<wxTextCtrl*>(field);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(tab_into_and_type(text, "Q", backward), "Q");
    dialog->Hide();
  }
}

// The main window: Tab from the category list into the page's first field.
TEST(WindowsKeyboard, TabFromTheCategoriesIntoAFilledFieldSelectsItsText) {
  ShownMainFrame shown("Advanced");
  MainFrame* frame = shown.frame;
  frame->app_name->ChangeValue("My Application");
  frame->category_list->SetFocus();
  pump_events();
  EXPECT_EQ(windows_testing::tab_into_and_type(frame->app_name, "Q"), "Q");
}

// A list reached with Tab without a selection, its first row current (as a refill leaves it) or
// no row current at all (as a list filled anew is), selects the current row: Down then moves on
// and Enter opens the row.
TEST(WindowsKeyboard, AListReachedWithTabSelectsItsCurrentRow) {
  for (const bool first_row_current : {true, false}) {
    SCOPED_TRACE(first_row_current ? "first row current" : "no row current");
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Keyboard");
    auto* panel = new wxPanel(frame);
    auto* button = set_name(new wxButton(panel, wxID_ANY, "First"), "First button");
    auto* list = set_name(new ReportList(panel, wxID_ANY, wxDefaultPosition, wxSize(300, 200),
                                         wxLC_REPORT | wxLC_SINGLE_SEL),
                          "Files entries");
    list->AppendColumn("Source");
    for (const char* row : {"a.exe", "b.dll", "c.txt"}) list->InsertItem(list->GetItemCount(), row);
    if (first_row_current) list->Focus(0);
    long activated = -1;
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED,
               [&](wxListEvent& event) { activated = event.GetIndex(); });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(button);
    sizer->Add(list, 1, wxEXPAND);
    panel->SetSizer(sizer);
    show_active(frame);
    button->SetFocus();
    pump_events();
    ASSERT_EQ(list->GetFirstSelected(), -1);

    press(WXK_TAB);
    ASSERT_TRUE(wait_until([&] { return focus_is(list); }));
    EXPECT_EQ(list->GetFirstSelected(), 0);
    EXPECT_EQ(list->GetFocusedItem(), 0);
    press(WXK_DOWN);
    EXPECT_TRUE(wait_until([&] { return list->GetFirstSelected() == 1; }));
    EXPECT_EQ(list->GetFocusedItem(), 1);
    press(WXK_RETURN);
    EXPECT_TRUE(wait_until([&] { return activated == 1; }));
    frame->Destroy();
    pump_events();
  }
}

// Alt and a title's letter open its menu, and the letter of an item chooses it, as in every
// Windows program: File, View, Build and Help each by its first letter.
TEST(WindowsKeyboard, AltAndTheMenuLetterThenTheItemLetterReachTheCommand) {
  ShownMainFrame shown;
  MainFrame* frame = shown.frame;
  frame->category_list->SetFocus();
  pump_events();
  const std::tuple<int, int, int> cases[] = {
      {'F', 'A', wxID_SAVEAS},
      {'V', 'A', frame->ID_ADVANCED},
      {'B', 'L', frame->ID_CLEAN_OUTPUT},
      {'H', 'O', frame->ID_OPEN_LOG},
  };
  for (const auto& [title, item, id] : cases) {
    std::vector<int> received;
    auto record = [&](wxCommandEvent& event) { received.push_back(event.GetId()); };
    for (const auto& each : cases) frame->Bind(wxEVT_MENU, record, std::get<2>(each));
    // Both at once: the menu, once open, takes its keys in a loop of its own.
    wxUIActionSimulator keys;
    keys.Char(title, wxMOD_ALT);
    keys.Char(item);
    wait_until([&] { return !received.empty(); });
    for (const auto& each : cases) frame->Unbind(wxEVT_MENU, record, std::get<2>(each));
    // The command was caught before it acted: the mode's radio item goes back to Basic.
    frame->GetMenuBar()->Check(frame->ID_BASIC, true);
    EXPECT_EQ(received, std::vector<int>{id}) << "Alt+" << char(title) << " " << char(item);
  }
}

// A dialog or a wizard page that opens on a filled field opens with its text selected, as Tab
// leaves it, and typing replaces it: the wizard on its name, the entry editor on its first
// field, the constant's dialog on its name.
TEST(WindowsKeyboard, AFilledFieldADialogOrPageOpensOnHasItsTextSelected) {
  const auto selected_whole = [](wxTextCtrl* field) {
    long from = -1, to = -1;
    field->GetSelection(&from, &to);
    return from == 0 && to == field->GetLastPosition() && to > 0;
  };
  ProjectWizard wizard(nullptr);
  wizard.CallAfter([&] {
    ASSERT_TRUE(wait_until([&] { return focus_is(wizard.app_name); }));
    EXPECT_TRUE(wait_until([&] { return selected_whole(wizard.app_name); }));
    wxUIActionSimulator().Text("Zed");
    EXPECT_TRUE(wait_until([&] { return wizard.app_name->GetValue() == "Zed"; }))
        << wizard.app_name->GetValue();
    wizard.EndModal(wxID_CANCEL);
  });
  wizard.RunWizard(wizard.first_page());

  // Each made as it is about to open, as the program does.
  const std::function<std::pair<wxDialog*, wxTextCtrl*>()> dialogs[] = {
      [] {
        auto* dialog =
            new DataclassDialog(nullptr, "Edit File", FileEntry{.source = "bin\\app.exe"});
        return std::pair<wxDialog*, wxTextCtrl*>(
            dialog, dynamic_cast<wxTextCtrl*>(dialog->control("source")));
      },
      [] {
        auto* dialog = new ScriptDefineDialog(nullptr, "public", "AppVer", "\"1.0\"");
        return std::pair<wxDialog*, wxTextCtrl*>(dialog, dialog->name);
      }};
  for (const auto& make : dialogs) {
    const auto [dialog, field] = make();
    ASSERT_NE(field, nullptr);
    SCOPED_TRACE(field->GetName().utf8_string());
    show_active(dialog);
    ASSERT_TRUE(wait_until([&] { return focus_is(field); }));
    EXPECT_TRUE(wait_until([&] { return selected_whole(field); }));
    wxUIActionSimulator().Text("Zed");
    EXPECT_TRUE(wait_until([&] { return field->GetValue() == "Zed"; })) << field->GetValue();
    dialog->Destroy();
    pump_events();
  }
}

// The start-up dialog's recent projects: Tab into the list without a selection selects its first
// row, which a screen reader hears selected; Down moves on; Enter opens the project.
TEST(WindowsKeyboard, TabIntoTheRecentProjectsSelectsARowAndEnterOpensIt) {
  // Files that exist: a missing one is reported instead of opened.
  testing::TempDir projects;
  testing::write_file(projects.host() / "alpha.json", "{}");
  testing::write_file(projects.host() / "beta.json", "{}");
  const std::vector<std::string> recent = {projects.win("alpha.json"), projects.win("beta.json")};
  StartupDialog dialog(nullptr, recent);
  FocusedObject arrived;
  dialog.CallAfter([&] {
    dialog.open_button->SetFocus();
    ASSERT_TRUE(wait_until([&] { return focus_is(dialog.open_button); }));
    press(WXK_TAB);
    ASSERT_TRUE(wait_until([&] { return focus_is(dialog.recent); }));
    EXPECT_TRUE(wait_until([&] { return dialog.recent->GetSelection() == 0; }));
    arrived = read_focused_object(&dialog);
    press(WXK_DOWN);
    EXPECT_TRUE(wait_until([&] { return dialog.recent->GetSelection() == 1; }));
    press(WXK_RETURN);
    ends_by_itself(dialog);
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(dialog.action, "open");
  EXPECT_EQ(dialog.selected_path, recent[1]);
  EXPECT_TRUE(heard_on_row(arrived, dialog.recent, "Recent projects", recent[0],
                           STATE_SELECTED | STATE_FOCUSED));
}

// Enter on a row of the program's report list performs the row's default action wherever the
// list is used: recovering the project in the recovery dialog, editing the constant in the
// script constants editor.
TEST(WindowsKeyboard, EnterOnAListRowPerformsItsDefaultAction) {
  RecoveryDialog recovery(nullptr, {{"Alpha", "Z:\\a.autosave.json"},
                                     {"Beta", "Z:\\b.autosave.json"}});
  recovery.CallAfter([&] {
    ASSERT_TRUE(wait_until([&] { return focus_is(recovery.projects); }));
    press(WXK_DOWN);
    EXPECT_TRUE(wait_until([&] { return recovery.projects->GetFirstSelected() == 1; }));
    press(WXK_RETURN);
    ends_by_itself(recovery);
  });
  EXPECT_EQ(recovery.ShowModal(), wxID_OK);
  EXPECT_EQ(recovery.selected_index, 1);

  auto* frame = new wxFrame(nullptr, wxID_ANY, "Keyboard");
  auto* editor = new ScriptDefinesEditor(frame, "#define AppVer \"1.0\"");
  show_active(frame);
  editor->list->SetFocus();
  ASSERT_TRUE(wait_until([&] { return focus_is(editor->list); }));
  ASSERT_EQ(editor->list->GetFirstSelected(), 0);
  // The edit dialog that Enter opens is seen as it opens and answered with Cancel.
  class SeeDialogs : public wxModalDialogHook {
   public:
    std::vector<wxString> titles;

   protected:
    int Enter(wxDialog* dialog) override {
      titles.push_back(dialog->GetTitle());
      return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
  } opened;
  opened.Register();
  press(WXK_RETURN);
  wait_until([&] { return !opened.titles.empty(); });
  opened.Unregister();
  EXPECT_EQ(opened.titles, std::vector<wxString>{"Script constant"});
  frame->Destroy();
  pump_events();
}

// Clicks a button as the toolkit does.
void click(wxWindow* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

// Moves the wizard on with Next to its last page, giving the two answers it requires.
void to_last_page(ProjectWizard& wizard) {
  wizard.app_name->ChangeValue("Keyed App");
  wizard.source_folder->ChangeValue("C:\\Build\\App");
  for (size_t page = 0; page + 1 < wizard.pages.size(); ++page)
    click(wizard.FindWindow(wxID_FORWARD));
}

// On the wizard's last page the focus is in the review text and Finish is the default button:
// Enter there finishes the wizard (a second Enter answers its closing message).
TEST(WindowsKeyboard, EnterOnTheWizardsLastPagePressesFinish) {
  ProjectWizard wizard(nullptr);
  FocusedObject review;
  wizard.CallAfter([&] {
    to_last_page(wizard);
    ASSERT_EQ(wizard.GetCurrentPage(), wizard.pages.back());
    ASSERT_TRUE(wait_until([&] { return focus_is(wizard.summary); }));
    EXPECT_EQ(wizard.GetDefaultItem(), wizard.FindWindow(wxID_FORWARD));
    review = read_focused_object(&wizard);
    wxUIActionSimulator keys;
    keys.Char(WXK_RETURN);
    keys.Char(WXK_RETURN);
    ends_by_itself(wizard);
  });
  EXPECT_TRUE(wizard.RunWizard(wizard.first_page()));
  EXPECT_EQ(review.window, wizard.summary->GetHWND());
  EXPECT_EQ(review.role, ROLE_TEXT);
  EXPECT_EQ(review.name, "Project wizard summary");
}

// "Wizard complete" tells the user that the focus moves to the Categories list: after the
// wizard, whichever control had the focus before (here the build log, after F8), it is there,
// on the selected category.
TEST(WindowsKeyboard, AfterTheWizardTheFocusIsOnTheCategories) {
  ShownMainFrame shown;
  MainFrame* frame = shown.frame;
  frame->category_list->SetFocus();
  pump_events();
  press(WXK_F8);
  ASSERT_TRUE(wait_until([&] { return focus_is(frame->build_log); }));
  frame->CallAfter([frame] {
    for (wxWindow* top : wxTopLevelWindows)
      if (auto* wizard = dynamic_cast<ProjectWizard*>(top)) {
        wait_until([&] { return wizard->IsShownOnScreen(); });
        to_last_page(*wizard);
        wxUIActionSimulator().Char(WXK_RETURN);  // answers the closing message
        click(wizard->FindWindow(wxID_FORWARD));
      }
  });
  wxCommandEvent wizard_command(wxEVT_MENU, frame->ID_WIZARD);
  frame->ProcessWindowEvent(wizard_command);
  EXPECT_EQ(frame->project.app_name, "Keyed App");
  EXPECT_TRUE(wait_until([&] { return focus_is(frame->category_list); }));
  EXPECT_TRUE(heard_on_row(read_focused_object(frame), frame->category_list,
                           "Installer categories", "Project", STATE_SELECTED | STATE_FOCUSED));
}

TEST(WindowsKeyboard, ArrowsInARadioGroupSelect) {
  StartupDialog dialog(nullptr, {}, "Basic");
  show_active(&dialog);
  dialog.mode->SetFocus();
  pump_events();
  ASSERT_EQ(dialog.mode->GetSelection(), 0);

  press(WXK_RIGHT);
  EXPECT_TRUE(wait_until([&] { return dialog.mode->GetSelection() == 1; }));
  EXPECT_EQ(dialog.get_mode(), "Advanced");
  press(WXK_LEFT);
  EXPECT_TRUE(wait_until([&] { return dialog.mode->GetSelection() == 0; }));
  dialog.Hide();
}

TEST(WindowsKeyboard, OkBeforeCancelAndOneTabStopPerEditableComboBox) {
  DataclassDialog<FileEntry> dialog(nullptr, "Add File", FileEntry{}, {},
                                    {{"sign_mode", {"Do not sign", "Sign file"}}});
  show_active(&dialog);
  auto* ok = wxWindow::FindWindowById(wxID_OK, &dialog);
  auto* cancel = wxWindow::FindWindowById(wxID_CANCEL, &dialog);
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_LT(ok->GetScreenPosition().x, cancel->GetScreenPosition().x);
  ok->SetFocus();
  pump_events();
  press(WXK_TAB);
  EXPECT_TRUE(wait_until([&] { return focus_is(cancel); }));

  auto* combo = windows_testing::find_inside<wxComboBox>(&dialog);
  ASSERT_NE(combo, nullptr);
  combo->SetFocus();
  ASSERT_TRUE(wait_until([&] { return focus_is(combo); }));
  press(WXK_TAB);
  EXPECT_TRUE(wait_until([&] { return !focus_is(combo); }))
      << "one Tab leaves the combo box";
  dialog.Hide();
}

}  // namespace
}  // namespace vellumark
