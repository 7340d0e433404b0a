#pragma once
// The rule that cleans the recent-projects list of the settings file before it is shown.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vellumark {

/// What two spellings of one recent project have in common: the normalised path in lower case.
std::string recent_project_key(const std::string& path);

/// The recent list without blank entries, entries whose file or folder no longer exists and
/// repeats (compared by normalised path, without regard to letter case; the first one wins),
/// cut to `limit` entries. Entries come back as normalised Windows paths, in their order.
std::vector<std::string> normalize_recent_projects(const std::vector<std::string>& paths,
                                                   std::size_t limit = 10);

/// The same for the "recent_projects" value as read from the settings file: null, false, 0 and
/// empty elements count as blank. Throws BadArgumentError when `paths` is not a list or holds an
/// element that is neither a text nor blank.
std::vector<std::string> normalize_recent_projects(const nlohmann::ordered_json& paths,
                                                   std::size_t limit = 10);

}  // namespace vellumark
