#include "checks/validation.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/errors.h"
#include "platform/file_lookup.h"
#include "platform/text.h"
#include "platform/win_path.h"
#include "script/iss_generator.h"
#include "script/script_defines.h"

namespace vellumark {

std::string ValidationIssue::display() const {
  return severity_ + ": " + category_ + ": " + message_;
}

namespace {

bool is_blank(std::string_view text) { return trim(text).empty(); }

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Characters no Windows path can hold. The host may accept them in names (Linux does), but a
// path holding one can never name a file on the installer's platform.
bool names_no_file(std::string_view path) {
  constexpr std::string_view forbidden = "*?\"<>|";
  for (char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || forbidden.find(c) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// The whole text is an ASCII letter or digit followed by ASCII letters, digits, ".", "_",
// "+" or "-".
bool is_plain_version(std::string_view text) {
  auto alnum = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  if (text.empty() || !alnum(text.front())) return false;
  for (char c : text.substr(1)) {
    if (!alnum(c) && std::string_view("._+-").find(c) == std::string_view::npos) return false;
  }
  return true;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Extension of the path's last component (trailing separators ignored), from the last dot,
// provided the name holds a dot that is neither its first nor its last character.
std::string extension(std::string_view path) {
  while (!path.empty() && is_separator(path.back())) path.remove_suffix(1);
  std::size_t cut = path.find_last_of("\\/");
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  if (name.size() < 3) return {};
  if (name.substr(1, name.size() - 2).find('.') == std::string_view::npos) return {};
  return std::string(name.substr(name.rfind('.')));
}

std::string number(std::size_t n) { return std::to_string(n); }

// The parts one after another, made in one piece: sized once, then each part copied to its
// place without the checks of appending.
std::string concat(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string out(size, '\0');
  char* at = out.data();
  for (std::string_view part : parts) at = std::copy(part.begin(), part.end(), at);
  return out;
}

// What the existence tests find: files and folders as the compiler finds them, whatever the
// letter case of their names, each folder listed once however many paths it holds.
class Existence {
 public:
  // True when something is at `path`. False when nothing is, or when the system cannot tell:
  // then `why` holds its reason, a sentence.
  bool at(std::string_view path, std::string& why) {
    why.clear();
    if (names_no_file(path)) return false;
    try {
      return finder_.find(path).has_value();
    } catch (const OsError& error) {
      why = error.what();
      return false;
    }
  }

 private:
  PathFinder finder_;
};

// The warning for a path whose existence test failed: `label` and " does not exist: " and the
// value, or, where the system could not tell, its reason.
std::string missing(std::string_view label, std::string_view value, const std::string& why) {
  if (why.empty()) return concat({label, " does not exist: ", value});
  return concat({label, " could not be checked: ", value, ". ", why});
}

class Collector {
 public:
  void error(std::string_view category, std::string field, std::string message) {
    add(ISSUE_SEVERITY_ERROR, category, std::move(field), std::move(message));
  }
  void warning(std::string_view category, std::string field, std::string message) {
    add(ISSUE_SEVERITY_WARNING, category, std::move(field), std::move(message));
  }
  // Room for `count` more issues, for a rule about to give up to that many, and for the few
  // the rules of project-wide values may add after it: the list then grows once instead of
  // doubling its way there, moving every issue each time. take() hands back what a guess too
  // large left unused.
  void expect(std::size_t count) { issues_.reserve(issues_.size() + count + 16); }
  std::vector<ValidationIssue> take() {
    if (issues_.capacity() > 2 * issues_.size()) issues_.shrink_to_fit();
    return std::move(issues_);
  }

 private:
  void add(std::string_view severity, std::string_view category, std::string field,
           std::string message) {
    issues_.emplace_back(std::string(severity), std::string(category), std::move(field),
                         std::move(message));
  }
  std::vector<ValidationIssue> issues_;
};

void check_defines(const Project& p, Collector& out) {
  const std::string block = effective_defines(p.script_defines, p.custom_iss_sections).block;
  std::size_t n = 0;
  for (const std::string& raw : split_lines(block)) {
    ++n;
    const std::string line = trim(raw);
    if (line.empty() || line.front() == ';') continue;
    const auto define = parse_define(line);
    if (!define) {
      out.error("Advanced", "script_defines",
                "Script constant line " + number(n) + " is not a valid #define directive: " + raw);
    } else if (std::count(define->value.begin(), define->value.end(), '"') % 2 != 0) {
      out.error("Advanced", "script_defines",
                "Script constant line " + number(n) + " has an unmatched double quote: " + raw);
    }
  }
}

void check_identity(const Project& p, Collector& out) {
  // A required directive may be given among the custom [Setup] lines instead (an imported
  // script's conditional block, AppVerName in place of AppVersion); without an AppId the
  // compiler takes the AppName.
  const auto custom = custom_directive_keys(p.custom_setup_directives);
  const auto given = [&](std::initializer_list<std::string_view> keys) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](std::string_view key) { return custom.contains(key); });
  };
  if (is_blank(p.app_name) && !given({"appname"})) {
    out.error("Project", "app_name", "Application name is required.");
  }
  if (is_blank(p.app_version)) {
    if (!given({"appversion", "appvername"}))
      out.error("Project", "app_version", "Application version is required.");
  } else if (!is_plain_version(trim(p.app_version))) {
    out.warning("Project", "app_version", "Version contains unusual characters.");
  }
  if (is_blank(p.app_id)) {
    if (!given({"appid", "appname"})) out.error("Project", "app_id", "Application ID is required.");
  } else if (!starts_with(p.app_id, "{{") || !ends_with(p.app_id, "}}")) {
    out.warning("Project", "app_id",
                "Application ID is unusual. A generated GUID in double braces is recommended.");
  }
  if (is_blank(p.default_dir) && !given({"defaultdirname", "createappdir"})) {
    out.error("Project", "default_dir", "Default installation folder is required.");
  }
}

void check_output_name(const Project& p, Collector& out) {
  const std::string& name = p.output_base_filename;
  const std::string trimmed = trim(name);
  if (trimmed.empty()) {
    out.error("Build", "output_base_filename", "Output filename is required.");
  } else if (trimmed == "." || trimmed == "..") {
    out.error("Build", "output_base_filename", "Output filename is invalid.");
  } else if (ends_with(to_lower(name), ".exe")) {
    out.warning("Build", "output_base_filename",
                "OutputBaseFilename normally should not include the .exe extension.");
  }
  if (name.find_first_of("\\/:*?\"<>|") != std::string::npos) {
    out.error("Build", "output_base_filename", "Output filename contains an invalid character.");
  }
}

// A hash of the bytes of `text` with bit 0x20 set in each, eight bytes at a time; `all_bits`
// gathers every bit set in any byte. Bit 0x20 is all that parts an ASCII capital from its small
// letter, so ASCII texts equal in lower case hash alike; texts that differ only in that bit
// elsewhere ("\\" and "|") meet too, which the full comparison after a meeting sorts out.
std::uint64_t hash_of_folded(std::string_view text, std::uint64_t& all_bits) {
  constexpr std::uint64_t bit_20 = 0x2020202020202020ULL;
  std::uint64_t hash = 0xCBF29CE484222325ULL ^ text.size();
  const auto mix = [&](std::uint64_t x) {
    all_bits |= x;
    hash = (hash ^ (x | bit_20)) * 0x9E3779B97F4A7C15ULL;
    hash ^= hash >> 29;
  };
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t x;
    std::memcpy(&x, text.data() + i, 8);
    mix(x);
  }
  if (i < text.size()) {
    std::uint64_t x = 0;
    std::memcpy(&x, text.data() + i, text.size() - i);
    mix(x);
  }
  return hash;
}

// A hash of `to_lower(text)`: equal lower cases give equal hashes. An ASCII text, found so by
// the hash's own pass, is hashed as it stands; any other is lowered into `buffer` first.
std::uint64_t hash_of_lower(std::string_view text, std::string& buffer) {
  constexpr std::uint64_t high_bits = 0x8080808080808080ULL;
  std::uint64_t all_bits = 0;
  const std::uint64_t hash = hash_of_folded(text, all_bits);
  if ((all_bits & high_bits) == 0) return hash;
  buffer = to_lower(text);
  return hash_of_folded(buffer, all_bits);
}

// Entry numbers in an open hash table, each under a hash of its text in lower case. Entries
// whose hashes meet are told apart by the caller's full comparison, so a collision of hashes
// never passes for equal texts.
class LowerCaseTable {
 public:
  explicit LowerCaseTable(std::size_t entries) {
    std::size_t size = 16;
    while (size < 2 * entries) size *= 2;
    slots_.resize(size);
  }

  // An entry added under `hash` for which `same(entry)` holds, if there is one.
  template <class Same>
  std::optional<std::size_t> find(std::uint64_t hash, const Same& same) const {
    for (std::size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[at];
      if (slot.entry == 0) return std::nullopt;
      if (slot.hash == hash && same(slot.entry - 1)) return slot.entry - 1;
    }
  }

  // Adds `entry` under `hash`; the table holds at most the number of entries it was made for.
  void add(std::uint64_t hash, std::size_t entry) {
    std::size_t at = hash & (slots_.size() - 1);
    while (slots_[at].entry != 0) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = {hash, entry + 1};
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t entry = 0;  // 1 + the entry's index; 0 for an empty slot
  };
  std::vector<Slot> slots_;
};

// True when two entries have the same source and destination in lower case.
bool has_duplicate_file(const std::vector<FileEntry>& files) {
  LowerCaseTable table(files.size());
  std::string buffer;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const FileEntry& file = files[i];
    const std::uint64_t hash =
        hash_of_lower(file.source, buffer) * 31 + hash_of_lower(file.destination, buffer);
    const auto same = [&](std::size_t earlier) {
      return iequals(files[earlier].source, file.source) &&
             iequals(files[earlier].destination, file.destination);
    };
    if (table.find(hash, same)) return true;
    table.add(hash, i);
  }
  return false;
}

void check_files(const Project& p, bool check_exists, Existence& existence, Collector& out) {
  if (p.files.empty()) {
    out.warning("Files", "files", "No application files have been added.");
  } else if (has_duplicate_file(p.files)) {
    out.warning("Files", "files", "Duplicate file source and destination entries were found.");
  }
  if (!p.main_executable.empty() && p.files.empty()) {
    out.warning("Files", "main_executable",
                "A main executable is set, but no files are included in the installer.");
  }
  if (!check_exists) return;
  for (std::size_t i = 0; i < p.files.size(); ++i) {
    const std::string& source = p.files[i].source;
    const std::string n = number(i + 1);
    if (is_blank(source)) {
      out.error("Files", "files[" + n + "]", "File entry " + n + " has no source.");
      continue;
    }
    if (contains(source, "{")) continue;  // an Inno Setup constant, resolved at install time
    std::string path = trim_right(source);
    // A folder with a trailing wildcard ("C:\Build\App\*") is tested as the folder.
    if (!path.empty() && (path.back() == '*' || path.back() == '?')) {
      path.pop_back();
      while (!path.empty() && is_separator(path.back())) path.pop_back();
    }
    std::string why;
    if (!path.empty() && !existence.at(path, why)) {
      out.warning("Files", "files[" + n + "]", missing("Source", source, why));
    }
  }
}

void check_project_paths(const Project& p, bool check_exists, Existence& existence, Collector& out) {
  if (!check_exists) return;
  const struct {
    const std::string& value;
    std::string_view field;
    std::string_view label;
  } paths[] = {
      {p.main_executable, "main_executable", "Main executable"},
      {p.setup_icon_file, "setup_icon_file", "Setup icon"},
      {p.license_file, "license_file", "Licence file"},
  };
  for (const auto& path : paths) {
    std::string why;
    if (!path.value.empty() && !contains(path.value, "{") && !existence.at(path.value, why)) {
      out.warning("Project", std::string(path.field), missing(path.label, path.value, why));
    }
  }
}

void check_sounds(const Project& p, bool check_exists, Existence& existence, Collector& out) {
  const struct {
    const std::string& value;
    std::string_view field;
    std::string_view label;
  } sounds[] = {
      {p.installer_launch_sound, "installer_launch_sound", "Installer launch sound"},
      {p.installer_complete_sound, "installer_complete_sound", "Installation complete sound"},
  };
  for (const auto& sound : sounds) {
    if (sound.value.empty()) continue;
    if (to_lower(extension(sound.value)) != ".wav") {
      out.error("Appearance", std::string(sound.field),
                std::string(sound.label) + " must be a WAV file.");
    }
    std::string why;
    if (check_exists && !contains(sound.value, "{") && !existence.at(sound.value, why)) {
      out.warning("Appearance", std::string(sound.field), missing(sound.label, sound.value, why));
    }
  }
  const std::string& launch = p.installer_launch_sound;
  const std::string& complete = p.installer_complete_sound;
  // Setup extracts both sounds into one temporary folder under the names the generated code
  // gives them, so those names must differ.
  if (!launch.empty() && !complete.empty() &&
      to_lower(_sound_basename(launch)) == to_lower(_sound_basename(complete)) &&
      !WinPath::parse(launch).same_as(WinPath::parse(complete))) {
    out.error("Appearance", "installer_complete_sound",
              "Launch and completion sounds use different files with the same filename. Rename "
              "one WAV file so Setup can extract them unambiguously.");
  }
}

// The declared names of tasks or components, found without regard to letter case. The names
// stay in their entries: only their hashes and numbers are kept.
class Names {
 public:
  template <class Entry>
  explicit Names(const std::vector<Entry>& entries) : table_(entries.size()) {
    names_.reserve(entries.size());
    for (const Entry& e : entries) {
      if (e.name.empty()) continue;
      table_.add(hash_of_lower(e.name, buffer_), names_.size());
      names_.push_back(e.name);
    }
  }

  bool contains(std::string_view name) const {
    const auto same = [&](std::size_t i) { return iequals(names_[i], name); };
    return table_.find(hash_of_lower(name, buffer_), same).has_value();
  }

 private:
  std::vector<std::string_view> names_;
  LowerCaseTable table_;
  mutable std::string buffer_;  // room for a name that is not ASCII, in lower case
};

// The tokens of task or component lists that name nothing in `names` and are not `also_known`
// (a name in lower case the generated script declares itself), as views into the list. Entries
// of one task or component mostly come one after another with the same list, so the tokens
// found for a list are kept and given again while the next list is the same text.
class UnknownNames {
 public:
  UnknownNames(const Names& names, std::string_view also_known)
      : names_(names), also_known_(also_known) {}

  const std::vector<std::string_view>& in(const std::string& list) {
    if (last_ != nullptr && *last_ == list) return unknown_;
    last_ = &list;
    unknown_.clear();
    std::size_t at = 0;
    for (std::string_view token; !(token = next_token(list, at)).empty();) {
      if (!names_.contains(token) && !lower_equals(token, also_known_)) unknown_.push_back(token);
    }
    return unknown_;
  }

 private:
  const Names& names_;
  std::string_view also_known_;
  const std::string* last_ = nullptr;
  std::vector<std::string_view> unknown_;
};

template <class Entry>
void check_references(const std::vector<Entry>& entries, std::string_view list,
                      const Names& tasks, const Names& components, Collector& out) {
  UnknownNames unknown_tasks(tasks, "desktopicon");
  UnknownNames unknown_components(components, {});
  bool expected = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& tasks_unknown = unknown_tasks.in(entries[i].tasks);
    const auto& components_unknown = unknown_components.in(entries[i].components);
    if (tasks_unknown.empty() && components_unknown.empty()) continue;
    if (!expected) {
      // An entry with unknown names is mostly one of many alike.
      out.expect((entries.size() - i) * (tasks_unknown.size() + components_unknown.size()));
      expected = true;
    }
    char digits[20];
    const std::string_view n(digits, std::to_chars(digits, std::end(digits), i + 1).ptr - digits);
    for (std::string_view token : tasks_unknown) {
      out.warning(list, concat({list, "[", n, "].tasks"}),
                  concat({"Entry ", n, " refers to unknown task '", token, "'."}));
    }
    for (std::string_view token : components_unknown) {
      out.warning(list, concat({list, "[", n, "].components"}),
                  concat({"Entry ", n, " refers to unknown component '", token, "'."}));
    }
  }
}

void check_all_references(const Project& p, Collector& out) {
  const Names tasks(p.tasks);
  const Names components(p.components);
  check_references(p.files, "Files", tasks, components, out);
  check_references(p.shortcuts, "Shortcuts", tasks, components, out);
  check_references(p.registry, "Registry", tasks, components, out);
  check_references(p.run, "Run", tasks, components, out);
}

void check_main_executable_uses(const Project& p, Collector& out) {
  if (p.create_desktop_shortcut && is_blank(p.main_executable)) {
    out.warning("Shortcuts", "create_desktop_shortcut",
                "Desktop shortcut is enabled, but no main executable is set.");
  }
  if (p.launch_after_install && is_blank(p.main_executable)) {
    out.warning("Run", "launch_after_install",
                "Launch-after-install is enabled, but no main executable is set.");
  }
}

void check_signing(const Project& p, Collector& out) {
  if (p.build_profile == "Signed Release" && !p.sign_enabled) {
    out.error("Signing", "sign_enabled", "Signed Release is selected, but signing is disabled.");
  }
  if (!p.sign_enabled) {
    for (const FileEntry& f : p.files) {
      if (f.sign_mode == "Sign file" || f.sign_mode == "Sign only if unsigned") {
        out.error("Signing", "sign_enabled",
                  "One or more Files entries request code signing, but installer signing is "
                  "disabled.");
        break;
      }
    }
    return;
  }
  if (is_blank(p.sign_tool_name)) {
    out.error("Signing", "sign_tool_name", "Signing tool name is required.");
  }
  if (is_blank(p.sign_command)) {
    out.error("Signing", "sign_command", "Signing command is required.");
  }
  const std::string command = to_lower(p.sign_command);
  if (contains(command, "password=") || contains(command, "/p ") || contains(command, "-p ")) {
    out.warning("Signing", "sign_command",
                "The signing command may contain a password. Do not store secrets in projects.");
  }
}

void check_output_layout(const Project& p, Collector& out) {
  if (p.disk_spanning && p.slices_per_disk < 1) {
    out.error("Build", "slices_per_disk", "Slices per disk must be at least one.");
  }
  const std::string dir = trim(p.output_dir);
  if (dir == "." || dir == "..") {
    out.warning("Build", "output_dir",
                "The output folder points at the project directory or its parent.");
  }
}

}  // namespace

std::vector<ValidationIssue> validate_project(const Project& project, bool check_files_exist) {
  Collector out;
  check_defines(project, out);
  check_identity(project, out);
  check_output_name(project, out);
  Existence existence;
  check_files(project, check_files_exist, existence, out);
  check_project_paths(project, check_files_exist, existence, out);
  check_sounds(project, check_files_exist, existence, out);
  check_all_references(project, out);
  check_main_executable_uses(project, out);
  check_signing(project, out);
  check_output_layout(project, out);
  return out.take();
}

}  // namespace vellumark

std::size_t std::hash<vellumark::ValidationIssue>::operator()(
    const vellumark::ValidationIssue& issue) const noexcept {
  std::size_t seed = 0;
  for (const std::string* part : {&issue.severity(), &issue.category(), &issue.field(),
                                  &issue.message()}) {
    seed ^= std::hash<std::string>{}(*part) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  }
  return seed;
}
