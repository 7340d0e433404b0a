#pragma once
// Files that a script includes, given to the import from memory: the paths it asks for, in
// order, are noted.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "script/included_files.h"

namespace vellumark::testing {

struct FilesInMemory {
  std::map<std::string, std::string> files;  // by Windows path
  std::shared_ptr<std::vector<std::string>> asked = std::make_shared<std::vector<std::string>>();

  IncludeReader reader() const {
    return [files = files, asked = asked](const std::string& path) -> std::optional<std::string> {
      asked->push_back(path);
      const auto it = files.find(path);
      if (it == files.end()) return std::nullopt;
      return it->second;
    };
  }
};

}  // namespace vellumark::testing
