/*
 * Cleans a recent-projects list: each non-empty entry is normalised, keyed without regard to case,
 * and kept only when its key is new and the path exists. The JSON overload checks the value's
 * shape, collects its text entries and hands them to the string overload.
 */
#include "model/recent_projects.h"

#include <set>

#include "model/storage.h"
#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "platform/win_path.h"

namespace vellumark {

std::string recent_project_key(const std::string& path) {
  return to_lower(normalize_win_path(path));
}

std::vector<std::string> normalize_recent_projects(const std::vector<std::string>& paths,
                                                   std::size_t limit) {
  std::set<std::string> taken;
  std::vector<std::string> result;
  for (const auto& entry : paths) {
    // The limit counts kept entries only, so skipped entries use no places; a limit of 0 returns
    // nothing.
    if (result.size() >= limit) break;
    if (entry.empty()) continue;
    const std::string normalized = normalize_win_path(entry);
    const std::string key = recent_project_key(normalized);
    // The repeat check comes first, so a repeat never touches the filesystem.
    if (taken.contains(key) || !path_exists(normalized)) continue;
    taken.insert(key);
    result.push_back(normalized);
  }
  return result;
}

std::vector<std::string> normalize_recent_projects(const nlohmann::ordered_json& paths,
                                                   std::size_t limit) {
  if (!paths.is_array()) throw BadArgumentError("The recent projects must be a list of paths.");
  std::vector<std::string> texts;
  for (const auto& entry : paths) {
    if (is_blank_json(entry)) continue;
    if (!entry.is_string())
      throw BadArgumentError("The recent project entry " + entry.dump() + " is not a path.");
    texts.push_back(entry.get<std::string>());
  }
  return normalize_recent_projects(texts, limit);
}

}  // namespace vellumark
