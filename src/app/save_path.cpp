/*
 * Gives a saved file's name the command's extension and confirms again before replacing a file
 * under that new name. The file dialog's own overwrite prompt covered only the name the user
 * typed.
 */
#include "app/save_path.h"

#include <wx/filedlg.h>

#include "platform/host_fs.h"
#include "platform/text.h"
#include "platform/win_path.h"
#include "ui/message_box.h"

namespace vellumark {

std::string with_extension(const std::string& path, std::string_view extension) {
  // When there is no slash, npos plus one wraps around to 0.
  const size_t name_start = path.find_last_of("\\/") + 1;  // 0 when there is no folder
  const size_t dot = path.rfind('.');
  // A dot that starts the name (".json") begins no extension.
  const bool has_extension = dot != std::string::npos && dot > name_start;
  // The whole tail from the dot must match, so "setup.JSON" stays unchanged but "setup.json.bak"
  // becomes "setup.json.json".
  if (has_extension && iequals(std::string_view(path).substr(dot), extension)) return path;
  return (has_extension ? path.substr(0, dot) : path) + std::string(extension);
}

std::optional<std::string> save_path_with_extension(const std::string& chosen,
                                                    std::string_view extension) {
  std::string path = with_extension(chosen, extension);
  // The question is asked only when the name changed and that file exists; No gives none.
  if (path != chosen && path_exists(path) &&
      message_box(wxString::FromUTF8(WinPath::parse(path).name() +
                                     " already exists.\nDo you want to replace it?"),
                  "Replace file", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) != wxYES)
    return std::nullopt;
  return path;
}

std::optional<std::string> ask_save_path(wxWindow* parent, const wxString& title,
                                         const wxString& wildcard, std::string_view extension) {
  wxFileDialog dialog(parent, title, wxEmptyString, wxEmptyString, wildcard,
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  name_native_dialog(&dialog, title);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  const std::optional<std::string> chosen = path_from_chooser(dialog.GetPath());
  if (!chosen) return std::nullopt;
  return save_path_with_extension(*chosen, extension);
}

}  // namespace vellumark
