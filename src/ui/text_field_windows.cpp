#include "ui/text_field.h"

#include <windows.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>

#include <algorithm>
#include <string>

namespace vellumark {

// A Windows edit control takes any length that is set into it (its 30,000-character default
// limits only typing, and wxWidgets raises it whenever typing reaches it), so a single-line
// field keeps 100,000 characters and more, typing included. What limits both kinds is time,
// measured under wine on a shared, busy machine: a key took 0.43 s at the end of a single line
// of 2 MB, and 0.1 s at 256 KB. A multi-line field rewraps the whole line at every change,
// in time that grows with the square of a run of letters with no blank in it: 0.5 s to show a
// run of 16 KB, 2 s for 32 KB, 0.17 s per key at its start for 8 KB, 0.5 s for 16 KB.
std::size_t longest_editable_line(bool multiline) { return multiline ? 8192 : 262144; }

namespace {

// The edit control that holds the field's text: the field's own window, or a drop-down's.
HWND edit_of(wxWindow* field) {
  const auto window = static_cast<HWND>(field->GetHWND());
  COMBOBOXINFO combo{};
  combo.cbSize = sizeof combo;
  if (dynamic_cast<wxComboBox*>(field) && GetComboBoxInfo(window, &combo) && combo.hwndItem)
    return combo.hwndItem;
  return window;
}

// The characters of the longest line too long that `inserted` would give the field in place of
// its selection; none when every line fits. Only the lines the text touches are measured: the
// others were there before.
std::optional<std::size_t> too_long_with(wxWindow* field, bool multiline, const wxString& inserted) {
  const HWND edit = edit_of(field);
  const int length = GetWindowTextLengthW(edit);
  // A UTF-16 unit is at most three bytes of UTF-8: most fields are far from the limit, and are
  // not read at every key.
  if ((static_cast<std::size_t>(length) + inserted.length()) * 3 <= longest_editable_line(multiline))
    return std::nullopt;
  std::wstring held(static_cast<std::size_t>(length) + 1, L'\0');
  held.resize(static_cast<std::size_t>(GetWindowTextW(edit, held.data(), length + 1)));
  DWORD from = 0, to = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  from = std::min<DWORD>(from, static_cast<DWORD>(held.size()));
  to = std::min<DWORD>(std::max(from, to), static_cast<DWORD>(held.size()));
  std::size_t start = 0, end = held.size();
  if (multiline) {
    const std::size_t line_start = held.rfind(L'\n', from == 0 ? std::wstring::npos : from - 1);
    start = from == 0 || line_start == std::wstring::npos ? 0 : line_start + 1;
    end = std::min(held.find(L'\n', to), held.size());
  }
  wxString touched(held.substr(start, from - start));
  touched += inserted;
  touched += wxString(held.substr(to, end - to));
  // The control ends its lines with CR LF; a CR counts for nothing here.
  touched.Replace("\r", "");
  return line_too_long(touched, multiline);
}

wxString clipboard_text() {
  wxString text;
  if (wxTheClipboard->Open()) {
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) {
      wxTextDataObject data;
      if (wxTheClipboard->GetData(data)) text = data.GetText();
    }
    wxTheClipboard->Close();
  }
  return text;
}

}  // namespace

// Text reaches an edit control by typing and by pasting. Ctrl+V and the control's own menu send
// it WM_PASTE; Shift+Insert does too on some systems, while others' controls paste at once on
// the key (wine's), so that key is checked where it is pressed. A plain edit control takes no
// drop.
void refuse_lines_too_long(wxWindow* field, bool multiline) {
  // As long as the system allows: a single-line edit control cuts a paste at its limit of
  // 30,000 characters without a word. The line rule below is the field's limit.
  if (auto* entry = dynamic_cast<wxTextEntry*>(field)) entry->SetMaxLength(0);
  // True when `text` in place of the selection would make a line too long: the user is told.
  const auto refused = [field, multiline](const wxString& text) {
    const auto characters = too_long_with(field, multiline, text);
    if (characters) tell_text_refused(field, *characters);
    return characters.has_value();
  };
  field->Bind(wxEVT_TEXT_PASTE, [refused](wxClipboardTextEvent& event) {
    if (!refused(clipboard_text())) event.Skip();
  });
  field->Bind(wxEVT_KEY_DOWN, [refused](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_INSERT && event.GetModifiers() == wxMOD_SHIFT &&
        refused(clipboard_text()))
      return;
    event.Skip();
  });
  field->Bind(wxEVT_CHAR, [refused](wxKeyEvent& event) {
    // A character typed, AltGr's included (Ctrl and Alt at once); Alt alone chooses a menu.
    const wxChar typed = event.GetUnicodeKey();
    if (typed >= 0x20 && typed != 0x7F && (!event.AltDown() || event.ControlDown()) &&
        refused(wxString(typed, 1)))
      return;
    event.Skip();
  });
}

}  // namespace vellumark
