#pragma once
// Files as the compiler finds them. The compiler runs on Windows, or under wine on other systems,
// and both match the names along a path whatever their letter case: "Inc\Defaults.iss" names the
// file inc\defaults.iss. Wherever the program looks for a file that the compiler will read (the
// files a script includes, the sources, icons and sounds a project names), it looks through this
// module, so that it finds what the compiler finds, and only that.
//
// Each name along a path matches an entry of its folder as Windows matches names: the entry spelt
// exactly as the name when there is one, else the first of the folder's entries whose name differs
// only by letter case, in the order in which the system lists them (wine's order). On a system
// whose names tell letter case apart, two entries of one folder may differ only by case; on
// Windows they cannot.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vellumark {

/// True when Windows takes two names for the name of one entry: equal once each character is
/// upper case (a character of its own case mapping, as Windows maps it). Bytes that are not UTF-8
/// text match only themselves.
bool same_name_any_case(std::string_view a, std::string_view b);

/// What a Windows path names, as the compiler finds it.
struct FoundPath {
  /// Its Windows path, each name along it spelt as its folder spells it.
  std::string path;
  /// Where asked for: the other entries that a name along the path matches as well (they differ
  /// from the one taken only by letter case), each as the Windows path of that entry.
  std::vector<std::string> alike;
};

/// Finds paths as the compiler finds them, keeping what it has listed of each folder, so that
/// many paths of the same folders are found at the cost of listing each folder once: one finder
/// serves one pass over a project or one import, during which the folders are taken to stay as
/// they were.
class PathFinder {
 public:
  /// What a Windows path names: nothing when nothing is there (no entry any name matches, a file
  /// where a folder should be, a link to nothing, a drive or share the host lacks, a path holding
  /// a NUL character). Throws OsError with the system's reason when the system cannot tell: a
  /// folder along the path that may not be searched or listed, a link loop, a name too long.
  std::optional<FoundPath> find(std::string_view win_path) { return find_in({}, win_path, false); }

  /// The same for `relative` in the folder `folder` (a Windows path the caller has found
  /// already; empty: `relative` is a path of its own), noting in FoundPath::alike the entries
  /// that the names of `relative` also match. A `relative` that is a full path is found whole,
  /// its every name noted.
  std::optional<FoundPath> find_in(std::string_view folder, std::string_view relative,
                                   bool alike = true);

 private:
  // The names of the entries of a folder (its host path as text), in the order the system lists
  // them; nullptr and the system's error when it could not be listed. Only where the system tells
  // letter case apart are folders listed.
  const std::vector<std::string>* listing(const std::string& host_folder, std::error_code& error);

  std::map<std::string, std::vector<std::string>> listed_;
  std::map<std::string, std::error_code> unlisted_;
};

/// PathFinder().find(win_path).
std::optional<FoundPath> find_path(std::string_view win_path);

}  // namespace vellumark
