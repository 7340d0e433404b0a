#pragma once
// Files that a script includes, given to the import from memory and found as the compiler finds
// files, whatever the letter case of their names: the paths it looks for, in order, are noted.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file_lookup.h"
#include "platform/win_path.h"
#include "script/included_files.h"

namespace vellumark::testing {

struct FilesInMemory {
  std::map<std::string, std::string> files;  // by Windows path
  std::shared_ptr<std::vector<std::string>> asked = std::make_shared<std::vector<std::string>>();

  // The file a path names: the one spelt so, else the first whose every name matches whatever
  // its case; the others that match go to `alike`.
  static std::optional<std::string> named(const std::map<std::string, std::string>& files,
                                          const std::string& path, std::vector<std::string>& alike) {
    if (files.contains(path)) return path;
    const WinPath wanted = WinPath::parse(path);
    std::optional<std::string> found;
    for (const auto& [key, bytes] : files) {
      const WinPath have = WinPath::parse(key);
      bool same = have.parts().size() == wanted.parts().size() &&
                  same_name_any_case(have.drive(), wanted.drive());
      for (std::size_t k = 0; same && k < have.parts().size(); ++k)
        same = same_name_any_case(have.parts()[k], wanted.parts()[k]);
      if (!same) continue;
      if (found)
        alike.push_back(key);
      else
        found = key;
    }
    return found;
  }

  IncludeReader reader() const {
    IncludeReader reader;
    reader.find = [files = files, asked = asked](const std::string& folder, const std::string& name) {
      const WinPath named_path = WinPath::parse(name);
      const bool full = folder.empty() || named_path.is_absolute() || !named_path.drive().empty();
      const std::string path =
          (full ? named_path : WinPath::parse(folder).join(named_path)).collapsed().str();
      asked->push_back(path);
      FoundInclude found;
      if (const auto key = named(files, path, found.alike)) {
        found.outcome = FoundInclude::Outcome::file;
        found.path = *key;
      }
      return found;
    };
    reader.read = [files = files](const std::string& path, std::uint64_t max_bytes) {
      const std::string& bytes = files.at(path);
      if (bytes.size() > max_bytes)
        throw OsError("Could not read " + path + ": it is larger than " +
                      std::to_string(max_bytes >> 20) + " MB, the most this program reads.");
      return bytes;
    };
    return reader;
  }
};

}  // namespace vellumark::testing
