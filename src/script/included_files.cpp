#include "script/included_files.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/text.h"
#include "platform/win_path.h"

namespace vellumark {

namespace {

// Files including one another deeper than this are not followed further.
constexpr int kMaxDepth = 64;

// The key by which two paths name the same file: Windows compares names without regard to case.
std::string key_of(const std::string& path) { return to_lower(normalize_win_path(path)); }

// An included file's text as the preprocessor reads it: UTF-8 (a byte-order mark dropped), or
// else in the ANSI code page.
std::string included_text(std::string bytes) {
  if (starts_with(bytes, "\xEF\xBB\xBF")) bytes.erase(0, 3);
  return is_valid_utf8(bytes) ? std::move(bytes) : ansi_to_utf8(bytes);
}

// True for a preprocessor line that writes a line of text: #emit, or its short form "#=".
bool emits(std::string_view stripped) {
  const std::string_view rest = trim_left_view(stripped.substr(1));
  return starts_with(rest, "=") || (rest.size() >= 4 && lower_equals(rest.substr(0, 4), "emit"));
}

// A message as a clause: its first letter small, its full stop gone.
std::string as_clause(std::string message) {
  while (!message.empty() && (message.back() == '.' || message.back() == ' ')) message.pop_back();
  if (!message.empty() && message.front() >= 'A' && message.front() <= 'Z')
    message.front() = static_cast<char>(message.front() + 32);
  return message;
}

}  // namespace

IncludedFiles::IncludedFiles(const ClassifiedScript& script, std::string_view path,
                             const IncludeReader& read)
    : read_(read), script_path_(path) {
  const bool includes = std::any_of(script.directives.begin(), script.directives.end(),
                                    [&](std::size_t n) { return script.lines[n].kind == LineKind::include; });
  if (!includes) return;
  std::vector<std::string> folders;
  std::vector<std::string> stack;
  if (!path.empty()) {
    folders.push_back(WinPath::parse(path).parent().str());
    stack.push_back(key_of(script_path_));
  }
  read_includes(script, folders, "", stack, 0);
}

const std::string& IncludedFiles::path_of(const ClassifiedScript& script) const {
  for (const File& file : files_)
    if (file.script.get() == &script) return file.path;
  return script_path_;
}

const IncludedFiles::File* IncludedFiles::find(std::string_view name,
                                               const std::vector<std::string>& folders,
                                               const std::vector<std::string>& stack,
                                               std::string& why) {
  const std::string lower = to_lower(name);
  if (starts_with(lower, "compiler:")) {
    why = "it is in the compiler's folder, which the import does not know";
    return nullptr;
  }
  if (starts_with(lower, "userdocs:")) {
    why = "it is in the documents folder of whoever compiles the script";
    return nullptr;
  }
  const WinPath named = WinPath::parse(name);
  // Where the preprocessor looks first, in turn: a full path only there; ".\" and "..\" only
  // beside the file that includes it; any other name beside that file, then beside each file
  // that includes it, up to the script (whose folder is also SourcePath).
  std::vector<std::string> candidates;
  const bool here_only = starts_with(lower, ".\\") || starts_with(lower, "..\\") ||
                         starts_with(lower, "./") || starts_with(lower, "../");
  if (named.is_absolute() || !named.drive().empty()) {
    candidates.push_back(named.collapsed().str());
  } else {
    for (const std::string& folder : folders) {
      candidates.push_back(WinPath::parse(folder).join(named).collapsed().str());
      if (here_only) break;
    }
  }
  if (!read_) {
    why = "the import was given the script's text alone, with no way to read the files it includes";
    return nullptr;
  }
  if (candidates.empty()) {
    why = "the import was not told where the script is, so it could not look for the file";
    return nullptr;
  }
  std::vector<std::string> tried;
  for (const std::string& candidate : candidates) {
    const std::string key = key_of(candidate);
    if (std::find(tried.begin(), tried.end(), key) != tried.end()) continue;
    tried.push_back(key);
    if (std::find(stack.begin(), stack.end(), key) != stack.end()) {
      why = "it is " + candidate + ", which includes this line itself";
      return nullptr;
    }
    if (const auto known = by_key_.find(key); known != by_key_.end()) return known->second;
    if (const auto failed = failed_.find(key); failed != failed_.end()) {
      why = failed->second;
      return nullptr;
    }
    if (files_.size() >= MAX_INCLUDED_FILES) {
      why = "the script includes more than " + std::to_string(MAX_INCLUDED_FILES) +
            " files, the most the import reads";
      return nullptr;
    }
    std::optional<std::string> bytes;
    try {
      bytes = read_(candidate);
    } catch (const std::exception& error) {
      why = as_clause(error.what());
      failed_.emplace(key, why);
      return nullptr;
    }
    if (!bytes) continue;
    if (bytes->size() > MAX_INCLUDED_FILE_BYTES || bytes_ + bytes->size() > MAX_INCLUDED_BYTES) {
      why = candidate + " is larger than the import reads of included files (" +
            std::to_string(MAX_INCLUDED_FILE_BYTES >> 20) + " MB each, " +
            std::to_string(MAX_INCLUDED_BYTES >> 20) + " MB in all)";
      failed_.emplace(key, why);
      return nullptr;
    }
    bytes_ += bytes->size();
    File& file = files_.emplace_back();
    file.path = candidate;
    file.text = included_text(std::move(*bytes));
    file.script = std::make_unique<ClassifiedScript>(file.text);
    by_key_.emplace(key, &file);
    return &file;
  }
  if (named.is_absolute() || !named.drive().empty())
    why = "there is no file " + candidates.front();
  else if (here_only || candidates.size() == 1)
    why = "there is no such file in " + WinPath::parse(candidates.front()).parent().str() +
          ", and the import does not know the compiler's include path";
  else
    why = "there is no such file in the folders of the script and of the files that include "
          "it, and the import does not know the compiler's include path";
  return nullptr;
}

void IncludedFiles::read_includes(const ClassifiedScript& script,
                                  const std::vector<std::string>& folders,
                                  const std::string& context, std::vector<std::string>& stack,
                                  int depth) {
  for (const std::size_t n : script.directives) {
    const ScriptLine& line = script.lines[n];
    if (line.kind != LineKind::include) continue;
    Inclusion inclusion;
    const std::string& section = line.part ? script.part_of(line).lower : context;
    const IncludeTarget target = include_target(line.stripped());
    const File* file = nullptr;
    if (depth >= kMaxDepth) {
      inclusion.unread = "the files include one another more than " + std::to_string(kMaxDepth) +
                         " deep, as far as the import follows them";
    } else if (target.form == IncludeTarget::Form::expression) {
      inclusion.unread = "its name is an expression, which only the preprocessor works out";
    } else if (target.form == IncludeTarget::Form::angle) {
      inclusion.unread = "a name in angle brackets is looked for on the compiler's include path, "
                         "which the import does not know";
    } else {
      file = find(target.name, folders, stack, inclusion.unread);
    }
    if (file) {
      inclusion.file = file->script.get();
      inclusion.path = file->path;
      inclusion.unread.clear();
      // A file included again was read for its own lines the first time.
      const bool walked = std::any_of(inclusions_.begin(), inclusions_.end(), [&](const auto& entry) {
        return entry.first.first == inclusion.file;
      });
      const bool has_includes = std::any_of(
          file->script->directives.begin(), file->script->directives.end(),
          [&](std::size_t d) { return file->script->lines[d].kind == LineKind::include; });
      if (!walked && has_includes) {
        std::vector<std::string> inner{WinPath::parse(file->path).parent().str()};
        inner.insert(inner.end(), folders.begin(), folders.end());
        stack.push_back(key_of(file->path));
        read_includes(*file->script, inner, section, stack, depth + 1);
        stack.pop_back();
      }
      const ClassifiedScript& read = *file->script;
      inclusion.sections = read.parts.size() > 1;
      inclusion.setup_keys_known = to_lower(file->text).find("setsetupsetting") == std::string::npos;
      for (std::size_t k = 0; k < read.lines.size(); ++k) {
        const ScriptLine& own = read.lines[k];
        const std::string& in = own.part ? read.part_of(own).lower : section;
        if (in == "setup") {
          // A directive whose line the preprocessor makes names what only it can tell.
          const std::string_view stripped = own.stripped();
          const std::string_view key = own.kind == LineKind::text ? directive_key(stripped) : "";
          const bool made = key.empty() ? stripped.find("{#") != std::string_view::npos
                                        : key.find("{#") != std::string_view::npos;
          if ((own.kind == LineKind::text && made) ||
              (own.kind == LineKind::directive && emits(stripped)))
            inclusion.setup_keys_known = false;
          else if (!key.empty())
            inclusion.setup_keys.insert(to_lower(key));
        }
        if (own.kind != LineKind::include) continue;
        if (const Inclusion* deeper = at(read, k)) {
          inclusion.all_read = inclusion.all_read && deeper->all_read;
          inclusion.sections = inclusion.sections || deeper->sections;
          inclusion.setup_keys.insert(deeper->setup_keys.begin(), deeper->setup_keys.end());
          inclusion.setup_keys_known = inclusion.setup_keys_known && deeper->setup_keys_known;
        }
      }
    } else {
      inclusion.all_read = false;
    }
    inclusions_.insert_or_assign({&script, n}, std::move(inclusion));
  }
}

}  // namespace vellumark
