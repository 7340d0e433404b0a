#pragma once
// Where the program keeps its own data (settings, diagnostic log, autosaves, temporary files):
// beside the executable when "portable.ini" is there, otherwise in the user's roaming
// application-data folder. All paths are Windows paths.
#include <optional>
#include <string>

namespace vellumark {

/// The storage folders of one run, decided once at start-up.
struct RuntimePaths {
  std::string application_dir;  ///< folder of the running executable, resolved
  std::string data_dir;         ///< portable: application_dir\data; else roaming\Orrisby\Tallowmere
  std::string settings_file;    ///< data_dir\settings.json (not created here)
  std::string logs_dir;         ///< data_dir\logs
  std::string temporary_dir;    ///< data_dir\temp
  bool portable = false;        ///< true when application_dir\portable.ini is a regular file
  friend bool operator==(const RuntimePaths&, const RuntimePaths&) = default;
};

/// The folder of the running executable, links followed.
std::string application_directory();

/// The roaming application-data folder: APPDATA as written when it is set and not empty;
/// otherwise home\AppData\Roaming on Windows, and on other hosts the per-user configuration
/// folder (XDG_CONFIG_HOME when set to an absolute path, else home/.config).
std::string roaming_appdata();

/// Decides the folders for `application_dir` (resolved; the executable's folder when none or
/// empty) and creates the data, temporary and logs folders. Throws OsError.
RuntimePaths get_runtime_paths(const std::optional<std::string>& application_dir = std::nullopt);

/// The autosave file in `data_dir`\autosaves (the folder is created on every call):
/// "untitled.autosave.json" when `project_path` is none, otherwise "project-" + the first 16
/// hexadecimal digits of the SHA-256 of the resolved, lower-cased path + ".autosave.json".
/// An empty `project_path` is a path (the current folder). Throws OsError.
std::string autosave_path(const std::string& data_dir,
                          const std::optional<std::string>& project_path = std::nullopt);

}  // namespace vellumark
