#include "model/storage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include "platform/crypto.h"
#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "platform/win_path.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vellumark {

namespace {

std::string random_hex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  if (!system_random_bytes(reinterpret_cast<unsigned char*>(raw.data()), bytes)) {
    std::random_device device;
    for (auto& c : raw) c = static_cast<char>(device());
  }
  return hex_digits(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

// A temporary file of the file named N is named N, a full stop, sixteen lower-case hexadecimal
// digits and ".tmp" (is_temporary_name_of tells such a name).
constexpr std::size_t TEMPORARY_DIGITS = 16;
constexpr std::string_view TEMPORARY_END = ".tmp";

// What follows the file's name in the name of a new temporary file of it, drawn at random.
std::string temporary_suffix() {
  std::string suffix = ".";
  suffix += random_hex(TEMPORARY_DIGITS / 2);
  suffix += TEMPORARY_END;
  return suffix;
}

[[noreturn]] void throw_errno(const std::string& what, const std::string& path, int error) {
  throw OsError(what + " " + path + ": " + std::strerror(error));
}

#ifdef _WIN32

int open_exclusive(const std::filesystem::path& host) {
  int fd = -1;
  const errno_t rc = _wsopen_s(&fd, host.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                               _SH_DENYRW, _S_IREAD | _S_IWRITE);
  return rc == 0 ? fd : -1;
}
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
    const int n = _write(fd, bytes.data(), chunk);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}
bool sync_file(int fd) { return _commit(fd) == 0; }
bool close_file(int fd) { return _close(fd) == 0; }
std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return {};
  return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}
void sync_folder(const std::filesystem::path&) {}  // MOVEFILE_WRITE_THROUGH covers it
// The file must be closed before it can be moved.
constexpr bool kReplaceWhileOpen = false;
// A writer opens its temporary file sharing nothing, so the system refuses to remove it while
// the writer has it open.
void remove_if_abandoned(const std::filesystem::path& temp) { DeleteFileW(temp.c_str()); }

// The file to be kept, opened sharing everything: another writer may rename its new file over
// it meanwhile, and the copy reads on from the file that was opened.
int open_source(const std::filesystem::path& host) {
  const HANDLE handle = CreateFileW(host.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    switch (GetLastError()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
        errno = ENOENT;
        break;
      case ERROR_ACCESS_DENIED:
        errno = EACCES;
        break;
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION:
        errno = EBUSY;
        break;
      default:
        errno = EIO;
    }
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) CloseHandle(handle);
  return fd;
}
int read_some(int fd, char* buffer, unsigned size) { return _read(fd, buffer, size); }
struct FileTimes {
  FILETIME accessed{}, written{};
};
bool times_of(int fd, FileTimes& times) {
  FILETIME created;
  if (GetFileTime(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &created, &times.accessed, &times.written))
    return true;
  errno = EACCES;
  return false;
}
bool set_times(int fd, const FileTimes& times) {
  if (SetFileTime(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), nullptr, &times.accessed, &times.written))
    return true;
  errno = EACCES;
  return false;
}
// A second name of the file cannot be held against the removal of abandoned temporary files
// without also holding the file against being replaced, so the backup is always a copy.
bool link_as_backup(const std::filesystem::path&, const std::filesystem::path&, const std::string&) {
  return false;
}

#else

// flock, taken again when a signal broke the wait.
int lock_file(int fd, int operation) {
  int locked;
  do {
    locked = ::flock(fd, operation);
  } while (locked != 0 && errno == EINTR);
  return locked;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A writer holds an exclusive lock on its temporary file from its creation until it has been
// renamed, which tells an abandoned one (its writer was killed) from one still in use.
int open_exclusive(const std::filesystem::path& host) {
  int fd;
  do {
    fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fd;
  const int locked = lock_file(fd, LOCK_EX);
  // Between the creation and the lock another writer may have taken the new file for an
  // abandoned one and removed it: then the name is drawn again, as for a clash.
  struct stat info {};
  if (locked == 0 && ::fstat(fd, &info) == 0 && info.st_nlink == 0) {
    ::close(fd);
    errno = EEXIST;
    return -1;
  }
  return fd;
}
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}
bool sync_file(int fd) { return ::fsync(fd) == 0; }
bool close_file(int fd) { return ::close(fd) == 0; }
std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  return std::error_code(errno, std::generic_category());
}
// Makes the rename itself durable. The file's content is already on disk, so a failure here
// does not undo the write and is not reported.
void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
// Renamed while still open and locked, so that the temporary file is never without its lock.
constexpr bool kReplaceWhileOpen = true;
void remove_if_abandoned(const std::filesystem::path& temp) {
  const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened {}, named {};
  // Only when no writer holds it, and only the file that still bears the name: a writer that has
  // just renamed it has made it the target.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
      ::lstat(temp.c_str(), &named) == 0 && same_file(opened, named) && S_ISREG(named.st_mode))
    ::unlink(temp.c_str());
  ::close(fd);  // and with it the lock
}

int open_source(const std::filesystem::path& host) {
  int fd;
  do {
    fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}
int read_some(int fd, char* buffer, unsigned size) {
  ssize_t n;
  do {
    n = ::read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return static_cast<int>(n);
}
struct FileTimes {
  timespec accessed{}, written{};
};
bool times_of(int fd, FileTimes& times) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  times = {info.st_atim, info.st_mtim};
  return true;
}
bool set_times(int fd, const FileTimes& times) {
  const timespec both[2] = {times.accessed, times.written};
  return ::futimens(fd, both) == 0;
}

// The backup as a second name of the file at `source`, put in place by a rename: no bytes are
// copied. Only a plain file with no other name gets one, so that what another name (or a
// link's target) goes on to write into never reaches the backup; false when the file is not
// such a one, or was replaced meanwhile, or the file system has no links: it is then copied.
//
// The temporary name is a name of the file itself, so the file is held (shared) from before the
// name exists until it is gone again: the removal of abandoned temporary files, which takes the
// file exclusively first, passes it by, and takes it once its writer was killed.
bool link_as_backup(const std::filesystem::path& source, const std::filesystem::path& target,
                    const std::string& target_win) {
  const int fd = open_source(source);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }  // and with it the hold
  } closer{fd};
  struct stat opened {}, named {};
  if (::fstat(fd, &opened) != 0 || ::lstat(source.c_str(), &named) != 0 || !same_file(opened, named) ||
      !S_ISREG(named.st_mode) || named.st_nlink != 1)
    return false;
  if (lock_file(fd, LOCK_SH) != 0) return false;
  std::filesystem::path temp;
  int linked = -1;
  for (int attempt = 0; attempt < 16 && linked != 0; ++attempt) {
    temp = target;
    temp += temporary_suffix();
    linked = ::link(source.c_str(), temp.c_str());
    if (linked != 0 && errno != EEXIST) return false;
  }
  if (linked != 0) return false;
  // The name may have come to another file (a save replaced it) between the opening and the
  // link: that one is not held, and is copied instead.
  struct stat made {};
  if (::lstat(temp.c_str(), &made) != 0 || !same_file(made, opened)) {
    ::unlink(temp.c_str());
    return false;
  }
  const int renamed = ::rename(temp.c_str(), target.c_str());
  const int rename_error = errno;
  // When the target already is a name of the same file (another save linked it there first),
  // the rename leaves both names in place and succeeds: the temporary name goes here then, as
  // after a failure.
  if (::lstat(temp.c_str(), &made) == 0 && same_file(made, opened)) ::unlink(temp.c_str());
  if (renamed != 0) throw_errno("Could not replace", target_win, rename_error);
  return true;
}

#endif

// The whole content of the opened file `fd`, read to its end.
std::string read_contents(int fd, const std::string& path) {
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const int n = read_some(fd, buffer, sizeof buffer);
    if (n == 0) return bytes;
    if (n < 0) throw_errno("Could not read", path, errno);
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

// Fills the temporary file through its descriptor; an exception leaves the target unchanged.
using Fill = std::function<void(int fd, const std::string& temp_win)>;

// The part of the write that may fail after the temporary file exists; the caller removes
// the temporary file whatever happens here.
void fill_and_replace(int fd, const std::string& temp_win, const std::filesystem::path& temp_host,
                      const std::string& target_win, const std::filesystem::path& target_host,
                      const Fill& fill) {
  try {
    fill(fd, temp_win);
  } catch (...) {
    close_file(fd);
    throw;
  }
  if (!sync_file(fd)) {
    const int sync_error = errno;
    close_file(fd);
    throw_errno("Could not flush", temp_win, sync_error);
  }
  if (!kReplaceWhileOpen && !close_file(fd)) throw_errno("Could not close", temp_win, errno);
  const std::error_code error = replace_file(temp_host, target_host);
  // The content is on the disk already: once the target is replaced, closing cannot undo it.
  if (kReplaceWhileOpen) close_file(fd);
  if (error) throw OsError("Could not replace " + target_win + ": " + error.message());
}

std::string utf8_name(const std::filesystem::path& host) {
  const std::u8string name = host.filename().u8string();
  return std::string(name.begin(), name.end());
}

// True for the name this module gives a temporary file of the file named `target`: that name,
// a full stop, sixteen lower-case hexadecimal digits and ".tmp".
bool is_temporary_name_of(std::string_view name, std::string_view target) {
  if (name.size() != target.size() + 1 + TEMPORARY_DIGITS + TEMPORARY_END.size() ||
      !name.ends_with(TEMPORARY_END) || name[target.size()] != '.')
    return false;
#ifdef _WIN32
  // The system's names are alike whatever the letters' case.
  if (!iequals(name.substr(0, target.size()), target)) return false;
#else
  if (!name.starts_with(target)) return false;
#endif
  const std::string_view random = name.substr(target.size() + 1, TEMPORARY_DIGITS);
  return std::all_of(random.begin(), random.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes the temporary files of the file named `target` in `folder` that writers killed before
// their rename left there: only files named as this module names them for that file (any other
// file, whatever its name, is someone else's), and only those no writer still holds.
void remove_abandoned_temporaries(const std::filesystem::path& folder, std::string_view target) {
  std::error_code error;
  std::vector<std::filesystem::path> found;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code gone;  // a file removed meanwhile is simply not taken
    if (is_temporary_name_of(utf8_name(it->path()), target) && it->is_regular_file(gone) &&
        !it->is_symlink(gone))
      found.push_back(it->path());
  }
  for (const auto& temp : found) remove_if_abandoned(temp);
}

// Replaces the file at `path` with what `fill` writes into a temporary file beside it, as
// atomic_write_pieces describes; `clean` false when the caller has just removed the abandoned
// temporary files.
void replace_atomically(const std::string& path, const Fill& fill, bool clean = true) {
  const WinPath target = WinPath::parse(path);
  const WinPath folder = target.parent();
  if (target.name().empty()) throw OsError("Could not write " + path + ": it names no file.");
  create_directories(folder.str());

  const std::filesystem::path target_host = to_host(target.str());
  if (clean) remove_abandoned_temporaries(to_host(folder.str()), target.name());
  std::string temp_win;
  std::filesystem::path temp_host;
  int fd = -1;
  // Exclusive creation never takes over an existing name; a clash with another writer's
  // random part only means drawing again.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp_win = folder.join(target.name() + temporary_suffix()).str();
    temp_host = to_host(temp_win);
    fd = open_exclusive(temp_host);
    if (fd < 0 && errno != EEXIST)
      throw_errno("Could not create a temporary file for", path, errno);
  }
  if (fd < 0) throw_errno("Could not create a temporary file for", path, EEXIST);

  try {
    fill_and_replace(fd, temp_win, temp_host, path, target_host, fill);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(temp_host, ignored);
    throw;
  }
  sync_folder(target_host.parent_path().empty() ? std::filesystem::path(".")
                                                : target_host.parent_path());
}

// The deepest nesting of objects and lists in JSON text, counting brackets outside texts. It
// is never less than the depth the parser reaches in the text, valid or not, before it stops.
std::size_t bracket_depth(std::string_view text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_text = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_text) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_text = false;
      }
    } else if (c == '"') {
      in_text = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

void atomic_write_text(const std::string& path, std::string_view text, TextEncoding encoding) {
  if (!is_valid_utf8(text)) throw ConversionError("The text for " + path + " is not valid UTF-8.");
  const std::string_view bom = encoding == TextEncoding::Utf8Sig ? "\xEF\xBB\xBF" : "";
  atomic_write_pieces(path, [&](const TextSink& sink) {
    sink(bom);
    sink(text);
  });
}

void atomic_write_pieces(const std::string& path, const std::function<void(const TextSink&)>& write) {
  replace_atomically(path, [&](int fd, const std::string& temp_win) {
    write([&](std::string_view piece) {
      if (write_all(fd, piece)) return;
      const int write_error = errno;
      throw_errno("Could not write", temp_win, write_error);
    });
  });
}

void keep_backup(const std::string& path, const std::string& backup) {
  const std::filesystem::path source = to_host(path);
  const WinPath target = WinPath::parse(backup);
  remove_abandoned_temporaries(to_host(target.parent().str()), target.name());
  if (link_as_backup(source, to_host(target.str()), backup)) return;
  // A copy of the file as opened, to its end, whatever takes its name meanwhile. It is read
  // whole and closed before the copy is written: an open file is one the system refuses to let
  // another save replace.
  std::string bytes;
  FileTimes times;
  {
    const int fd = open_source(source);
    if (fd < 0) throw_errno("Could not copy " + path + " to", backup, errno);
    struct Closer {
      int fd;
      ~Closer() { close_file(fd); }
    } closer{fd};
    bytes = read_contents(fd, path);
    if (!times_of(fd, times)) throw_errno("Could not read the time stamps of", path, errno);
  }
  replace_atomically(
      backup,
      [&](int temp, const std::string& temp_win) {
        if (!write_all(temp, bytes)) throw_errno("Could not write", temp_win, errno);
        if (!set_times(temp, times)) throw_errno("Could not set the time stamps of", temp_win, errno);
      },
      false);
}

std::string format_json(const nlohmann::ordered_json& data) {
  try {
    return data.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::strict) + "\n";
  } catch (const nlohmann::ordered_json::exception& e) {
    throw ConversionError(std::string("Could not write JSON: ") + e.what());
  }
}

void atomic_write_json(const std::string& path, const nlohmann::ordered_json& data) {
  atomic_write_text(path, format_json(data));
}

nlohmann::ordered_json read_json(const std::string& path,
                                 const std::optional<nlohmann::ordered_json>& default_value) {
  if (!path_exists(path)) return default_value ? *default_value : nlohmann::ordered_json::object();
  const std::string bytes = read_file_bytes(path);
  if (!is_valid_utf8(bytes)) throw ConversionError(path + " is not valid UTF-8 text.");
  // The parser would skip a byte-order mark; the file format has none, so it is refused.
  if (starts_with(bytes, "\xEF\xBB\xBF"))
    throw ConversionError(path + " is not valid JSON: it starts with a byte-order mark.");

  struct TooDeep {};
  nlohmann::ordered_json data;
  try {
    // The parser itself is iterative; the limit protects the recursive writers and copies
    // that later walk the value. Checking it costs the parser a call per value, so a text
    // whose brackets never nest that deep is parsed without the check.
    if (bracket_depth(bytes) <= static_cast<std::size_t>(MAX_JSON_DEPTH)) {
      data = nlohmann::ordered_json::parse(bytes);
    } else {
      data = nlohmann::ordered_json::parse(
          bytes, [](int depth, nlohmann::ordered_json::parse_event_t, nlohmann::ordered_json&) {
            if (depth > MAX_JSON_DEPTH) throw TooDeep{};
            return true;
          });
    }
  } catch (const TooDeep&) {
    throw ConversionError(path + " is not valid JSON: it is nested deeper than " +
                          std::to_string(MAX_JSON_DEPTH) + " levels.");
  } catch (const nlohmann::ordered_json::exception& e) {
    throw ConversionError(path + " is not valid JSON: " + e.what());
  }
  if (!data.is_object())
    throw InvalidValueError(normalize_win_path(path) + " does not contain a JSON object.");
  return data;
}

bool is_blank_json(const nlohmann::ordered_json& value) {
  switch (value.type()) {
    case nlohmann::ordered_json::value_t::null:
      return true;
    case nlohmann::ordered_json::value_t::boolean:
      return !value.get<bool>();
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned:
    case nlohmann::ordered_json::value_t::number_float:
      return value.get<double>() == 0.0;
    case nlohmann::ordered_json::value_t::string:
      return value.get_ref<const std::string&>().empty();
    case nlohmann::ordered_json::value_t::object:
    case nlohmann::ordered_json::value_t::array:
      return value.empty();
    default:
      return false;
  }
}

}  // namespace vellumark
