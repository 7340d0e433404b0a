#pragma once
// Every message box of the program goes through here, with the two helpers the native file
// dialogs need. On GTK a message box is heard by its
// kind ("Error", "Question") whatever its caption says, so a box captioned "Build failed" would
// be heard as an alert named "Error"; these helpers make the caption (or a name the caller
// gives) the box's accessible name. The boxes stay ordinary wxMessageDialogs, so the modal
// dialog hooks (wxTEST_DIALOG among them) see and answer them as usual.
#include <wx/msgdlg.h>

#include <string>

namespace vellumark {

/// wxMessageBox: the same parameters, the same result (wxOK, wxYES, wxNO or wxCANCEL); the box
/// is heard by its caption, which is also its window name.
int message_box(const wxString& message,
                const wxString& caption = wxASCII_STR(wxMessageBoxCaptionStr),
                long style = wxOK | wxCENTRE, wxWindow* parent = nullptr,
                int x = wxDefaultCoord, int y = wxDefaultCoord);

/// Shows `dialog` modally, heard by `accessible_name` (also its window name), followed by its
/// caption when that differs, and returns what ShowModal returns (wxID_OK, wxID_YES, ...).
int show_message_dialog(wxMessageDialog& dialog, const wxString& accessible_name);

/// The program's (Windows) path of a path a native file or folder chooser returned in the
/// host's form.
std::string path_from_chooser(const wxString& host_path);

/// Gives a native dialog (a file dialog) the accessible name `name`, and the window name: on GTK
/// only the dialog itself is renamed, never the toolkit's own controls inside it.
void name_native_dialog(wxWindow* dialog, const wxString& name);

}  // namespace vellumark
