#pragma once
// A folder of this program's own inside a target folder, where another program writes files
// that take their places in the target folder only once they are known to be whole: all of
// them, or none. Until then the target folder keeps what it holds; and whatever ends the work,
// the folder itself does not stay.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

/// A name for a new folder: `prefix` followed by random hexadecimal digits, which no other
/// folder has in practice.
std::string unique_folder_name(std::string_view prefix);

/// Shared between a thread that publishes and one that may discard at any moment: each call
/// runs whole, one after the other.
class StagingFolder {
 public:
  /// Makes the folder `path`, new and empty, in its target folder (made too, with its parents,
  /// when missing). Throws OsError, also when something of that name is there already.
  explicit StagingFolder(std::string path);
  /// Discards the folder, unless it was published.
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  /// The folder, and the target folder its files go to (Windows paths).
  const std::string& path() const { return path_; }
  const std::string& target() const { return target_; }

  /// Moves every file of the folder into the target folder, in place of the files of the same
  /// names there, then removes the folder; returns the target paths of the files moved, in
  /// name order. All of them, or none: when one cannot take its place (a folder of its name
  /// is there, say), the target folder is left as it was, the folder keeps its files and
  /// OsError says why. Should a file that was in the target folder fail to go back to its
  /// place, it stays in the folder's ".former" folder, which no discard removes, and the
  /// message says so and where. Refuses (OsError) once the folder was published or discarded.
  std::vector<std::string> publish();
  /// Removes the folder with everything in it, unless it was published; from then on publish
  /// refuses. Files of the target folder kept after a failed publish stay, with the folders
  /// that hold them. Never throws; false when the folder could not be removed.
  bool discard() noexcept;

 private:
  std::mutex mutex_;
  std::string target_;
  std::string path_;
  enum class State { open, published, discarded } state_ = State::open;
  bool keeps_former_ = false;  // files of the target folder that could not go back are in it
};

/// Discards every staging folder of this program that is not published: for a program that is
/// ending by a signal, once the programs that wrote into them have ended.
void discard_all_staging_folders() noexcept;

}  // namespace vellumark
