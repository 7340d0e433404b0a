#pragma once
// A modal dialog that shows a text to be read, and perhaps scrolled and selected, but not edited.
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxDialog;
class wxTextCtrl;
class wxWindow;

namespace vellumark {

struct TextView {
  wxDialog* dialog;
  wxTextCtrl* text;
};

/// A modal dialog over `parent`, titled and heard as `title`: `message` when there is
/// one, as wrapping text heard as `message_name`, then `text` in one text control of
/// `text_style` heard as `text_name`, and an OK button; `size` at the standard text size, fitted
/// to the screen. The caret starts at the beginning, where a screen reader begins to read.
TextView make_text_view(wxWindow* parent, const wxString& title, const wxSize& size,
                        const wxString& text, long text_style,
                        const wxString& text_name, const wxString& message = wxEmptyString,
                        const wxString& message_name = wxEmptyString);

/// Shows `view` modally and destroys it as soon as it closes: left for later destruction it
/// would still be a window when the focus goes back to the window below, which a screen reader
/// would then announce twice.
void show_text_view(const TextView& view);

}  // namespace vellumark
