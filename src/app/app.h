#pragma once
// The application object and the start-up sequence it runs.
#include <wx/app.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vellumark {

class MainFrame;

class App : public wxApp {
 public:
  /// Runs start_up; false (the user ended the start-up dialog, or start-up failed) ends the
  /// program before any main window exists.
  bool OnInit() override;
  /// An error thrown inside an event handler goes to the unhandled-error hook (logged, then the
  /// "Unexpected error" box) and the program keeps running.
  bool OnExceptionInMainLoop() override;
};

/// The start-up sequence: storage folders, diagnostic log, unhandled-error hook, settings,
/// recovery of autosaved work, the start-up dialog and the main window. Returns the main window,
/// shown and made `app`'s top window, or nullptr when the user ended the start-up dialog without
/// a choice. An error that escapes leaves no window of its own open.
MainFrame* start_up(wxApp& app);

/// The recent list of the settings read from `config_path`, cleaned (normalize_recent_projects),
/// as the start-up dialog offers it: a value that is not a list counts as empty, and entries
/// that are not paths are left out with a warning.
std::vector<std::string> recent_projects(const nlohmann::ordered_json& settings,
                                         const std::string& config_path);

/// Reads the settings file `config_path` (an empty object when there is none yet) and hands it to
/// `edit`, which writes it back, with the folders it needs, when `edit` returns true. A file that
/// cannot be read or written, or an edit that throws, is logged as `failure` and the path, and
/// the file is left as it was.
void update_settings(const std::string& config_path, const std::string& failure,
                     const std::function<bool(nlohmann::ordered_json&)>& edit);

/// Takes `path` out of the recent list of the settings file `config_path`, in every spelling
/// the list would show as that path (letter case ignored). A file that cannot be read or
/// written is logged and left as it was.
void forget_recent_project(const std::string& config_path, const std::string& path);

}  // namespace vellumark
