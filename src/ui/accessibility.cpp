// What the platforms share of accessibility: names from a window's kind or label, the dialog
// role for every dialog, help texts and the sentence of a list's selection. Each platform's own
// work is in accessibility_gtk.cpp and accessibility_windows.cpp.
#include "ui/accessibility.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/cshelp.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <vector>

#include "platform/text.h"
#include "ui/report_list.h"

namespace vellumark {

namespace {

// The name a window without name and label gets from its kind; empty for other kinds.
// Tested in this order: a combo box is also a text entry, and on some ports a choice.
wxString name_by_kind(wxWindow* window) {
  if (dynamic_cast<ReportList*>(window) || wxDynamicCast(window, wxListCtrl)) return "List";
  if (wxDynamicCast(window, wxListBox)) return "List";
  if (wxDynamicCast(window, wxChoice) || wxDynamicCast(window, wxComboBox)) return "Options";
  if (wxDynamicCast(window, wxTextCtrl)) return "Text field";
  if (wxDynamicCast(window, wxButton)) return "Button";
  return {};
}

wxString without_ampersands(const wxString& text) {
  wxString out;
  for (wxUniChar c : text)
    if (c != '&') out += c;
  return out;
}

// Sees every event of the program before its handlers do; only the showing of a dialog matters.
class DialogRoleFilter : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_SHOW)
      if (auto* dialog = wxDynamicCast(event.GetEventObject(), wxDialog)) mark_as_dialog(dialog);
    return Event_Skip;
  }
};

}  // namespace

void mark_every_dialog_as_dialog() {
  static DialogRoleFilter* filter = nullptr;
  if (filter) return;
  filter = new DialogRoleFilter;
  wxEvtHandler::AddFilter(filter);
}

void apply_help(wxWindow* control, const wxString& help_text) {
  // Without a help provider wxWidgets drops help texts silently.
  if (!wxHelpProvider::Get()) wxHelpProvider::Set(new wxSimpleHelpProvider);
  control->SetHelpText(help_text);
  if (control->GetToolTipText().empty()) control->SetToolTip(help_text);
}

wxString announce_selection(const ReportList* list_control) {
  const long row = list_control->GetFirstSelected();
  if (row < 0) return "No item selected.";
  wxString sentence;
  for (int column = 0; column < list_control->column_count(); ++column) {
    const wxString text = list_control->GetItemText(row, column);
    if (text.empty()) continue;
    if (!sentence.empty()) sentence += ". ";
    sentence += text;
  }
  return sentence.empty() ? wxString("Item selected.") : sentence + ".";
}

void focus_first_child(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (child->AcceptsFocus() && child->IsShownOnScreen() && child->IsEnabled()) {
      child->SetFocus();
      return;
    }
  }
}

void ensure_accessible_names(wxWindow* window) {
  // Copy the list first: naming never adds or removes children, but a failure half-way through
  // must not leave an iterator into a list that changed.
  const std::vector<wxWindow*> children(window->GetChildren().begin(),
                                        window->GetChildren().end());
  for (wxWindow* child : children) {
    try {
      if (child->GetName().empty()) {
        const std::string label = trim(child->GetLabel().utf8_string());
        wxString name = label.empty() ? name_by_kind(child)
                                      : without_ampersands(wxString::FromUTF8(label));
        if (!name.empty()) apply_accessible_name(child, name);
      }
      ensure_accessible_names(child);
    } catch (...) {
      // One broken control, whatever it throws, must not leave the rest of the dialog unnamed.
    }
  }
}

}  // namespace vellumark
