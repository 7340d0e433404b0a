/*
 * Finds outside programs. A PATH text is split into folders, the name is joined to each in order,
 * and a relative result is made absolute against the current directory. The first candidate that
 * is a regular file wins; on Linux it must also be executable or end in ".exe". expand_env_vars
 * fills %NAME% from get_env, find_wine adds a check for the 32-bit loader, and
 * wine_program_folders derives drive_c folders from WINEPREFIX or the home folder.
 */
#include "platform/program_lookup.h"

#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/win_path.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace vellumark {

namespace {

#ifdef _WIN32
constexpr char kPathSeparator = ';';
#else
constexpr char kPathSeparator = ':';
#endif

// Folders of a PATH text. Windows lets a folder holding the separator stand in double quotes.
std::vector<std::string> search_folders(std::string_view search_path) {
  std::vector<std::string> folders;
  std::string current;
  bool quoted = false;
  auto flush = [&] {
    // An empty piece (";;" or a trailing separator) adds no folder; clear() is still needed
    // because a moved-from string is left unspecified.
    if (!current.empty()) folders.push_back(std::move(current));
    current.clear();
  };
  for (char c : search_path) {
#ifdef _WIN32
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
#endif
    if (c == kPathSeparator && !quoted) {
      flush();
    } else {
      current.push_back(c);
    }
  }
  flush();
  return folders;
}

bool counts_as_program(const std::string& win_path, std::string_view name) {
  if (!is_regular_file(win_path)) return false;
#ifdef _WIN32
  (void)name;
  return true;
#else
  // wine runs a Windows program whatever its mode bits say.
  if (is_windows_program(name)) return true;
  return ::access(to_host(win_path).c_str(), X_OK) == 0;
#endif
}

}  // namespace

bool is_windows_program(std::string_view path) {
  // Byte-wise: the last four bytes may end a longer UTF-8 sequence, which never matches.
  constexpr std::string_view kExe = ".exe";
  if (path.size() < kExe.size()) return false;
  const std::string_view tail = path.substr(path.size() - kExe.size());
  for (size_t i = 0; i < kExe.size(); ++i) {
    const char c = tail[i];
    // Only ASCII letters are lowered, so ".EXE" and ".Exe" match.
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != kExe[i]) return false;
  }
  return true;
}

std::string expand_env_vars(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find('%', i);
    // With no opening "%", close stays npos and the rest is copied as it is.
    const size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
    if (close == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, open - i));
    const std::string name(text.substr(open + 1, close - open - 1));
    // An empty name, as in "%%", is never looked up and stays as written.
    const auto value = name.empty() ? std::nullopt : get_env(name);
    if (value) {
      out.append(*value);
      i = close + 1;
    } else {
      // Kept as written; the closing "%" may open the next name ("%UNSET%PATH%").
      out.append(text.substr(open, close - open));
      // "%UNSET%PATH%" appends "%UNSET" and resumes at the second "%", so "%PATH%" is still
      // expanded.
      i = close;
    }
  }
  return out;
}

std::optional<std::string> find_on_path(std::string_view name) {
  const auto path = get_env("PATH");
  if (!path) return std::nullopt;
  return find_in_search_path(name, *path);
}

std::optional<std::string> find_in_search_path(std::string_view name, std::string_view search_path) {
  if (name.empty()) return std::nullopt;
  for (const auto& folder : search_folders(search_path)) {
#ifdef _WIN32
    const std::string win_folder = folder;
#else
    std::string win_folder;
    try {
      win_folder = from_host(folder);
    } catch (const InvalidValueError&) {
      continue;  // a folder no Windows path can name holds no program the program can name
    }
#endif
    WinPath candidate = WinPath::parse(win_folder).join(name);
    // A relative PATH folder such as "." resolves against the current directory, so the answer is
    // always absolute.
    if (!candidate.is_absolute()) candidate = WinPath::parse(current_directory()).join(candidate);
    if (counts_as_program(candidate.str(), name)) return candidate.str();
  }
  return std::nullopt;
}

std::string find_wine() { return find_wine(get_env("PATH").value_or(""), kWineLoader32); }

std::string find_wine(std::string_view search_path, std::string_view loader32) {
  auto wine = find_in_search_path("wine", search_path);
  if (!wine) throw OsError("wine is not installed (no program named wine is on the search path).");
  // Checked only once wine is found, so a missing wine is reported first.
  if (!is_regular_file(loader32)) {
    throw OsError("the 32-bit wine loader " + to_host(loader32).string() +
                  " is not installed (Debian package wine32:i386).");
  }
  return *wine;
}

std::vector<std::string> wine_program_folders() {
#ifdef _WIN32
  return {};
#else
  const auto prefix_env = get_env("WINEPREFIX");
  const std::string prefix = prefix_env && !prefix_env->empty()
                                 ? from_host(*prefix_env)
                                 : WinPath::parse(home_directory()).join(".wine").str();
  const WinPath drive_c = WinPath::parse(prefix).join("drive_c");
  return {drive_c.join("Program Files (x86)").str(), drive_c.join("Program Files").str()};
#endif
}

}  // namespace vellumark
