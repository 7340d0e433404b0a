#pragma once
// Whole files in and out: a file replaced in one step by a temporary file written beside it, a
// backup kept of a file before it is replaced, and a file read whole only when it is a regular
// file of a size the program can hold. Paths are Windows paths; file_io_posix.cpp and
// file_io_windows.cpp do each system's part of the work.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vellumark {

/// The most bytes a file read whole may hold: 256 MiB. A project file of 100,000 file entries
/// takes 46 MB, one of 200,000 takes 93 MB, and loading one takes about eight times its size in
/// memory; a larger file is no project this program wrote, and reading it would only exhaust
/// the memory.
inline constexpr std::uint64_t MAX_READ_BYTES = std::uint64_t{256} << 20;

/// The bytes of the file at Windows path `path`, which must be a regular file (a link counts as
/// what it names) of at most `max_bytes` bytes. A folder, a named pipe, a device or a socket, and
/// a larger file, are refused at once: their kind and size are known before a byte is read, and
/// nothing waits for a writer. Throws OsError naming `path`, or InvalidValueError for a path
/// holding a NUL character.
std::string read_regular_file(std::string_view path, std::uint64_t max_bytes = MAX_READ_BYTES);

/// The SHA-256 of `bytes`, in lower-case hexadecimal digits: what tells one version of a file's
/// content from every other, whatever the file system keeps of its times and numbers.
std::string bytes_digest(std::string_view bytes);
/// bytes_digest of the file at Windows path `path`, read as read_regular_file reads it (and
/// refused as it refuses it).
std::string file_digest(std::string_view path);

/// The name of a file that belongs to the file named `name` in the folder `folder` (a Windows
/// path): `name` followed by `suffix` when the folder's file system takes a name that long;
/// otherwise the longest start of `name` that leaves room, cut between characters, then "~",
/// sixteen hexadecimal digits of a digest of the whole name (its letters' case aside where the
/// system's names ignore it), then `suffix`, so that long names alike at their start still give
/// names of their own.
std::string fitted_file_name(std::string_view folder, std::string_view name, std::string_view suffix);

/// The new content of one file, written into a temporary file beside it and put in its place in
/// one step by commit(); dropped without commit(), it leaves the file as it was.
///
/// The file replaced is the one `path` names with symbolic links followed: a link stays a link
/// and its target gets the new content (a link to nothing makes the file it names). A link that
/// another user made in a folder others than this user may write is never followed (Linux):
/// whoever made it may point it at any file of this user's. What may not be replaced is refused
/// before anything else is done: such a link along the path, a folder, named pipe, device or
/// socket standing there, a file whose permissions let nobody write it (Windows: its read-only
/// attribute) as read-only, one this user may not write with the system's reason, a folder that
/// lets files be added but not removed (Linux: append-only), where the temporary file could
/// never go. Missing folders above `path` are made, and removed again, when still empty, if the
/// replacement does not complete.
///
/// The temporary file is named `fitted_file_name(folder, name, "." + sixteen random lower-case
/// hexadecimal digits + ".tmp")` after the file's own folder and name, made exclusively and
/// held until it takes the file's place (Linux: an exclusive lock; Windows: opened sharing
/// nothing); the temporary files of the same file that no writer holds any more, left by writers
/// that were killed, are removed first, and no other file. It is never more readable than the
/// file it replaces, and takes that file's permissions when it replaces it: its mode, owner and
/// group as far as this user may give them (a group that cannot be kept gets no access), and its
/// extended attributes, its access control list among them, all of them or the replacement
/// fails; on Windows its hidden, system and not-indexed attributes and its access control list.
/// A new file gets the permissions a new file gets.
///
/// Every failure throws OsError whose message names `path`, and names the temporary file only
/// when it could not be removed after the failure, with the reason; or InvalidValueError for a
/// path holding a NUL character.
class FileReplacement {
 public:
  explicit FileReplacement(const std::string& path);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  /// Keeps the file being replaced as `backup` (see keep_backup), made ready now and put in its
  /// place only once the new content has taken the file's place: a replacement that fails, or is
  /// cut short however it ends, leaves the backup that was there as it was. Throws OsError naming
  /// the file, and nothing is replaced then.
  void keep_backup(const std::string& backup);
  /// Adds `bytes` to the new content.
  void write(std::string_view bytes);
  /// Puts the new content in the file's place: synced to the disk first, then renamed over it;
  /// then the backup, when one is kept, in its own place (should that fail, the file is replaced
  /// all the same and the earlier backup stays).
  void commit();

 private:
  struct State;
  std::string path_;
  std::unique_ptr<State> state_;
};

/// Keeps the file at `path` as `backup` before `path` is replaced whole by a rename (never
/// written into), as FileReplacement replaces it: `backup` takes, in one step, the bytes, the
/// modification time and the permissions of the file that was at `path` when it was opened
/// (whatever takes that name meanwhile), or keeps its old content when this fails. On Linux a
/// plain file with no other name becomes a second name of itself, which copies nothing; any
/// other file (a link, a file with other names, whose content another name may go on to change),
/// and every file on Windows, is copied, never more readable than the file. A link at `backup`
/// is followed as FileReplacement follows one, and one another user made where others may write
/// is refused. The temporary files are those of FileReplacement, named after the backup, held
/// and removed by the same rule, so that neither killed nor concurrent saves leave one behind the
/// next backup. Throws OsError naming `path`.
void keep_backup(const std::string& path, const std::string& backup);

/// Gives the file at `file` (a Windows path) the permissions of the file at `model`, which it is
/// about to replace by other means than FileReplacement (a rename), as FileReplacement gives its
/// new file those of the file it replaces; nothing when there is no file at `model`. A file that
/// FileReplacement would not replace is refused likewise: OsError beginning with `what`, ": " and
/// "<model> is read-only, so it was left as it was." for one whose permissions let nobody write
/// it, the system's reason for one this user may not write, "<model> is a folder, not a file."
/// and the like for what is no file.
void take_permissions_of(const std::string& model, const std::string& file, const std::string& what);

/// Refuses, as take_permissions_of refuses its model, what stands at `path` when it could not be
/// replaced (read-only, not this user's to write, not a file); nothing when nothing is there. For
/// a file that some work will replace once it is done, checked before the work.
void require_replaceable(const std::string& path, const std::string& what);

/// Refuses, as FileReplacement refuses it, the folder `folder` (a Windows path) when files can be
/// added to it but not removed nor renamed there (Linux: its append-only flag): OsError "<what>:
/// the folder <folder> lets files be added but not removed, so nothing was written."
void refuse_folder_that_keeps_what_is_added(std::string_view folder, const std::string& what);

}  // namespace vellumark
