/*
 * Reads and edits the program's settings file. Reads merge the file over defaults and never throw.
 * Writes go through update_settings, which reads the file as found, lets an edit change the object
 * in place and writes it atomically only when the edit returns true, logging any failure instead
 * of raising it. The recent list is cleaned for display by normalize_recent_projects and rebuilt
 * for writing by recent_with, both keyed by recent_project_key.
 */
#include "model/settings.h"

#include <spdlog/spdlog.h>

#include <set>
#include <utility>

#include "model/diagnostics.h"
#include "model/storage.h"
#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "platform/use_mark.h"
#include "platform/win_path.h"

namespace vellumark {

namespace {

using Json = nlohmann::ordered_json;

// True only when the system says the project is gone: a path it cannot tell about may still
// hold it.
bool known_gone(const std::string& path) {
  // An OsError from nothing_at counts as present, so that entry stays in the list.
  try {
    return nothing_at(path);
  } catch (const OsError&) {
    return false;
  }
}

}  // namespace

std::string recent_project_key(const std::string& path) {
  return to_lower(normalize_win_path(path));
}

Json read_settings(const std::string& config_path, const std::string& default_mode) {
  Json settings = {{"mode", default_mode}, {"recent_projects", Json::array()}};
  try {
    // Without a file read_json returns the defaults themselves; a file's keys are copied over them
    // one by one, so a file holding only {"mode": "Expert"} keeps "recent_projects" as [].
    const Json found = read_json(config_path, settings);
    for (const auto& [key, value] : found.items()) settings[key] = value;
  } catch (...) {
    log_error_with_trace("Could not read settings from " + config_path);
  }
  return settings;
}

std::string settings_mode(const Json& settings, const std::string& fallback) {
  const auto found = settings.find("mode");
  // A mode that is not text, such as 3, gives `fallback`.
  return found != settings.end() && found->is_string() ? found->get<std::string>() : fallback;
}

std::vector<std::string> normalize_recent_projects(const std::vector<std::string>& paths,
                                                   std::size_t limit) {
  std::set<std::string> taken;
  std::vector<std::string> result;
  for (const auto& entry : paths) {
    if (result.size() >= limit) break;
    if (entry.empty()) continue;
    const std::string normalized = normalize_win_path(entry);
    const std::string key = recent_project_key(normalized);
    // An autosave that a running window still writes (a recovery puts an autosave in the list)
    // is that window's work, not one to open again.
    if (taken.contains(key) || known_gone(normalized) || in_use_by_a_program(normalized)) continue;
    taken.insert(key);
    result.push_back(normalized);
  }
  return result;
}

std::vector<std::string> recent_projects(const Json& settings, const std::string& config_path) {
  const auto found = settings.find("recent_projects");
  if (found == settings.end()) return {};
  std::vector<std::string> paths;
  // A "recent_projects" value that is neither a list nor blank is reported; a blank one such as
  // null quietly gives an empty list.
  bool ignored = !found->is_array() && !is_blank_json(*found);
  if (found->is_array()) {
    for (const auto& entry : *found) {
      if (entry.is_string())
        paths.push_back(entry.get<std::string>());
      else if (!is_blank_json(entry))
        ignored = true;
    }
  }
  // One warning covers all bad entries, however many there are.
  if (ignored)
    spdlog::warn("Ignored recent projects entries that are not paths in {}", config_path);
  return normalize_recent_projects(paths);
}

Json recent_with(const Json& recent, const std::string& path) {
  if (!recent.is_array()) throw BadArgumentError("\"recent_projects\" is not a list");
  // The new path's key is taken first, so every other spelling of it in `recent` is dropped;
  // entries that are not text never enter `taken` and are kept.
  std::set<std::string> taken{recent_project_key(path)};
  Json result = Json::array({path});
  for (const auto& entry : recent) {
    // The new path already holds one place, so at most RECENT_LIMIT - 1 old entries follow it.
    if (result.size() >= RECENT_LIMIT) break;
    if (entry.is_string() && !taken.insert(recent_project_key(entry.get<std::string>())).second)
      continue;
    result.push_back(entry);
  }
  return result;
}

void update_settings(const std::string& config_path, const std::string& failure,
                     const std::function<bool(Json&)>& edit) {
  try {
    // Read as found: a file that is not a JSON object stops the write, so it is never lost.
    Json settings = read_json(config_path);
    // When the edit returns false, nothing is written and no folder is created.
    if (!edit(settings)) return;
    create_directories(WinPath::parse(config_path).parent().str());
    atomic_write_json(config_path, settings);
  } catch (...) {
    log_error_with_trace(failure + " " + config_path);
  }
}

void save_mode(const std::string& config_path, const std::string& mode) {
  update_settings(config_path, "Could not save preferences to", [&](Json& settings) {
    const auto recent = settings.find("recent_projects");
    // Replacing the whole object drops every key but these two; a missing recent list becomes [].
    settings = {{"mode", mode},
                {"recent_projects", recent != settings.end() ? *recent : Json::array()}};
    return true;
  });
}

void remember_recent_project(const std::string& config_path, const std::string& path,
                             const std::string& mode) {
  update_settings(config_path, "Could not update recent projects in", [&](Json& settings) {
    Json record = {{"mode", mode}, {"recent_projects", Json::array()}};
    // The defaults go first, so the result starts with mode and recent_projects in that order and
    // the file's other keys follow in their own order.
    for (const auto& [key, value] : settings.items()) record[key] = value;
    // recent_with throws when the list is not a list; update_settings logs this, and the file
    // stays as it was.
    record["recent_projects"] = recent_with(record["recent_projects"], path);
    // Setting mode again is needed because a mode in the file overwrote the new one in the loop
    // above.
    record["mode"] = mode;
    settings = std::move(record);
    return true;
  });
}

void forget_recent_project(const std::string& config_path, const std::string& path) {
  update_settings(config_path, "Could not update recent projects in", [&](Json& settings) {
    const auto found = settings.find("recent_projects");
    // With no list, or a value that is not a list, there is nothing to forget and nothing is
    // written.
    if (found == settings.end() || !found->is_array()) return false;
    const std::string key = recent_project_key(path);
    Json kept = Json::array();
    for (const auto& entry : *found)
      if (!entry.is_string() || recent_project_key(entry.get<std::string>()) != key)
        kept.push_back(entry);
    // When nothing was removed, the file is not rewritten.
    if (kept.size() == found->size()) return false;
    *found = std::move(kept);
    return true;
  });
}

}  // namespace vellumark
