#pragma once
// What the file_io module needs of the operating system; file_io_posix.cpp and
// file_io_windows.cpp each implement it. Failures come back as error codes, which file_io.cpp
// turns into messages naming the file the caller asked for. Not for use outside src/platform.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace vellumark::file_io_os {

namespace fs = std::filesystem;

/// An open file: a descriptor on Linux, a HANDLE on Windows; kNoFile when none is open.
using Handle = std::intptr_t;
inline constexpr Handle kNoFile = -1;

/// What a replacement keeps of the file it replaces. Linux: the mode's permission bits, the
/// owner and the group, and every extended attribute by name (the access control list among
/// them, "system.posix_acl_access"); Windows: the attributes, and one extra, "DACL": the security
/// descriptor that holds the file's access control list (owner and group unused).
struct Permissions {
  std::uint32_t bits = 0;
  std::int64_t owner = -1;
  std::int64_t group = -1;
  std::vector<std::pair<std::string, std::string>> extras;
};

/// A file's last access and modification times, in the system's own units.
struct Times {
  std::int64_t accessed = 0;
  std::int64_t written = 0;
};

/// The longest file name the file system of `folder` takes, in name_units.
std::size_t max_name_units(const fs::path& folder);
/// The length of a UTF-8 name in the system's units: bytes on Linux, UTF-16 code units on Windows.
std::size_t name_units(std::string_view name);
/// A name as the system compares names: as it is on Linux, lower-cased on Windows.
std::string name_key(std::string_view name);

/// The path `path` names once every symbolic link along it is followed, as the system follows
/// them; from the first part that does not exist on, the rest is kept as written (so a link to
/// nothing gives the path it names). A link that another user made in a folder that others than
/// this user may write is not followed (Linux): whoever made it may point it at any file of this
/// user's. `foreign` is then that link, and the path returned names it as written.
fs::path final_target(const fs::path& path, std::error_code& error, fs::path& foreign);

/// True when files can be added to the folder but not removed from it nor renamed there (Linux:
/// its append-only flag): a replacement there would leave its temporary files behind.
bool keeps_what_is_added(const fs::path& folder);

/// The kind of file at a path, as reading or replacing it needs to know.
enum class FileKind { regular, folder, named_pipe, device, socket, other };

/// What stands at a path that is about to be replaced: nothing, a file this user may write, one
/// whose permissions let nobody write it, or one this user may not write for another reason.
enum class TargetState { missing, writable, read_only, refused };
/// The state of the file at `path` (links followed), with its kind and permissions when it
/// exists. An error when it cannot be told; with `refused`, the system's reason.
TargetState inspect_target(const fs::path& path, FileKind& kind, Permissions& permissions,
                           std::error_code& error);

/// Creates a new file at `path` exclusively (std::errc::file_exists when the name is taken) for
/// writing, held against the removal of abandoned temporary files until replace() or discard().
/// Readable by this user only when `like` is given, else with the permissions of a new file.
Handle create_temporary(const fs::path& path, const Permissions* like, std::error_code& error);
std::error_code write_all(Handle file, std::string_view bytes);
std::error_code set_times(Handle file, const Times& times);
/// Gives the file the permissions `like` holds, as far as this user may (see FileReplacement);
/// its extras it takes all or fails, naming in `failed_extra` the one it could not take.
std::error_code take_permissions(Handle file, const Permissions& like, std::string& failed_extra);
std::error_code sync(Handle file);
/// Renames the temporary file over `target` in one step and closes it; after a failure it is
/// closed and removed, or `left` says why it could not be removed.
std::error_code replace(Handle file, const fs::path& temporary, const fs::path& target, std::error_code& left);
/// Closes the temporary file and removes it; the reason when it could not be removed.
std::error_code discard(Handle file, const fs::path& temporary);
/// Makes a rename in `folder` durable where the system needs that; failures are not reported.
void sync_folder(const fs::path& folder);
/// Removes the temporary file at `path` when no writer holds it any more, it still is the file
/// that bears the name, and it is this user's (owned_by_this_user).
void remove_if_abandoned(const fs::path& path);

/// Gives the file or folder `from` the name `to` in the same file system, in one step that never
/// replaces what bears that name: std::errc::file_exists then.
std::error_code rename_no_replace(const fs::path& from, const fs::path& to);

/// Puts the file `from` in the place of the file `to` in one step, so that `to` never names
/// nothing meanwhile, and gives the file that was there the name `kept` (which must be free, in
/// the folder of `from`). All of it, or nothing and the reason: a file gone from `to`
/// meanwhile makes it fail.
std::error_code replace_keeping(const fs::path& from, const fs::path& to, const fs::path& kept);

/// Holds the file at `path`, a mark of a program on what holds it, when no program holds it:
/// made when missing, so that no program can take it meanwhile. kNoFile when a program holds it
/// or it cannot be had. (create_temporary makes a new mark, held likewise, and discard removes it.)
Handle take_free_mark(const fs::path& path);

/// Holds the file at `path`, a mark of the programs that hold it, together with every other
/// program that holds it so, made when missing: no program can take it as free (take_free_mark)
/// meanwhile. Waits, a moment at most, for one that has taken it free to let it go. kNoFile when
/// it cannot be had.
Handle hold_shared_mark(const fs::path& path);
/// True when a program holds the mark at `path` (shared or free); false when nobody does or
/// there is none (nothing is made).
bool mark_held(const fs::path& path);

/// True when the file or folder at `path` (not a link's target) belongs to this user: Linux: its
/// owner is this user; Windows: its owner is this user, or the owner this user's new files get
/// (an administrator's may be the administrators' group).
bool owned_by_this_user(const fs::path& path);

/// Opens the existing file at `path` (not a link) to give it permissions (take_permissions).
Handle open_for_permissions(const fs::path& path, std::error_code& error);

/// Opens a file to be copied, shared with everything (another save may rename over it).
Handle open_source(const fs::path& path, std::error_code& error);
/// The whole content of a file opened by open_source, which must be a regular file.
std::error_code read_source(Handle file, std::string& bytes, Times& times, Permissions& permissions);
void close(Handle file);

/// A second name of a file, made to become its backup, held from its making until it takes the
/// backup's name or is dropped.
struct BackupLink {
  Handle held = kNoFile;
  fs::path temporary;
};
/// Gives the file at `source` a second name that `next_temporary` gives (one new name a call),
/// when that file is a plain file with no other name. False when it is not such a file, when it
/// was replaced meanwhile, or when the system makes no second names: it is then to be copied.
bool link_for_backup(const fs::path& source, const std::function<fs::path()>& next_temporary, BackupLink& link);
/// Renames the second name over `backup` in one step, and lets it go.
std::error_code finish_backup_link(BackupLink& link, const fs::path& backup);
/// Removes the second name and lets it go; the reason when it could not be removed.
std::error_code drop_backup_link(BackupLink& link);

/// Opens the file at `path` for reading when it is a regular file, without waiting for anything,
/// and gives its kind and size. kNoFile with `kind` set when it is of another kind, or with
/// `error` set when it could not be opened.
Handle open_for_reading(const fs::path& path, FileKind& kind, std::uint64_t& size, std::error_code& error);
/// Appends to `bytes` what the file holds, `limit` bytes at the most.
std::error_code read_up_to(Handle file, std::uint64_t limit, std::string& bytes);

}  // namespace vellumark::file_io_os
