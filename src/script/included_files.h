#pragma once
// The files a script includes, read for what they do, not as content to import: the file of each
// #include line is looked for where the preprocessor looks for it, read through a reader the
// caller gives (the import does no file IO of its own) and classified like the script, and so
// are the files those include in turn.
//
// The preprocessor looks for a file named by a string in the folder of the file that includes
// it, then in the folder of the file that included that one, and so on up to the script, then
// in the script's own folder; a name that starts with ".\" or "..\" only in the first of these,
// and a full path only there. In each place it finds a name as the compiler finds names, whatever
// their letter case (platform/file_lookup.h); a place where the system cannot tell whether the
// file is there (a folder it may not search, a link loop) holds nothing for it, and it looks on.
// Failing those, and for a name in angle brackets, it looks on its include path (the compiler's
// folder unless the command line or a #pragma adds folders), which the import does not know;
// "compiler:" and "userdocs:" name folders of the machine that compiles. A file the import does
// not find where the preprocessor would look first, or that the line names by an expression, is
// not read, and the import says why, with the system's own reason where it gave one.
//
// The import costs time in proportion to what it reads, however often a file is included: each
// file is read and classified once, and its #include lines are followed once for each set of
// folders it is looked for from (mostly one), however many lines include it.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/script_lines.h"

namespace vellumark {

/// What the import finds where the preprocessor looks for a file that a script includes.
struct FoundInclude {
  enum class Outcome : std::uint8_t {
    file,     ///< a file is there
    nothing,  ///< nothing is there
    unknown,  ///< the system could not tell whether a file is there; to the compiler, it is not
  };
  Outcome outcome = Outcome::nothing;
  std::string path;  ///< file: its Windows path, each name spelt as its folder spells it
  /// file: other files that the name matches as well, differing from it only by letter case (a
  /// system that tells case apart may hold them; the compiler takes the one found)
  std::vector<std::string> alike;
  std::string reason;  ///< unknown: the system's message
};

/// How the import finds and reads the files a script includes; it does no file IO of its own.
struct IncludeReader {
  /// Looks for the file that `name` (as the #include line writes it) names in the folder `folder`
  /// (a Windows path; a full path `name` is found alone), as the compiler finds files.
  std::function<FoundInclude(const std::string& folder, const std::string& name)> find;
  /// The bytes of the file found at `path`. Throws Error (OsError) when they cannot be read, or
  /// when there are more than `max_bytes` of them.
  std::function<std::string(const std::string& path, std::uint64_t max_bytes)> read;

  explicit operator bool() const { return find && read; }
};

/// The most bytes the import reads of one included file (16 MiB) and of all of them (64 MiB),
/// and how many files it reads: a file beyond these is left unread, as one not found.
inline constexpr std::uint64_t MAX_INCLUDED_FILE_BYTES = std::uint64_t{16} << 20;
inline constexpr std::uint64_t MAX_INCLUDED_BYTES = std::uint64_t{64} << 20;
inline constexpr std::size_t MAX_INCLUDED_FILES = 256;
/// The most preprocessor lines of included files the import follows in all: a file is followed
/// once for each set of folders it is looked for from, and files that many files include from
/// many folders are left unread beyond this.
inline constexpr std::size_t MAX_FOLLOWED_LINES = std::size_t{1} << 23;

struct IncludedFile;

/// One #include line: the file it reads, or why the import did not read it.
struct Inclusion {
  /// The file read; nullptr when it was not read.
  const IncludedFile* file = nullptr;
  /// Why it was not read, a clause for the report ("its name is an expression").
  std::string unread;

  /// It was read, and so was every file it includes, however deep.
  bool all_read() const;
  /// It was read, and it or a file it includes holds a section header: what follows the
  /// #include line is in the section the files leave open.
  bool sections() const;
};

/// A file read for a script, as followed from one set of folders: its lines, what its own
/// #include lines read, and what it does with the files it includes.
struct IncludedFile {
  const ClassifiedScript* script = nullptr;
  std::string path;  ///< as found
  /// The #include lines of it, by their index, and what each reads.
  std::unordered_map<std::size_t, Inclusion> inclusions;

  /// It, and every file it includes however deep, were read.
  bool all_read = true;
  /// It, or a file it includes, holds a section header.
  bool sections = false;
  /// A line of it, or of a file it includes, changes how the preprocessor reads the lines after
  /// it (is_option_directive).
  bool options = false;
  /// The [Setup] directives (lower case, sorted) that its lines set, and those of the files it
  /// includes: `setup_keys` wherever it is included, `head_setup_keys` where it is included in
  /// [Setup] (the lines before its first section header are in the section that includes it).
  std::vector<std::string> setup_keys;
  std::vector<std::string> head_setup_keys;
  /// Those are all the directives they set: none is set by an expression (SetSetupSetting, a line
  /// that the preprocessor emits in [Setup]).
  bool setup_keys_known = true;
  bool head_setup_keys_known = true;

  /// The #include line `line` of this file; nullptr when that line is none.
  const Inclusion* at(std::size_t line) const {
    const auto it = inclusions.find(line);
    return it == inclusions.end() ? nullptr : &it->second;
  }
};

inline bool Inclusion::all_read() const { return file && file->all_read; }
inline bool Inclusion::sections() const { return file && file->sections; }

class IncludedFiles {
 public:
  /// Reads the files that the #include lines of `script` name, and those that these include.
  /// `path`: the script's Windows path (empty when unknown: only full paths are found then);
  /// `read`: empty to read nothing. Throws ImportCancelled once `stop` is set.
  IncludedFiles(const ClassifiedScript& script, std::string_view path, const IncludeReader& read,
                const ImportStop* stop = nullptr);
  IncludedFiles(const IncludedFiles&) = delete;
  IncludedFiles& operator=(const IncludedFiles&) = delete;

  /// The #include line `line` of the script; nullptr when that line is none.
  const Inclusion* at(std::size_t line) const {
    const auto it = inclusions_.find(line);
    return it == inclusions_.end() ? nullptr : &it->second;
  }
  /// The script's Windows path, as given.
  const std::string& script_path() const { return script_path_; }
  /// Sentences for the report about files the import found: a name that matched more than one
  /// file, which differ only by letter case, and which of them was read.
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  // What the lines of a file do by themselves, for IncludedFile.
  struct OwnSetup {
    std::vector<std::string> keys;
    std::vector<std::string> head_keys;
    bool known = true;
    bool head_known = true;
    bool options = false;
  };
  struct File {
    std::string path;
    std::string text;
    std::unique_ptr<ClassifiedScript> script;
    OwnSetup own;
  };
  static OwnSetup own_setup(const ClassifiedScript& script, std::string_view text);
  // What looking for one name in one place gave.
  struct Lookup {
    const File* file = nullptr;
    std::string why;  // nothing there: empty; the system could not tell: its reason
    bool failed = false;  // a file is there that could not be read, for `why`
  };

  // Follows the #include lines of `file` (the script when `file` is null) in `script`, which
  // look in the folders of the set `folders` in turn (its own first); `stack`: the files being
  // followed.
  void follow(const ClassifiedScript& script, IncludedFile* file, std::size_t folders,
              std::vector<const File*>& stack, int depth);
  // The file that the #include line `line` (stripped) names, as the preprocessor finds it from
  // the set of folders `folders`, read; or why it was not, in `why`. Each name is looked for
  // once from each set.
  const File* find(std::string_view line, std::string_view name, std::size_t folders,
                   const std::string& included_from, std::string& why);
  // find, for a set of folders by its folders.
  const File* search(std::string_view line, std::string_view name,
                     const std::vector<std::string>& folders, const std::string& included_from,
                     std::string& why);
  // The index of a set of folders, each set kept once.
  std::size_t folder_set(std::vector<std::string> folders);
  // What looking for `name` in `folder` gives, each pair looked for and read once; `line` and
  // `included_from` name the #include line for the notes.
  const Lookup& look(const std::string& folder, std::string_view name, std::string_view line,
                     const std::string& included_from);

  IncludeReader read_;
  const ImportStop* stop_;
  std::string script_path_;
  std::deque<File> files_;
  std::map<std::string, const File*> by_path_;  // a file found, by its path as found
  std::map<std::pair<std::string, std::string>, Lookup> looked_;  // by folder and name
  std::uint64_t bytes_ = 0;
  std::size_t followed_lines_ = 0;
  std::unordered_map<std::size_t, Inclusion> inclusions_;
  // The sets of folders looked in, and what each name was found to be from each.
  std::deque<std::vector<std::string>> folder_sets_;
  std::map<std::vector<std::string>, std::size_t> set_of_;
  std::deque<std::map<std::string, std::pair<const File*, std::string>, std::less<>>> found_;
  // The files followed, by the file and the set of folders followed from.
  std::deque<IncludedFile> followed_;
  std::map<std::pair<const File*, std::size_t>, const IncludedFile*> by_folders_;
  // The set of folders a file's lines look in, by the file and the set it was found from.
  std::map<std::pair<const File*, std::size_t>, std::size_t> inner_;
  std::vector<std::string> notes_;
};

}  // namespace vellumark
