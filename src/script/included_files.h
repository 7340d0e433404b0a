#pragma once
// The files a script includes, read for what they do, not as content to import: the file of each
// #include line is looked for where the preprocessor looks for it, read through a reader the
// caller gives (the import does no file IO of its own) and classified like the script, and so
// are the files those include in turn.
//
// The preprocessor looks for a file named by a string in the folder of the file that includes
// it, then in the folder of the file that included that one, and so on up to the script, then
// in the script's own folder; a name that starts with ".\" or "..\" only in the first of these,
// and a full path only there. Failing those, and for a name in angle brackets, it looks on its
// include path (the compiler's folder unless the command line or a #pragma adds folders), which
// the import does not know; "compiler:" and "userdocs:" name folders of the machine that
// compiles. A file the import does not find where the preprocessor would look first, or that the
// line names by an expression, is not read, and the import says why.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "script/script_lines.h"

namespace vellumark {

/// Reads a file that a script includes, by its Windows path: its bytes, or nothing when there is
/// no file there. Throws an Error (OsError) when something is there that cannot be read.
using IncludeReader = std::function<std::optional<std::string>(const std::string& path)>;

/// The most bytes the import reads of one included file (16 MiB) and of all of them (64 MiB),
/// and how many files it reads: a file beyond these is left unread, as one not found.
inline constexpr std::uint64_t MAX_INCLUDED_FILE_BYTES = std::uint64_t{16} << 20;
inline constexpr std::uint64_t MAX_INCLUDED_BYTES = std::uint64_t{64} << 20;
inline constexpr std::size_t MAX_INCLUDED_FILES = 256;

/// One #include line: the file it reads, or why the import did not read it.
struct Inclusion {
  /// The file read, classified; nullptr when it was not read.
  const ClassifiedScript* file = nullptr;
  std::string path;  ///< where it was found
  /// Why it was not read, a clause for the report ("its name is an expression").
  std::string unread;
  /// It was read, and so was every file it includes, however deep.
  bool all_read = true;
  /// It, or a file it includes, holds a section header: what follows the #include line is in
  /// the section the files leave open.
  bool sections = false;
  /// The [Setup] directives (lower case) that lines of it or of the files it includes set.
  std::set<std::string, std::less<>> setup_keys;
  /// Those are all the directives they set: none is set by an expression (SetSetupSetting, a
  /// line that the preprocessor emits in [Setup]).
  bool setup_keys_known = true;
};

class IncludedFiles {
 public:
  /// Reads the files that the #include lines of `script` name, and those that these include.
  /// `path`: the script's Windows path (empty when unknown: only full paths are found then);
  /// `read`: empty to read nothing.
  IncludedFiles(const ClassifiedScript& script, std::string_view path, const IncludeReader& read);
  IncludedFiles(const IncludedFiles&) = delete;
  IncludedFiles& operator=(const IncludedFiles&) = delete;

  /// The #include line `line` of `script` (the script or a file read for it); nullptr when that
  /// line is none.
  const Inclusion* at(const ClassifiedScript& script, std::size_t line) const {
    const auto it = inclusions_.find({&script, line});
    return it == inclusions_.end() ? nullptr : &it->second;
  }
  /// The file that holds the #include line of an inclusion, as a Windows path (the script's own
  /// path, possibly empty, for the script).
  const std::string& path_of(const ClassifiedScript& script) const;

 private:
  struct File {
    std::string path;
    std::string text;
    std::unique_ptr<ClassifiedScript> script;
  };
  // Reads the #include lines of `script`, which `folders` hold in turn (its own first);
  // `context`: the section (lower case) its lines before their first header are in; `stack`:
  // the files being read, by their keys.
  void read_includes(const ClassifiedScript& script, const std::vector<std::string>& folders,
                     const std::string& context, std::vector<std::string>& stack, int depth);
  // The file that `name` names as the preprocessor finds it, read; or why it was not.
  const File* find(std::string_view name, const std::vector<std::string>& folders,
                   const std::vector<std::string>& stack, std::string& why);

  IncludeReader read_;
  std::string script_path_;
  std::deque<File> files_;
  std::map<std::string, const File*> by_key_;   // a path as the system compares them
  std::map<std::string, std::string> failed_;  // a path that could not be read, and why
  std::uint64_t bytes_ = 0;
  std::map<std::pair<const ClassifiedScript*, std::size_t>, Inclusion> inclusions_;
};

}  // namespace vellumark
