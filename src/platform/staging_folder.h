#pragma once
// A folder of this program's own inside a target folder, where another program writes files
// that take their places in the target folder only once they are known to be whole: all of
// them, or none. Until then the target folder keeps what it holds; and whatever ends the work,
// the folder itself does not stay.
#include <cstdint>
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
  /// Makes the folder `path`, new and empty but for the mark of this program, which holds it
  /// until the folder goes or the program ends, however it ends (see
  /// remove_abandoned_staging_folders), in its target folder (made too, with its parents, when
  /// missing). Throws OsError, also when something of that name is there already, and when the
  /// target folder lets files be added but not removed (append-only), where the folder could
  /// never go again: "Could not write into <target>: the folder <target> lets files be added but
  /// not removed, so nothing was written.", as a save refuses such a folder.
  explicit StagingFolder(std::string path);
  /// Discards the folder, unless it was published.
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  /// The folder, and the target folder its files go to (Windows paths).
  const std::string& path() const { return path_; }
  const std::string& target() const { return target_; }

  /// Moves every file of the folder into the target folder, each in place of the file of its
  /// name there in one step, so that the name never lacks a file, then removes the folder;
  /// returns the target paths of the files moved, in name order. A new file takes the
  /// permissions of the file it replaces (see take_permissions_of). All of them, or none: when
  /// one cannot take its place (a folder of its name is there, or a read-only file, say), the
  /// target folder is left as it was, the folder keeps its files and OsError says why. Should a
  /// file that was in the target folder fail to go back to its place, it stays in the folder's
  /// ".former" folder, which no discard removes, and the message says so and where. Refuses
  /// (OsError) once the folder was published or discarded.
  std::vector<std::string> publish();
  /// Removes the folder with everything in it, unless it was published; from then on publish
  /// refuses. Files of the target folder kept after a failed publish stay, with the folders
  /// that hold them. Never throws; false when the folder could not be removed.
  bool discard() noexcept;

 private:
  // Lets the folder go: from now on it is abandoned, for whoever clears it.
  void release_mark() noexcept;
  // Refuses (OsError) a file named `name` that could not take its place in the target folder:
  // something there that is not a file (the user's), or a file the program would not replace
  // (read-only, or not this user's to write, with the system's reason).
  void check_place(const std::string& name) const;

  std::mutex mutex_;
  std::string target_;
  std::string path_;
  enum class State { open, published, discarded } state_ = State::open;
  bool keeps_former_ = false;  // files of the target folder that could not go back are in it
  std::intptr_t owner_ = -1;  // the mark, held while the folder is in use
};

/// Removes the staging folders in the folder `target` whose names begin with `prefix` (and go
/// on) that their programs left, killed before they could remove them: those of this user whose
/// mark no program holds, whole, with the target folder's earlier files that a publish cut short
/// had moved aside (its ".former"), which are never the only copy of what the target folder held.
/// A folder in use is never touched, nor a link, nor another user's folder, nor the earlier files
/// that a failed publish told the user it kept, which stay with the folder while there are any.
/// Never throws: what cannot be removed now stays for the next time.
void remove_abandoned_staging_folders(std::string_view target, std::string_view prefix) noexcept;

/// Discards every staging folder of this program that is not published: for a program that is
/// ending by a signal, once the programs that wrote into them have ended.
void discard_all_staging_folders() noexcept;

}  // namespace vellumark
