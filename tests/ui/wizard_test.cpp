// The new-project wizard, run for real: pages driven through their buttons and the keyboard,
// dialogs answered by a scripted hook, the finished project checked field by field and compiled.
#include "ui/wizard.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gui_harness.h"
#include "orca_listen.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "script/iss_generator.h"
#include "support/iss_compile.h"
#include "support/test_support.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace vellumark {
namespace {

using testing::Heard;
using testing::TempDir;

std::string utf8(const wxString& text) { return text.utf8_string(); }

using testing::wait_until;

/// A message box the wizard showed.
struct Shown {
  std::string message;
  std::string caption;
  long style = 0;
};

/// Answers the dialogs the wizard opens: message boxes are recorded and confirmed, folder and
/// file choosers take the next scripted answer (a host path, or nothing for Cancel). The wizard
/// itself is let through.
class DialogScript : public wxModalDialogHook {
 public:
  DialogScript() { Register(); }
  ~DialogScript() override { Unregister(); }

  std::vector<Shown> messages;
  std::deque<std::optional<std::string>> choices;
  std::vector<std::string> chooser_names;

 private:
  testing::AllowModalDialogs allow_;  // the wizard itself runs modally

  int Enter(wxDialog* dialog) override {
    if (dynamic_cast<ProjectWizard*>(dialog)) return wxID_NONE;
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
      messages.push_back(
          {utf8(box->GetMessage()), utf8(box->GetCaption()), box->GetMessageDialogStyle()});
      return wxID_OK;
    }
    if (dynamic_cast<wxDirDialog*>(dialog) || dynamic_cast<wxFileDialog*>(dialog)) {
      chooser_names.push_back(utf8(dialog->GetName()));
      if (choices.empty()) {
        ADD_FAILURE() << "unexpected chooser " << chooser_names.back();
        return wxID_CANCEL;
      }
      const std::optional<std::string> answer = choices.front();
      choices.pop_front();
      if (!answer) return wxID_CANCEL;
      // GTK's folder chooser reports only what the user accepted; the base keeps the answer.
      if (auto* dir = dynamic_cast<wxDirDialog*>(dialog))
        dir->wxDirDialogBase::SetPath(wxString::FromUTF8(*answer));
      if (auto* file = dynamic_cast<wxFileDialog*>(dialog)) {
        // GTK's file chooser takes the selection in asynchronously.
        file->SetPath(wxString::FromUTF8(*answer));
        wait_until([&] { return utf8(file->GetPath()) == *answer; });
      }
      return wxID_OK;
    }
    ADD_FAILURE() << "unexpected dialog " << utf8(dialog->GetTitle());
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};

/// Clicks a button of the wizard as the toolkit does.
void press(wxWindow* button) {
  ASSERT_NE(button, nullptr);
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

wxWindow* next_button(ProjectWizard& wizard) { return wizard.FindWindow(wxID_FORWARD); }
wxWindow* back_button(ProjectWizard& wizard) { return wizard.FindWindow(wxID_BACKWARD); }
wxWindow* cancel_button(ProjectWizard& wizard) { return wizard.FindWindow(wxID_CANCEL); }

int page_index(ProjectWizard& wizard) {
  for (std::size_t i = 0; i < wizard.pages.size(); ++i)
    if (wizard.GetCurrentPage() == wizard.pages[i]) return static_cast<int>(i);
  return -1;
}

/// Runs the wizard modally; `script` runs inside its modal loop. A script that leaves the
/// wizard open fails the test and cancels it, so nothing hangs.
bool run(ProjectWizard& wizard, std::function<void()> script) {
  wizard.CallAfter([&wizard, script] {
    script();
    if (wizard.IsModal()) {
      ADD_FAILURE() << "the wizard is still open after its script";
      wizard.EndModal(wxID_CANCEL);
    }
  });
  return wizard.RunWizard(wizard.first_page());
}

/// Moves forward with Next, filling the two required answers on the way.
void next_to(ProjectWizard& wizard, int page) {
  while (page_index(wizard) < page) {
    const int before = page_index(wizard);
    if (before == 0 && trim(utf8(wizard.app_name->GetValue())).empty())
      wizard.app_name->SetValue("Filled App");
    if (before == 1 && trim(utf8(wizard.source_folder->GetValue())).empty())
      wizard.source_folder->SetValue("C:\\Build\\App");
    press(next_button(wizard));
    ASSERT_EQ(page_index(wizard), before + 1);
  }
}

void finish(ProjectWizard& wizard) {
  next_to(wizard, 4);
  press(next_button(wizard));
}

const char* const FINISHED_TEXT =
    "Setup is complete. After this message closes, the wizard will close and focus will move to "
    "the Categories list in the main window. Use the Up and Down Arrow keys to choose a "
    "category; focus will remain in that list until you press Tab.";

// ---------------------------------------------------------------------------------------------
// What the user meets: names, labels and initial values.

TEST(ProjectWizard, NamesEveryPageAndControlAndStartsFromTheProject) {
  ProjectWizard wizard(nullptr);
  EXPECT_EQ(wizard.GetTitle(), "Guided project setup");
  EXPECT_EQ(testing::accessible_name(&wizard), "Guided project setup");
  EXPECT_EQ(wizard.first_page(), wizard.pages[0]);

  const char* const page_names[] = {
      "Application details wizard page", "Application files wizard page",
      "Installation choices wizard page", "Shortcuts and launch wizard page",
      "Review project wizard page"};
  for (std::size_t i = 0; i < wizard.pages.size(); ++i) {
    EXPECT_EQ(testing::accessible_name(wizard.pages[i]), page_names[i]);
    EXPECT_EQ(wizard.pages[i]->GetPrev(), i == 0 ? nullptr : wizard.pages[i - 1]);
    EXPECT_EQ(wizard.pages[i]->GetNext(),
              i + 1 == wizard.pages.size() ? nullptr : wizard.pages[i + 1]);
  }

  struct Field {
    wxTextCtrl* field;
    const char* name;
    const char* value;
  };
  for (const Field& f : std::vector<Field>{
           {wizard.app_name, "Application name", "My Application"},
           {wizard.version, "Application version", "1.0.0"},
           {wizard.publisher, "Publisher", ""},
           {wizard.website, "Publisher website", ""},
           {wizard.source_folder, "Application folder", ""},
           {wizard.main_exe, "Main executable", ""},
           {wizard.install_folder, "Installation folder", "{autopf}\\My Application"},
           {wizard.summary, "Project wizard summary", ""}}) {
    EXPECT_EQ(testing::accessible_name(f.field), f.name);
    EXPECT_EQ(utf8(f.field->GetValue()), f.value) << f.name;
  }
  // Each text field is preceded by a label of its name and a colon.
  for (wxTextCtrl* field :
       {wizard.app_name, wizard.website, wizard.main_exe, wizard.install_folder}) {
    const wxWindowList& siblings = field->GetParent()->GetChildren();
    auto it = siblings.Find(field);
    ASSERT_NE(it, nullptr);
    auto* label = dynamic_cast<wxStaticText*>(it->GetPrevious()->GetData());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel(), field->GetName() + ":");
  }

  struct Box {
    wxCheckBox* box;
    const char* label;
    const char* name;
    bool value;
  };
  for (const Box& b : std::vector<Box>{
           {wizard.include_subfolders, "Include all subfolders",
            "Include all application subfolders", true},
           {wizard.start_menu, "Create a Start menu shortcut", "Create Start menu shortcut", true},
           {wizard.desktop, "Offer a desktop shortcut", "Offer desktop shortcut", true},
           {wizard.launch, "Offer to launch after installation", "Offer launch after installation",
            true}}) {
    EXPECT_EQ(b.box->GetLabel(), b.label);
    EXPECT_EQ(testing::accessible_name(b.box), b.name);
    EXPECT_EQ(b.box->GetValue(), b.value) << b.name;
  }

  EXPECT_EQ(testing::accessible_name(wizard.scope), "Installation scope");
  EXPECT_EQ(wizard.scope->GetLabel(), "Who may use the application?");
  ASSERT_EQ(wizard.scope->GetCount(), 2u);
  EXPECT_EQ(wizard.scope->GetString(0), "Everyone on this computer");
  EXPECT_EQ(wizard.scope->GetString(1), "Only the current user");
  EXPECT_EQ(wizard.scope->GetRowCount(), 1);  // side by side
  EXPECT_EQ(wizard.scope->GetSelection(), 0);
  EXPECT_EQ(testing::accessible_name(wizard.architecture), "Supported Windows architecture");
  ASSERT_EQ(wizard.architecture->GetCount(), 3u);
  EXPECT_EQ(wizard.architecture->GetString(0), "64-bit Windows");
  EXPECT_EQ(wizard.architecture->GetString(1), "32-bit and 64-bit Windows");
  EXPECT_EQ(wizard.architecture->GetString(2), "32-bit Windows");
  EXPECT_EQ(wizard.architecture->GetSelection(), 0);
  EXPECT_TRUE(wizard.summary->IsMultiLine());
  EXPECT_FALSE(wizard.summary->IsEditable());

  for (const auto& [name, label] : std::vector<std::pair<const char*, const char*>>{
           {"Browse for application folder", "Browse..."},
           {"Browse for main executable", "Browse for executable..."}}) {
    auto* button = dynamic_cast<wxButton*>(wizard.FindWindow(name));
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->GetParent(), wizard.pages[1]);
    EXPECT_EQ(button->GetLabel(), label);
    EXPECT_EQ(testing::accessible_name(button), name);
  }
}

TEST(ProjectWizard, TakesOnlyTheListedAnswersFromTheProject) {
  auto project = std::make_shared<Project>();
  project->app_name = "Given";
  project->app_version = "3.1";
  project->publisher = "Maker";
  project->publisher_url = "https://maker.example";
  project->main_executable = "C:\\Given\\given.exe";
  project->default_dir = "{userpf}\\Given";
  project->create_desktop_shortcut = false;
  project->launch_after_install = false;
  // Not asked from the project: scope, architecture, folder and the Start-menu box.
  project->privileges = "lowest";
  project->architectures_allowed = "x86compatible";
  project->files = {FileEntry{.source = "C:\\Old\\*"}};
  project->shortcuts = {};

  ProjectWizard wizard(nullptr, project);
  EXPECT_EQ(wizard.project, project);
  EXPECT_EQ(utf8(wizard.app_name->GetValue()), "Given");
  EXPECT_EQ(utf8(wizard.version->GetValue()), "3.1");
  EXPECT_EQ(utf8(wizard.publisher->GetValue()), "Maker");
  EXPECT_EQ(utf8(wizard.website->GetValue()), "https://maker.example");
  EXPECT_EQ(utf8(wizard.main_exe->GetValue()), "C:\\Given\\given.exe");
  EXPECT_EQ(utf8(wizard.install_folder->GetValue()), "{userpf}\\Given");
  EXPECT_FALSE(wizard.desktop->GetValue());
  EXPECT_FALSE(wizard.launch->GetValue());
  EXPECT_EQ(utf8(wizard.source_folder->GetValue()), "");
  EXPECT_EQ(wizard.scope->GetSelection(), 0);
  EXPECT_EQ(wizard.architecture->GetSelection(), 0);
  EXPECT_TRUE(wizard.start_menu->GetValue());
}

// ---------------------------------------------------------------------------------------------
// Running the wizard.

// Every page as it is shown: nothing cut off by the page area, every focusable widget named.
TEST(ProjectWizard, EveryPageShowsItsControlsWholeAndNamed) {
  DialogScript dialogs;
  ProjectWizard wizard(nullptr);
  run(wizard, [&] {
    for (int i = 0; i < 5; ++i) {
      next_to(wizard, i);
      wxWindow* page = wizard.pages[i];
      const auto cut_off = [page] {
        std::vector<std::string> controls;
        const wxRect area(page->GetClientSize());
        for (wxWindow* control : page->GetChildren()) {
          const wxRect r = control->GetRect();
          const wxSize best = control->GetBestSize();
          if (!area.Contains(r) || r.width < best.x || r.height < best.y)
            controls.push_back(utf8(control->GetLabel()));
        }
        return controls;
      };
      testing::wait_until_idle();
      EXPECT_EQ(cut_off(), std::vector<std::string>{}) << "page " << i + 1;
      EXPECT_TRUE(testing::all_focusable_widgets_named(&wizard)) << "page " << i + 1;
    }
    press(cancel_button(wizard));
  });
}

#ifdef __WXGTK__  // the menu is closed through GTK
// Asking for the context menu (the menu key, Shift+F10, the right button) on each text field:
// only the installation folder offers the constants, with every group of them.
TEST(ProjectWizard, OnlyTheInstallationFolderOffersTheConstantsMenu) {
  DialogScript dialogs;
  ProjectWizard wizard(nullptr);
  std::vector<std::pair<std::string, std::vector<std::string>>> menus;
  wxWindow* asked = nullptr;
  wizard.Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    wxMenu* menu = event.GetMenu();
    if (menu && !menu->GetParent()) {  // the pop-up itself, not one of its submenus
      std::vector<std::string> items;
      for (wxMenuItem* item : menu->GetMenuItems()) items.push_back(utf8(item->GetItemLabelText()));
      menus.emplace_back(utf8(asked->GetName()), items);
      // Close it as soon as it is up, as Escape would.
      wizard.CallAfter([menu] { gtk_menu_popdown(GTK_MENU(menu->m_menu)); });
    }
    event.Skip();
  });
  run(wizard, [&] {
    next_to(wizard, 2);
    for (wxTextCtrl* field : {wizard.app_name, wizard.version, wizard.publisher, wizard.website,
                              wizard.source_folder, wizard.main_exe, wizard.install_folder}) {
      asked = field;
      wxContextMenuEvent request(wxEVT_CONTEXT_MENU, field->GetId(), wxDefaultPosition);
      request.SetEventObject(field);
      field->GetEventHandler()->ProcessEvent(request);
    }
    press(cancel_button(wizard));
  });
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].first, "Installation folder");
  const std::vector<std::string> groups = {"Application locations", "Program files",
                                           "User folders",          "Automatic shell folders",
                                           "System locations",      "Runtime values"};
  EXPECT_EQ(menus[0].second, groups);
}
#endif

TEST(ProjectWizard, ForwardNeedsANameOnPageOneAndAFolderOnPageTwo) {
  DialogScript dialogs;
  ProjectWizard wizard(nullptr);
  const bool finished = run(wizard, [&] {
    for (const char* blank : {"", " \t\u00a0 "}) {
      wizard.app_name->SetValue(wxString::FromUTF8(blank));
      wizard.version->SetFocus();
      press(next_button(wizard));
      EXPECT_EQ(page_index(wizard), 0);
      EXPECT_EQ(wxWindow::FindFocus(), wizard.app_name);
    }
    wizard.app_name->SetValue("Named");
    press(next_button(wizard));
    ASSERT_EQ(page_index(wizard), 1);

    // Back is never refused, whatever is missing.
    press(back_button(wizard));
    EXPECT_EQ(page_index(wizard), 0);
    press(next_button(wizard));

    wizard.source_folder->SetValue("   ");
    wizard.main_exe->SetFocus();
    press(next_button(wizard));
    EXPECT_EQ(page_index(wizard), 1);
    EXPECT_EQ(wxWindow::FindFocus(), wizard.source_folder);

    // The executable may stay empty.
    wizard.source_folder->SetValue("C:\\Build");
    press(next_button(wizard));
    EXPECT_EQ(page_index(wizard), 2);
    press(cancel_button(wizard));
  });
  EXPECT_FALSE(finished);
  const Shown name{"Enter an application name.", "Required information", 0};
  const Shown folder{"Choose the application folder.", "Required information", 0};
  ASSERT_EQ(dialogs.messages.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const Shown& expected = i < 2 ? name : folder;
    EXPECT_EQ(dialogs.messages[i].message, expected.message);
    EXPECT_EQ(dialogs.messages[i].caption, expected.caption);
    EXPECT_TRUE(dialogs.messages[i].style & wxICON_WARNING);
    EXPECT_TRUE(dialogs.messages[i].style & wxOK);
  }
}

TEST(ProjectWizard, CancelOrCloseLeavesTheProjectUntouched) {
  for (const bool by_close : {false, true}) {
    SCOPED_TRACE(by_close ? "closed" : "cancelled");
    DialogScript dialogs;
    auto project = std::make_shared<Project>();
    const Project before = *project;
    ProjectWizard wizard(nullptr, project);
    const bool finished = run(wizard, [&] {
      wizard.app_name->SetValue("Changed");
      next_to(wizard, 3);
      wizard.start_menu->SetValue(false);
      if (by_close)
        wizard.Close();
      else
        press(cancel_button(wizard));
    });
    EXPECT_FALSE(finished);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(*project, before);
  }
}

// The review tells what Finish makes of the answers: the name and version as the project gets
// them, the installation folder that follows the name and scope, no Start menu shortcut
// without a program to open.
TEST(ProjectWizard, ReviewPageShowsWhatFinishMakesAndTakesTheFocus) {
  DialogScript dialogs;
  ProjectWizard wizard(nullptr);
  std::vector<std::string> reviews;
  const bool finished = run(wizard, [&] {
    wizard.app_name->SetValue(" Spaced App ");
    wizard.version->SetValue("");
    next_to(wizard, 2);
    wizard.scope->SetSelection(1);
    wizard.architecture->SetSelection(1);
    next_to(wizard, 3);
    wizard.start_menu->SetValue(false);
    wizard.launch->SetValue(false);
    next_to(wizard, 4);
    reviews.push_back(utf8(wizard.summary->GetValue()));
    EXPECT_EQ(wxWindow::FindFocus(), wizard.summary);

    // Entering the page again rebuilds the text.
    press(back_button(wizard));
    press(back_button(wizard));
    press(back_button(wizard));
    wizard.publisher->SetValue("Maker");
    wizard.main_exe->SetValue("C:\\Build\\App\\app.exe");
    next_to(wizard, 4);
    reviews.push_back(utf8(wizard.summary->GetValue()));
    press(next_button(wizard));
  });
  EXPECT_TRUE(finished);
  ASSERT_EQ(reviews.size(), 2u);
  EXPECT_EQ(reviews[0],
            "Application: Spaced App\n"
            "Version: 1.0.0\n"
            "Publisher: Not specified\n"
            "Application folder: C:\\Build\\App\n"
            "Main executable: Not selected\n"
            "Installation scope: Only the current user\n"
            "Architecture: 32-bit and 64-bit Windows\n"
            "Installation folder: {localappdata}\\Programs\\Spaced App\n"
            "Start menu shortcut: No\n"
            "Desktop shortcut option: Yes\n"
            "Launch option: No");
  EXPECT_NE(reviews[1].find("Publisher: Maker\n"), std::string::npos);
  EXPECT_NE(reviews[1].find("Main executable: C:\\Build\\App\\app.exe\n"), std::string::npos);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].message, FINISHED_TEXT);
  EXPECT_EQ(dialogs.messages[0].caption, "Wizard complete");
  EXPECT_TRUE(dialogs.messages[0].style & wxICON_INFORMATION);
}

/// Chooses scope option `index` as a click or an arrow key does, with its event.
void choose_scope(ProjectWizard& wizard, int index) {
  wizard.scope->SetSelection(index);
  wxCommandEvent chosen(wxEVT_RADIOBOX, wizard.scope->GetId());
  chosen.SetInt(index);
  chosen.SetEventObject(wizard.scope);
  wizard.scope->ProcessWindowEvent(chosen);
}

// What the review shows is what Finish makes, whatever the answers: its lines against the
// project built from them, and the installation folder on page 3 following the name and the
// scope until it is given otherwise.
TEST(ProjectWizard, TheReviewSaysWhatFinishMakes) {
  struct Case {
    const char* what;
    std::function<void(ProjectWizard&)> answer;
    const char* folder_shown;  // on page 3
    const char* start_menu;    // the review's word for the Start menu shortcut
  };
  const Case cases[] = {
      {"a name typed", [](ProjectWizard& w) { w.app_name->SetValue("Walk App"); },
       "{autopf}\\Walk App", "Yes"},
      {"the current user only",
       [](ProjectWizard& w) {
         w.app_name->SetValue("Walk App");
         choose_scope(w, 1);
       },
       "{localappdata}\\Programs\\Walk App", "Yes"},
      {"a folder given, then the name changed",
       [](ProjectWizard& w) {
         w.install_folder->SetValue("D:\\Apps\\Mine");
         w.app_name->SetValue("Other");
       },
       "D:\\Apps\\Mine", "Yes"},
      {"a blank version and a padded name",
       [](ProjectWizard& w) {
         w.version->SetValue("");
         w.app_name->SetValue(" Tool ");
       },
       "{autopf}\\Tool", "Yes"},
      {"no program for the Start menu",
       [](ProjectWizard& w) {
         w.app_name->SetValue("Walk App");
         w.main_exe->SetValue("");
       },
       "{autopf}\\Walk App", "No, no main executable is selected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DialogScript dialogs;
    ProjectWizard wizard(nullptr);
    std::map<std::string, std::string> review;
    std::string folder_shown;
    const bool finished = run(wizard, [&] {
      wizard.main_exe->SetValue("C:\\Build\\App\\tool.exe");
      c.answer(wizard);
      next_to(wizard, 2);
      folder_shown = utf8(wizard.install_folder->GetValue());
      next_to(wizard, 4);
      for (const std::string& line : split_lines(utf8(wizard.summary->GetValue()))) {
        const auto colon = line.find(": ");
        review[line.substr(0, colon)] = line.substr(colon + 2);
      }
      press(next_button(wizard));
    });
    ASSERT_TRUE(finished);
    EXPECT_EQ(folder_shown, c.folder_shown);
    const Project& p = *wizard.build_project();
    EXPECT_EQ(review["Application"], p.app_name);
    EXPECT_EQ(review["Version"], p.app_version);
    EXPECT_EQ(review["Installation folder"], p.default_dir);
    EXPECT_EQ(review["Start menu shortcut"], c.start_menu);
    EXPECT_EQ(p.shortcuts.empty(), std::string(c.start_menu) != "Yes");
  }
}

// A finished run with every answer given fills exactly the listed fields; the project then
// generates a script that the real compiler accepts.
TEST(ProjectWizard, FinishedRunBuildsACompilableProject) {
  TempDir dir;
  testing::write_file(dir.host() / "App" / "app.exe", "MZ not really a program");
  testing::write_file(dir.host() / "App" / "data" / "readme.txt", "hello");
  const std::string folder = dir.win("App");

  DialogScript dialogs;
  auto project = std::make_shared<Project>();
  Project expected = *project;
  ProjectWizard wizard(nullptr, project);
  const bool finished = run(wizard, [&] {
    wizard.app_name->SetValue("Finished App");
    wizard.version->SetValue(" 2.5.1 ");
    wizard.publisher->SetValue("Maker Ltd");
    wizard.website->SetValue("https://maker.example");
    next_to(wizard, 1);
    wizard.source_folder->SetValue(wxString::FromUTF8(folder + "\\"));
    wizard.main_exe->SetValue(wxString::FromUTF8(folder + "\\app.exe"));
    next_to(wizard, 3);
    finish(wizard);
  });
  ASSERT_TRUE(finished);
  ASSERT_EQ(wizard.build_project(), project);

  expected.app_name = "Finished App";
  expected.app_version = "2.5.1";
  expected.publisher = "Maker Ltd";
  expected.publisher_url = "https://maker.example";
  expected.main_executable = folder + "\\app.exe";
  expected.default_group = "Finished App";
  expected.default_dir = "{autopf}\\Finished App";
  expected.privileges = "admin";
  expected.architectures_allowed = "x64compatible";
  expected.architectures_install_mode = "x64compatible";
  expected.files = {FileEntry{.source = folder + "\\*",
                              .destination = "{app}",
                              .flags = "ignoreversion",
                              .recursive = true}};
  expected.create_desktop_shortcut = true;
  expected.launch_after_install = true;
  expected.shortcuts = {ShortcutEntry{.name = "Finished App",
                                      .filename = "{app}\\app.exe",
                                      .location = "{autoprograms}",
                                      .working_dir = "{app}"}};
  EXPECT_EQ(*project, expected);

  VELLUMARK_REQUIRE_ISCC();
  const testing::IsccResult result = testing::compile_script_text(dir, generate(*project));
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_TRUE(path_exists(dir.win("Output\\setup.exe"))) << result.output;
}

// ---------------------------------------------------------------------------------------------
// Keyboard only, as a screen-reader user goes through it.

/// True when the keyboard focus is in `window`. A choice takes the focus on a button inside
/// it, which the toolkit's FindFocus does not report, so on GTK ask GTK.
bool focus_in(wxWindow* window) {
#ifdef __WXGTK__
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(wxGetTopLevelParent(window)->GetHandle()));
  return focus &&
         (focus == window->GetHandle() || gtk_widget_is_ancestor(focus, window->GetHandle()));
#else
  return wxWindow::FindFocus() == window;
#endif
}

/// Presses Tab until `target` has the focus, each press handled before the next; false when it
/// never gets it.
bool tab_to(wxUIActionSimulator& keys, wxWindow* target) {
  for (int i = 0; i < 12 && !focus_in(target); ++i) {
    keys.Char(WXK_TAB);
    testing::wait_until_idle();
  }
  return focus_in(target);
}

TEST(ProjectWizardKeyboard, FromTheFirstPageToFinishWithKeysOnly) {
  DialogScript dialogs;
  ProjectWizard wizard(nullptr);
  const bool finished = run(wizard, [&] {
    wxUIActionSimulator keys;
    ASSERT_TRUE(wait_until([&] { return wizard.IsShownOnScreen(); }));
    // Page 1 opens in the name field.
    ASSERT_TRUE(wait_until([&] { return wxWindow::FindFocus() == wizard.app_name; }));
    keys.Char('A', wxMOD_CONTROL);
    keys.Text("keyed app");
    ASSERT_TRUE(wait_until([&] { return wizard.app_name->GetValue() == "keyed app"; }))
        << utf8(wizard.app_name->GetValue());
    keys.Char(WXK_RETURN);  // Next is the default button
    ASSERT_TRUE(wait_until([&] { return page_index(wizard) == 1; }));

    // Page 2 opens in the folder field; Enter there with the field empty is refused.
    ASSERT_TRUE(wait_until([&] { return wxWindow::FindFocus() == wizard.source_folder; }));
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(wait_until([&] { return dialogs.messages.size() == 1; }));
    EXPECT_EQ(page_index(wizard), 1);
    keys.Text("keyed\\dist");
    ASSERT_TRUE(wait_until([&] { return wizard.source_folder->GetValue() == "keyed\\dist"; }))
        << utf8(wizard.source_folder->GetValue());
    ASSERT_TRUE(tab_to(keys, next_button(wizard)));
    keys.Char(WXK_SPACE);
    ASSERT_TRUE(wait_until([&] { return page_index(wizard) == 2; }));

    // Page 3 opens on the scope options.
    ASSERT_TRUE(wait_until([&] { return wxWindow::FindFocus() == wizard.scope; }));
    keys.Char(WXK_RIGHT);  // moves to the second option
    keys.Char(WXK_SPACE);  // and chooses it
    ASSERT_TRUE(wait_until([&] { return wizard.scope->GetSelection() == 1; }));
    ASSERT_TRUE(tab_to(keys, wizard.architecture));
    ASSERT_TRUE(tab_to(keys, wizard.install_folder));
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(wait_until([&] { return page_index(wizard) == 3; }));

    // Page 4 opens on the Start-menu box; Space clears it.
    ASSERT_TRUE(wait_until([&] { return wxWindow::FindFocus() == wizard.start_menu; }));
    keys.Char(WXK_SPACE);
    ASSERT_TRUE(wait_until([&] { return !wizard.start_menu->GetValue(); }));
    ASSERT_TRUE(tab_to(keys, next_button(wizard)));
    keys.Char(WXK_SPACE);
    ASSERT_TRUE(wait_until([&] { return page_index(wizard) == 4; }));

    // Page 5 puts the focus on the review text; Finish ends the wizard.
    ASSERT_TRUE(wait_until([&] { return wxWindow::FindFocus() == wizard.summary; }));
    ASSERT_TRUE(tab_to(keys, next_button(wizard)));
    keys.Char(WXK_SPACE);
    ASSERT_TRUE(wait_until([&] { return !wizard.IsModal(); }));
  });
  EXPECT_TRUE(finished);
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[0].message, "Choose the application folder.");
  EXPECT_EQ(dialogs.messages[1].caption, "Wizard complete");
  const Project& p = *wizard.build_project();
  EXPECT_EQ(p.app_name, "keyed app");
  EXPECT_EQ(p.privileges, "lowest");
  EXPECT_EQ(p.default_dir, "{localappdata}\\Programs\\keyed app");
  EXPECT_EQ(p.files.at(0).source, "keyed\\dist\\*");
  EXPECT_TRUE(p.shortcuts.empty());
}

// The buttons keep their letters on every page and Alt with a letter presses them, as in the
// menus; Tab and Shift+Tab reach them in the order they stand: Back, Next (Finish on the last
// page), Cancel.
TEST(ProjectWizardKeyboard, ButtonsHaveTheirLettersAndTabFollowsTheirOrderOnScreen) {
  DialogScript dialogs;
  ProjectWizard wizard(nullptr);
  std::vector<std::string> labels;
  const bool finished = run(wizard, [&] {
    wxUIActionSimulator keys;
    ASSERT_TRUE(wait_until([&] { return wxWindow::FindFocus() == wizard.app_name; }));
    const auto label = [](wxWindow* button) { return utf8(button->GetLabel()); };
    labels.push_back(label(back_button(wizard)) + " " + label(next_button(wizard)) + " " +
                     label(cancel_button(wizard)));
    keys.Char('n', wxMOD_ALT);
    ASSERT_TRUE(wait_until([&] { return page_index(wizard) == 1; }));
    labels.push_back(label(next_button(wizard)));
    wizard.source_folder->ChangeValue("C:\\Build\\App");
    keys.Char('n', wxMOD_ALT);
    ASSERT_TRUE(wait_until([&] { return page_index(wizard) == 2; }));
    keys.Char('b', wxMOD_ALT);
    ASSERT_TRUE(wait_until([&] { return page_index(wizard) == 1; }));

    // From the last control of the page round the buttons and back.
    EXPECT_LT(back_button(wizard)->GetScreenPosition().x,
              next_button(wizard)->GetScreenPosition().x);
    EXPECT_LT(next_button(wizard)->GetScreenPosition().x,
              cancel_button(wizard)->GetScreenPosition().x);
    wizard.include_subfolders->SetFocus();
    ASSERT_TRUE(wait_until([&] { return focus_in(wizard.include_subfolders); }));
    for (wxWindow* button : {back_button(wizard), next_button(wizard), cancel_button(wizard)}) {
      keys.Char(WXK_TAB);
      EXPECT_TRUE(wait_until([&] { return focus_in(button); })) << label(button);
    }
    keys.Char(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(wait_until([&] { return focus_in(next_button(wizard)); }));
    keys.Char(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(wait_until([&] { return focus_in(back_button(wizard)); }));

    for (int page = 2; page <= 4; ++page) {
      keys.Char('n', wxMOD_ALT);
      ASSERT_TRUE(wait_until([&] { return page_index(wizard) == page; }));
    }
    labels.push_back(label(next_button(wizard)));
    ASSERT_TRUE(wait_until([&] { return focus_in(wizard.summary); }));
    keys.Char('f', wxMOD_ALT);
    ASSERT_TRUE(wait_until([&] { return !wizard.IsModal(); }));
  });
  EXPECT_TRUE(finished);
  EXPECT_EQ(labels, (std::vector<std::string>{"< &Back &Next > &Cancel", "&Next >", "&Finish"}));
}

// Tab into a filled field selects its text, so that typing replaces it, forward and back, on
// the first page and on a later one.
TEST(ProjectWizardKeyboard, TabIntoAFilledFieldSelectsItsText) {
  DialogScript dialogs;
  ProjectWizard wizard(nullptr);
  run(wizard, [&] {
    ASSERT_TRUE(wait_until([&] { return wxWindow::FindFocus() == wizard.app_name; }));
    EXPECT_EQ(testing::tab_into_and_type(wizard.version, "Q"), "Q");
    EXPECT_EQ(testing::tab_into_and_type(wizard.app_name, "Q", /*backward=*/true), "Q");
    wizard.app_name->ChangeValue("My Application");
    wizard.version->SetFocus();
    testing::pump_events();
    EXPECT_EQ(testing::tab_into_and_type(wizard.app_name, "Q"), "Q")
        << "round the buttons and back";
    next_to(wizard, 2);
    EXPECT_EQ(testing::tab_into_and_type(wizard.install_folder, "Q"), "Q");
    wizard.EndModal(wxID_CANCEL);
  });
}

// A page opens on its first answer, a filled field with its text selected, so that typing
// replaces it: the name field as the wizard opens and again on the way back to page 1.
TEST(ProjectWizardKeyboard, APageOpensOnAFilledFieldWithItsTextSelected) {
  DialogScript dialogs;
  ProjectWizard wizard(nullptr);
  run(wizard, [&] {
    wxUIActionSimulator keys;
    ASSERT_TRUE(wait_until([&] { return focus_in(wizard.app_name); }));
    keys.Text("Zed");
    EXPECT_TRUE(wait_until([&] { return wizard.app_name->GetValue() == "Zed"; }))
        << utf8(wizard.app_name->GetValue());
    next_to(wizard, 2);
    press(back_button(wizard));
    press(back_button(wizard));
    ASSERT_TRUE(wait_until([&] { return focus_in(wizard.app_name); }));
    keys.Text("Q");
    EXPECT_TRUE(wait_until([&] { return wizard.app_name->GetValue() == "Q"; }))
        << utf8(wizard.app_name->GetValue());
    wizard.EndModal(wxID_CANCEL);
  });
}

// ---------------------------------------------------------------------------------------------
// Browsing for the folder and the executable.

class Browsing : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::write_file(dir.host() / "B.exe", "");
    testing::write_file(dir.host() / "a.EXE", "");
    testing::write_file(dir.host() / "0folder.exe" / "inside.txt", "");
    testing::write_file(dir.host() / "notes.txt", "");
    testing::write_file(dir.host() / "0sub" / "0.exe", "");
    testing::write_file(dir.host() / "empty" / "readme.txt", "");
  }
  void browse_folder(const std::optional<std::string>& answer) {
    dialogs.choices.push_back(answer);
    press(wizard.FindWindow("Browse for application folder"));
  }
  void browse_exe(const std::optional<std::string>& answer) {
    dialogs.choices.push_back(answer);
    press(wizard.FindWindow("Browse for main executable"));
  }
  std::string value(wxTextCtrl* field) { return utf8(field->GetValue()); }

  TempDir dir;
  DialogScript dialogs;
  ProjectWizard wizard{nullptr};
};

TEST_F(Browsing, FolderFillsAnEmptyExecutableWithItsFirstProgram) {
  browse_folder(dir.host().string());
  EXPECT_EQ(dialogs.chooser_names, std::vector<std::string>{"Choose application folder"});
  EXPECT_EQ(value(wizard.source_folder), dir.win());
  // a.EXE before B.exe without regard to case; 0sub\0.exe lies in a subfolder and
  // 0folder.exe is a folder, not a program.
  EXPECT_EQ(value(wizard.main_exe), dir.win("a.EXE"));
}

TEST_F(Browsing, FolderLeavesTheExecutableAloneWhenFilledOrWithoutPrograms) {
  wizard.main_exe->SetValue("  ");
  browse_folder(dir.host().string());
  EXPECT_EQ(value(wizard.main_exe), "  ");

  wizard.main_exe->SetValue("");
  browse_folder((dir.host() / "empty").string());
  EXPECT_EQ(value(wizard.source_folder), dir.win("empty"));
  EXPECT_EQ(value(wizard.main_exe), "");

  browse_folder(std::nullopt);  // cancelled
  EXPECT_EQ(value(wizard.source_folder), dir.win("empty"));
  EXPECT_EQ(value(wizard.main_exe), "");
}

TEST_F(Browsing, ExecutableFillsAnEmptyFolderOnly) {
  browse_exe((dir.host() / "B.exe").string());
  EXPECT_EQ(dialogs.chooser_names, std::vector<std::string>{"Choose main executable"});
  EXPECT_EQ(value(wizard.main_exe), dir.win("B.exe"));
  EXPECT_EQ(value(wizard.source_folder), dir.win());

  wizard.source_folder->SetValue("C:\\Elsewhere");
  browse_exe((dir.host() / "0sub" / "0.exe").string());
  EXPECT_EQ(value(wizard.main_exe), dir.win("0sub\\0.exe"));
  EXPECT_EQ(value(wizard.source_folder), "C:\\Elsewhere");

  browse_exe(std::nullopt);
  EXPECT_EQ(value(wizard.main_exe), dir.win("0sub\\0.exe"));
}

// ---------------------------------------------------------------------------------------------
// build_project: the answers as project fields.

TEST(ProjectWizardBuild, ScopeDecidesPrivilegesAndTheDefaultFolder) {
  struct Case {
    int scope;
    const char* folder;
    const char* privileges;
    const char* default_dir;
  };
  for (const Case& c : std::vector<Case>{
           {0, "{autopf}\\My Application", "admin", "{autopf}\\Tool"},
           {1, "{autopf}\\My Application", "lowest", "{localappdata}\\Programs\\Tool"},
           {1, "  {autopf}\\My Application ", "lowest", "{localappdata}\\Programs\\Tool"},
           {0, "{autopf}\\my application", "admin", "{autopf}\\my application"},
           {1, "{autopf}/My Application", "lowest", "{autopf}/My Application"},
           {1, " D:\\Apps\\Tool ", "lowest", "D:\\Apps\\Tool"}}) {
    SCOPED_TRACE(c.folder);
    ProjectWizard wizard(nullptr);
    wizard.app_name->SetValue(" Tool ");
    wizard.scope->SetSelection(c.scope);
    wizard.install_folder->SetValue(c.folder);
    const Project& p = *wizard.build_project();
    EXPECT_EQ(p.privileges, c.privileges);
    EXPECT_EQ(p.default_dir, c.default_dir);
    EXPECT_EQ(p.default_group, "Tool");
  }
}

TEST(ProjectWizardBuild, ArchitectureChoice) {
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"x64compatible", "x64compatible"},
      {"x86compatible x64compatible", ""},
      {"x86compatible", ""}};
  for (int i = 0; i < 3; ++i) {
    ProjectWizard wizard(nullptr);
    wizard.architecture->SetSelection(i);
    const Project& p = *wizard.build_project();
    EXPECT_EQ(p.architectures_allowed, expected[i].first);
    EXPECT_EQ(p.architectures_install_mode, expected[i].second);
  }
}

TEST(ProjectWizardBuild, FolderBecomesOneFileEntryWithAWildcard) {
  struct Case {
    const char* folder;
    bool subfolders;
    const char* source;
  };
  for (const Case& c : std::vector<Case>{{"C:\\Build\\App", true, "C:\\Build\\App\\*"},
                                         {" C:\\Build\\App\\ ", false, "C:\\Build\\App\\*"},
                                         {"C:/Build/App/", true, "C:\\Build\\App\\*"},
                                         {"dist", true, "dist\\*"},
                                         {"   ", true, ""}}) {
    SCOPED_TRACE(c.folder);
    auto project = std::make_shared<Project>();
    project->files = {FileEntry{.source = "old"}, FileEntry{.source = "older"}};
    ProjectWizard wizard(nullptr, project);
    wizard.source_folder->SetValue(c.folder);
    wizard.include_subfolders->SetValue(c.subfolders);
    wizard.build_project();
    const std::vector<FileEntry> expected = {
        FileEntry{.source = c.source, .flags = "ignoreversion", .recursive = c.subfolders}};
    EXPECT_EQ(project->files, expected);
  }
}

TEST(ProjectWizardBuild, StartMenuShortcutNeedsTheBoxAndAnExecutable) {
  struct Case {
    bool start_menu;
    const char* exe;
    bool shortcut;
  };
  for (const Case& c : std::vector<Case>{{true, "C:\\Build\\App\\tool.exe", true},
                                         {true, " tool.exe ", true},
                                         {false, "C:\\Build\\App\\tool.exe", false},
                                         {true, "", false},
                                         {true, "   ", false}}) {
    SCOPED_TRACE(c.exe);
    auto project = std::make_shared<Project>();
    project->shortcuts = {ShortcutEntry{.name = "stale"}};
    ProjectWizard wizard(nullptr, project);
    wizard.app_name->SetValue("Tool");
    wizard.main_exe->SetValue(c.exe);
    wizard.start_menu->SetValue(c.start_menu);
    // The desktop and launch boxes only set their flags.
    wizard.desktop->SetValue(false);
    wizard.launch->SetValue(false);
    wizard.build_project();
    EXPECT_FALSE(project->create_desktop_shortcut);
    EXPECT_FALSE(project->launch_after_install);
    std::vector<ShortcutEntry> expected;
    if (c.shortcut)
      expected.push_back(ShortcutEntry{.name = "Tool",
                                       .filename = "{app}\\tool.exe",
                                       .location = "{autoprograms}",
                                       .working_dir = "{app}"});
    EXPECT_EQ(project->shortcuts, expected);
  }
}

TEST(ProjectWizardBuild, EmptyVersionBecomesDefaultAndNoProjectMeansANewOne) {
  ProjectWizard wizard(nullptr);
  ASSERT_NE(wizard.project, nullptr);
  wizard.version->SetValue("  ");
  wizard.website->SetValue(" not a url ");
  const std::shared_ptr<Project> built = wizard.build_project();
  EXPECT_EQ(built, wizard.project);
  EXPECT_EQ(built->app_version, "1.0.0");
  EXPECT_EQ(built->publisher_url, "not a url");
  // Untouched fields keep the defaults of a new project.
  EXPECT_EQ(built->languages.size(), 1u);
  EXPECT_EQ(built->output_base_filename, "setup");
}

// ---------------------------------------------------------------------------------------------
// As a screen reader meets it, through AT-SPI.

/// The wizard running at page `index`, for the AT-SPI reader (run in a program of its own).
wxWindow* wizard_at_page(int index) {
  auto* wizard = new ProjectWizard(nullptr);
  wizard->CallAfter([wizard, index] {
    wizard->CallAfter([wizard, index] { next_to(*wizard, index); });
    wizard->RunWizard(wizard->first_page());
  });
  return wizard;
}
const bool wizard_pages_registered = [] {
  for (int i = 0; i < 5; ++i)
    testing::register_window_builder("wizard_page_" + std::to_string(i),
                                     [i] { return wizard_at_page(i); });
  return true;
}();

// Each page, read as a screen reader reads it: the focus lands on the page's first answer,
// every focusable object has a name, and the scope options keep their own texts.
TEST(ProjectWizardAtspi, EachPageOpensOnItsFirstAnswerWithEveryControlNamed) {
  struct Page {
    const char* panel;
    const char* focused;
    const char* forward;
  };
  const Page pages[] = {
      {"Application details wizard page", "[text] 'Application name'", "Next >"},
      {"Application files wizard page", "[text] 'Application folder'", "Next >"},
      {"Installation choices wizard page", "[radio button] 'Everyone on this computer'", "Next >"},
      {"Shortcuts and launch wizard page", "[check box] 'Create Start menu shortcut'", "Next >"},
      {"Review project wizard page", "[text] 'Project wizard summary'", "Finish"}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(pages[i].panel);
    const testing::AtspiDump dump =
        testing::atspi_dump("wizard_page_" + std::to_string(i), "Guided project setup");
    VELLUMARK_REQUIRE_ATSPI(dump);
    ASSERT_EQ(dump.exit_code, 0) << dump.errors;
    std::vector<std::string> focused, unnamed;
    bool panel = false, options = false, forward = false, cancel = false;
    for (const std::string& raw : split_lines(dump.tree)) {
      const std::string line = trim(raw);
      if (line.find(" FOCUSED") != std::string::npos) focused.push_back(line);
      if (line.find(" FOCUSABLE") != std::string::npos && line.find("] ''") != std::string::npos)
        unnamed.push_back(line);
      panel |= line == std::string("[panel] '") + pages[i].panel + "'";
      options |= starts_with(line, "[radio button] 'Only the current user'");
      forward |= starts_with(line, std::string("[push button] '") + pages[i].forward + "'");
      cancel |= starts_with(line, "[push button] 'Cancel'");
    }
    ASSERT_EQ(focused.size(), 1u) << dump.tree;
    EXPECT_TRUE(starts_with(focused[0], pages[i].focused)) << focused[0];
    EXPECT_TRUE(unnamed.empty()) << dump.tree;
    EXPECT_TRUE(panel && options && forward && cancel) << dump.tree;
  }
}

// Pages 1 to 3, moving on with Enter in a field (Next is the default button) and with Next:
// the wizard is heard by its title, each page with its step (once: with the page, not again
// with the wizard), each answer by its name and value, the check box and the scope options with
// their states, the scope's question once with its group; the choice by its own name, not by
// the text above it. Tab reaches the buttons in the order they stand.
TEST(ProjectWizardOrca, PagesAreHeardWithTheirStepsAndEveryAnswerByItsName) {
  const std::string step1 = "Step 1 of 5. Tell us about the application.";
  const std::string step2 = "Step 2 of 5. Choose the application folder.";
  const std::string step3 = "Step 3 of 5. Choose installation behaviour.";
  const std::string question = "Who may use the application?";
  const std::string page1 = "Application details wizard page panel";
  const std::vector<Heard> steps = {
      {"", {"Guided project setup dialog", step1, page1, "Application name text", "My Application"}},
      {"Tab", {"Application version text", "1.0.0"}},
      {"Tab", {"Publisher text"}},
      {"Tab", {"Publisher website text"}},
      {"Tab", {"Next > push button"}},
      {"Tab", {"Cancel push button"}},
      {"Tab", {step1, page1, "Application name text", "My Application"}},
      {"Tab", {"Application version text", "1.0.0"}},
      {"Return", {step2, "Application files wizard page panel", "Application folder text"}},
      {"type:C:\\App", {}},
      {"Tab", {"Browse for application folder push button"}},
      {"Tab", {"Main executable text"}},
      {"Tab", {"Browse for main executable push button"}},
      {"Tab", {"Include all application subfolders check box checked"}},
      {"space", {"not checked"}},
      {"Tab", {"< Back push button"}},
      {"Tab", {"Next > push button"}},
      {"Tab", {"Cancel push button"}},
      {"shift+Tab", {"Next > push button"}},
      {"Return",
       {step3, "Installation choices wizard page panel", question, "Installation scope panel",
        "Everyone on this computer", "selected radio button"}},
      {"Tab", {"Supported Windows architecture combo box", "64-bit Windows"}},
      {"Tab", {"Installation folder text", "{autopf}\\My Application"}},
      {"shift+Tab", {"Supported Windows architecture combo box", "64-bit Windows"}},
      {"Tab", {"Installation folder text", "{autopf}\\My Application"}},
  };
  const testing::OrcaTranscript heard =
      testing::orca_listen("wizard_page_0", "Guided project setup", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(testing::heard_as_expected(
      heard, steps,
      {"frame", "Application name:", "Application folder:", "Supported architecture:",
       "Installation folder:", "setup wizard dialog"}));
  // Each step and the question once where they are met: on opening, on each page's arrival,
  // and when the focus comes back into the page from the buttons.
  for (const int key : {-1, 5, 7, 18})
    for (const std::string& text : {step1, step2, step3, question})
      EXPECT_LE(testing::times_said(heard.said_after(key), text), 1u)
          << "after key " << key + 1 << ": " << text << "\n" << heard.log;
}

// The wizard opens in the name field with its text selected, and typing replaces it.
TEST(ProjectWizardOrca, TheWizardOpensWithTheNameSelected) {
  const std::vector<Heard> steps = {
      {"", {"Guided project setup dialog", "Application name text", "My Application selected"}},
      {"type:Zed", {}},
      {"Tab", {"Application version text"}},
      {"shift+Tab", {"Application name text", "Zed selected"}},
  };
  const testing::OrcaTranscript heard =
      testing::orca_listen("wizard_page_0", "Guided project setup", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(testing::heard_as_expected(heard, steps, {"ZedMy Application"}));
}

// The wizard as a user finishes it: the name changed on page 1 is heard in the installation
// folder on page 3 and in the review; the box that asks for the folder on page 2 and the box
// at the end are heard by their titles and texts; after the first closes the wizard and the
// page are heard once more, the step once; Alt and the buttons' letters move back and on and
// finish.
TEST(ProjectWizardOrca, TheBoxesAreHeardByTheirTitlesAndTheReviewSaysWhatFinishMakes) {
  const std::string step2 = "Step 2 of 5. Choose the application folder.";
  const std::vector<Heard> steps = {
      {"", {"Guided project setup dialog", "Application name text", "My Application selected"}},
      {"type:Walker", {}},
      {"alt+n", {step2, "Application folder text"}},
      {"Return", {"Required information", "Choose the application folder.", "OK push button"}},
      {"Return", {"Guided project setup dialog", step2, "Application folder text"}},
      {"type:C:\\App", {}},
      {"alt+n", {"Installation scope panel", "Everyone on this computer"}},
      {"Tab", {"Supported Windows architecture"}},
      {"Tab", {"Installation folder text", "{autopf}\\Walker selected"}},
      {"alt+b", {step2, "Application folder text", "C:\\App"}},
      {"alt+n", {"Installation scope panel"}},
      {"alt+n", {"Create Start menu shortcut check box checked"}},
      {"alt+n", {"Project wizard summary read only text", "Application: Walker"}},
      {"Down", {"Version: 1.0.0"}},
      {"Down", {"Publisher: Not specified"}},
      {"Down", {"Application folder: C:\\App"}},
      {"Down", {"Main executable: Not selected"}},
      {"Down", {"Installation scope: Everyone on this computer"}},
      {"Down", {"Architecture: 64-bit Windows"}},
      {"Down", {"Installation folder: {autopf}\\Walker"}},
      // The review wraps its lines where the page is narrow, and a line is read as it is seen.
      {"Down", {"Start menu shortcut: No, no main executable"}},
      {"alt+f",
       {"Wizard complete", "Setup is complete. After this message closes", "OK push button"}},
  };
  const testing::OrcaTranscript heard =
      testing::orca_listen("wizard_page_0", "Guided project setup", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(testing::heard_as_expected(
      heard, steps, {"alert Warning", "alert Information", "dialog dialog"}));
  EXPECT_EQ(testing::times_said(heard.said_after(3), step2), 1u) << heard.log;
}

}  // namespace
}  // namespace vellumark
