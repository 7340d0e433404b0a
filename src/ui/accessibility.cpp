#include "ui/accessibility.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/cshelp.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <unordered_set>
#include <vector>

#include "platform/text.h"
#include "ui/report_list.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace vellumark {

namespace {

#ifdef __WXGTK__

struct AtkNaming {
  const char* name;
  // Widgets of child windows: they belong to other controls, which carry their own names.
  std::unordered_set<GtkWidget*> foreign;
  // The option buttons of a radio box are heard by their own texts; under the box's name a
  // screen-reader user could not tell them apart.
  bool keep_option_names = false;
};

void name_inner_widgets(GtkWidget* widget, gpointer data);

void name_widget(GtkWidget* widget, const AtkNaming& naming, bool always) {
  if (always || gtk_widget_get_can_focus(widget))
    atk_object_set_name(gtk_widget_get_accessible(widget), naming.name);
  // gtk_container_forall also reaches internal children (the button inside a choice), which
  // gtk_container_get_children does not list.
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), name_inner_widgets,
                         const_cast<AtkNaming*>(&naming));
}

void name_inner_widgets(GtkWidget* widget, gpointer data) {
  const auto& naming = *static_cast<const AtkNaming*>(data);
  if (naming.foreign.count(widget)) return;
  if (naming.keep_option_names && GTK_IS_RADIO_BUTTON(widget)) return;
  name_widget(widget, naming, false);
}

void name_atk_objects(wxWindow* control, const wxString& name) {
  GtkWidget* top = control->GetHandle();
  if (!top) return;
  const wxScopedCharBuffer utf8 = name.utf8_str();
  AtkNaming naming{utf8.data(), {}, wxDynamicCast(control, wxRadioBox) != nullptr};
  for (wxWindow* child : control->GetChildren())
    if (child->GetHandle()) naming.foreign.insert(child->GetHandle());
  name_widget(top, naming, true);
  GtkWidget* connect = control->GetConnectWidget();
  if (connect && connect != top)
    atk_object_set_name(gtk_widget_get_accessible(connect), naming.name);
}

#endif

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

}  // namespace

void apply_accessible_name(wxWindow* control, const wxString& name) {
  control->SetName(name);
#ifdef __WXGTK__
  name_atk_objects(control, name);
#endif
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
