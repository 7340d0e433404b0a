#include "script/iss_importer.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>

#include "platform/host_fs.h"
#include "platform/text.h"
#include "script/iss_generator.h"

namespace vellumark {

namespace {

// ---- Tables ----

// Section names the importer understands, lower case. All but "setup" and "code" hold entries.
const std::set<std::string, std::less<>> KNOWN_SECTIONS = {
    "setup", "types",    "components",    "tasks",         "languages",       "files", "icons",
    "registry", "run",   "uninstallrun",  "installdelete", "uninstalldelete", "code"};

// [Setup] keys (lower case) stored as text.
const std::unordered_map<std::string_view, std::string Project::*> SETUP_MAP = {
    {"appid", &Project::app_id},
    {"appname", &Project::app_name},
    {"appversion", &Project::app_version},
    {"apppublisher", &Project::publisher},
    {"apppublisherurl", &Project::publisher_url},
    {"appsupporturl", &Project::support_url},
    {"appupdatesurl", &Project::updates_url},
    {"defaultdirname", &Project::default_dir},
    {"defaultgroupname", &Project::default_group},
    {"privilegesrequired", &Project::privileges},
    {"privilegesrequiredoverridesallowed", &Project::privileges_overrides_allowed},
    {"architecturesallowed", &Project::architectures_allowed},
    {"architecturesinstallin64bitmode", &Project::architectures_install_mode},
    {"minversion", &Project::min_version},
    {"wizardstyle", &Project::wizard_style},
    {"disableprogramgrouppage", &Project::disable_program_group_page},
    {"setupiconfile", &Project::setup_icon_file},
    {"wizardimagefile", &Project::wizard_image_file},
    {"wizardsmallimagefile", &Project::wizard_small_image_file},
    {"licensefile", &Project::license_file},
    {"infobeforefile", &Project::info_before_file},
    {"infoafterfile", &Project::info_after_file},
    {"outputdir", &Project::output_dir},
    {"outputbasefilename", &Project::output_base_filename},
    {"compression", &Project::compression},
    {"compressionthreads", &Project::compression_threads},
    {"signtool", &Project::sign_tool_name},
};

// [Setup] keys (lower case) stored as yes/no.
const std::unordered_map<std::string_view, bool Project::*> BOOL_MAP = {
    {"uninstallable", &Project::uninstallable},
    {"closeapplications", &Project::close_applications},
    {"restartapplications", &Project::restart_applications},
    {"disablereadypage", &Project::disable_ready_page},
    {"allownoicons", &Project::allow_no_icons},
    {"solidcompression", &Project::solid_compression},
    {"diskspanning", &Project::disk_spanning},
    {"usesetupldr", &Project::use_setup_ldr},
    {"signeduninstaller", &Project::signed_uninstaller},
};

// [Setup] keys (lower case) holding whole numbers, with the warning for a value that is not one.
struct NumberDirective {
  std::string_view key;
  std::int64_t Project::*field;
  std::string_view warning;
};
const NumberDirective NUMBER_DIRECTIVES[] = {
    {"signtoolretrycount", &Project::sign_retry_count, "Invalid SignToolRetryCount preserved."},
    {"signtoolretrydelay", &Project::sign_retry_delay, "Invalid SignToolRetryDelay preserved."},
};

constexpr std::string_view UNKNOWN_SECTIONS_WARNING =
    "Unknown sections were preserved under Advanced.";

// ---- Entry sections: which parameters each maps, into which field, with which default ----

const std::string* find_field_value(const EntryFields& fields, std::string_view name) {
  for (const auto& [key, value] : fields)
    if (key == name) return &value;
  return nullptr;
}

std::string value_or(const EntryFields& fields, std::string_view name, std::string_view fallback) {
  const std::string* value = find_field_value(fields, name);
  return value ? *value : std::string(fallback);
}

template <class R>
struct Param {
  std::string_view name;
  std::string R::*field;
  std::string_view fallback;  // the import default, used when the parameter is missing
};

// The entry sections: the parameters a section supports are exactly the ones its rule maps.
struct SectionRule {
  std::vector<std::string_view> supported;
  std::function<void(Project&, const EntryFields&)> add;
};

template <class R>
SectionRule make_rule(std::vector<Param<R>> params, std::vector<R> Project::*list,
                      void (*finish)(R&, const EntryFields&) = nullptr) {
  SectionRule rule;
  for (const auto& p : params) rule.supported.push_back(p.name);
  rule.add = [params = std::move(params), list, finish](Project& project,
                                                        const EntryFields& fields) {
    R entry;
    for (const auto& p : params) entry.*(p.field) = value_or(fields, p.name, p.fallback);
    if (finish) finish(entry, fields);
    (project.*list).push_back(std::move(entry));
  };
  return rule;
}

// [Files] flags: sign and signonce become the sign mode; recursesubdirs also sets `recursive`.
void finish_file(FileEntry& entry, const EntryFields&) {
  bool sign = false;
  bool sign_once = false;
  std::vector<std::string> kept;
  for (auto& flag : split_tokens(entry.flags)) {
    const std::string lower = to_lower(flag);
    if (lower == "sign") {
      sign = true;
    } else if (lower == "signonce") {
      sign_once = true;
    } else {
      if (lower == "recursesubdirs") entry.recursive = true;
      kept.push_back(std::move(flag));
    }
  }
  entry.sign_mode = sign ? "Sign file" : sign_once ? "Sign only if unsigned" : "Do not sign";
  entry.flags = join_tokens(kept);
}

// [Icons] Name: the folder before the last backslash, the shortcut name after it.
void finish_shortcut(ShortcutEntry& entry, const EntryFields&) {
  const std::string full = entry.name;
  const auto slash = full.rfind('\\');
  if (slash == std::string::npos) {
    entry.location = "{autoprograms}";
    return;
  }
  const std::string before = full.substr(0, slash);
  const std::string after = full.substr(slash + 1);
  entry.location = before.empty() ? "{autoprograms}" : before;
  entry.name = after.empty() ? full : after;
}

std::vector<Param<RunEntry>> run_params() {
  return {{"filename", &RunEntry::filename, ""},       {"parameters", &RunEntry::parameters, ""},
          {"workingdir", &RunEntry::working_dir, ""},  {"description", &RunEntry::description, ""},
          {"flags", &RunEntry::flags, ""},             {"statusmsg", &RunEntry::status_message, ""},
          {"tasks", &RunEntry::tasks, ""},             {"components", &RunEntry::components, ""}};
}

std::vector<Param<DeleteEntry>> delete_params() {
  return {{"type", &DeleteEntry::entry_type, "files"}, {"name", &DeleteEntry::name, ""}};
}

std::vector<Param<NameDescriptionEntry>> name_description_params() {
  using E = NameDescriptionEntry;
  return {{"name", &E::name, ""},   {"description", &E::description, ""},
          {"flags", &E::flags, ""}, {"types", &E::types, ""},
          {"components", &E::components, ""}, {"tasks", &E::tasks, ""}};
}

const std::unordered_map<std::string_view, SectionRule>& section_rules() {
  static const std::unordered_map<std::string_view, SectionRule> rules = [] {
    std::unordered_map<std::string_view, SectionRule> r;
    r["files"] = make_rule<FileEntry>({{"source", &FileEntry::source, ""},
                                       {"destdir", &FileEntry::destination, "{app}"},
                                       {"flags", &FileEntry::flags, ""},
                                       {"tasks", &FileEntry::tasks, ""},
                                       {"components", &FileEntry::components, ""},
                                       {"check", &FileEntry::check, ""}},
                                      &Project::files, finish_file);
    r["icons"] = make_rule<ShortcutEntry>({{"name", &ShortcutEntry::name, ""},
                                           {"filename", &ShortcutEntry::filename, ""},
                                           {"parameters", &ShortcutEntry::parameters, ""},
                                           {"workingdir", &ShortcutEntry::working_dir, ""},
                                           {"iconfilename", &ShortcutEntry::icon_filename, ""},
                                           {"tasks", &ShortcutEntry::tasks, ""},
                                           {"components", &ShortcutEntry::components, ""}},
                                          &Project::shortcuts, finish_shortcut);
    r["registry"] = make_rule<RegistryEntry>({{"root", &RegistryEntry::root, "HKCU"},
                                              {"subkey", &RegistryEntry::subkey, ""},
                                              {"valuetype", &RegistryEntry::value_type, "string"},
                                              {"valuename", &RegistryEntry::value_name, ""},
                                              {"valuedata", &RegistryEntry::value_data, ""},
                                              {"flags", &RegistryEntry::flags, ""},
                                              {"tasks", &RegistryEntry::tasks, ""},
                                              {"components", &RegistryEntry::components, ""}},
                                             &Project::registry);
    r["run"] = make_rule(run_params(), &Project::run);
    r["uninstallrun"] = make_rule(run_params(), &Project::uninstall_run);
    r["installdelete"] = make_rule(delete_params(), &Project::install_delete);
    r["uninstalldelete"] = make_rule(delete_params(), &Project::uninstall_delete);
    r["languages"] = make_rule<LanguageEntry>(
        {{"name", &LanguageEntry::name, "english"},
         {"messagesfile", &LanguageEntry::messages_file, "compiler:Default.isl"},
         {"licensefile", &LanguageEntry::license_file, ""},
         {"infobeforefile", &LanguageEntry::info_before_file, ""},
         {"infoafterfile", &LanguageEntry::info_after_file, ""}},
        &Project::languages);
    r["types"] = make_rule(name_description_params(), &Project::types);
    r["components"] = make_rule(name_description_params(), &Project::components);
    r["tasks"] = make_rule<TaskEntry>({{"name", &TaskEntry::name, ""},
                                       {"description", &TaskEntry::description, ""},
                                       {"groupdescription", &TaskEntry::group_description, ""},
                                       {"flags", &TaskEntry::flags, ""},
                                       {"types", &TaskEntry::types, ""},
                                       {"components", &TaskEntry::components, ""},
                                       {"tasks", &TaskEntry::tasks, ""}},
                                      &Project::tasks);
    return r;
  }();
  return rules;
}

const SectionRule* find_rule(std::string_view lower_section) {
  const auto& rules = section_rules();
  const auto it = rules.find(lower_section);
  return it == rules.end() ? nullptr : &it->second;
}

// ---- Text helpers ----

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `word` (lower case) at `at` in `text`, ASCII letters compared without regard to case.
bool word_at(std::string_view text, std::size_t at, std::string_view word) {
  if (at > text.size() || text.size() - at < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (ascii_lower(text[at + k]) != word[k]) return false;
  return true;
}

std::size_t find_word(std::string_view text, std::string_view word, std::size_t from) {
  for (std::size_t at = from; at + word.size() <= text.size(); ++at)
    if (word_at(text, at, word)) return at;
  return std::string_view::npos;
}

// The code point that starts at `at` of valid UTF-8 text, and its length in bytes.
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  const std::u32string c = decode_utf8(text.substr(at, len), /*replace=*/true);
  return {c.empty() ? U'\uFFFD' : c.front(), len};
}

// The index after the run of white space that starts at `at`.
std::size_t skip_white_space(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    const auto [c, len] = code_point_at(text, at);
    if (!is_space(c)) break;
    at += len;
  }
  return at;
}

// ---- Line tests ----
// Each takes the line with the white space at both of its ends removed.

// A whole line "[name]" (white space around it allowed); gives the name, trimmed.
std::optional<std::string> section_header(std::string_view stripped) {
  if (stripped.size() < 3 || stripped.front() != '[' || stripped.back() != ']')
    return std::nullopt;
  const std::string_view inner = stripped.substr(1, stripped.size() - 2);
  if (inner.find(']') != std::string_view::npos) return std::nullopt;
  return trim(inner);
}

// "#define" in any case, then the end of the line or a character that is not a word character.
bool is_define_line(std::string_view stripped) {
  constexpr std::string_view word = "#define";
  if (!word_at(stripped, 0, word)) return false;
  return stripped.size() == word.size() || !is_word_char(code_point_at(stripped, word.size()).first);
}

// A blank or tab, then the preprocessor's line-spanning "\" as the very last character (a
// blank after it ends the line).
bool continues_on_next_line(std::string_view line) {
  return line.size() >= 2 && line.back() == '\\' &&
         (line[line.size() - 2] == ' ' || line[line.size() - 2] == '\t');
}

bool truth_value(std::string_view value) {
  const std::string lower = to_lower(value);
  return lower == "1" || lower == "yes" || lower == "true";
}

// ---- [Setup] ----

void import_setup_line(Project& project, ImportReport& report, const std::string& line) {
  const auto keep = [&] { project.custom_setup_directives += line + "\n"; };
  const std::size_t eq = line.find('=');
  // The key is everything before the first "=", and must hold at least one character.
  if (eq == std::string::npos || eq == 0) return keep();
  const std::string key = to_lower(trim(std::string_view(line).substr(0, eq)));
  const std::string value = trim(std::string_view(line).substr(eq + 1));

  if (const auto it = SETUP_MAP.find(key); it != SETUP_MAP.end()) {
    project.*(it->second) = value;
    return;
  }
  if (const auto it = BOOL_MAP.find(key); it != BOOL_MAP.end()) {
    project.*(it->second) = truth_value(value);
    return;
  }
  for (const auto& number : NUMBER_DIRECTIVES) {
    if (key != number.key) continue;
    if (const auto parsed = parse_whole_number(value)) {
      project.*(number.field) = *parsed;
    } else {
      keep();
      report.warnings.emplace_back(number.warning);
    }
    return;
  }
  keep();
}

// ---- Entry sections ----

// Keeps an entry line as written, lists its section as preserved and says why.
void keep_line(Project& project, ImportReport& report, const std::string& section,
               const std::string& line, std::string warning) {
  project.preserved_section_lines[section].push_back(line);
  report.preserved_sections.push_back(section);
  report.warnings.push_back(std::move(warning));
}

void import_entry_line(Project& project, ImportReport& report, const std::string& section,
                       std::string_view lower_section, const std::string& line) {
  const EntryFields fields = split_fields(line);
  if (fields.empty()) {
    // A line with no parameter at all (#ifdef, #endif, #include ...) has nothing an entry could
    // hold; an entry of defaults would lose the line and write an entry the compiler rejects.
    keep_line(project, report, section, line,
              "[" + section + "] line preserved unchanged because it has no parameters: " +
                  trim(line));
    return;
  }
  const std::vector<std::string> extra = unsupported_fields(lower_section, fields);
  if (!extra.empty()) {
    preserve_known_line(project, report, section, line, extra);
    return;
  }
  if (const SectionRule* rule = find_rule(lower_section)) rule->add(project, fields);
}

// ---- Sound-support block ----

// The file that the generated procedure `name` (lower case) unpacks: after the first
// "procedure", white space, the name, an optional parameter list without ";" and a ";", the
// first call ExtractTemporaryFile('...'); with a Pascal string of at least one character.
// Letter case is ignored. Empty when there is none. Plain code rather than a pattern with a
// lazy gap: such a pattern is retried from every "procedure" and takes quadratic time on a
// large block; this is one pass.
std::string event_filename(std::string_view block, std::string_view name) {
  constexpr std::string_view procedure = "procedure";
  constexpr std::string_view extract = "extracttemporaryfile('";
  std::size_t body_from = std::string_view::npos;
  std::size_t next_semicolon = 0;  // reused while it lies ahead, so the search stays linear
  for (std::size_t at = find_word(block, procedure, 0); at != std::string_view::npos;
       at = find_word(block, procedure, at + 1)) {
    const std::size_t name_at = skip_white_space(block, at + procedure.size());
    if (name_at == at + procedure.size() || !word_at(block, name_at, name)) continue;
    const std::size_t after = name_at + name.size();
    if (after < block.size() && block[after] == ';') {
      body_from = after + 1;
    } else if (after < block.size() && block[after] == '(') {
      if (next_semicolon <= after) next_semicolon = block.find(';', after);
      if (next_semicolon == std::string_view::npos) break;
      if (block[next_semicolon - 1] == ')' && next_semicolon - 1 > after)
        body_from = next_semicolon + 1;
    }
    if (body_from != std::string_view::npos) break;
  }
  if (body_from == std::string_view::npos) return {};

  for (std::size_t at = find_word(block, extract, body_from); at != std::string_view::npos;
       at = find_word(block, extract, at + 1)) {
    // The string runs to the first single quote that is not doubled; only there can "');"
    // close the call.
    const std::size_t start = at + extract.size();
    std::size_t end = start;
    while (end < block.size()) {
      if (block[end] != '\'') {
        ++end;
      } else if (end + 1 < block.size() && block[end + 1] == '\'') {
        end += 2;
      } else {
        break;
      }
    }
    if (end > start && block.substr(end, 3) == "');")
      return importer_detail::unpascal_string(block.substr(start, end - start));
  }
  return {};
}

// The inside of a quoted value with every doubled `quote` read as one.
std::string undouble(std::string_view inner, char quote) {
  std::string out;
  out.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    out += inner[i];
    if (inner[i] == quote && i + 1 < inner.size() && inner[i + 1] == quote) ++i;
  }
  return out;
}

bool has_token(const std::vector<std::string>& lower_tokens, std::string_view token) {
  return std::find(lower_tokens.begin(), lower_tokens.end(), token) != lower_tokens.end();
}

// ---- Reading ----

std::string decode_script(std::string_view bytes) {
  constexpr std::string_view bom = "\xEF\xBB\xBF";
  if (starts_with(bytes, bom)) bytes.remove_prefix(bom.size());
  return utf8_lossy(bytes);
}

}  // namespace

// ---- Entry-line functions ----

EntryFields split_fields(std::string_view line) {
  // Every character, quotes included, stays in its part, so a part is the stretch of the line
  // between two ";" outside double quotes. A doubled quote inside quotes leaves them open.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      if (quoted && i + 1 < line.size() && line[i + 1] == '"')
        ++i;
      else
        quoted = !quoted;
    } else if (line[i] == ';' && !quoted) {
      parts.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(line.substr(start));

  // Parts are not trimmed themselves: names and values are, and a part without ":" (the
  // empty ones included) is ignored.
  EntryFields fields;
  std::unordered_map<std::string, std::size_t> index;
  for (const auto& part : parts) {
    const auto colon = part.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name = to_lower(trim(part.substr(0, colon)));
    std::string value = unquote(part.substr(colon + 1));
    if (const auto it = index.find(name); it != index.end()) {
      fields[it->second].second = std::move(value);
    } else {
      index.emplace(name, fields.size());
      fields.emplace_back(std::move(name), std::move(value));
    }
  }
  return fields;
}

std::string unquote(std::string_view value) {
  const std::string t = trim(value);
  if (t.size() < 2 || t.front() != '"' || t.back() != '"') return t;
  return undouble(std::string_view(t).substr(1, t.size() - 2), '"');
}

std::vector<std::string> unsupported_fields(std::string_view section, const EntryFields& fields) {
  const SectionRule* rule = find_rule(to_lower(section));
  if (!rule) return {};
  std::set<std::string> extra;
  for (const auto& [name, value] : fields)
    if (std::find(rule->supported.begin(), rule->supported.end(), name) == rule->supported.end())
      extra.insert(name);
  return {extra.begin(), extra.end()};
}

void preserve_known_line(Project& project, ImportReport& report, const std::string& section,
                         const std::string& line, const std::vector<std::string>& extra_fields) {
  keep_line(project, report, section, line,
            "[" + section +
                "] line preserved unchanged because these fields are not editable yet: " +
                join(extra_fields, ", ") + ".");
}

// ---- Sound-support block ----

namespace importer_detail {

std::string unpascal_string(std::string_view value) { return undouble(value, '\''); }

std::string lift_generated_sound_support(Project& project, std::string_view code) {
  const auto begin = code.find(SOUND_BLOCK_BEGIN);
  if (begin == std::string_view::npos) return std::string(code);
  const auto block_start = begin + SOUND_BLOCK_BEGIN.size();
  const auto end = code.find(SOUND_BLOCK_END, block_start);
  if (end == std::string_view::npos) return std::string(code);
  const std::string_view block = code.substr(block_start, end - block_start);

  const std::string launch = to_lower(event_filename(block, "vmkinstallerlaunchsound"));
  const std::string complete = to_lower(event_filename(block, "vmkinstallercompletesound"));

  std::vector<bool> marked(project.files.size(), false);
  for (std::size_t i = 0; i < project.files.size(); ++i) {
    const FileEntry& entry = project.files[i];
    std::vector<std::string> flags = split_tokens(entry.flags);
    for (auto& flag : flags) flag = to_lower(flag);
    if (!has_token(flags, "dontcopy") || !has_token(flags, "noencryption")) continue;
    const std::string base = to_lower(_sound_basename(entry.source));
    if (!launch.empty() && base == launch) {
      project.installer_launch_sound = entry.source;
      marked[i] = true;
    }
    if (!complete.empty() && base == complete) {
      project.installer_complete_sound = entry.source;
      marked[i] = true;
    }
  }
  std::vector<FileEntry> kept;
  for (std::size_t i = 0; i < project.files.size(); ++i)
    if (!marked[i]) kept.push_back(std::move(project.files[i]));
  project.files = std::move(kept);

  std::string rest(code.substr(0, begin));
  rest += code.substr(end + SOUND_BLOCK_END.size());
  return trim(rest);
}

}  // namespace importer_detail

// ---- The import ----

std::pair<Project, ImportReport> import_iss(std::string_view path) {
  return import_iss_bytes(read_file_bytes(path));
}

std::pair<Project, ImportReport> import_iss_bytes(std::string_view bytes) {
  Project project;
  project.languages.clear();
  ImportReport report;
  std::string section;      // as written; empty before the first header
  std::string sl;           // lower case
  std::vector<std::string> unknown_sections;
  std::vector<std::string> code_lines;
  bool section_known = false;

  std::string spanned;  // the pieces so far of a line that goes on in the next one
  const std::vector<std::string> lines = split_lines(decode_script(bytes));
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& raw = lines[n];
    // The preprocessor joins a line whose last character is "\" after a blank or tab with the
    // next one: the "\" goes, the white space before it stays, and so does the next line
    // without its leading white space. Scripts use this to spread an entry or a #define over
    // several lines; taken line by line, the pieces would become broken entries and
    // directives. [Code] is kept as written. The pieces are appended in place, so a line
    // spanned over many costs no more than its length.
    std::string line;
    if (sl != "code" && (!spanned.empty() || continues_on_next_line(raw))) {
      spanned += spanned.empty() ? raw : trim_left(raw);
      if (continues_on_next_line(raw) && n + 1 < lines.size()) {
        spanned.pop_back();
        continue;
      }
      line = trim_right(spanned);
      spanned.clear();
    } else {
      line = trim_right(raw);
    }
    const std::string stripped = trim_left(line);

    if (auto name = section_header(stripped)) {
      section = std::move(*name);
      sl = to_lower(section);
      section_known = KNOWN_SECTIONS.contains(sl);
      (section_known ? report.mapped_sections : report.preserved_sections).push_back(section);
      // A later [Code] header continues the code: Inno Setup joins repeated sections, and
      // included files often bring their own [Code].
      if (!section_known) unknown_sections.push_back(line);
      continue;
    }

    if (stripped.empty() || stripped.front() == ';') {
      if (!unknown_sections.empty() && !section_known)
        unknown_sections.push_back(line);
      else if (sl == "code")
        code_lines.push_back(line);
      continue;
    }

    if (sl != "code" && is_define_line(stripped)) {
      project.script_defines += line + "\n";
      continue;
    }

    if (sl == "setup") {
      import_setup_line(project, report, line);
    } else if (section_known && sl != "code") {
      import_entry_line(project, report, section, sl, line);
    } else if (sl == "code") {
      code_lines.push_back(line);
    } else {
      unknown_sections.push_back(line);
    }
  }

  if (!code_lines.empty())
    project.code_section =
        importer_detail::lift_generated_sound_support(project, trim(join(code_lines, "\n")));
  if (!unknown_sections.empty()) {
    project.custom_iss_sections = trim(join(unknown_sections, "\n"));
    report.warnings.emplace_back(UNKNOWN_SECTIONS_WARNING);
  }
  if (project.languages.empty()) project.languages.emplace_back();
  return {std::move(project), std::move(report)};
}

}  // namespace vellumark
