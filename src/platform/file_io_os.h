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

namespace vellumark::file_io_os {

namespace fs = std::filesystem;

/// An open file: a descriptor on Linux, a HANDLE on Windows; kNoFile when none is open.
using Handle = std::intptr_t;
inline constexpr Handle kNoFile = -1;

/// What a replacement keeps of the file it replaces. Linux: the mode's permission bits, the
/// owner and the group; Windows: the attributes (owner and group unused).
struct Permissions {
  std::uint32_t bits = 0;
  std::int64_t owner = -1;
  std::int64_t group = -1;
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

/// The file `path` names once the symbolic links that its last component names are followed,
/// one after another (a link to nothing gives the path it names).
fs::path final_target(const fs::path& path, std::error_code& error);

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
/// Gives the file the permissions `like` holds, as far as this user may (see FileReplacement).
std::error_code take_permissions(Handle file, const Permissions& like);
std::error_code sync(Handle file);
/// Renames the temporary file over `target` in one step and closes it; after a failure it is
/// closed and removed.
std::error_code replace(Handle file, const fs::path& temporary, const fs::path& target);
/// Closes the temporary file and removes it.
void discard(Handle file, const fs::path& temporary);
/// Makes a rename in `folder` durable where the system needs that; failures are not reported.
void sync_folder(const fs::path& folder);
/// Removes the temporary file at `path` when no writer holds it any more and it still is the
/// file that bears the name.
void remove_if_abandoned(const fs::path& path);

/// Gives the file or folder `from` the name `to` in the same file system, in one step that never
/// replaces what bears that name: std::errc::file_exists then.
std::error_code rename_no_replace(const fs::path& from, const fs::path& to);

/// Opens a file to be copied, shared with everything (another save may rename over it).
Handle open_source(const fs::path& path, std::error_code& error);
/// The whole content of a file opened by open_source, which must be a regular file.
std::error_code read_source(Handle file, std::string& bytes, Times& times, Permissions& permissions);
void close(Handle file);

/// Makes `backup` a second name of the file at `source` when that file is a plain file with no
/// other name, putting it in place through a temporary name that `next_temporary` gives (one
/// new name a call). False when it is not such a file, when it was replaced meanwhile, or when
/// the system makes no second names: it is then to be copied. A failure of the last rename comes
/// back as `error` with true.
bool link_as_backup(const fs::path& source, const fs::path& backup,
                    const std::function<fs::path()>& next_temporary, std::error_code& error);

/// Opens the file at `path` for reading when it is a regular file, without waiting for anything,
/// and gives its kind and size. kNoFile with `kind` set when it is of another kind, or with
/// `error` set when it could not be opened.
Handle open_for_reading(const fs::path& path, FileKind& kind, std::uint64_t& size, std::error_code& error);
/// Appends to `bytes` what the file holds, `limit` bytes at the most.
std::error_code read_up_to(Handle file, std::uint64_t limit, std::string& bytes);

}  // namespace vellumark::file_io_os
