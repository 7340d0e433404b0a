// What a Windows screen reader reads of the program's windows through MSAA, from another
// process: every control a user reaches with the keyboard is heard by the name the program
// gives it, dialogs are dialogs, notes are read by their content with their name as description;
// and, in the program's own process, where MSAA says each focused control lies.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/control.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "app/recovery_dialog.h"
#include "app/startup_dialog.h"
#include "app/text_view.h"
#include "ui/dialogs.h"
#include "ui/wizard.h"
#include "support/test_support.h"
#include "windows_gui.h"

// The system's header as wxWidgets wants it (its macros renaming GetClassInfo and the like
// undone), then MSAA's.
#include <wx/msw/wrapwin.h>
#include <oleacc.h>

namespace vellumark {
namespace {

using windows_testing::msaa_location;
using windows_testing::msaa_of;
using windows_testing::MsaaWindow;
using windows_testing::pump_events;
using windows_testing::read_msaa;
using windows_testing::show_active;

constexpr const char* ROLE_DIALOG = "18";

// The windows inside `window` that take the keyboard focus, shown and enabled, as the Tab key
// meets them.
void collect_focusable(wxWindow* window, std::vector<wxWindow*>& out) {
  for (wxWindow* child : window->GetChildren()) {
    if (child->IsTopLevel()) continue;
    if (child->IsShownOnScreen() && child->IsEnabled() && child->AcceptsFocusFromKeyboard())
      out.push_back(child);
    collect_focusable(child, out);
  }
}

void collect_all(wxWindow* window, std::vector<wxWindow*>& out) {
  out.push_back(window);
  for (wxWindow* child : window->GetChildren()) collect_all(child, out);
}

std::string describe(const wxWindow* window) {
  return std::string(wxString(window->GetClassInfo()->GetClassName()).utf8_string()) + " '" +
         window->GetName().utf8_string() + "' labelled '" + window->GetLabel().utf8_string() + "'";
}

// Every focusable control of `top` reads, through MSAA, the name the program gave it, or, where
// the program leaves the name to the system (a dialog's OK and Cancel), its label; the system's
// own windows inside controls that take the focus (the option buttons of a radio box) are read
// by a name of their own. Returns how many controls were checked.
size_t expect_focusable_named(wxWindow* top, const std::vector<MsaaWindow>& windows) {
  std::vector<wxWindow*> focusable;
  collect_focusable(top, focusable);
  for (wxWindow* window : focusable) {
    const MsaaWindow read = msaa_of(windows, window);
    // A window the program named has the accessible object that answers the name.
    const wxString expected = window->GetAccessible()
                                  ? window->GetName()
                                  : wxControl::RemoveMnemonics(window->GetLabel());
    EXPECT_FALSE(expected.empty()) << describe(window);
    EXPECT_EQ(read.name, expected.utf8_string()) << describe(window);
  }
  std::vector<wxWindow*> all;
  collect_all(top, all);
  for (const MsaaWindow& read : windows) {
    if (!read.tab_stop || !read.visible || !read.enabled) continue;
    if (std::any_of(all.begin(), all.end(),
                    [&](const wxWindow* window) { return window->GetHWND() == read.handle; }))
      continue;
    EXPECT_FALSE(read.name.empty() || read.name[0] == '!')
        << "a focusable window of the system's, inside " << describe(top) << ", reads '"
        << read.name << "'";
  }
  return focusable.size();
}

TEST(MsaaNames, StartupDialog) {
  StartupDialog dialog(nullptr, {"C:\\Projects\\Demo.vmproj"}, "Basic");
  show_active(&dialog);
  const auto windows = read_msaa(&dialog);

  EXPECT_GE(expect_focusable_named(&dialog, windows), 7u);
  EXPECT_EQ(msaa_of(windows, &dialog).role, ROLE_DIALOG);
  EXPECT_EQ(msaa_of(windows, &dialog).name, "Welcome to Vellumark");
  EXPECT_EQ(msaa_of(windows, dialog.recent).name, "Recent projects");
  EXPECT_EQ(msaa_of(windows, dialog.open_button).name, "Open project");
  EXPECT_EQ(msaa_of(windows, dialog.continue_button).name, "Continue to main window");
  EXPECT_EQ(msaa_of(windows, dialog.mode).name, "Interface mode");
  // The question is read as it stands; its name describes it.
  auto* question = windows_testing::find_inside<wxStaticText>(&dialog);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(msaa_of(windows, question).name, "What would you like to do?");
  EXPECT_EQ(msaa_of(windows, question).description, "Startup question");
  dialog.Hide();
}

// Every dialog of the program is heard by the title it shows, as a dialog: the role is the
// screen reader's to say, and a name that says it again is heard as "… dialog dialog".
TEST(MsaaNames, EveryDialogIsHeardByItsTitle) {
  const std::function<wxDialog*()> makers[] = {
      [] { return new StartupDialog(nullptr, {}, "Basic"); },
      [] { return new RecoveryDialog(nullptr, {{"Alpha", "Z:\\a.autosave.json"}}); },
      [] { return new DataclassDialog(nullptr, "Add File", FileEntry{}); },
      [] { return new ScriptDefineDialog(nullptr); },
      [] { return new ProjectWizard(nullptr); },
      [] { return template_chooser(nullptr, "Choose a template:", "Project template").release(); },
      [] {
        return make_text_view(nullptr, "ISS preview", wxSize(300, 200), "; a script",
                              wxTE_MULTILINE | wxTE_READONLY, "Generated ISS preview")
            .dialog;
      },
  };
  for (const auto& make : makers) {
    wxDialog* dialog = make();
    SCOPED_TRACE(dialog->GetTitle().utf8_string());
    show_active(dialog);
    const auto windows = read_msaa(dialog);
    EXPECT_EQ(msaa_of(windows, dialog).role, ROLE_DIALOG);
    EXPECT_EQ(msaa_of(windows, dialog).name, dialog->GetTitle().utf8_string());
    dialog->Destroy();
    pump_events();
  }
}

class MsaaMainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    MainFrameArgs args;
    args.startup_mode = "Advanced";
    args.config_path = data.win("settings.json");
    frame = new MainFrame(args);
    show_active(frame);
  }
  void TearDown() override {
    frame->Destroy();
    pump_events();
  }
  testing::TempDir data;
  testing::ScopedEnv appdata{"APPDATA", data.win()};
  MainFrame* frame = nullptr;
};

TEST_F(MsaaMainWindow, CategoryListStatusBarAndEveryPage) {
  for (size_t page = 0; page < MainFrame::ALL_CATEGORIES.size(); ++page) {
    const std::string category(MainFrame::ALL_CATEGORIES[page]);
    SCOPED_TRACE("page " + category);
    frame->category_list->Select(static_cast<long>(page));
    pump_events();
    ASSERT_EQ(frame->book->GetSelection(), static_cast<int>(page));
    const auto windows = read_msaa(frame);

    // The list and the page's own controls, at the least one of them.
    EXPECT_GE(expect_focusable_named(frame, windows), 2u);
    EXPECT_EQ(msaa_of(windows, frame->category_list).name, "Installer categories");
    EXPECT_NE(msaa_of(windows, frame).role, ROLE_DIALOG);
    // The status bar is read by what it shows; its name describes it.
    const MsaaWindow status = msaa_of(windows, frame->status);
    EXPECT_EQ(status.name, frame->status->GetStatusText(0).utf8_string());
    EXPECT_FALSE(status.name.empty());
    EXPECT_EQ(status.description, "Application status");
  }
}

TEST_F(MsaaMainWindow, EntryEditorDialog) {
  frame->category_list->Select(2);  // Files
  pump_events();
  bool read = false;
  frame->CallAfter([&] {
    wxDialog* editor = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
      if (auto* dialog = wxDynamicCast(window, wxDialog); dialog && dialog->IsModal())
        editor = dialog;
    ASSERT_NE(editor, nullptr);
    const auto windows = read_msaa(editor);
    EXPECT_GE(expect_focusable_named(editor, windows), 5u);
    EXPECT_EQ(msaa_of(windows, editor).role, ROLE_DIALOG);
    EXPECT_EQ(msaa_of(windows, editor).name, editor->GetName().utf8_string());
    read = true;
    editor->EndModal(wxID_CANCEL);
  });
  wxCommandEvent event;
  frame->on_entry_add(event, "Files", "add");
  EXPECT_TRUE(read);
}

// The build's progress dialog is the program's own: named, a dialog, and its one button is
// Cancel, which is what Escape presses there and which stops the build.
TEST_F(MsaaMainWindow, BuildProgressDialog) {
  frame->_set_build_running(true);
  wxGenericProgressDialog* dialog = frame->build_progress_dialog.get();
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(dialog->GetHWND());
  show_active(dialog);
  const auto windows = read_msaa(dialog);
  EXPECT_EQ(msaa_of(windows, dialog).role, ROLE_DIALOG);
  EXPECT_EQ(msaa_of(windows, dialog).name, "Compiling installer");
  std::vector<wxWindow*> all;
  collect_all(dialog, all);
  std::vector<wxButton*> buttons;
  for (wxWindow* window : all)
    if (auto* button = wxDynamicCast(window, wxButton)) buttons.push_back(button);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->GetId(), wxID_CANCEL);
  EXPECT_TRUE(buttons[0]->IsEnabled());

  windows_testing::press(WXK_ESCAPE);
  EXPECT_TRUE(windows_testing::wait_until([&] { return frame->build_cancel_event.load(); }));
  frame->_set_build_running(false);
  EXPECT_FALSE(frame->build_progress_dialog);
}

std::string where(const wxRect& rect) {
  std::ostringstream out;
  out << "(" << rect.x << ", " << rect.y << ", " << rect.width << " x " << rect.height << ")";
  return out.str();
}

// At the window's own size every control of every page, focused as the program's commands
// focus it, lies where it can be seen: inside the visible part of its page, inside the window,
// and at least as high as it must be to be used.
TEST_F(MsaaMainWindow, EveryFocusedControlLiesInSightAtTheDefaultSize) {
  ASSERT_EQ(frame->GetSize(), wxSize(1120, 760));
  const std::map<wxWindow*, int> min_heights = {
      {frame->project_notes, 5 * frame->project_notes->GetCharHeight()},
      {frame->build_log, 12 * frame->build_log->GetCharHeight()},
      {frame->build_error_tree, 120},
  };
  const wxRect window = msaa_location(frame);
  size_t checked = 0;
  for (size_t index = 0; index < MainFrame::ALL_CATEGORIES.size(); ++index) {
    const std::string category(MainFrame::ALL_CATEGORIES[index]);
    ASSERT_TRUE(frame->_select_category(category));
    pump_events();
    wxWindow* page = frame->book->GetPage(index);
    std::vector<wxWindow*> controls;
    collect_focusable(page, controls);
    for (wxWindow* control : controls) {
      frame->_focus_on_page(control);
      pump_events();
      const wxRect view = msaa_location(page);
      const wxRect shown = msaa_location(control);
      // MSAA tells where the content is: a minimum size of the whole control, less its frame.
      const auto minimum = min_heights.find(control);
      const int min_height =
          minimum == min_heights.end()
              ? 12
              : minimum->second - (control->GetSize().y - control->GetClientSize().y);
      SCOPED_TRACE(category + ": " + describe(control) + " at " + where(shown) + ", page " +
                   where(view) + ", window " + where(window));
      EXPECT_TRUE(window.Contains(view));
      EXPECT_TRUE(view.Contains(shown));
      EXPECT_GE(shown.height, min_height);
      EXPECT_GE(shown.width, 12);
      ++checked;
    }
  }
  EXPECT_GE(checked, 100u);
}

}  // namespace
}  // namespace vellumark
