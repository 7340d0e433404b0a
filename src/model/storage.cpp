#include "model/storage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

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

#else

int open_exclusive(const std::filesystem::path& host) {
  int fd;
  do {
    fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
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

#endif

// The part of the write that may fail after the temporary file exists; the caller removes
// the temporary file whatever happens here.
void write_and_replace(int fd, const std::string& temp_win, const std::filesystem::path& temp_host,
                       const std::string& target_win, const std::filesystem::path& target_host,
                       const std::function<void(const TextSink&)>& write) {
  try {
    write([&](std::string_view piece) {
      if (write_all(fd, piece)) return;
      const int write_error = errno;
      throw_errno("Could not write", temp_win, write_error);
    });
  } catch (...) {
    close_file(fd);
    throw;
  }
  if (!sync_file(fd)) {
    const int sync_error = errno;
    close_file(fd);
    throw_errno("Could not flush", temp_win, sync_error);
  }
  if (!close_file(fd)) throw_errno("Could not close", temp_win, errno);
  if (const std::error_code error = replace_file(temp_host, target_host))
    throw OsError("Could not replace " + target_win + ": " + error.message());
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
  const WinPath target = WinPath::parse(path);
  const WinPath folder = target.parent();
  if (target.name().empty()) throw OsError("Could not write " + path + ": it names no file.");
  create_directories(folder.str());

  const std::filesystem::path target_host = to_host(target.str());
  std::string temp_win;
  std::filesystem::path temp_host;
  int fd = -1;
  // Exclusive creation never takes over an existing name; a clash with another writer's
  // random part only means drawing again.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp_win = folder.join(target.name() + "." + random_hex(8) + ".tmp").str();
    temp_host = to_host(temp_win);
    fd = open_exclusive(temp_host);
    if (fd < 0 && errno != EEXIST)
      throw_errno("Could not create a temporary file for", path, errno);
  }
  if (fd < 0) throw_errno("Could not create a temporary file for", path, EEXIST);

  try {
    write_and_replace(fd, temp_win, temp_host, path, target_host, write);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(temp_host, ignored);
    throw;
  }
  sync_folder(target_host.parent_path().empty() ? std::filesystem::path(".")
                                                : target_host.parent_path());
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
