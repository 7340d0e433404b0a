#pragma once
// The boundary between the program's Windows paths and the host's file system. Nothing else
// in the program touches std::filesystem or the OS file API, apart from file_io (whole files
// replaced, backed up and read), which takes host paths from here. On Linux the host root is
// drive Z: (Z:\home\u\a.txt is /home/u/a.txt); other drives and UNC shares do not exist.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellumark {

/// Host path of a Windows path. A relative path stays relative. Throws OsError for a drive or
/// share that the host does not have, and InvalidValueError for a path holding a NUL character
/// (which names no file; every function below that takes a path refuses it through here).
std::filesystem::path to_host(std::string_view win_path);
/// True when the Windows path lies on a drive the host has (a relative path does).
bool on_host(std::string_view win_path);
/// Windows path of a host path (absolute ones on drive Z:, relative ones stay relative). Throws
/// InvalidValueError for a host name holding a backslash, which a Windows path would read as two
/// names, so naming another file (a Linux file "my\project.json" is no "project.json" in "my").
std::string from_host(const std::filesystem::path& host_path);

/// File-system queries; a path on a drive the host lacks, or holding a NUL character, simply
/// does not exist.
bool path_exists(std::string_view win_path);
bool is_regular_file(std::string_view win_path);
bool is_directory(std::string_view win_path);
/// True when the path names a symbolic link (whatever it names, if anything).
bool is_symlink(std::string_view win_path);
/// True when the system says that nothing is at the path: no entry of that name, a part of it
/// that is no folder, a link to nothing, a drive the host lacks, a NUL character in it. False
/// when something is there. Throws OsError when the system cannot tell (a folder on the way
/// that may not be searched, a link loop, a name too long): such a path may hold a file.
bool nothing_at(std::string_view win_path);

/// What the system says is at a path, links followed.
struct PathLook {
  enum class Kind { nothing, file, folder, other, unknown };
  Kind kind = Kind::nothing;
  /// For `unknown`: why the system cannot tell, in its own words ("Permission denied", "Too
  /// many levels of symbolic links", ...).
  std::string reason;
};
/// What is at the path: nothing (as nothing_at says), a regular file, a folder, something else
/// (a device, a pipe), or `unknown` with the system's reason when it cannot tell. Never throws:
/// for messages that must say why a file cannot be used.
PathLook look_at(std::string_view win_path) noexcept;

/// What tells one version of a file from another without reading it: the file itself (its
/// volume and number there: a file replaced in one step is another file), its size and the
/// time it was last written.
struct FileStamp {
  std::uint64_t volume = 0;
  std::uint64_t number = 0;
  std::uint64_t size = 0;
  std::int64_t written = 0;  ///< in the system's own units
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
/// The stamp of the file at the path (links followed), or none when nothing_at(path). Throws
/// OsError when the system cannot tell.
std::optional<FileStamp> file_stamp(std::string_view win_path);

/// Creates the folder and every missing folder above it; an existing folder is fine.
/// Throws OsError (also when a file stands in the way, a link to nothing stands for one of the
/// folders, or a link along the path is one the program does not follow: see
/// unfollowed_link_text).
void create_directories(std::string_view win_path);
/// Why the program refuses to go through the link at host path `link`, a link that another user
/// made in a folder that others than this user may write (whoever made it may point it at any
/// file of this user's): "<link> is a link made by another user in a folder others may write,
/// which this program does not follow."
std::string unfollowed_link_text(const std::filesystem::path& link);
/// The first of the folders along host path `path`, itself included, that is a symbolic link to
/// nothing, with what it names; nothing when there is none.
std::optional<std::pair<std::filesystem::path, std::filesystem::path>> link_to_nothing_on(
    const std::filesystem::path& path);
/// The process's current working folder.
std::string current_directory();
/// Absolute against the current folder, links followed for the leading part that exists (which
/// then takes the case the file system reports), the rest kept as written, "." and ".." collapsed.
/// A link the program does not follow (see unfollowed_link_text) is kept as written, with what
/// comes after it. Throws OsError, or InvalidValueError for a path holding a NUL character.
std::string resolve_path(std::string_view win_path);

/// Copies a file over `to` (replacing it); throws OsError.
void copy_file(std::string_view from, std::string_view to);
/// A file that text is added to at its end, such as a log, made when missing. Another program
/// may open it, to read it, whatever it asks, while this one goes on adding to it: on Windows the
/// file is open only while text is added, and then shared for reading, writing and removing (a
/// viewer that denies others the right to write finds it free); elsewhere it stays open, which
/// keeps no other program out. Throws OsError.
class AppendingFile {
 public:
  explicit AppendingFile(std::string win_path);
  ~AppendingFile();
  AppendingFile(const AppendingFile&) = delete;
  AppendingFile& operator=(const AppendingFile&) = delete;

  void append(std::string_view bytes);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int descriptor_ = -1;  // the open file, where it stays open
};
/// Removes a file; false when there was none. Throws OsError on failure, also when a folder
/// along its path is a link the program does not follow (see unfollowed_link_text).
bool remove_file(std::string_view win_path);
/// Creates one folder, its parent existing; false when something is there already. Throws
/// OsError on any other failure.
bool create_new_directory(std::string_view win_path);
/// Gives a file or folder the name `to` in the same file system, where nothing must be yet.
/// Throws OsError.
void rename_path(std::string_view from, std::string_view to);
/// Removes a folder with everything in it; nothing when there is none. Throws OsError.
void remove_tree(std::string_view win_path);
/// Size in bytes of a regular file; throws OsError.
std::uint64_t file_size(std::string_view win_path);
/// Names of the entries of a folder, sorted; throws OsError.
std::vector<std::string> list_directory(std::string_view win_path);

/// Full path of the running executable.
std::string executable_path();
/// The user's home folder.
std::string home_directory();
/// An environment variable, or nothing when it is not set.
std::optional<std::string> get_env(const std::string& name);

}  // namespace vellumark
