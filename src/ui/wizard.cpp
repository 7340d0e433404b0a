#include "ui/wizard.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "platform/win_path.h"
#include "ui/accessibility.h"
#include "ui/constants.h"
#include "ui/message_box.h"
#include "ui/scrolled_page.h"
#include "ui/text_field.h"
#include "ui/text_size.h"

namespace vellumark {
namespace {

// The installation folder of a new project; a wizard run that leaves it alone gets a folder
// named after the application instead.
const std::string UNCHANGED_DEFAULT_DIR = "{autopf}\\My Application";

wxString wx(const std::string& text) { return wxString::FromUTF8(text); }
std::string utf8(const wxString& text) { return text.utf8_string(); }
std::string trimmed(const wxTextCtrl* field) { return trim(utf8(field->GetValue())); }

// Full path of the first program directly inside `folder`, by name without regard to letter
// case; empty when there is none. Folders that happen to be named *.exe are not programs.
// A folder that cannot be listed simply offers no program.
std::string first_program_in(const std::string& folder) {
  std::vector<std::string> names;
  try {
    names = list_directory(folder);
  } catch (const OsError&) {
    return {};
  }
  const WinPath base = WinPath::parse(folder);
  std::vector<std::string> programs;
  for (const std::string& name : names) {
    if (ends_with(to_lower(name), ".exe") && is_regular_file(base.join(name).str()))
      programs.push_back(name);
  }
  if (programs.empty()) return {};
  const auto by_folded_name = [](const std::string& a, const std::string& b) {
    const std::string fa = to_lower(a), fb = to_lower(b);
    return fa != fb ? fa < fb : a < b;
  };
  return base.join(*std::min_element(programs.begin(), programs.end(), by_folded_name)).str();
}

std::string yes_no(bool value) { return value ? "Yes" : "No"; }

// The version a project gets when none is given.
const std::string DEFAULT_VERSION = "1.0.0";

void show_required(wxWindow* wizard, const wxString& message) {
  message_box(message, "Required information", wxOK | wxICON_WARNING, wizard);
}

}  // namespace

ProjectWizard::ProjectWizard(wxWindow* parent, std::shared_ptr<Project> given)
    : FittedWizard(parent, "Guided project setup"),
      project(given ? std::move(given) : std::make_shared<Project>()) {
  named(this, "Guided project setup");
  mark_as_dialog(this);
  // The buttons in the order they stand, Back, Next, Cancel: the toolkit makes Next first.
  FindWindow(wxID_BACKWARD)->MoveBeforeInTabOrder(FindWindow(wxID_FORWARD));

  static const char* const PAGE_NAMES[] = {"Application details", "Application files",
                                           "Installation choices", "Shortcuts and launch",
                                           "Review project"};
  // Each page scrolls where the screen is too small for it.
  for (std::size_t i = 0; i < pages.size(); ++i)
    pages[i] = new ScrolledWizardPage(this, wx(std::string(PAGE_NAMES[i]) + " wizard page"));
  for (std::size_t i = 0; i + 1 < pages.size(); ++i)
    wxWizardPageSimple::Chain(pages[i], pages[i + 1]);

  _application_page(pages[0]);
  _files_page(pages[1]);
  _installation_page(pages[2]);
  _shortcuts_page(pages[3]);
  _review_page(pages[4]);
  fit_text_fields(this);
  // The pages are placed in the page area, whose size the wizard finds as it opens.
  GetPageAreaSizer()->Add(pages[0]);

  Bind(wxEVT_WIZARD_PAGE_CHANGING, &ProjectWizard::_changing, this);
  Bind(wxEVT_WIZARD_PAGE_CHANGED, &ProjectWizard::_changed, this);
  Bind(wxEVT_WIZARD_FINISHED, &ProjectWizard::_finished, this);
  // The installation folder shown follows the name and the scope until it is given otherwise,
  // as the folder a finished wizard makes does.
  _followed_folder = trimmed(install_folder) == UNCHANGED_DEFAULT_DIR ? UNCHANGED_DEFAULT_DIR
                                                                       : std::string();
  app_name->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
    _follow_answers();
    event.Skip();
  });
  scope->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent& event) {
    _follow_answers();
    event.Skip();
  });
  // The review text is made as the page before the review opens and follows every answer from
  // then on, so that it is whole when the review page opens: made only then, its change would
  // reach a screen reader together with the focus, which would go unheard.
  const auto follow = [this](wxCommandEvent& event) {
    if (!summary->IsEmpty()) _refresh_review();
    event.Skip();
  };
  Bind(wxEVT_TEXT, follow);
  Bind(wxEVT_CHECKBOX, follow);
  Bind(wxEVT_RADIOBOX, follow);
  Bind(wxEVT_CHOICE, follow);

  ensure_accessible_names(this);
}

wxTextCtrl* ProjectWizard::_text(wxWindow* page, wxSizer* sizer, const std::string& label,
                                 const std::string& value, bool constants) {
  sizer->Add(new wxStaticText(page, wxID_ANY, wx(label + ":")), 0, wxALL, 5);
  // A field like every other: a paste it cannot hold whole is refused with a message.
  auto* field = named(new TextField(page, wx(value)), wx(label));
  if (constants) bind_constant_menu(field);
  sizer->Add(field, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
  return field;
}

namespace {
// The step is heard with its page as the focus enters it, and with nothing around it.
void add_step(wxWindow* page, wxSizer* sizer, const char* text) {
  auto* step = new wxStaticText(page, wxID_ANY, text);
  read_note_with_its_panel(step);
  sizer->Add(step, 0, wxALL, 8);
}
}  // namespace

void ProjectWizard::_application_page(wxWizardPageSimple* page) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  add_step(page, sizer, "Step 1 of 5. Tell us about the application.");
  app_name = _text(page, sizer, "Application name", project->app_name, false);
  version = _text(page, sizer, "Application version", project->app_version, false);
  publisher = _text(page, sizer, "Publisher", project->publisher, false);
  website = _text(page, sizer, "Publisher website", project->publisher_url, false);
  page->SetSizer(sizer);
}

void ProjectWizard::_files_page(wxWizardPageSimple* page) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  add_step(page, sizer, "Step 2 of 5. Choose the application folder.");
  source_folder = _text(page, sizer, "Application folder", "", false);
  auto* browse_folder =
      named(new wxButton(page, wxID_ANY, "Browse..."), "Browse for application folder");
  browse_folder->Bind(wxEVT_BUTTON, &ProjectWizard::_browse_folder, this);
  sizer->Add(browse_folder, 0, wxALL, 5);
  main_exe = _text(page, sizer, "Main executable", project->main_executable, false);
  auto* browse_exe =
      named(new wxButton(page, wxID_ANY, "Browse for executable..."), "Browse for main executable");
  browse_exe->Bind(wxEVT_BUTTON, &ProjectWizard::_browse_exe, this);
  sizer->Add(browse_exe, 0, wxALL, 5);
  include_subfolders = named(new wxCheckBox(page, wxID_ANY, "Include all subfolders"),
                             "Include all application subfolders");
  include_subfolders->SetValue(true);
  sizer->Add(include_subfolders, 0, wxALL, 5);
  page->SetSizer(sizer);
}

void ProjectWizard::_installation_page(wxWizardPageSimple* page) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  add_step(page, sizer, "Step 3 of 5. Choose installation behaviour.");
  const std::vector<wxString> scopes = {"Everyone on this computer", "Only the current user"};
  scope = named(new wxRadioBox(page, wxID_ANY, "Who may use the application?", wxDefaultPosition,
                               wxDefaultSize, static_cast<int>(scopes.size()), scopes.data(), 1,
                               wxRA_SPECIFY_ROWS),
                "Installation scope");
  scope->SetSelection(0);
  sizer->Add(scope, 0, wxEXPAND | wxALL, 5);
  sizer->Add(new wxStaticText(page, wxID_ANY, "Supported architecture:"), 0, wxALL, 5);
  const std::vector<wxString> architectures = {"64-bit Windows", "32-bit and 64-bit Windows",
                                               "32-bit Windows"};
  architecture = named(new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    static_cast<int>(architectures.size()), architectures.data()),
                       "Supported Windows architecture");
  architecture->SetSelection(0);
  sizer->Add(architecture, 0, wxEXPAND | wxALL, 5);
  install_folder = _text(page, sizer, "Installation folder", project->default_dir, true);
  page->SetSizer(sizer);
}

void ProjectWizard::_shortcuts_page(wxWizardPageSimple* page) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  add_step(page, sizer, "Step 4 of 5. Choose common extras.");
  const auto check = [&](const char* label, const char* name, bool value) {
    auto* box = named(new wxCheckBox(page, wxID_ANY, label), name);
    box->SetValue(value);
    sizer->Add(box, 0, wxALL, 6);
    return box;
  };
  start_menu = check("Create a Start menu shortcut", "Create Start menu shortcut", true);
  desktop =
      check("Offer a desktop shortcut", "Offer desktop shortcut", project->create_desktop_shortcut);
  launch = check("Offer to launch after installation", "Offer launch after installation",
                 project->launch_after_install);
  page->SetSizer(sizer);
}

void ProjectWizard::_review_page(wxWizardPageSimple* page) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  add_step(page, sizer, "Step 5 of 5. Review the project.");
  summary = named(new wxTextCtrl(page, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY),
                  "Project wizard summary");
  sizer->Add(summary, 1, wxEXPAND | wxALL, 8);
  page->SetSizer(sizer);
  // A multi-line field keeps Enter for itself, and a read-only one has no use for it: Enter in
  // the review, where the last page opens, presses the page's default button, Finish. Pressed
  // once the key has been handled, as a click or Space presses it: on Windows this handler runs
  // inside the system's keyboard hook, where the closing message's own loop would take the
  // message that ends the wizard's, and the wizard would wait, hidden, for another.
  summary->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || event.HasAnyModifiers() ||
        !dynamic_cast<wxButton*>(GetDefaultItem())) {
      event.Skip();
      return;
    }
    CallAfter([this] {
      auto* finish = dynamic_cast<wxButton*>(GetDefaultItem());
      if (!finish || !IsModal()) return;
      wxCommandEvent press(wxEVT_BUTTON, finish->GetId());
      press.SetEventObject(finish);
      finish->ProcessWindowEvent(press);
    });
  });
}

void ProjectWizard::_browse_folder(wxCommandEvent&) {
  wxDirDialog dialog(this, "Choose application folder");
  named(&dialog, "Choose application folder");
  if (dialog.ShowModal() != wxID_OK) return;
  const std::optional<std::string> chosen = path_from_chooser(dialog.GetPath(), this);
  if (!chosen) return;
  const std::string& folder = *chosen;
  source_folder->SetValue(wx(folder));
  if (!main_exe->GetValue().empty()) return;
  const std::string program = first_program_in(folder);
  if (!program.empty()) main_exe->SetValue(wx(program));
}

void ProjectWizard::_browse_exe(wxCommandEvent&) {
  wxFileDialog dialog(this, "Choose main executable", "", "",
                      "Programs (*.exe)|*.exe|All files|*.*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  named(&dialog, "Choose main executable");
  if (dialog.ShowModal() != wxID_OK) return;
  const std::optional<std::string> chosen = path_from_chooser(dialog.GetPath(), this);
  if (!chosen) return;
  const std::string& program = *chosen;
  main_exe->SetValue(wx(program));
  if (source_folder->GetValue().empty())
    source_folder->SetValue(wx(WinPath::parse(program).parent().str()));
}

void ProjectWizard::_changing(wxWizardEvent& event) {
  if (event.GetDirection()) {
    if (event.GetPage() == pages[0] && trimmed(app_name).empty()) {
      show_required(this, "Enter an application name.");
      event.Veto();
      app_name->SetFocus();
      return;
    }
    if (event.GetPage() == pages[1] && trimmed(source_folder).empty()) {
      show_required(this, "Choose the application folder.");
      event.Veto();
      source_folder->SetFocus();
      return;
    }
  }
  event.Skip();
}

std::string ProjectWizard::_folder_for_answers() const {
  return (scope->GetSelection() == 1 ? "{localappdata}\\Programs\\" : "{autopf}\\") +
         trimmed(app_name);
}

std::string ProjectWizard::_installation_folder() const {
  const std::string folder = trimmed(install_folder);
  const bool left_alone =
      folder == UNCHANGED_DEFAULT_DIR || (!_followed_folder.empty() && folder == _followed_folder);
  return left_alone ? _folder_for_answers() : folder;
}

void ProjectWizard::_follow_answers() {
  if (_followed_folder.empty() || trimmed(install_folder) != _followed_folder) {
    // Given otherwise by the user (or by the project the wizard started from): kept.
    _followed_folder.clear();
    return;
  }
  _followed_folder = _folder_for_answers();
  install_folder->ChangeValue(wx(_followed_folder));
}

// What Finish makes of the answers, in the words of the pages: the values as build_project
// takes them.
std::string ProjectWizard::_review_text() const {
  const auto or_else = [](const wxTextCtrl* field, const std::string& fallback) {
    const std::string text = trimmed(field);
    return text.empty() ? fallback : text;
  };
  const bool shortcut = start_menu->GetValue() && !trimmed(main_exe).empty();
  return join(
      {
          "Application: " + trimmed(app_name),
          "Version: " + or_else(version, DEFAULT_VERSION),
          "Publisher: " + or_else(publisher, "Not specified"),
          "Application folder: " + trimmed(source_folder),
          "Main executable: " + or_else(main_exe, "Not selected"),
          "Installation scope: " + utf8(scope->GetString(scope->GetSelection())),
          "Architecture: " + utf8(architecture->GetString(architecture->GetSelection())),
          "Installation folder: " + _installation_folder(),
          "Start menu shortcut: " +
              (shortcut || !start_menu->GetValue() ? yes_no(shortcut)
                                                    : "No, no main executable is selected"),
          "Desktop shortcut option: " + yes_no(desktop->GetValue()),
          "Launch option: " + yes_no(launch->GetValue()),
      },
      "\n");
}

void ProjectWizard::_refresh_review() {
  const wxString text = wx(_review_text());
  if (summary->GetValue() != text) summary->ChangeValue(text);
}

void ProjectWizard::_changed(wxWizardEvent& event) {
  if (event.GetPage() == pages.back() || event.GetPage() == pages[pages.size() - 2])
    _refresh_review();
  // The toolkit gives the focus to the page's first control (on the review page its only one,
  // the summary) as it shows the page, right after this. Given here, to a page not shown yet, the
  // focus would arrive unheard by a screen reader.
  select_on_opening(event.GetPage());
  event.Skip();
}

void ProjectWizard::_finished(wxWizardEvent& event) {
  message_box(
      "Setup is complete. After this message closes, the wizard will close and focus will move "
      "to the Categories list in the main window. Use the Up and Down Arrow keys to choose a "
      "category; focus will remain in that list until you press Tab.",
      "Wizard complete", wxOK | wxICON_INFORMATION, this);
  event.Skip();
}

std::shared_ptr<Project> ProjectWizard::build_project() {
  Project& p = *project;
  p.app_name = trimmed(app_name);
  p.app_version = trimmed(version);
  if (p.app_version.empty()) p.app_version = DEFAULT_VERSION;
  p.publisher = trimmed(publisher);
  p.publisher_url = trimmed(website);
  p.main_executable = trimmed(main_exe);
  p.default_group = p.app_name;
  p.default_dir = _installation_folder();
  p.privileges = scope->GetSelection() == 1 ? "lowest" : "admin";

  switch (architecture->GetSelection()) {
    case 0:
      p.architectures_allowed = "x64compatible";
      p.architectures_install_mode = "x64compatible";
      break;
    case 1:
      p.architectures_allowed = "x86compatible x64compatible";
      p.architectures_install_mode = "";
      break;
    default:
      p.architectures_allowed = "x86compatible";
      p.architectures_install_mode = "";
      break;
  }

  FileEntry files;
  const std::string folder = trimmed(source_folder);
  files.source = folder.empty() ? "" : WinPath::parse(folder).join("*").str();
  files.destination = "{app}";
  files.flags = "ignoreversion";
  files.recursive = include_subfolders->GetValue();
  p.files = {files};

  p.create_desktop_shortcut = desktop->GetValue();
  p.launch_after_install = launch->GetValue();

  p.shortcuts.clear();
  const std::string program =
      p.main_executable.empty() ? "" : WinPath::parse(p.main_executable).name();
  if (start_menu->GetValue() && !program.empty()) {
    ShortcutEntry shortcut;
    shortcut.name = p.app_name;
    shortcut.filename = "{app}\\" + program;
    shortcut.location = "{autoprograms}";
    shortcut.working_dir = "{app}";
    p.shortcuts.push_back(shortcut);
  }
  return project;
}

}  // namespace vellumark
