// The file_io module's system work on Windows: handles, a writer's temporary file opened sharing
// nothing until its move, the attributes and access control list of a replaced file, copies for
// backups (a second name of the file could not be held against the removal of abandoned
// temporary files without also holding the file against being replaced), and a look at a file's
// kind before it is read. Paths too long for the system's usual limit are given in
// extended-length form.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/file_io_os.h"
#include "platform/text.h"

namespace vellumark::file_io_os {

namespace {

HANDLE handle_of(Handle file) { return reinterpret_cast<HANDLE>(file); }

std::error_code last_error() {
  return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

// The attributes a replacement keeps; the archive attribute, which marks a changed file, every
// new file has.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The path as the system's calls take it: made absolute and given in extended-length form when
// it is longer than the usual limit (MAX_PATH, less the room a folder's calls keep for a short
// name), which that form lifts.
std::wstring system_path(const fs::path& path) {
  const std::wstring& text = path.native();
  if (text.size() < MAX_PATH - 12 || text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\"))
    return text;
  DWORD size = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
  if (size == 0) return text;
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(text.c_str(), size, full.data(), nullptr);
  full.resize(size);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::int64_t ticks(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

FILETIME filetime(std::int64_t ticks) {
  const auto value = static_cast<std::uint64_t>(ticks);
  return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

FileKind kind_of(HANDLE file) {
  switch (GetFileType(file)) {
    case FILE_TYPE_DISK:
      return FileKind::regular;
    case FILE_TYPE_CHAR:
      return FileKind::device;
    case FILE_TYPE_PIPE:
      return FileKind::named_pipe;
    default:
      return FileKind::other;
  }
}

bool is_missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The name under which Permissions holds a file's security descriptor with its access control
// list (its DACL), in the system's self-relative form.
constexpr const char* kDacl = "DACL";

// The security descriptor with the access control list of a file, read by `read` (a call that
// reads it by the file's path or handle into a buffer of a size, or says the size it needs),
// into the extras of `permissions`.
template <class Read>
std::error_code read_dacl(Read read, Permissions& permissions) {
  DWORD needed = 0;
  std::string descriptor;
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (read(descriptor.empty() ? nullptr : descriptor.data(), static_cast<DWORD>(descriptor.size()), &needed)) {
      permissions.extras.emplace_back(kDacl, std::move(descriptor));
      return {};
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return last_error();
    descriptor.resize(needed);
  }
  return last_error();
}

}  // namespace

std::size_t max_name_units(const fs::path& folder) {
  std::wstring root(MAX_PATH + 1, L'\0');
  DWORD most = 0;
  if (GetVolumePathNameW(system_path(folder).c_str(), root.data(), static_cast<DWORD>(root.size())) &&
      GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, &most, nullptr, nullptr, 0) && most > 0)
    return most;
  return 255;
}

std::size_t name_units(std::string_view name) {
  std::size_t units = 0;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;  // beyond the first plane: a pair
  }
  return units;
}

std::string name_key(std::string_view name) { return to_lower(name); }

// Only a user the system grants the right may make a symbolic link here: no link is another
// user's trap.
fs::path final_target(const fs::path& path, std::error_code& error, fs::path&) {
  const std::wstring named = system_path(path);
  const DWORD attributes = GetFileAttributesW(named.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
  const HANDLE file =
      CreateFileW(named.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = last_error();
    return path;
  }
  std::wstring target(MAX_PATH, L'\0');
  DWORD size =
      GetFinalPathNameByHandleW(file, target.data(), static_cast<DWORD>(target.size()), VOLUME_NAME_DOS);
  if (size >= target.size()) {
    target.resize(size);
    size = GetFinalPathNameByHandleW(file, target.data(), static_cast<DWORD>(target.size()), VOLUME_NAME_DOS);
  }
  if (size == 0 || size >= target.size()) error = last_error();
  CloseHandle(file);
  if (error) return path;
  target.resize(size);
  if (target.starts_with(L"\\\\?\\UNC\\")) return fs::path(L"\\\\" + target.substr(8));
  if (target.starts_with(L"\\\\?\\")) return fs::path(target.substr(4));
  return fs::path(target);
}

bool keeps_what_is_added(const fs::path&) { return false; }

TargetState inspect_target(const fs::path& path, FileKind& kind, Permissions& permissions,
                           std::error_code& error) {
  const std::wstring named = system_path(path);
  const DWORD attributes = GetFileAttributesW(named.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (!is_missing(GetLastError())) error = last_error();
    return TargetState::missing;
  }
  kind = FileKind::folder;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // A device's name (NUL, CON, ...) stands for the device in every folder.
    const HANDLE file = CreateFileW(named.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    kind = file == INVALID_HANDLE_VALUE ? FileKind::regular : kind_of(file);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  permissions.bits = attributes & kKeptAttributes;
  if ((attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return TargetState::read_only;
  // What a replacement cannot know of the file, it cannot keep: it is not replaced then.
  if (kind == FileKind::regular)
    error = read_dacl(
        [&](char* buffer, DWORD size, DWORD* needed) {
          return GetFileSecurityW(named.c_str(), DACL_SECURITY_INFORMATION, buffer, size, needed);
        },
        permissions);
  return error ? TargetState::refused : TargetState::writable;
}

// A writer opens its temporary file sharing nothing, so the system refuses to remove it while
// the writer has it open.
Handle create_temporary(const fs::path& path, const Permissions* like, std::error_code& error) {
  const DWORD attributes =
      like && (like->bits & kKeptAttributes) ? like->bits & kKeptAttributes : FILE_ATTRIBUTE_NORMAL;
  const HANDLE file = CreateFileW(system_path(path).c_str(), GENERIC_WRITE | WRITE_DAC, 0, nullptr, CREATE_NEW,
                                  attributes, nullptr);
  if (file != INVALID_HANDLE_VALUE) return reinterpret_cast<Handle>(file);
  const DWORD code = GetLastError();
  error = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS
              ? std::make_error_code(std::errc::file_exists)
              : last_error();
  return kNoFile;
}

std::error_code write_all(Handle file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(handle_of(file), bytes.data(), chunk, &written, nullptr)) return last_error();
    bytes.remove_prefix(written);
  }
  return {};
}

std::error_code set_times(Handle file, const Times& times) {
  const FILETIME accessed = filetime(times.accessed), written = filetime(times.written);
  return SetFileTime(handle_of(file), nullptr, &accessed, &written) ? std::error_code() : last_error();
}

// The attributes were given when the file was made; the access control list is the replaced
// file's own, as it is, its entries that the folder handed down included (a list set through the
// calls that hand down entries again would gain those the folder hands down now). Nobody can open
// the file meanwhile, which is shared with nobody.
std::error_code take_permissions(Handle file, const Permissions& like, std::string& failed_extra) {
  for (const auto& [name, value] : like.extras) {
    if (name != kDacl) continue;
    auto* descriptor = reinterpret_cast<PSECURITY_DESCRIPTOR>(const_cast<char*>(value.data()));
    if (!SetKernelObjectSecurity(handle_of(file), DACL_SECURITY_INFORMATION, descriptor)) {
      failed_extra = name;
      return last_error();
    }
  }
  return {};
}

std::error_code sync(Handle file) {
  return FlushFileBuffers(handle_of(file)) ? std::error_code() : last_error();
}

// The file must be closed before it can be moved.
std::error_code replace(Handle file, const fs::path& temporary, const fs::path& target, std::error_code& left) {
  CloseHandle(handle_of(file));
  if (MoveFileExW(system_path(temporary).c_str(), system_path(target).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return {};
  const std::error_code error = last_error();
  if (!DeleteFileW(system_path(temporary).c_str())) left = last_error();
  return error;
}

std::error_code rename_no_replace(const fs::path& from, const fs::path& to) {
  if (MoveFileExW(system_path(from).c_str(), system_path(to).c_str(), 0)) return {};
  const DWORD failure = GetLastError();
  if (failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS)
    return std::make_error_code(std::errc::file_exists);
  return std::error_code(static_cast<int>(failure), std::system_category());
}

std::error_code discard(Handle file, const fs::path& temporary) {
  CloseHandle(handle_of(file));
  return DeleteFileW(system_path(temporary).c_str()) ? std::error_code() : last_error();
}

void sync_folder(const fs::path&) {}  // MOVEFILE_WRITE_THROUGH covers it

// A writer holds its temporary file open sharing nothing, which no removal gets past. Another
// user's, whatever its name, is not this one's.
void remove_if_abandoned(const fs::path& path) {
  if (owned_by_this_user(path)) DeleteFileW(system_path(path).c_str());
}

// The file there gets a second name, or where there are none a copy, before the new one is moved
// over it. A file in use that may not be removed meanwhile could not be moved over, and its
// second name not removed again either: it is found out first.
std::error_code replace_keeping(const fs::path& from, const fs::path& to, const fs::path& kept) {
  const std::wstring there = system_path(to), keeping = system_path(kept);
  const HANDLE in_use = CreateFileW(there.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in_use == INVALID_HANDLE_VALUE) return last_error();
  CloseHandle(in_use);
  if (!CreateHardLinkW(keeping.c_str(), there.c_str(), nullptr) && !CopyFileW(there.c_str(), keeping.c_str(), TRUE))
    return last_error();
  if (MoveFileExW(system_path(from).c_str(), there.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return {};
  const std::error_code error = last_error();
  DeleteFileW(keeping.c_str());
  return error;
}

// A file opened sharing nothing is held until it is closed; no other program can open it.
Handle take_free_mark(const fs::path& path) {
  const HANDLE file = CreateFileW(system_path(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<Handle>(file);
}

// Held open, sharing reading and writing: every holder opens it so, and one that takes it free
// opens it sharing nothing, which neither lets in the other.
Handle hold_shared_mark(const fs::path& path) {
  const std::wstring named = system_path(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const HANDLE file = CreateFileW(named.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return reinterpret_cast<Handle>(file);
    // Taken free, or going with its taker: a moment later it is free or gone.
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return kNoFile;
    Sleep(10);
  }
  return kNoFile;
}

bool mark_held(const fs::path& path) {
  const HANDLE file =
      CreateFileW(system_path(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

namespace {

// The security identifier of this user, or of the owner this user's new files get (its token's
// user or owner, `kind`), as held by the token's own record.
std::vector<char> token_sid(TOKEN_INFORMATION_CLASS kind) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, kind, nullptr, 0, &size);
  std::vector<char> record(size);
  if (size == 0 || !GetTokenInformation(token, kind, record.data(), size, &size)) record.clear();
  CloseHandle(token);
  return record;
}

}  // namespace

bool owned_by_this_user(const fs::path& path) {
  const std::wstring named = system_path(path);
  DWORD size = 0;
  GetFileSecurityW(named.c_str(), OWNER_SECURITY_INFORMATION, nullptr, 0, &size);
  std::vector<char> descriptor(size);
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (size == 0 || !GetFileSecurityW(named.c_str(), OWNER_SECURITY_INFORMATION, descriptor.data(), size, &size) ||
      !GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || !owner)
    return false;
  const std::vector<char> user = token_sid(TokenUser);
  const std::vector<char> default_owner = token_sid(TokenOwner);
  const auto is = [owner](PSID sid) { return EqualSid(owner, sid) != FALSE; };
  return (!user.empty() && is(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid)) ||
         (!default_owner.empty() && is(reinterpret_cast<const TOKEN_OWNER*>(default_owner.data())->Owner));
}

Handle open_for_permissions(const fs::path& path, std::error_code& error) {
  const HANDLE file = CreateFileW(system_path(path).c_str(), READ_CONTROL | WRITE_DAC | FILE_WRITE_ATTRIBUTES,
                                  kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file != INVALID_HANDLE_VALUE) return reinterpret_cast<Handle>(file);
  error = last_error();
  return kNoFile;
}

Handle open_source(const fs::path& path, std::error_code& error) {
  const HANDLE file = CreateFileW(system_path(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) return reinterpret_cast<Handle>(file);
  error = last_error();
  return kNoFile;
}

std::error_code read_source(Handle file, std::string& bytes, Times& times, Permissions& permissions) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle_of(file)) != FILE_TYPE_DISK)
    return std::make_error_code(std::errc::invalid_argument);
  if (!GetFileInformationByHandle(handle_of(file), &info)) return last_error();
  times = {ticks(info.ftLastAccessTime), ticks(info.ftLastWriteTime)};
  permissions.bits = info.dwFileAttributes & kKeptAttributes;
  if (const std::error_code error = read_dacl(
          [&](char* buffer, DWORD size, DWORD* needed) {
            return GetKernelObjectSecurity(handle_of(file), DACL_SECURITY_INFORMATION, buffer, size, needed);
          },
          permissions))
    return error;
  return read_up_to(file, UINT64_MAX, bytes);
}

void close(Handle file) { CloseHandle(handle_of(file)); }

bool link_for_backup(const fs::path&, const std::function<fs::path()>&, BackupLink&) { return false; }

std::error_code finish_backup_link(BackupLink&, const fs::path&) { return {}; }

std::error_code drop_backup_link(BackupLink&) { return {}; }

Handle open_for_reading(const fs::path& path, FileKind& kind, std::uint64_t& size, std::error_code& error) {
  const std::wstring named = system_path(path);
  const DWORD attributes = GetFileAttributesW(named.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    kind = FileKind::folder;
    return kNoFile;
  }
  const HANDLE file = CreateFileW(named.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = last_error();
    return kNoFile;
  }
  // A device's name (NUL, CON, COM1, ...) opens the device, whatever folder stands before it.
  kind = kind_of(file);
  LARGE_INTEGER bytes{};
  if (kind == FileKind::regular && !GetFileSizeEx(file, &bytes)) error = last_error();
  if (kind != FileKind::regular || error) {
    CloseHandle(file);
    return kNoFile;
  }
  size = static_cast<std::uint64_t>(bytes.QuadPart);
  return reinterpret_cast<Handle>(file);
}

std::error_code read_up_to(Handle file, std::uint64_t limit, std::string& bytes) {
  char buffer[1 << 16];
  for (std::uint64_t left = limit; left > 0;) {
    DWORD read = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::uint64_t>(left, sizeof buffer));
    if (!ReadFile(handle_of(file), buffer, chunk, &read, nullptr)) return last_error();
    if (read == 0) break;
    bytes.append(buffer, read);
    left -= read;
  }
  return {};
}

}  // namespace vellumark::file_io_os
