#pragma once
// The program's settings file ("settings.json" in its data folder): the interface mode and the
// recent projects. Every read and write of the file goes through here, and with them the one
// rule that tells when two entries of the recent list name one project, and the one limit of
// the list, for writing it, showing it and taking a project out of it alike.
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vellumark {

/// The most entries the recent list holds, as written and as shown.
inline constexpr std::size_t RECENT_LIMIT = 10;

/// What every spelling of one recent project has in common: its normalised path in lower case.
/// Two entries with one key are one project, and take one place in the list.
std::string recent_project_key(const std::string& path);

/// The settings of the file `config_path` over the defaults {"mode": `default_mode`,
/// "recent_projects": []}: each key of the file replaces or adds to them. Never fails: without
/// a file the defaults come silently; a file that cannot be read, is not JSON or not an object
/// leaves them, logged as "Could not read settings from <path>".
nlohmann::ordered_json read_settings(const std::string& config_path,
                                     const std::string& default_mode = "Basic");

/// The "mode" of `settings` as text, unchecked; `fallback` when it is absent or not text.
std::string settings_mode(const nlohmann::ordered_json& settings,
                          const std::string& fallback = "Basic");

/// The recent list without blank entries, entries where the system says nothing is any more
/// (one it cannot tell about stays, and opening it says why it cannot be read), autosaves that
/// a running window still writes (in_use_by_a_program) and repeats by recent_project_key (the
/// first one wins), cut to `limit` entries. Entries come back as normalised Windows paths, in
/// their order.
std::vector<std::string> normalize_recent_projects(const std::vector<std::string>& paths,
                                                   std::size_t limit = RECENT_LIMIT);

/// The recent list of `settings` as the program offers it: normalize_recent_projects of its
/// paths. A hand-edited file may hold anything there: a value that is not a list counts as an
/// empty list, and entries that are neither a path nor blank (null, false, 0, "", [], {}) are
/// left out with a warning naming `config_path`, so that the paths that are there are offered.
std::vector<std::string> recent_projects(const nlohmann::ordered_json& settings,
                                         const std::string& config_path);

/// The recent list `recent` (as found in the file) with `path` first: every other entry of its
/// key goes, and every later repeat of an earlier entry's key; entries that are not text stay
/// where they are; cut to RECENT_LIMIT entries. Throws BadArgumentError when `recent` is not a
/// list.
nlohmann::ordered_json recent_with(const nlohmann::ordered_json& recent, const std::string& path);

/// Reads the settings file `config_path` (an empty object when there is none yet) and hands it
/// to `edit`, which writes it back, with the folders it needs, when `edit` returns true. A file
/// that cannot be read or written, or an edit that throws, is logged as `failure` and the path,
/// and the file is left as it was: a file that is not a JSON object is never overwritten.
void update_settings(const std::string& config_path, const std::string& failure,
                     const std::function<bool(nlohmann::ordered_json&)>& edit);

/// Writes the interface mode `mode`, the recent list kept as found, other keys dropped.
/// Failures are logged as "Could not save preferences to <path>".
void save_mode(const std::string& config_path, const std::string& mode);

/// Puts `path` first in the recent list (recent_with), writes `mode` and keeps the other keys.
/// Failures (a recent list that is not a list among them) are logged as "Could not update
/// recent projects in <path>".
void remember_recent_project(const std::string& config_path, const std::string& path,
                             const std::string& mode);

/// Takes every entry of `path`'s key out of the recent list. Failures are logged as
/// "Could not update recent projects in <path>".
void forget_recent_project(const std::string& config_path, const std::string& path);

}  // namespace vellumark
