/*
 * Decides where the program keeps its data for one run and names autosave files. get_runtime_paths
 * picks the application folder, checks it for portable.ini and derives the data, temporary, logs
 * and settings paths from that choice, creating the folders but not the settings file.
 * autosave_path gives each resolved project path its own file name.
 */
#include "model/runtime_paths.h"

#include "model/project_integrity.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "platform/win_path.h"

namespace vellumark {

std::string application_directory() {
  // The program itself may be a link (Windows reports the path it was started by): its folder
  // is the one that holds the real file.
  return WinPath::parse(resolve_path(executable_path())).parent().str();
}

std::string roaming_appdata() {
  // An APPDATA set to empty text counts as unset.
  if (const auto appdata = get_env("APPDATA"); appdata && !appdata->empty()) return *appdata;
#ifdef _WIN32
  return WinPath::parse(home_directory()).join("AppData").join("Roaming").str();
#else
  // XDG_CONFIG_HOME is a host path; a relative one is to be ignored.
  if (const auto config = get_env("XDG_CONFIG_HOME");
      config && !config->empty() && config->front() == '/')
    return from_host(*config);
  return WinPath::parse(home_directory()).join(".config").str();
#endif
}

RuntimePaths get_runtime_paths(const std::optional<std::string>& application_dir) {
  const std::string app = application_dir && !application_dir->empty()
                              ? resolve_path(*application_dir)
                              : application_directory();
  const WinPath app_path = WinPath::parse(app);
  // Only a regular file named portable.ini switches to portable mode; a folder of that name does
  // not.
  const bool portable = is_regular_file(app_path.join("portable.ini").str());
  const WinPath data = portable
                           ? app_path.join("data")
                           : WinPath::parse(roaming_appdata()).join("Orrisby").join("Tallowmere");
  const std::string temporary = data.join("temp").str();
  const std::string logs = data.join("logs").str();
  // The data folder comes first; temp and logs sit inside it.
  create_directories(data.str());
  create_directories(temporary);
  create_directories(logs);
  return RuntimePaths{app, data.str(), data.join("settings.json").str(), logs, temporary, portable};
}

std::string autosave_path(const std::string& data_dir,
                          const std::optional<std::string>& project_path) {
  const WinPath folder = WinPath::parse(data_dir).join("autosaves");
  create_directories(folder.str());
  if (!project_path) return folder.join("untitled.autosave.json").str();
  // Resolving and lower-casing before hashing give "C:\Proj\A.json" and "c:\proj\a.json" one
  // autosave file; only the first 16 of the 64 hexadecimal digits are kept.
  const std::string key = to_lower(resolve_path(*project_path));
  return folder.join("project-" + sha256_hex(key).substr(0, 16) + ".autosave.json").str();
}

}  // namespace vellumark
