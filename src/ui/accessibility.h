#pragma once
// Accessible names and keyboard focus. Every control of the program gets its name through
// set_name, at the place where it is built; ensure_accessible_names is the safety net a dialog
// runs once its layout is complete.
//
// Each platform's part lives in a file of its own, accessibility_gtk.cpp (ATK) and
// accessibility_windows.cpp (MSAA); accessibility.cpp holds what they share.
//
// On GTK the toolkit window name (SetName/GetName) is not what a screen reader hears: set_name
// also names the ATK objects of the control's widget and of every focusable widget inside it
// (the text view of a multi-line field, the tree view of a list, the button inside a choice).
// The option buttons of a radio box are the exception: each keeps its own text, and the box's
// frame carries the name. A top-level window is named alone, not the client area inside it, so
// that the title is not heard a second time as a panel. Likewise an editable combo box is named
// on its field alone, and a panel whose name ends in "panel" is told the name without that word:
// the screen reader adds the role itself.
//
// What the screen reader speaks on GTK follows from two further rules set_name applies:
// - A control is heard by the name given, never by a static text beside it. wxWidgets makes the
//   first static text before each control its "mnemonic label", which ATK turns into a
//   labelled-by relation, and Orca speaks that label instead of the name (two fields both shown
//   below "Other or advanced values:" would sound alike). set_name makes the control labelled
//   by itself, which leaves a screen reader no label to speak but the name.
// - Static texts are heard by their content. Of the texts just before a named control, the last
//   one is the control's caption when it ends in ":" and the control shows no text of its own (a
//   field, a choice, a list): it stays related to the control, so it is not read again with the
//   panel. The others (steps, explanations, notes) are related to nothing, so a screen reader
//   reads them with the panel or dialog that holds them. A static text given a name through
//   set_name keeps its content as what is heard: its window name is the name, which becomes its
//   ATK description; it is a note unless it is a caption as above.
// On Windows a screen reader asks MSAA, where the window name means nothing: set_name gives the
// control an accessible object (accessibility_windows.cpp) that answers the name and leaves every
// other question (role, states, value, children) to the native control. The rules above hold
// there as well: a named static text is read by its content with the name as its description,
// the status bar by the text it shows, and the field of an editable combo box by the combo box's
// name.
#include <wx/string.h>

#include <functional>

class wxMenu;
#include <wx/toplevel.h>
#include <wx/window.h>

namespace vellumark {

class ReportList;

/// Gives `control` the accessible name `name`: the window name, and on GTK the ATK name of the
/// control's widgets, or for a static text its ATK description (see above); on Windows the MSAA
/// name, or for a static text its MSAA description. Child windows of `control` keep their own
/// names.
void apply_accessible_name(wxWindow* control, const wxString& name);

/// Names `control` (apply_accessible_name) and hands it back, so the call can wrap the
/// control's construction: `auto* field = set_name(new wxTextCtrl(this, wxID_ANY), "Name");`
template <class Window>
Window* set_name(Window* control, const wxString& name) {
  apply_accessible_name(control, name);
  return control;
}

/// Makes `note`, a static text named through set_name, heard once as the focus enters the panel
/// that holds it. A screen reader reads every panel it enters with the texts inside that label
/// nothing, so a note inside nested named panels (a page in the page book, an editor on a page)
/// would be read once for each of them. The note labels its parent panel instead: it is read
/// with that panel, by its text, and by no panel around it. Nothing to do on Windows.
void read_note_with_its_panel(wxWindow* note);

/// Makes `note`, a static text that tells about `control` (a hint beside a field), heard with
/// that control as its description whenever the control gets the focus, and with no panel or
/// dialog around it: a panel already read with a note of its own would read this one too, and
/// the dialog around it again.
void read_note_with_control(wxWindow* note, wxWindow* control);

/// Has the first item of a popup menu selected as it opens, as a menu opened from the keyboard
/// has it: the screen reader then says that item, not a bare "menu". Nothing to do on Windows.
void select_first_item_when_shown(wxMenu* menu);

/// Makes a dialog, a wizard or a progress dialog known to a screen reader as a dialog. On GTK a
/// wxDialog is a plain toolkit window that ATK calls a frame: this gives it the dialog role, so
/// that Orca announces "dialog" and, on opening, reads the notes it holds. Windows that already
/// carry a role of their own (message boxes are alerts, file choosers file choosers) keep it.
/// On Windows a wxDialog is a plain window as well, which MSAA calls a client area: it gets the
/// dialog role there too; the system's own message boxes and file choosers are dialogs already.
void mark_as_dialog(wxTopLevelWindow* window);

/// Calls mark_as_dialog on every wxDialog (wizards and progress dialogs included) of the program
/// when it is shown, from then on, so that no dialog can be forgotten. Installs an application-
/// wide event filter once; later calls do nothing.
void mark_every_dialog_as_dialog();

/// Lets a screen reader say a text field once on every visit (its name, role and value), and
/// still lets typing into a filled single-line field reached with Tab replace its text. On GTK a
/// field selects all its text on focus by moving the caret to its end, and Orca then takes in
/// the field silently and reads only the selection: a filled field would be heard as its bare
/// text, without its name. So a field reached with Tab is selected as the focus arrives, with
/// its caret left in place, and a field focused otherwise is not selected. On Windows the name is
/// heard either way; there a field selects its text whenever Tab brought the focus, also when a
/// handler of the Tab key (the category list's, a dialog's) moved the focus itself. On GTK an
/// arrow key that moves the focus to an option of a radio box also chooses it, so that it is
/// heard selected, as the native option buttons on Windows are. Call once the toolkit is
/// started; later calls do nothing.
void speak_field_names_on_focus();

/// Makes the next focus to arrive in `window` (itself or a control inside it) the focus a dialog
/// or wizard page opens on: a filled single-line field gets it as one reached with Tab does
/// (speak_field_names_on_focus), its text selected, so that typing replaces it, and a screen
/// reader hears its name, role and selected value at once. For a page whose toolkit gives the
/// focus itself as it shows the page; focus_on_opening where the program gives it.
void select_on_opening(wxWindow* window);

/// Gives `control` the focus as the control a dialog opens on, by the rule of select_on_opening.
/// Every dialog that chooses where it opens goes through this.
void focus_on_opening(wxWindow* control);

/// Lets the window manager's close request (its close button, Alt+F4) reach `window` while
/// another window, such as an application-modal progress dialog, has disabled it: on GTK the
/// toolkit drops the close request of a disabled window, which would leave a keyboard user no
/// way out of an operation that never ends. The request then reaches the window's close
/// handler (wxEVT_CLOSE_WINDOW) once the event that brought it is over; while a modal dialog
/// shows, none comes, as before. Acts on GTK only.
void take_close_requests_while_disabled(wxTopLevelWindow* window);

/// Runs `focus` (which gives a control the focus) once `window`, about to be shown, is the
/// active window; call it before showing the window. A screen reader announces a window as it
/// becomes active and then the control that has the focus. On GTK a window being shown gives its
/// first control the focus before it is active, and Orca then takes in window and control as
/// one silent step: only the control's current row or text is heard, never the window's title.
/// So until it is active the window focuses no control. Elsewhere `focus` runs once the events
/// waiting now have been handled.
void focus_once_active(wxTopLevelWindow* window, std::function<void()> focus);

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
