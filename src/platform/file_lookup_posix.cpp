// The system tells letter case apart here: a name that is not there as spelt is looked for among
// the entries of its folder, as wine looks for it.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/errors.h"
#include "platform/file_lookup.h"
#include "platform/host_fs.h"
#include "platform/win_path.h"

namespace vellumark {

namespace {

namespace fs = std::filesystem;

// The errno of a failed stat of `path`, or 0 when something is there.
int stat_error(const fs::path& path) {
  struct stat info {};
  return ::stat(path.empty() ? "." : path.c_str(), &info) == 0 ? 0 : errno;
}

[[noreturn]] void cannot_tell(const std::string& win_path, const std::error_code& error) {
  throw OsError("Could not look at " + win_path + ": " + error.message());
}

}  // namespace

const std::vector<std::string>* PathFinder::listing(const std::string& host_folder,
                                                    std::error_code& error) {
  if (const auto it = listed_.find(host_folder); it != listed_.end()) return &it->second;
  if (const auto it = unlisted_.find(host_folder); it != unlisted_.end()) {
    error = it->second;
    return nullptr;
  }
  DIR* dir = ::opendir(host_folder.empty() ? "." : host_folder.c_str());
  if (!dir) {
    error = std::error_code(errno, std::generic_category());
    unlisted_.emplace(host_folder, error);
    return nullptr;
  }
  std::vector<std::string> names;
  errno = 0;
  for (const dirent* entry; (entry = ::readdir(dir));) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int failed = errno;
  ::closedir(dir);
  if (failed != 0) {
    error = std::error_code(failed, std::generic_category());
    unlisted_.emplace(host_folder, error);
    return nullptr;
  }
  return &listed_.emplace(host_folder, std::move(names)).first->second;
}

std::optional<FoundPath> PathFinder::find_in(std::string_view folder, std::string_view relative,
                                             bool alike) {
  const WinPath named = WinPath::parse(relative);
  const bool whole = folder.empty() || named.is_absolute() || !named.drive().empty();
  const WinPath base = whole ? WinPath() : WinPath::parse(folder);
  const WinPath target = (whole ? named : base.join(named)).collapsed();
  const std::string text = target.str();
  if (text.find('\0') != std::string::npos || !on_host(text)) return std::nullopt;
  // The names of the folder given are its own: only those after it are noted as alike.
  std::size_t trusted = 0;
  if (!whole)
    while (trusted < base.parts().size() && trusted < target.parts().size() &&
           base.parts()[trusted] == target.parts()[trusted])
      ++trusted;
  // A path that is there as spelt is what Windows finds too, and wine looks there first.
  if (!alike && stat_error(to_host(text)) == 0) return FoundPath{text, {}};

  // "Z:name" is relative to the current folder, as an undriven relative path is.
  fs::path at;
  if (target.has_root())
    at = "/";
  else if (!target.drive().empty())
    at = fs::current_path();
  FoundPath found;
  std::vector<std::string> spelt;
  const auto win_of = [&](const std::string& last) {
    std::vector<std::string> parts = spelt;
    parts.push_back(last);
    return WinPath::from_parts(target.drive(), target.has_root(), std::move(parts)).str();
  };
  const std::vector<std::string>& parts = target.parts();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& name = parts[i];
    const int error = stat_error(at / name);
    if (error == ENOTDIR) return std::nullopt;  // a file where a folder should be
    if (error != 0 && error != ENOENT) cannot_tell(text, std::error_code(error, std::generic_category()));
    const bool noted = alike && i >= trusted && name != "..";
    std::string taken = name;
    if (error == ENOENT || noted) {
      std::error_code unlisted;
      const std::vector<std::string>* names = listing(at.string(), unlisted);
      if (!names && error == ENOENT) cannot_tell(text, unlisted);
      std::vector<std::string_view> matches;
      if (names)
        for (const std::string& entry : *names)
          if (same_name_any_case(entry, name)) matches.push_back(entry);
      if (error == ENOENT) {
        if (matches.empty()) return std::nullopt;
        taken = std::string(matches.front());
      }
      if (noted)
        for (const std::string_view other : matches)
          if (other != taken) found.alike.push_back(win_of(std::string(other)));
    }
    at /= taken;
    spelt.push_back(std::move(taken));
  }
  // An entry taken by its name may be a link to nothing.
  if (const int error = stat_error(at); error != 0) {
    if (error == ENOENT || error == ENOTDIR) return std::nullopt;
    cannot_tell(text, std::error_code(error, std::generic_category()));
  }
  found.path = WinPath::from_parts(target.drive(), target.has_root(), std::move(spelt)).str();
  return found;
}

}  // namespace vellumark
