// The control factories every page is built with. Each makes one labelled control on a page,
// names it, gives a free-text control the constants menu, places it in the page's vertical
// sizer with fixed borders (so the tab order follows the visual order) and returns it.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/main_frame.h"
#include "ui/accessibility.h"
#include "ui/message_box.h"
#include "ui/scrolled_page.h"
#include "ui/text_field.h"
#include "ui/text_size.h"
#include "ui/wrapping.h"

namespace vellumark {

wxPanel* MainFrame::_new_page(const std::string& name) {
  // A page taller than the window scrolls, so that each of its controls can be seen.
  auto* page = new ScrolledPage(book, wxString::FromUTF8(name + " settings"));
  book->AddPage(page, wxString::FromUTF8(name));
  pages[name] = page;
  return page;
}

wxTextCtrl* MainFrame::_text(wxWindow* page, wxSizer* sizer, const wxString& label,
                             const wxString& name, const TextFieldOptions& options) {
  if (options.multiline) {
    sizer->Add(new wxStaticText(page, wxID_ANY, label + ":"), 0, wxLEFT | wxTOP, 7);
    auto* field = set_name(new TextField(page, wxEmptyString, wxTE_MULTILINE), name);
    // A few lines at least, whatever room the page has.
    field->SetMinSize(wxSize(-1, text_lines_height(field, 5)));
    bind_constant_menu(field, options.constant_groups, options.extra_menu_items);
    sizer->Add(field, 1, wxEXPAND | wxALL, 7);
    return field;
  }
  // The label beside the field, or above it where the page is too narrow for both.
  auto* caption = new wxStaticText(page, wxID_ANY, label + ":");
  auto* field = set_name(new TextField(page), name);
  bind_constant_menu(field, options.constant_groups, options.extra_menu_items);
  std::vector<wxWindow*> buttons;
  if (options.browse) {
    auto* button = set_name(new wxButton(page, wxID_ANY, "Browse..."), "Browse for " + name.Lower());
    button->Bind(wxEVT_BUTTON, [this, field, label, wildcard = options.browse_wildcard](
                                   wxCommandEvent&) { _browse(field, label, wildcard); });
    buttons.push_back(button);
  }
  sizer->Add(field_row(caption, field, buttons), 0, wxEXPAND | wxALL, 7);
  return field;
}

wxChoice* MainFrame::_choice(wxWindow* page, wxSizer* sizer, const wxString& label,
                             const wxString& name, const std::vector<wxString>& values) {
  sizer->Add(new wxStaticText(page, wxID_ANY, label + ":"), 0, wxLEFT | wxTOP, 7);
  auto* choice = set_name(new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       static_cast<int>(values.size()), values.data()),
                          name);
  sizer->Add(choice, 0, wxEXPAND | wxALL, 7);
  return choice;
}

wxComboBox* MainFrame::_editable_choice(wxWindow* page, wxSizer* sizer, const wxString& label,
                                        const wxString& name,
                                        const std::vector<wxString>& values) {
  sizer->Add(new wxStaticText(page, wxID_ANY, label + ":"), 0, wxLEFT | wxTOP, 7);
  auto* combo = set_name(new ChoiceField(page, wxEmptyString, values), name);
  bind_constant_menu(combo);
  sizer->Add(combo, 0, wxEXPAND | wxALL, 7);
  return combo;
}

MultiValueEditor* MainFrame::_multi_value(wxWindow* page, wxSizer* sizer, const wxString& label,
                                          const wxString& name,
                                          const std::vector<TokenChoice>& values) {
  auto* editor = new MultiValueEditor(page, label.utf8_string(), "", values);
  set_name(editor, name);
  // Every choice in sight: the page scrolls rather than the short list.
  editor->show_rows(static_cast<int>(values.size()));
  sizer->Add(editor, 0, wxEXPAND | wxALL, 7);
  return editor;
}

wxCheckBox* MainFrame::_check(wxWindow* page, wxSizer* sizer, const wxString& label,
                              const wxString& name) {
  // Its label wraps where the page is too narrow for it.
  auto* box = set_name(new WrappingCheckBox(page, label), name.empty() ? label : name);
  sizer->Add(box, 0, wxALL, 7);
  return box;
}

void MainFrame::_set_text_value(wxWindow* control, const wxString& value) {
  if (auto* entry = dynamic_cast<wxTextEntry*>(control)) entry->ChangeValue(value);
  // Posted, not sent: the value counts as an edit once the menu that chose it has closed.
  wxCommandEvent changed(wxEVT_TEXT, control->GetId());
  changed.SetEventObject(control);
  wxPostEvent(control, changed);
  control->CallAfter([this, control] { _focus_on_page(control); });
}

void MainFrame::_browse(wxTextCtrl* ctrl, const wxString& label, const wxString& wildcard) {
  wxFileDialog dialog(this, "Choose " + label, wxEmptyString, wxEmptyString,
                      wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wildcard,
                      wxFD_OPEN);
  name_native_dialog(&dialog, "Choose " + label);
  if (dialog.ShowModal() != wxID_OK) return;
  if (const auto path = path_from_chooser(dialog.GetPath())) ctrl->SetValue(wxString::FromUTF8(*path));
}

}  // namespace vellumark
