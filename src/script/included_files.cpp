/*
 * Resolves, reads and classifies the files a script's #include lines name, and works out for each
 * what it and everything it includes does. The constructor calls follow on the script; follow
 * sends each #include line through find, which caches per folder set, then search, which picks the
 * folders to try, then look, which caches per folder and name and calls the reader, enforces the
 * size and count limits, and classifies the text once. After following a file, follow folds the
 * results of its own inclusions into it. The caches, the read byte total and the followed-line
 * total are shared by every call while the constructor runs.
 */
#include "script/included_files.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/errors.h"
#include "platform/text.h"
#include "platform/win_path.h"

namespace vellumark {

namespace {

// Files including one another deeper than this are not followed further.
constexpr int kMaxDepth = 64;

// An included file's text as the preprocessor reads it: UTF-8 (a byte-order mark dropped), or
// else in the ANSI code page.
std::string included_text(std::string bytes) {
  // The mark is removed before the UTF-8 check, so only the bytes after it decide which decoding
  // is used.
  if (starts_with(bytes, "\xEF\xBB\xBF")) bytes.erase(0, 3);
  return is_valid_utf8(bytes) ? std::move(bytes) : ansi_to_utf8(bytes);
}

// True for a preprocessor line that writes a line of text: #emit, or its short form "#=".
bool emits(std::string_view stripped) {
  // The first character (the "#") and the blanks after it are skipped, so "#emit x", "#  EMIT x"
  // and "#=x" all count; "emit" is compared on its first four letters, whatever their case.
  const std::string_view rest = trim_left_view(stripped.substr(1));
  return starts_with(rest, "=") || (rest.size() >= 4 && lower_equals(rest.substr(0, 4), "emit"));
}

// A message as a clause: its first letter small, its full stop gone.
std::string as_clause(std::string message) {
  while (!message.empty() && (message.back() == '.' || message.back() == ' ')) message.pop_back();
  // Only ASCII capitals are lowered, by adding 32: "Access is denied. " becomes "access is
  // denied".
  if (!message.empty() && message.front() >= 'A' && message.front() <= 'Z')
    message.front() = static_cast<char>(message.front() + 32);
  return message;
}

// `to` with the sorted keys of `from` merged in.
void merge_keys(std::vector<std::string>& to, const std::vector<std::string>& from) {
  // An empty `from` leaves `to` as it is and skips the copy.
  if (from.empty()) return;
  std::vector<std::string> merged;
  merged.reserve(to.size() + from.size());
  // set_union needs both ranges sorted, and keeps a key found in both once when each holds it
  // once: {a, c} with {b, c} gives {a, b, c}.
  std::set_union(to.begin(), to.end(), from.begin(), from.end(), std::back_inserter(merged));
  to = std::move(merged);
}

// `keys` sorted, each once.
void settle(std::vector<std::string>& keys) {
  // Sorting and dropping duplicates gives the form merge_keys needs of both its inputs.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

}  // namespace

// What the lines of a file set of [Setup] by themselves: in its [Setup] sections, and in the lines
// before its first section header, which are in whatever section includes it.
IncludedFiles::OwnSetup IncludedFiles::own_setup(const ClassifiedScript& script, std::string_view text) {
  OwnSetup own;
  // SetSetupSetting sets a directive that only the preprocessor can tell, wherever it stands.
  // The preprocessor's names ignore the case of ASCII letters.
  constexpr std::string_view sets = "setsetupsetting";
  // The raw text is scanned, comments included, for "setsetupsetting" in any case; the first hit
  // makes both areas unknown and ends the scan. Requiring at + 15 <= size keeps text[at + k]
  // inside the text.
  for (std::size_t at = 0; at + sets.size() <= text.size() && own.known; ++at) {
    if (ascii_lower(text[at]) != 's') continue;
    std::size_t k = 1;
    while (k < sets.size() && ascii_lower(text[at + k]) == sets[k]) ++k;
    if (k == sets.size()) own.known = own.head_known = false;
  }
  // Every line is checked for an option directive; for the key lists, only lines before the first
  // header (part 0) and lines in a [Setup] section go on.
  for (const ScriptLine& line : script.lines) {
    if (line.kind == LineKind::directive && is_option_directive(line.stripped())) own.options = true;
    const bool head = line.part == 0;
    if (!head && script.part_of(line).lower != "setup") continue;
    // A directive whose line the preprocessor makes names what only it can tell.
    const std::string_view stripped = line.stripped();
    // Only a text line has a key; for other lines the "{#" test looks at the whole stripped line.
    const std::string_view key = line.kind == LineKind::text ? directive_key(stripped) : "";
    const bool made = key.empty() ? stripped.find("{#") != std::string_view::npos
                                  : key.find("{#") != std::string_view::npos;
    // A text line that holds a "{#" expansion, or an emitting directive, makes its area's key list
    // incomplete. A line that is neither and has no key changes nothing.
    if ((line.kind == LineKind::text && made) || (line.kind == LineKind::directive && emits(stripped)))
      (head ? own.head_known : own.known) = false;
    else if (!key.empty())
      (head ? own.head_keys : own.keys).push_back(to_lower(key));
  }
  // Both lists are sorted and unique before any merge_keys reads them.
  settle(own.keys);
  settle(own.head_keys);
  return own;
}

IncludedFiles::IncludedFiles(const ClassifiedScript& script, std::string_view path,
                             const IncludeReader& read, const ImportStop* stop)
    : read_(read), stop_(stop), script_path_(path) {
  // Only the directive lines are checked; with no #include line nothing is cached, no folder set
  // is made and the reader is never called.
  const bool includes = std::any_of(script.directives.begin(), script.directives.end(),
                                    [&](std::size_t n) { return script.lines[n].kind == LineKind::include; });
  if (!includes) return;
  std::vector<std::string> folders;
  // With no path the starting folder set is empty, so search finds nothing but full paths.
  if (!path.empty()) folders.push_back(WinPath::parse(path).parent().str());
  std::vector<const File*> stack;
  follow(script, nullptr, folder_set(std::move(folders)), stack, 0);
}

std::size_t IncludedFiles::folder_set(std::vector<std::string> folders) {
  // A new set gets the next index and an empty name map in found_, which keeps folder_sets_[i] and
  // found_[i] in step.
  const auto [it, added] = set_of_.try_emplace(std::move(folders), folder_sets_.size());
  if (added) {
    folder_sets_.push_back(it->first);
    found_.emplace_back();
  }
  return it->second;
}

const IncludedFiles::Lookup& IncludedFiles::look(const std::string& folder, std::string_view name,
                                                 std::string_view line,
                                                 const std::string& included_from) {
  // The entry is made before the lookup, so a second call for the same folder and name returns the
  // first result, a failure included, without asking the reader again.
  const auto [it, added] = looked_.try_emplace({folder, std::string(name)});
  Lookup& result = it->second;
  if (!added) return result;
  // Cancellation is checked before each new question put to the reader.
  check_stop(stop_);
  FoundInclude found;
  try {
    found = read_.find(folder, std::string(name));
  } catch (const std::exception& error) {
    // An exception from the reader's find counts as a place where the system could not tell, with
    // its message as the reason.
    found.outcome = FoundInclude::Outcome::unknown;
    found.reason = error.what();
  }
  // An unknown place gives a reason but neither a file nor a failure, so search looks on and keeps
  // the first such reason.
  if (found.outcome == FoundInclude::Outcome::unknown) {
    result.why = as_clause(found.reason);
    return result;
  }
  if (found.outcome != FoundInclude::Outcome::file) return result;
  // The alike names are listed after the found path: with alike {X, Y} the note names "P, X and
  // Y".
  const auto note_alike = [&](const File& file) {
    if (found.alike.empty()) return;
    std::string all = file.path;
    for (std::size_t k = 0; k < found.alike.size(); ++k)
      all += (k + 1 == found.alike.size() ? " and " : ", ") + found.alike[k];
    notes_.push_back("\"" + std::string(line) + "\"" +
                     (included_from.empty() ? "" : " in " + included_from) + " names " + all +
                     ", which differ only by letter case; the import read " + file.path +
                     ", the one the compiler reads.");
  };
  // A file already read, found through another folder or spelling, is shared and not counted
  // against the limits again.
  if (const auto known = by_path_.find(found.path); known != by_path_.end()) {
    result.file = known->second;
    note_alike(*result.file);
    return result;
  }
  // From here on every early return means a file is there that could not be read, which ends the
  // search.
  result.failed = true;
  if (files_.size() >= MAX_INCLUDED_FILES) {
    result.why = "the script includes more than " + std::to_string(MAX_INCLUDED_FILES) +
                 " files, the most the import reads";
    return result;
  }
  // Shifting right by 20 gives whole MiB: 16 and 64.
  const std::string too_large = found.path + " is larger than the import reads of included files (" +
                                std::to_string(MAX_INCLUDED_FILE_BYTES >> 20) + " MB each, " +
                                std::to_string(MAX_INCLUDED_BYTES >> 20) + " MB in all)";
  if (bytes_ >= MAX_INCLUDED_BYTES) {
    result.why = too_large;
    return result;
  }
  std::string bytes;
  try {
    bytes = read_.read(found.path, MAX_INCLUDED_FILE_BYTES);
  } catch (const std::exception& error) {
    result.why = as_clause(error.what());
    return result;
  }
  // Both caps are checked again on what came back: with 60 MiB already read, a 5 MiB file makes 65
  // > 64 and is left unread, and bytes_ stays 60 MiB.
  if (bytes.size() > MAX_INCLUDED_FILE_BYTES || bytes_ + bytes.size() > MAX_INCLUDED_BYTES) {
    result.why = too_large;
    return result;
  }
  bytes_ += bytes.size();
  // files_ is a deque, so adding files later leaves this File where it is, which by_path_ and the
  // cached Lookups rely on.
  File& file = files_.emplace_back();
  file.path = found.path;
  file.text = included_text(std::move(bytes));
  file.script = std::make_unique<ClassifiedScript>(file.text, /*included=*/true);
  file.own = own_setup(*file.script, file.text);
  by_path_.emplace(file.path, &file);
  result.failed = false;
  result.file = &file;
  note_alike(file);
  return result;
}

const IncludedFiles::File* IncludedFiles::find(std::string_view line, std::string_view name,
                                               std::size_t folder_set,
                                               const std::string& included_from, std::string& why) {
  // The name map compares with std::less<>, so a string_view is looked up without building a
  // string; a name's result and reason are kept per folder set.
  auto& from_set = found_[folder_set];
  auto known = from_set.find(name);
  if (known == from_set.end()) {
    std::string reason;
    const File* file = search(line, name, folder_sets_[folder_set], included_from, reason);
    known = from_set.emplace(std::string(name), std::make_pair(file, std::move(reason))).first;
  }
  why = known->second.second;
  return known->second.first;
}

const IncludedFiles::File* IncludedFiles::search(std::string_view line, std::string_view name,
                                                 const std::vector<std::string>& folders,
                                                 const std::string& included_from,
                                                 std::string& why) {
  const std::string lower = to_lower(name);
  // These prefixes are checked on the lowered name before whether a reader was given at all.
  if (starts_with(lower, "compiler:")) {
    why = "it is in the compiler's folder, which the import does not know";
    return nullptr;
  }
  if (starts_with(lower, "userdocs:")) {
    why = "it is in the documents folder of whoever compiles the script";
    return nullptr;
  }
  const WinPath named = WinPath::parse(name);
  // A drive without a root, as in "C:x.iss", also counts as full and is looked for in no folder.
  const bool full = named.is_absolute() || !named.drive().empty();
  // Where the preprocessor looks first, in turn: a full path only there; ".\" and "..\" only
  // beside the file that includes it; any other name beside that file, then beside each file
  // that includes it, up to the script (whose folder is also SourcePath).
  const bool here_only = starts_with(lower, ".\\") || starts_with(lower, "..\\") ||
                         starts_with(lower, "./") || starts_with(lower, "../");
  std::vector<std::string> places;
  if (full) {
    // A full path is tried once, with an empty folder given to the reader.
    places.emplace_back();
  } else {
    for (const std::string& folder : folders) {
      places.push_back(folder);
      // A ".\" or "..\" name keeps only the first folder, the includer's own.
      if (here_only) break;
    }
  }
  if (!read_) {
    why = "the import was given the script's text alone, with no way to read the files it includes";
    return nullptr;
  }
  if (places.empty()) {
    why = "the import was not told where the script is, so it could not look for the file";
    return nullptr;
  }
  std::string unknown;  // where the system could not tell first, and why
  const WinPath script = WinPath::parse(script_path_);
  for (const std::string& place : places) {
    // Joining and collapsing the name can land on the script itself: with script C:\a\s.iss, place
    // C:\a and name ".\s.iss" it gives C:\a\s.iss, so the line is not read.
    if (!script_path_.empty() &&
        (full ? named : WinPath::parse(place).join(named)).collapsed().same_as(script)) {
      why = "it is " + script.str() + ", which includes this line itself";
      return nullptr;
    }
    const Lookup& found = look(place, name, line, included_from);
    // A file that is there but unread ends the search; the preprocessor would not look further
    // either.
    if (found.failed) {
      why = found.why;
      return nullptr;
    }
    if (found.file) return found.file;
    if (unknown.empty()) unknown = found.why;
  }
  const std::string include_path = "the import does not know the compiler's include path";
  // The reason names the folder of the joined path, so "sub\x.iss" from C:\a reports C:\a\sub.
  if (!unknown.empty())
    why = unknown + (places.size() > 1 ? ", and there is no such file in the other folders the "
                                         "preprocessor looks in; "
                                       : "; ") +
          include_path;
  else if (full)
    why = "there is no file " + named.collapsed().str();
  else if (places.size() == 1)
    why = "there is no such file in " +
          WinPath::parse(places.front()).join(named).collapsed().parent().str() + ", and " +
          include_path;
  else
    why = "there is no such file in the folders of the script and of the files that include "
          "it, and " + include_path;
  return nullptr;
}

void IncludedFiles::follow(const ClassifiedScript& script, IncludedFile* file,
                           std::size_t folders, std::vector<const File*>& stack, int depth) {
  // The script's own lines write into inclusions_, an included file's into its own map.
  auto& inclusions = file ? file->inclusions : inclusions_;
  const std::string& included_from = file ? file->path : std::string();
  // Lines alike read the same file from the same folders: each is worked out once.
  std::unordered_map<std::string_view, const Inclusion*> alike;
  for (const std::size_t n : script.directives) {
    const ScriptLine& line = script.lines[n];
    if (line.kind != LineKind::include) continue;
    // Keys are views of this script's lines; a line with the same text reads the same file from
    // the same folders, so its result is copied.
    if (const auto same = alike.find(line.stripped()); same != alike.end()) {
      inclusions.insert_or_assign(n, *same->second);
      continue;
    }
    Inclusion inclusion;
    const IncludeTarget target = include_target(line.stripped());
    const File* found = nullptr;
    if (depth >= kMaxDepth) {
      inclusion.unread = "the files include one another more than " + std::to_string(kMaxDepth) +
                         " deep, as far as the import follows them";
    } else if (target.form == IncludeTarget::Form::expression) {
      inclusion.unread = "its name is an expression, which only the preprocessor works out";
    } else if (target.form == IncludeTarget::Form::angle) {
      inclusion.unread = "a name in angle brackets is looked for on the compiler's include path, "
                         "which the import does not know";
    } else {
      found = find(line.stripped(), target.name, folders, included_from, inclusion.unread);
      // stack holds the files being followed right now; finding one of them means the files
      // include one another in a loop.
      if (found && std::find(stack.begin(), stack.end(), found) != stack.end()) {
        inclusion.unread = "it is " + found->path + ", which includes this line itself";
        found = nullptr;
      }
    }
    if (found) {
      // Its lines look beside it first, then where the files that include it look.
      auto [inner, added] = inner_.try_emplace(std::make_pair(found, folders));
      if (added) {
        std::vector<std::string> looked{WinPath::parse(found->path).parent().str()};
        for (const std::string& folder : folder_sets_[folders])
          if (std::find(looked.begin(), looked.end(), folder) == looked.end()) looked.push_back(folder);
        inner->second = folder_set(std::move(looked));
      }
      const auto key = std::make_pair(found, inner->second);
      // The same file followed from the same folders is shared, not walked again.
      if (const auto known = by_folders_.find(key); known != by_folders_.end()) {
        inclusion.file = known->second;
      } else if (followed_lines_ + found->script->directives.size() > MAX_FOLLOWED_LINES) {
        inclusion.unread = "the files include one another from more folders than the import "
                           "follows (" + std::to_string(MAX_FOLLOWED_LINES) +
                           " preprocessor lines in all)";
      } else {
        followed_lines_ += found->script->directives.size();
        // followed_ is a deque, so the pointer stored in by_folders_ and in inclusions stays valid
        // as later walks are added.
        IncludedFile& walked = followed_.emplace_back();
        walked.script = found->script.get();
        walked.path = found->path;
        by_folders_.emplace(key, &walked);
        stack.push_back(found);
        // The recursion fills walked.inclusions, which the totals below are built from.
        follow(*found->script, &walked, key.second, stack, depth + 1);
        stack.pop_back();
        // What it does as a whole: its own lines, and the files its #include lines read.
        const OwnSetup& own = found->own;
        // Part 0 holds the lines before the first header, so more than one part means the file has
        // a header.
        walked.sections = found->script->parts.size() > 1;
        walked.options = own.options;
        walked.setup_keys = own.keys;
        walked.head_setup_keys = own.head_keys;
        walked.setup_keys_known = own.known;
        walked.head_setup_keys_known = own.head_known;
        for (const auto& [k, deeper] : walked.inclusions) {
          // One inclusion not fully read makes the whole file not fully read.
          walked.all_read = walked.all_read && deeper.all_read();
          const IncludedFile* inner_file = deeper.file;
          if (!inner_file) continue;
          walked.sections = walked.sections || inner_file->sections;
          walked.options = walked.options || inner_file->options;
          merge_keys(walked.setup_keys, inner_file->setup_keys);
          walked.setup_keys_known = walked.setup_keys_known && inner_file->setup_keys_known;
          // The lines before its first header are in the section of the line that includes it.
          const ScriptLine& includes = found->script->lines[k];
          // An inner file's head keys land in the area of this file where its #include line
          // stands: the head, [Setup], or nowhere for other sections.
          if (includes.part == 0) {
            merge_keys(walked.head_setup_keys, inner_file->head_setup_keys);
            walked.head_setup_keys_known =
                walked.head_setup_keys_known && inner_file->head_setup_keys_known;
          } else if (found->script->part_of(includes).lower == "setup") {
            merge_keys(walked.setup_keys, inner_file->head_setup_keys);
            walked.setup_keys_known = walked.setup_keys_known && inner_file->head_setup_keys_known;
          }
        }
        inclusion.file = &walked;
      }
    }
    // A pointer to an unordered_map element stays valid when later inserts rehash the map, so
    // later alike lines can copy from it.
    alike.emplace(line.stripped(), &inclusions.insert_or_assign(n, std::move(inclusion)).first->second);
  }
}

}  // namespace vellumark
