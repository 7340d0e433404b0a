#pragma once
// The file a save command writes after its file dialog. The dialog asked about replacing the
// name the user chose; when the command then gives that name its own extension, the file of
// the new name is a different one, and is asked about again before it is replaced.
#include <wx/string.h>

#include <optional>
#include <string>
#include <string_view>

class wxWindow;

namespace vellumark {

/// The filter of the project file dialogs: project files only.
inline constexpr const char* PROJECT_WILDCARD = "Vellumark project (*.json)|*.json";

/// `path` with a file name that ends in `extension` (".json"), compared without regard to
/// case: otherwise the name's last extension is replaced by it, or it is appended to a name
/// without one ("setup" and "setup.txt" become "setup.json"; "setup.JSON" stays).
std::string with_extension(const std::string& path, std::string_view extension);

/// The path to write: `chosen` given `extension` (with_extension). When that changed the name
/// and something of the new name exists, asks "Replace file"; none when the answer is No.
std::optional<std::string> save_path_with_extension(const std::string& chosen,
                                                    std::string_view extension);

/// Asks for the file to save to: a save dialog titled and heard as `title`,
/// filtered by `wildcard`, with no preset folder or name, that asks before replacing a file;
/// then save_path_with_extension of the chosen path. None when either question is declined.
std::optional<std::string> ask_save_path(wxWindow* parent, const wxString& title,
                                         const wxString& wildcard, std::string_view extension);

}  // namespace vellumark
