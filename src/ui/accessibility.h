#pragma once
// Accessible names and keyboard focus. Every control of the program gets its name through
// set_name, at the place where it is built; ensure_accessible_names is the safety net a dialog
// runs once its layout is complete.
//
// On GTK the toolkit window name (SetName/GetName) is not what a screen reader hears: set_name
// also names the ATK objects of the control's widget and of every focusable widget inside it
// (the text view of a multi-line field, the tree view of a list, the button inside a choice).
// The option buttons of a radio box are the exception: each keeps its own text, and the box's
// frame carries the name.
// On Windows the window name is what the native control exposes.
#include <wx/string.h>
#include <wx/window.h>

namespace vellumark {

class ReportList;

/// Gives `control` the accessible name `name`: the window name, and on GTK the ATK name of the
/// control's widgets (see above). Child windows of `control` keep their own names.
void apply_accessible_name(wxWindow* control, const wxString& name);

/// Names `control` (apply_accessible_name) and hands it back, so the call can wrap the
/// control's construction: `auto* field = set_name(new wxTextCtrl(this, wxID_ANY), "Name");`
template <class Window>
Window* set_name(Window* control, const wxString& name) {
  apply_accessible_name(control, name);
  return control;
}

/// Sets the context-help text of `control`; also its tool tip, unless it already has one.
void apply_help(wxWindow* control, const wxString& help_text);

/// apply_help, handing the control back.
template <class Window>
Window* set_help(Window* control, const wxString& help_text) {
  apply_help(control, help_text);
  return control;
}

/// The sentence that describes the selected row of a list: its non-empty cell texts joined by
/// ". " with a final "."; "Item selected." when every cell is empty; "No item selected."
/// without a selected row.
wxString announce_selection(const ReportList* list_control);

/// Gives the focus to the first direct child of `window` that accepts the focus, is shown on
/// screen and is enabled; does nothing when there is none. Grandchildren are never considered.
void focus_first_child(wxWindow* window);

/// Assign a useful accessible name to any unnamed interactive descendant.
/// An unnamed window is named from its label (trimmed, "&" removed) or, without a label, by its
/// kind: lists "List", choices and combo boxes "Options", text fields "Text field", buttons
/// "Button". Named windows keep their names; every descendant is visited. A failure inside one
/// child's subtree skips that subtree only. `window` itself is never renamed.
void ensure_accessible_names(wxWindow* window);

}  // namespace vellumark
