#pragma once
// Text fields that never cut a value. A toolkit's text field cannot edit every text: GTK's
// single-line field holds at most 65,534 bytes and silently drops the rest, and a multi-line
// field lays out a whole line anew at every key, so a line of megabytes stalls the window. A
// value with a line longer than the platform's field edits (longest_editable_line) is kept
// whole by the field: it shows, read-only, a notice of what it holds and the beginning of each
// long line, and GetValue gives back the value as it was given. Giving the field a value that
// fits makes it an ordinary field again.
//
// Everything that reads the value (the transfer to the project, the entry editor, a field
// action) goes through GetValue, so the kept value is what is saved. A screen reader hears the
// field by its own name, as read-only, with the notice as its text.
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace vellumark {

/// The style of a read-only view of a script (the preview, a compiler error's source): one line
/// of the script on one line of the screen, scrolled sideways. Wrapped, a long run of letters
/// with no blank in it (a Code line a project keeps) takes time that grows with the square of
/// the run, in GTK's text view and in the rich edit control under wine alike.
inline constexpr long SCRIPT_VIEW_STYLE = wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL;

/// The longest line, in bytes of UTF-8, that a text field of this platform edits: a
/// single-line field (`multiline` false) or one line of a multi-line field.
std::size_t longest_editable_line(bool multiline);

/// What a field shows in place of `value` when a line of it is longer than it edits (the
/// notice and the beginnings of the long lines), or none when the field edits it as it is.
std::optional<wxString> notice_for_long_value(const wxString& value, bool multiline);

/// The characters of the longest line of `text` (lines end at "\n" when `multiline`) when it is
/// longer than the field edits; none when every line fits.
std::optional<std::size_t> line_too_long(const wxString& text, bool multiline);

/// Makes `field` (a text control, or the text of a drop-down) refuse text that would give it a
/// line longer than it edits, however the text comes: typed, pasted with the keys or the
/// field's menu, from the selection with the middle button, or dropped. The field stays as it
/// was and the user is told (tell_text_refused). Taken in, such a text is cut without a word
/// (GTK's single-line field) or makes every later key take seconds.
void refuse_lines_too_long(wxWindow* field, bool multiline);

/// Tells the user in a message box, once the event that brought the text is over, that it was
/// not put into `field`: a line of the field would have been `characters` characters long.
void tell_text_refused(wxWindow* field, std::size_t characters);

/// A text control (a wxTextCtrl or a wxComboBox) that keeps a value too long for it whole.
template <class Control>
class KeepsLongValues : public Control {
 public:
  using Control::Control;

  /// The value as it was given, while the field keeps it; else what the control holds.
  wxString GetValue() const override { return _kept ? *_kept : Control::GetValue(); }

  /// True while the field keeps a value it cannot show whole.
  bool keeps_long_value() const { return _kept.has_value(); }

  /// A field that keeps a long value is read-only, and still a Tab stop: the notice is where
  /// the value stands (a read-only single-line field is no Tab stop on Windows otherwise).
  bool AcceptsFocusFromKeyboard() const override {
    return _kept ? this->AcceptsFocus() : Control::AcceptsFocusFromKeyboard();
  }

 protected:
  void DoSetValue(const wxString& value, int flags) override {
    bool multiline = false;
    if constexpr (requires { this->IsMultiLine(); }) multiline = this->IsMultiLine();
    std::optional<wxString> notice = notice_for_long_value(value, multiline);
    // The control's own text is replaced while it is as editable as it was made.
    if (_kept) {
      _kept.reset();
      this->SetEditable(_editable);
    }
    if (!notice) {
      Control::DoSetValue(value, flags);
      return;
    }
    _editable = this->IsEditable();
    _kept = value;  // before the change event, whose handlers read the value
    Control::DoSetValue(*notice, flags);
    this->SetEditable(false);
  }

 private:
  std::optional<wxString> _kept;  ///< the value shown as a notice, whole
  bool _editable = true;          ///< whether the field was editable before it kept one
};

/// A text field that keeps long values whole. A multi-line field (style wxTE_MULTILINE) wraps
/// its lines at word boundaries only.
class TextField : public KeepsLongValues<wxTextCtrl> {
 public:
  /// A field in `parent` showing `value`, with the text control's `style`.
  explicit TextField(wxWindow* parent, const wxString& value = wxEmptyString, long style = 0);
};

/// An editable drop-down (a combo box) that keeps long values whole.
class ChoiceField : public KeepsLongValues<wxComboBox> {
 public:
  /// A combo box in `parent` with the items `choices`, showing `value`.
  ChoiceField(wxWindow* parent, const wxString& value, const std::vector<wxString>& choices);
};

}  // namespace vellumark
