#include "app/startup_dialog.h"

#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "model/model.h"
#include "model/settings.h"
#include "platform/errors.h"
#include "platform/host_fs.h"
#include "ui/accessibility.h"
#include "ui/fitted_dialog.h"
#include "ui/message_box.h"
#include "ui/scrolled_page.h"
#include "ui/text_size.h"

namespace vellumark {

StartupDialog::StartupDialog(wxWindow* parent, const std::vector<std::string>& recent_projects,
                             const std::string& remembered_mode,
                             const std::string& settings_path)
    : wxDialog(parent, wxID_ANY, "Welcome to Vellumark"),
      selected_template(TEMPLATES.front()),
      settings_path_(settings_path) {
  // The window name only: the dialog is heard by its title.
  SetName("Vellumark startup");
  mark_as_dialog(this);

  ScrolledPage* panel = dialog_content(this, "Startup options");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* question =
      set_name(new wxStaticText(panel, wxID_ANY, "What would you like to do?"), "Startup question");
  // Read once, with the panel the focus enters, not again with the dialog around it.
  read_note_with_its_panel(question);
  sizer->Add(question, 0, wxALL, 10);
  const wxString modes[] = {"Basic", "Advanced"};
  mode = set_name(new wxRadioBox(panel, wxID_ANY, "Interface mode", wxDefaultPosition,
                                 wxDefaultSize, 2, modes, 1, wxRA_SPECIFY_ROWS),
                  "Interface mode");
  sizer->Add(mode, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  auto add_button = [&](const wxString& label, const wxString& name) {
    auto* button = set_name(new wxButton(panel, wxID_ANY, label), name);
    sizer->Add(button, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    return button;
  };
  // Each button has its letter, as the menu commands that do the same have theirs.
  wizard_button = add_button("Guided setup &wizard...", "Start guided project setup wizard");
  new_button = add_button("&Blank project", "Create blank project");
  template_button = add_button("New from &template...", "New project from template");
  open_button = add_button("&Open project...", "Open project");
  sizer->Add(new wxStaticText(panel, wxID_ANY, "Recent projects:"), 0,
             wxLEFT | wxRIGHT | wxTOP, 10);
  std::vector<wxString> items;
  for (const auto& path : recent_projects) items.push_back(wxString::FromUTF8(path));
  recent = set_name(new wxListBox(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  static_cast<int>(items.size()), items.data()),
                    "Recent projects");
  // A few rows whatever the room; a long path scrolls sideways inside the list.
  recent->SetMinSize(wxSize(text_cells(recent, 20, 0).x, list_rows_height(recent, 3)));
  sizer->Add(recent, 1, wxEXPAND | wxALL, 10);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  open_recent = set_name(new wxButton(panel, wxID_ANY, "Open &selected"),
                         "Open selected recent project");
  continue_button =
      set_name(new wxButton(panel, wxID_ANY, "&Continue"), "Continue to main window");
  row->Add(open_recent, 1, wxRIGHT, 8);
  row->Add(continue_button, 1);
  sizer->Add(row, 0, wxEXPAND | wxALL, 10);
  panel->SetSizer(sizer);
  fit_dialog(this, panel, {.wanted = scaled_to_text(this, wxSize(650, 480))});

  mode->SetSelection(remembered_mode == "Advanced" ? 1 : 0);

  wizard_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { _finish("wizard"); });
  new_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { _finish("new"); });
  template_button->Bind(wxEVT_BUTTON, &StartupDialog::_template, this);
  open_button->Bind(wxEVT_BUTTON, &StartupDialog::_open, this);
  open_recent->Bind(wxEVT_BUTTON, &StartupDialog::_recent, this);
  continue_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { _finish("new"); });
  recent->Bind(wxEVT_LISTBOX_DCLICK, &StartupDialog::_recent, this);
  // Enter on a recent project opens it, as a double click does: the list's default action.
  recent->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers()) {
      wxCommandEvent open;
      _recent(open);
      return;
    }
    event.Skip();
  });
  // Escape does what closing the dialog does: the dialog has no Cancel button for the toolkit
  // to press. Closed once the key has been handled: on Windows this handler runs inside the
  // system's keyboard hook, no place to end the dialog's loop from.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
      CallAfter([this] { Close(); });
      return;
    }
    event.Skip();
  });
  // A list reached without a selection selects its first row, which Windows' list box leaves
  // unselected: the row is heard as selected, and Enter opens it.
  recent->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    if (recent->GetSelection() == wxNOT_FOUND && recent->GetCount() > 0) recent->SetSelection(0);
    event.Skip();
  });
}

std::string StartupDialog::get_mode() const {
  const std::string text = mode->GetStringSelection().utf8_string();
  return text.empty() ? "Basic" : text;
}

void StartupDialog::_finish(const std::string& chosen_action, const std::string& path) {
  action = chosen_action;
  selected_path = path;
  EndModal(wxID_OK);
}

std::unique_ptr<wxSingleChoiceDialog> template_chooser(wxWindow* parent, const wxString& message,
                                                       const wxString& caption) {
  std::vector<wxString> names;
  for (const auto template_name : TEMPLATES)
    names.emplace_back(wxString::FromUTF8(std::string(template_name)));
  auto chooser = std::make_unique<wxSingleChoiceDialog>(
      parent, message, caption, static_cast<int>(names.size()), names.data());
  set_name(chooser.get(), caption);
  // The chooser's list would be heard without a name: give it the question's words.
  wxString question = message;
  question.EndsWith(":", &question);
  for (wxWindow* child : chooser->GetChildren())
    if (auto* list = dynamic_cast<wxListBox*>(child)) set_name(list, question);
  return chooser;
}

void StartupDialog::_template(wxCommandEvent&) {
  const auto chooser = template_chooser(this, "Choose a template:", "Project template");
  if (chooser->ShowModal() == wxID_OK) {
    selected_template = std::string(TEMPLATES.at(static_cast<size_t>(chooser->GetSelection())));
    _finish("template");
  }
}

void StartupDialog::_open(wxCommandEvent&) {
  wxFileDialog chooser(this, "Open project", wxEmptyString, wxEmptyString,
                       "Vellumark project (*.json)|*.json", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  name_native_dialog(&chooser, "Open project");
  if (chooser.ShowModal() != wxID_OK) return;
  if (const auto path = path_from_chooser(chooser.GetPath(), this)) _finish("open", *path);
}

void StartupDialog::_recent(wxCommandEvent&) {
  const int row = recent->GetSelection();
  if (row == wxNOT_FOUND) return;
  const std::string path = recent->GetString(static_cast<unsigned>(row)).utf8_string();
  if (path.empty()) return;
  // Only a project the system says is gone is offered for removal; one it cannot tell about
  // is opened, and the open says why it cannot be read.
  bool gone = false;
  try {
    gone = nothing_at(path);
  } catch (const OsError&) {
  }
  if (gone) {
    if (message_box(wxString::FromUTF8("The project file no longer exists:\n\n" + path +
                                       "\n\nRemove it from the recent projects?"),
                    "Recent project missing", wxYES_NO | wxICON_WARNING, this) == wxYES) {
      recent->Delete(static_cast<unsigned>(row));
      if (!settings_path_.empty()) forget_recent_project(settings_path_, path);
      // The focus comes back to a row, which a screen reader then says.
      if (const int rows = static_cast<int>(recent->GetCount()); rows > 0)
        recent->SetSelection(std::min(row, rows - 1));
    }
    recent->SetFocus();
    return;
  }
  _finish("open", path);
}

}  // namespace vellumark
