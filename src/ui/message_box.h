#pragma once
// Every message box of the program goes through here, with the two helpers the native file
// dialogs need. On GTK a message box is heard by its
// kind ("Error", "Question") whatever its caption says, so a box captioned "Build failed" would
// be heard as an alert named "Error"; these helpers make the caption (or a name the caller
// gives) the box's accessible name. The boxes stay ordinary wxMessageDialogs, so the modal
// dialog hooks (wxTEST_DIALOG among them) see and answer them as usual.
#include <wx/msgdlg.h>

#include <cstddef>
#include <optional>
#include <string>

namespace vellumark {

/// wxMessageBox: the same parameters, the same result (wxOK, wxYES, wxNO or wxCANCEL); the box
/// is heard by its caption, which is also its window name.
int message_box(const wxString& message,
                const wxString& caption = wxASCII_STR(wxMessageBoxCaptionStr),
                long style = wxOK | wxCENTRE, wxWindow* parent = nullptr,
                int x = wxDefaultCoord, int y = wxDefaultCoord);

/// The longest line, in characters, that a box shows of its message.
inline constexpr std::size_t MESSAGE_LINE_LIMIT = 1000;

/// What a box shows of `message`: each line as it is up to MESSAGE_LINE_LIMIT characters, a
/// longer one cut there and ended with an ellipsis (U+2026). A native box lays out and wraps
/// its whole text, a line of a megabyte (a value that a warning repeats) for seconds, at a size
/// no screen shows and no one reads or listens to.
wxString shown_message(const wxString& message);

/// Shows `dialog` modally, heard by `accessible_name` (also its window name), followed by its
/// caption when that differs, and returns what ShowModal returns (wxID_OK, wxID_YES, ...). Its
/// message and extended message are shown as shown_message gives them.
int show_message_dialog(wxMessageDialog& dialog, const wxString& accessible_name);

/// The program's (Windows) path of a path a native file or folder chooser returned in the
/// host's form; none, once a message box parented to `parent` has said why, when no Windows path
/// can name it (a Linux name holding a backslash would name another file).
std::optional<std::string> path_from_chooser(const wxString& host_path, wxWindow* parent = nullptr);

/// Gives a native dialog (a file dialog) the accessible name `name`, and the window name: on GTK
/// only the dialog itself is renamed, never the toolkit's own controls inside it.
void name_native_dialog(wxWindow* dialog, const wxString& name);

}  // namespace vellumark
