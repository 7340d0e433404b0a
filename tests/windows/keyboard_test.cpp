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
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/msw/private.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/main_frame.h"
#include "app/recovery_dialog.h"
#include "app/startup_dialog.h"
#include "model/model.h"
#include "model/runtime_paths.h"
#include "platform/process.h"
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

// The shown top-level window of kind W, or nullptr.
template <class W>
W* shown_window() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* found = dynamic_cast<W*>(window); found && found->IsShown()) return found;
  return nullptr;
}

// Keys typed as a user types them, each once the program shows what it waits for, from a timer
// that runs in whichever loop is running: the modal loops of the program's dialogs included.
class KeyScript {
 public:
  struct Step {
    const char* when;            // what the user waits for
    std::function<bool()> ready;  // whether the program shows it
    std::function<void()> act;    // the keys then
  };
  explicit KeyScript(std::vector<Step> steps) : steps_(std::move(steps)) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      if (busy_ || next_ >= steps_.size() || !steps_[next_].ready()) return;
      busy_ = true;
      steps_[next_++].act();
      busy_ = false;
    });
    timer_.Start(50);
  }
  /// No more ticks: from here on nothing but the keys already typed moves the program on.
  void stop() { timer_.Stop(); }
  ::testing::AssertionResult all_done() const {
    if (next_ == steps_.size()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "stopped waiting for " << steps_[next_].when;
  }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  bool busy_ = false;
  wxTimer timer_;
};

auto key(int code) {
  return [code] { wxUIActionSimulator().Char(code); };
}
auto type(const char* text) {
  return [text] { wxUIActionSimulator().Text(text); };
}

// The title of `window`, asked from another thread without waiting on a thread that does not
// answer: "" then.
std::string title_of_window(HWND window) {
  wchar_t title[64] = L"";
  DWORD_PTR length = 0;
  if (window)
    ::SendMessageTimeoutW(window, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(title),
                          SMTO_ABORTIFHUNG | SMTO_BLOCK, 1000, &length);
  return wxString(title).utf8_string();
}

// The program as it starts with no settings: the start-up dialog, the wizard chosen there with
// the keyboard and finished with Enter on every page, as a user types. The closing box is heard
// (read through MSAA from another process: the focus on its OK, in a window titled "Wizard
// complete") and stays until it is answered, and the main window then has the focus on its
// categories. After the last Enter nothing but the user's keys moves the program on: no timer
// of the test, no message from elsewhere wakes a loop that waits for one. A dialog opened there
// afterwards gives the focus back to the window when it closes with OK.
TEST(WindowsKeyboard, TheWizardFromTheStartUpDialogFinishedByEnterEndsInTheMainWindow) {
  testing::TempDir data;
  testing::ScopedEnv appdata("APPDATA", data.win());
  const auto on_page = [](int page, wxWindow* (*field)(ProjectWizard&)) {
    return [page, field] {
      auto* wizard = shown_window<ProjectWizard>();
      return wizard && wizard->GetCurrentPage() == wizard->pages[page] && focus_is(field(*wizard));
    };
  };
  const auto holds = [](wxTextCtrl* (*field)(ProjectWizard&), const char* text) {
    return [field, text] {
      auto* wizard = shown_window<ProjectWizard>();
      return wizard && field(*wizard)->GetValue() == text;
    };
  };
  std::atomic<bool> last_key = false;
  std::unique_ptr<KeyScript> script;
  script = std::make_unique<KeyScript>(std::vector<KeyScript::Step>{
      {"the start-up dialog", [] { return shown_window<StartupDialog>() != nullptr; },
       key(WXK_TAB)},
      {"the wizard button",
       [] {
         auto* dialog = shown_window<StartupDialog>();
         return dialog && focus_is(dialog->wizard_button);
       },
       key(WXK_RETURN)},
      {"page 1", on_page(0, [](ProjectWizard& w) -> wxWindow* { return w.app_name; }),
       type("Keyed")},
      {"the name typed", holds([](ProjectWizard& w) { return w.app_name; }, "Keyed"),
       key(WXK_RETURN)},
      {"page 2", on_page(1, [](ProjectWizard& w) -> wxWindow* { return w.source_folder; }),
       type("C:\\App")},
      {"the folder typed", holds([](ProjectWizard& w) { return w.source_folder; }, "C:\\App"),
       key(WXK_RETURN)},
      {"page 3", on_page(2, [](ProjectWizard& w) -> wxWindow* { return w.scope; }),
       key(WXK_RETURN)},
      {"page 4", on_page(3, [](ProjectWizard& w) -> wxWindow* { return w.start_menu; }),
       key(WXK_RETURN)},
      {"page 5", on_page(4, [](ProjectWizard& w) -> wxWindow* { return w.summary; }),
       [&] {
         script->stop();
         last_key = true;
         wxUIActionSimulator().Char(WXK_RETURN);
       }},
  });
  // From here on another thread plays the user, who sees the box, hears it, and answers it with
  // Enter; it wakes a loop left waiting for a message, and the test fails.
  const DWORD gui = ::GetCurrentThreadId();
  std::atomic<bool> started = false, woken = false;
  std::string box_title, box_heard, left_waiting;
  std::thread user([&] {
    const auto wait = [](const std::function<bool()>& done) {
      for (int i = 0; i < 600 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return done();
    };
    const auto focus_root = [gui] {
      GUITHREADINFO info{};
      info.cbSize = sizeof info;
      return ::GetGUIThreadInfo(gui, &info) && info.hwndFocus ? ::GetAncestor(info.hwndFocus, GA_ROOT)
                                                              : HWND{};
    };
    const auto title_of = [](HWND window) { return title_of_window(window); };
    if (wait([&] { return last_key.load() || started.load(); }) && !started &&
        wait([&] { return title_of(focus_root()) == "Wizard complete" || started.load(); }) &&
        !started) {
      const HWND box = focus_root();
      box_title = title_of(box);
      // msaa_focus.exe reads the focused object as a screen reader does; the box's own loop
      // answers it.
      const std::string folder = application_directory();
      auto reader = Process::start(
          {folder + "\\msaa_focus.exe", std::to_string(reinterpret_cast<std::uintptr_t>(box))},
          folder);
      std::atomic<bool> read = false;
      std::thread stop_reading([&] {
        if (!wait([&] { return read.load(); })) reader->terminate();
      });
      reader->read_until_exit([&](const std::string& line) { box_heard += line; });
      read = true;
      stop_reading.join();
      ::keybd_event(VK_RETURN, 0, 0, 0);
      ::keybd_event(VK_RETURN, 0, KEYEVENTF_KEYUP, 0);
    }
    if (!wait([&] { return started.load(); })) {
      // What the program shows then, and a message for each of its windows, to wake whichever
      // loop waits: the loop of a box no one can see takes the thread's own.
      woken = true;
      ::EnumThreadWindows(
          gui,
          [](HWND window, LPARAM data) {
            *reinterpret_cast<std::string*>(data) +=
                "\n  \"" + title_of_window(window) + "\"" +
                (::IsWindowVisible(window) ? " shown" : " hidden");
            ::PostMessageW(window, WM_NULL, 0, 0);
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&left_waiting));
      ::PostThreadMessageW(gui, WM_NULL, 0, 0);
      for (int i = 0; i < 600 && !started; ++i) {
        ::keybd_event(VK_RETURN, 0, 0, 0);
        ::keybd_event(VK_RETURN, 0, KEYEVENTF_KEYUP, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
    }
  });
  // As the program starts: the dialog stays, hidden, while the window it chose is made.
  StartupDialog dialog(nullptr, {}, "Basic", data.win("settings.json"));
  MainFrame* frame = nullptr;
  if (dialog.ShowModal() == wxID_OK) {
    frame = new MainFrame({.startup_mode = dialog.get_mode(),
                           .startup_action = dialog.action,
                           .startup_path = dialog.selected_path,
                           .startup_template = dialog.selected_template,
                           .config_path = data.win("settings.json")});
    frame->Show();
  }
  started = true;
  user.join();
  script->stop();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(script->all_done());
  EXPECT_FALSE(woken) << "the program waited for a message after the last key, its windows:"
                      << left_waiting;
  EXPECT_EQ(box_title, "Wizard complete") << "the box was not seen";
  // The focused object's role, name and states: the box's OK button.
  EXPECT_NE(box_heard.find("\tOK\t"), std::string::npos) << box_heard;
  EXPECT_EQ(frame->project.app_name, "Keyed");
  EXPECT_TRUE(wait_until([&] { return focus_is(frame->category_list); }));
  EXPECT_TRUE(heard_on_row(read_focused_object(frame), frame->category_list,
                           "Installer categories", "Project", STATE_SELECTED | STATE_FOCUSED));

  // A file added with the keyboard, the entry's dialog ended with Enter.
  ASSERT_TRUE(frame->_select_category("Files"));
  wxWindow* add = wxWindow::FindWindowByName("Add files entry", frame);
  ASSERT_NE(add, nullptr);
  frame->_focus_on_page(add);
  ASSERT_TRUE(wait_until([&] { return focus_is(add); }));
  KeyScript adding({
      {"the dialog on its first field",
       [] {
         auto* editor = shown_window<DataclassDialogBase>();
         return editor && focus_is(editor->control("source"));
       },
       type("C:\\App\\a.exe")},
      {"the source typed",
       [] {
         auto* editor = shown_window<DataclassDialogBase>();
         auto* source = editor ? dynamic_cast<wxTextCtrl*>(editor->control("source")) : nullptr;
         return source && source->GetValue() == "C:\\App\\a.exe";
       },
       key(WXK_RETURN)},
  });
  press(WXK_RETURN);
  EXPECT_TRUE(wait_until([&] { return frame->project.files.size() == 2; }));
  adding.stop();
  EXPECT_TRUE(adding.all_done());
  EXPECT_TRUE(wait_until([&] { return focus_is(frame); })) << "the focus left the window";
  EXPECT_TRUE(::IsChild(static_cast<HWND>(frame->GetHWND()),
                        static_cast<HWND>(read_focused_object(frame).window)))
      << "a screen reader finds the focus outside the window";
  frame->dirty = false;
  frame->Destroy();
  pump_events();
}

// The focus of an editable drop-down is in the field inside it, which a screen reader reads by
// the drop-down's name: the main window's, the file editor's code signing, the Registry editor's
// root (where it opens) and value type.
TEST(WindowsKeyboard, TheFocusedFieldOfAnEditableDropDownIsHeardByItsName) {
  ShownMainFrame shown("Advanced");
  MainFrame* frame = shown.frame;
  const auto heard_by_its_name = [](wxWindow* top, wxWindow* combo) {
    const FocusedObject focused = read_focused_object(top);
    if (focused.window == combo->GetHWND() || focused.role != ROLE_TEXT)
      return ::testing::AssertionFailure() << "the focus is not in the field inside";
    if (focused.name != combo->GetName().utf8_string())
      return ::testing::AssertionFailure() << "heard as \"" << focused.name << "\"";
    return ::testing::AssertionSuccess();
  };
  frame->_focus_on_page(frame->min_version);
  ASSERT_TRUE(wait_until([&] { return focus_is(frame->min_version); }));
  EXPECT_TRUE(heard_by_its_name(frame, frame->min_version)) << "Minimum Windows version";

  const struct {
    const char* section;
    std::vector<const char*> fields;  // the first where the editor opens, the others by Tab
  } editors[] = {{"Files", {"source", "sign_mode"}}, {"Registry", {"root", "value_type"}}};
  for (const auto& editor_case : editors) {
    SCOPED_TRACE(editor_case.section);
    bool read = false;
    frame->CallAfter([&] {
      auto* editor = shown_window<DataclassDialogBase>();
      ASSERT_NE(editor, nullptr);
      ASSERT_TRUE(wait_until([&] { return focus_is(editor->control(editor_case.fields[0])); }));
      for (const char* field : editor_case.fields) {
        SCOPED_TRACE(field);
        wxWindow* control = editor->control(field);
        for (int tabs = 0; tabs < 30 && !focus_is(control); ++tabs) press(WXK_TAB);
        ASSERT_TRUE(focus_is(control));
        if (dynamic_cast<wxComboBox*>(control)) EXPECT_TRUE(heard_by_its_name(editor, control));
      }
      read = true;
      editor->EndModal(wxID_CANCEL);
    });
    wxCommandEvent event;
    frame->on_entry_add(event, editor_case.section, "add");
    EXPECT_TRUE(read);
  }
}

// Escape in the start-up dialog does what closing it does, wherever the focus is in it.
TEST(WindowsKeyboard, EscapeClosesTheStartUpDialog) {
  for (const bool in_the_list : {false, true}) {
    SCOPED_TRACE(in_the_list ? "in the recent projects" : "in the mode group");
    StartupDialog dialog(nullptr, {"Z:\\projects\\alpha.json"});
    bool ended = false;
    dialog.CallAfter([&] {
      wxWindow* start = in_the_list ? static_cast<wxWindow*>(dialog.recent) : dialog.mode;
      start->SetFocus();
      ASSERT_TRUE(wait_until([&] { return focus_is(start); }));
      press(WXK_ESCAPE);
      // Ended, with the answer of the close box; the loop itself ends once this code is done.
      ended = wait_until([&] { return dialog.GetReturnCode() == wxID_CANCEL; });
      if (!ended) dialog.EndModal(wxID_OK);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(ended);
  }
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
