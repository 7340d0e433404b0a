/*
 * Maps the program's Windows-style paths to host paths and back, and wraps file-system queries and
 * changes around that mapping. Every function that takes a path reaches the host through to_host,
 * which refuses a NUL character; on POSIX the only drive is Z:, standing for the root, and an
 * undriven path stays relative. The queries check names_no_file and on_host first, so a path that
 * cannot name a file reads as nothing rather than throwing, while the calls that change things
 * throw OsError with the system's message through throw_os. Before creating or removing,
 * file_io_os::final_target is asked whether a link along the path is one the program refuses.
 * AppendingFile keeps a descriptor open on POSIX but reopens the file for each append on Windows.
 */
#include "platform/host_fs.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/errors.h"
#include "platform/file_io_os.h"
#include "platform/text.h"
#include "platform/win_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vellumark {

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
// The drive that stands for the host's root on a POSIX host.
constexpr const char* kHostDrive = "Z:";

// An undriven path counts as on the host; the drive is compared through iequals, so "z:" matches
// kHostDrive as well.
bool is_host_drive(const WinPath& p) { return p.drive().empty() || iequals(p.drive(), kHostDrive); }
#endif

// A host path as UTF-8 text and back. On Windows a path is UTF-16, and its narrow string()
// would use the ANSI code page.
std::string utf8_of(const fs::path& host_path) {
  // u8string gives the path's text as UTF-8 on every host, and its bytes are copied into the
  // std::string unchanged.
  const std::u8string text = host_path.u8string();
  return std::string(text.begin(), text.end());
}

#ifdef _WIN32
// The bytes are taken as char8_t, so fs::path converts them from UTF-8 to UTF-16 and not through
// the ANSI code page.
fs::path host_of_utf8(std::string_view text) { return fs::path(std::u8string(text.begin(), text.end())); }
#endif

// The message reads as `what`, a space, the path, a colon and the error's own message.
[[noreturn]] void throw_os(const std::string& what, std::string_view path, const std::error_code& ec) {
  throw OsError(what + " " + std::string(path) + ": " + ec.message());
}

// The system ends a path at a NUL character, so a path holding one would quietly name a
// shorter path. It names no file at all.
bool holds_nul(std::string_view win_path) { return win_path.find('\0') != std::string_view::npos; }

#ifdef _WIN32
// The system names files in UTF-16: bytes that are not UTF-8 text name no file there.
bool names_no_file(std::string_view win_path) { return holds_nul(win_path) || !is_valid_utf8(win_path); }
#else
// On POSIX any other byte sequence is a possible file name, so only a NUL rules a path out.
bool names_no_file(std::string_view win_path) { return holds_nul(win_path); }
#endif

void refuse_nul(std::string_view win_path) {
  if (holds_nul(win_path)) {
    // Each NUL is shown as '?', so the message itself holds no NUL and still shows where the path
    // would have been cut short.
    std::string shown(win_path);
    std::replace(shown.begin(), shown.end(), '\0', '?');
    throw InvalidValueError("The path " + shown + " holds a NUL character.");
  }
}

}  // namespace

bool on_host(std::string_view win_path) {
#ifdef _WIN32
  (void)win_path;
  return true;
#else
  // Relative and Z: paths are on the host; any other drive or a UNC share is not.
  return is_host_drive(WinPath::parse(win_path));
#endif
}

fs::path to_host(std::string_view win_path) {
  // The NUL check comes before parsing, so no later step sees a path that the system would cut
  // short.
  refuse_nul(win_path);
#ifdef _WIN32
  if (!is_valid_utf8(win_path)) {
    throw InvalidValueError("The path " + utf8_lossy(win_path) + " is not valid UTF-8 text.");
  }
  return host_of_utf8(win_path);
#else
  const WinPath p = WinPath::parse(win_path);
  if (!is_host_drive(p)) throw OsError("The drive of " + std::string(win_path) + " does not exist.");
  // A drive with no root, such as "Z:a\b", is rebuilt without its drive as "a\b" and joined to the
  // current folder through the recursive call.
  if (!p.drive().empty() && !p.has_root()) {
    // "Z:name" is relative to the current folder of drive Z:, which is the current folder.
    return fs::current_path() / to_host(WinPath::from_parts("", false, p.parts()).str());
  }
  // The parts are joined onto "/" or onto nothing; an empty result becomes ".", so an empty
  // relative path names the current folder and not an empty path.
  fs::path out = p.has_root() ? fs::path("/") : fs::path();
  for (const auto& part : p.parts()) out /= part;
  if (out.empty()) out = ".";
  return out;
#endif
}

std::string from_host(const fs::path& host_path) {
#ifdef _WIN32
  return normalize_win_path(utf8_of(host_path));
#else
  std::vector<std::string> parts;
  // relative_path drops the root, so "/home/u/a.txt" yields home, u and a.txt, which from_parts
  // then places under Z: with a root.
  for (const auto& part : host_path.relative_path()) {
    const std::string s = part.string();
    if (s.find('\\') != std::string::npos) {
      throw InvalidValueError("The name \"" + s + "\" in " + host_path.parent_path().string() +
                              " holds a backslash, which a Windows path reads as a separator: "
                              "this program cannot name it. Rename it to use it here.");
    }
    // Empty parts, such as the one after a trailing slash, and "." parts are skipped: "a/./b/"
    // gives a and b.
    if (!s.empty() && s != ".") parts.push_back(s);
  }
  if (host_path.is_absolute()) return WinPath::from_parts(kHostDrive, true, std::move(parts)).str();
  return WinPath::from_parts("", false, std::move(parts)).str();
#endif
}

bool path_exists(std::string_view win_path) {
  // The error_code overload is used, so a query the system cannot answer, for example for lack of
  // permission, reads as false instead of throwing.
  if (names_no_file(win_path) || !on_host(win_path)) return false;
  std::error_code ec;
  return fs::exists(to_host(win_path), ec);
}

bool is_regular_file(std::string_view win_path) {
  if (names_no_file(win_path) || !on_host(win_path)) return false;
  std::error_code ec;
  return fs::is_regular_file(to_host(win_path), ec);
}

bool is_directory(std::string_view win_path) {
  if (names_no_file(win_path) || !on_host(win_path)) return false;
  std::error_code ec;
  return fs::is_directory(to_host(win_path), ec);
}

std::string unfollowed_link_text(const fs::path& link) {
  return from_host(link) +
         " is a link made by another user in a folder others may write, which this program does not follow.";
}

std::optional<std::pair<fs::path, fs::path>> link_to_nothing_on(const fs::path& path) {
  // `at` grows by one part at a time, so "/a/b" checks "/", "/a" and "/a/b" in that order;
  // symlink_status looks at the link itself and status follows it, so a link whose target is
  // missing is returned with the text it stores. Errors are ignored, so a part that cannot be read
  // counts as no link.
  fs::path at;
  for (const fs::path& part : path) {
    at /= part;
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(at, ec))) continue;
    if (!fs::exists(fs::status(at, ec))) return std::pair{at, fs::read_symlink(at, ec)};
  }
  return std::nullopt;
}

namespace {

// Throws OsError, `what` and the path first, when a folder along `host` is a link this program
// does not follow.
void refuse_unfollowed_links(const std::string& what, std::string_view win_path, const fs::path& host) {
  // final_target's own error does not matter here: only the link it reports in `foreign` does, and
  // an empty `foreign` means no refused link lies on the way.
  std::error_code ignored;
  fs::path foreign;
  file_io_os::final_target(host, ignored, foreign);
  if (!foreign.empty()) throw OsError(what + " " + std::string(win_path) + ": " + unfollowed_link_text(foreign));
}

}  // namespace

bool is_symlink(std::string_view win_path) {
  if (names_no_file(win_path) || !on_host(win_path)) return false;
  std::error_code ec;
  // symlink_status does not follow the link, so a link to nothing still reads as true.
  return fs::is_symlink(fs::symlink_status(to_host(win_path), ec));
}

std::optional<FileStamp> file_stamp(std::string_view win_path) {
  if (names_no_file(win_path) || !on_host(win_path)) return std::nullopt;
  const fs::path host = to_host(win_path);
#ifdef _WIN32
  // Attributes only: no other program's sharing terms can refuse that.
  HANDLE file = CreateFileW(host.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // These errors mean nothing can be there and give no stamp; any other means the system cannot
    // tell, which must throw, as nothing_at promises.
    switch (error) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_NAME:
      case ERROR_INVALID_DRIVE:
      case ERROR_BAD_NETPATH:
      case ERROR_BAD_NET_NAME:
        return std::nullopt;
      default:
        throw_os("Could not look at", win_path,
                 std::error_code(static_cast<int>(error), std::system_category()));
    }
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool read = GetFileInformationByHandle(file, &info) != 0;
  // The error is read before CloseHandle, which could otherwise replace it.
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!read)
    throw_os("Could not look at", win_path,
             std::error_code(static_cast<int>(error), std::system_category()));
  // Each 64-bit value is built from its high and low DWORD halves; `written` keeps the FILETIME
  // count as it is.
  return FileStamp{info.dwVolumeSerialNumber,
                   (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
                   (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
                   static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                             info.ftLastWriteTime.dwLowDateTime)};
#else
  struct stat info {};
  if (::stat(host.c_str(), &info) != 0) {
    const int error = errno;
    // No entry of that name, or a part of the path that is no folder: nothing can be there.
    if (error == ENOENT || error == ENOTDIR) return std::nullopt;
    throw_os("Could not look at", win_path, std::error_code(error, std::generic_category()));
  }
  // `written` is in nanoseconds: 2 seconds and 5 nanoseconds give 2000000005.
  return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                   static_cast<std::uint64_t>(info.st_size),
                   static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
#endif
}

// file_stamp gives none exactly in the cases where nothing is there; when the system cannot tell,
// its OsError passes through.
bool nothing_at(std::string_view win_path) { return !file_stamp(win_path); }

PathLook look_at(std::string_view win_path) noexcept {
  using Kind = PathLook::Kind;
  try {
    // Every exception below, including those of to_host, is caught and turned into `unknown` with
    // its text, which keeps the noexcept promise.
    if (names_no_file(win_path) || !on_host(win_path)) return {};
    std::error_code error;
    // fs::status follows links, so a link to nothing comes back as not_found.
    const fs::file_status status = fs::status(to_host(win_path), error);
    switch (status.type()) {
      case fs::file_type::not_found:
        return {};
      case fs::file_type::regular:
        return {Kind::file, ""};
      case fs::file_type::directory:
        return {Kind::folder, ""};
      case fs::file_type::none:
        // The system could not tell; a part of the path that is no folder names nothing.
        if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) return {};
        return {Kind::unknown, error.message()};
      default:
        return {Kind::other, ""};
    }
  } catch (const std::exception& error) {
    return {Kind::unknown, error.what()};
  }
}

void create_directories(std::string_view win_path) {
  const fs::path host = to_host(win_path);
  // The check comes before anything is made, so no folder is created through a refused link.
  refuse_unfollowed_links("Could not create the folder", win_path, host);
  std::error_code ec;
  fs::create_directories(host, ec);
  if (ec) {
    // Only after a failure is the path searched for a link to nothing, which then explains it;
    // otherwise the system's message is used.
    if (const auto nothing = link_to_nothing_on(host))
      throw OsError("Could not create the folder " + std::string(win_path) + ": " + from_host(nothing->first) +
                    " is a link to " + from_host(nothing->second) + ", which does not exist.");
    throw_os("Could not create the folder", win_path, ec);
  }
  // Success of the call alone is not taken as proof; checking for a folder turns a file standing
  // at the path into its own message.
  if (!fs::is_directory(host, ec)) {
    throw OsError("Could not create the folder " + std::string(win_path) + ": a file is in the way");
  }
}

std::string current_directory() {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  if (ec) throw_os("Could not read the current folder", "", ec);
  return from_host(cwd);
}

std::string resolve_path(std::string_view win_path) {
  refuse_nul(win_path);
  WinPath p = WinPath::parse(win_path);
  // A relative path is joined to the current folder first, so the host path below is absolute.
  if (!p.is_absolute()) p = WinPath::parse(current_directory()).join(p);
#ifndef _WIN32
  // Another drive has no host path on POSIX, so it is only collapsed as text.
  if (!is_host_drive(p)) return p.collapsed().str();
#endif
  // Links are followed for the part that exists; the rest is kept and "." / ".." collapse.
  std::error_code ec;
  const fs::path host = to_host(p.str());
  fs::path resolved = fs::weakly_canonical(host, ec);
  // A link the program does not follow is kept as written, for what goes through it to refuse.
  fs::path foreign;
  std::error_code walking;
  // final_target is asked about the same host path; when it reports a refused link, its result
  // replaces the canonical one, so the link stays in the path for later calls to refuse.
  const fs::path unfollowed = file_io_os::final_target(host, walking, foreign);
  if (!foreign.empty()) resolved = unfollowed;
  // The error of weakly_canonical is checked only after that, and it throws whatever final_target
  // found.
  if (ec) throw_os("Could not resolve", win_path, ec);
  // from_host brings the host path back to Windows form, and collapsing it again removes any "."
  // or ".." kept after a refused link.
  return WinPath::parse(from_host(resolved)).collapsed().str();
}

void copy_file(std::string_view from, std::string_view to) {
  std::error_code ec;
  // overwrite_existing makes an existing file at `to` be replaced rather than refused.
  fs::copy_file(to_host(from), to_host(to), fs::copy_options::overwrite_existing, ec);
  if (ec) throw_os("Could not copy " + std::string(from) + " to", to, ec);
}

namespace {

[[noreturn]] void throw_write_failure(std::string_view path, const std::error_code& ec) {
  throw_os("Could not write to", path, ec);
}

#ifdef _WIN32
std::error_code last_error() {
  return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

// Opens the file for adding at its end with every sharing right, making it when missing.
HANDLE open_shared_for_appending(const std::string& path) {
  HANDLE file = CreateFileW(to_host(path).c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw_write_failure(path, last_error());
  return file;
}
#endif

}  // namespace

AppendingFile::AppendingFile(std::string win_path) : path_(std::move(win_path)) {
#ifdef _WIN32
  // The file is opened and closed at once only to make it when missing and to prove it can be
  // written to; each append opens it again.
  CloseHandle(open_shared_for_appending(path_));
#else
  // O_APPEND makes each write land at the current end, even after another writer has grown the
  // file; O_CLOEXEC keeps child processes from inheriting the descriptor; 0666 is reduced by the
  // umask.
  descriptor_ = ::open(to_host(path_).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor_ < 0) throw_write_failure(path_, std::error_code(errno, std::generic_category()));
#endif
}

AppendingFile::~AppendingFile() {
#ifndef _WIN32
  // A constructor that throws runs no destructor, so a descriptor below zero is only the initial
  // -1.
  if (descriptor_ >= 0) ::close(descriptor_);
#endif
}

void AppendingFile::append(std::string_view bytes) {
#ifdef _WIN32
  // Closed again at once: a program that opens the file meanwhile finds it free.
  HANDLE file = open_shared_for_appending(path_);
  std::error_code failure;
  for (std::size_t done = 0; !failure && done < bytes.size();) {
    DWORD n = 0;
    // Each WriteFile call takes at most 2^30 bytes, which fits its DWORD count; a short write just
    // moves `done` on by n.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    if (WriteFile(file, bytes.data() + done, chunk, &n, nullptr))
      done += n;
    else
      failure = last_error();
  }
  // The handle is closed before a failure is thrown, so no error leaves the file open.
  CloseHandle(file);
  if (failure) throw_write_failure(path_, failure);
#else
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried, and a short one is continued from `done`.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw_write_failure(path_, std::error_code(errno, std::generic_category()));
    done += static_cast<std::size_t>(n);
  }
#endif
}

bool remove_file(std::string_view win_path) {
  if (!on_host(win_path)) return false;
  const fs::path host = to_host(win_path);
  // Only the folders above are checked: fs::remove removes a link itself and does not follow it.
  refuse_unfollowed_links("Could not remove", win_path, host.parent_path());
  std::error_code ec;
  const bool removed = fs::remove(host, ec);
  if (ec) throw_os("Could not remove", win_path, ec);
  return removed;
}

bool create_new_directory(std::string_view win_path) {
  std::error_code ec;
  // fs::create_directory gives false without an error when a folder is already there.
  const bool created = fs::create_directory(to_host(win_path), ec);
  if (ec) throw_os("Could not create the folder", win_path, ec);
  return created;
}

void rename_path(std::string_view from, std::string_view to) {
  // In one step that never replaces: what stands at `to`, even what came there a moment ago,
  // is never lost here.
  const std::error_code ec = file_io_os::rename_no_replace(to_host(from), to_host(to));
  // An existing target gets its own message rather than the system's.
  if (ec == std::errc::file_exists) {
    throw OsError("Could not move " + std::string(from) + " to " + std::string(to) +
                  ": something of that name is there already");
  }
  if (ec) throw_os("Could not move " + std::string(from) + " to", to, ec);
}

void remove_tree(std::string_view win_path) {
  std::error_code ec;
  // fs::remove_all on a path where nothing is gives no error.
  fs::remove_all(to_host(win_path), ec);
  if (ec) throw_os("Could not remove", win_path, ec);
}

std::uint64_t file_size(std::string_view win_path) {
  std::error_code ec;
  const auto size = fs::file_size(to_host(win_path), ec);
  if (ec) throw_os("Could not read the size of", win_path, ec);
  return size;
}

std::vector<std::string> list_directory(std::string_view win_path) {
  std::error_code ec;
  std::vector<std::string> names;
  // The loop stops at the first error, and the throw below discards the names read until then.
  for (fs::directory_iterator it(to_host(win_path), ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(utf8_of(it->path().filename()));
  }
  if (ec) throw_os("Could not list", win_path, ec);
  // Sorting by bytes makes the order independent of the order in which the system lists entries.
  std::sort(names.begin(), names.end());
  return names;
}

std::string executable_path() {
#ifdef _WIN32
  wchar_t buf[32768];
  const DWORD n = GetModuleFileNameW(nullptr, buf, 32768);
  return utf8_of(fs::path(std::wstring(buf, n)));
#else
  std::error_code ec;
  // On Linux the /proc/self/exe link names the running program's file.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw_os("Could not find the running program", "", ec);
  return from_host(exe);
#endif
}

std::string home_directory() {
#ifdef _WIN32
  if (auto profile = get_env("USERPROFILE")) return *profile;
  return "C:\\";
#else
  // An empty HOME counts as unset; the password database comes next and the root last.
  if (auto home = get_env("HOME"); home && !home->empty()) return from_host(*home);
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return from_host(pw->pw_dir);
  return from_host("/");
#endif
}

std::optional<std::string> get_env(const std::string& name) {
#ifdef _WIN32
  // The narrow environment is in the ANSI code page; the wide one holds every name.
  const std::wstring wide_name = host_of_utf8(name).native();
  std::wstring value(256, L'\0');
  for (;;) {
    // The error is cleared first, so a zero count for an empty value is told apart from a variable
    // that is not set.
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    // When the buffer is too small, n is the size needed with the terminator: a 300-character
    // value first returns 301 against 256, the buffer grows to 301, and the second call returns
    // 300.
    if (n < value.size()) {
      value.resize(n);
      return utf8_of(fs::path(value));
    }
    value.resize(n);
  }
#else
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
#endif
}

}  // namespace vellumark
