#include "script/iss_generator.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>

#include "model/app_info.h"
#include "platform/text.h"
#include "platform/win_path.h"
#include "script/iss_importer.h"
#include "script/script_defines.h"
#include "script/script_lines.h"

namespace vellumark {

namespace {

// ---- [Setup] ----

struct DirectiveRow {
  std::string_view key;
  std::string (*value)(const Project&);
};

// The [Setup] directives in the order they are written; a row whose value is empty or only
// white space is skipped.
const DirectiveRow DIRECTIVES[] = {
    {"AppId", [](const Project& p) { return p.app_id; }},
    {"AppName", [](const Project& p) { return p.app_name; }},
    {"AppVersion", [](const Project& p) { return p.app_version; }},
    {"AppPublisher", [](const Project& p) { return p.publisher; }},
    {"AppPublisherURL", [](const Project& p) { return p.publisher_url; }},
    {"AppSupportURL",
     [](const Project& p) { return p.support_url.empty() ? p.publisher_url : p.support_url; }},
    {"AppUpdatesURL",
     [](const Project& p) { return p.updates_url.empty() ? p.publisher_url : p.updates_url; }},
    {"DefaultDirName", [](const Project& p) { return p.default_dir; }},
    {"DefaultGroupName", [](const Project& p) { return p.default_group; }},
    {"PrivilegesRequired", [](const Project& p) { return p.privileges; }},
    {"PrivilegesRequiredOverridesAllowed",
     [](const Project& p) { return p.privileges_overrides_allowed; }},
    {"ArchitecturesAllowed", [](const Project& p) { return p.architectures_allowed; }},
    {"ArchitecturesInstallIn64BitMode",
     [](const Project& p) { return p.architectures_install_mode; }},
    {"MinVersion", [](const Project& p) { return p.min_version; }},
    {"Uninstallable", [](const Project& p) { return yes_no(p.uninstallable); }},
    {"CloseApplications", [](const Project& p) { return yes_no(p.close_applications); }},
    {"RestartApplications", [](const Project& p) { return yes_no(p.restart_applications); }},
    {"WizardStyle", [](const Project& p) { return p.wizard_style; }},
    {"DisableProgramGroupPage", [](const Project& p) { return p.disable_program_group_page; }},
    {"DisableReadyPage", [](const Project& p) { return yes_no(p.disable_ready_page); }},
    {"AllowNoIcons", [](const Project& p) { return yes_no(p.allow_no_icons); }},
    {"SetupIconFile", [](const Project& p) { return p.setup_icon_file; }},
    {"WizardImageFile", [](const Project& p) { return p.wizard_image_file; }},
    {"WizardSmallImageFile", [](const Project& p) { return p.wizard_small_image_file; }},
    {"LicenseFile", [](const Project& p) { return p.license_file; }},
    {"InfoBeforeFile", [](const Project& p) { return p.info_before_file; }},
    {"InfoAfterFile", [](const Project& p) { return p.info_after_file; }},
    {"OutputDir", [](const Project& p) { return p.output_dir; }},
    {"OutputBaseFilename", [](const Project& p) { return p.output_base_filename; }},
    {"Compression", [](const Project& p) { return p.compression; }},
    {"CompressionThreads", [](const Project& p) { return p.compression_threads; }},
    {"SolidCompression", [](const Project& p) { return yes_no(p.solid_compression); }},
    {"DiskSpanning", [](const Project& p) { return yes_no(p.disk_spanning); }},
    {"SlicesPerDisk",
     [](const Project& p) {
       return p.disk_spanning ? std::to_string(p.slices_per_disk) : std::string();
     }},
    {"UseSetupLdr", [](const Project& p) { return yes_no(p.use_setup_ldr); }},
};

// Appends `text` as a line of its own.
void put_line(std::string& out, std::string_view text) {
  out += text;
  out += '\n';
}

}  // namespace

bool may_leave_section(std::string_view text) {
  for (const std::string_view line : split_line_views(text)) {
    const std::string_view stripped = trim_view(line);
    if (section_header(stripped)) return true;
    if (stripped.empty() || stripped.front() != '#' || is_define_line(stripped) ||
        conditional_step(stripped) != ConditionalStep::none)
      continue;
    const std::string_view rest = trim_left_view(stripped.substr(1));
    std::size_t word = 0;
    while (word < rest.size() && ascii_lower(rest[word]) >= 'a' && ascii_lower(rest[word]) <= 'z') ++word;
    if (!lower_equals(rest.substr(0, word), "undef")) return true;
  }
  return false;
}

namespace {

}  // namespace

std::set<std::string, std::less<>> custom_directive_keys(std::string_view custom) {
  std::set<std::string, std::less<>> keys;
  for (const std::string_view line : split_line_views(custom)) {
    const std::string_view key = directive_key(trim_view(line));
    if (!key.empty()) keys.insert(to_lower(key));
  }
  return keys;
}

std::set<std::string, std::less<>> custom_section_setup_keys(std::string_view custom_text) {
  std::set<std::string, std::less<>> keys;
  bool in_setup = false;
  for (const std::string_view line : split_line_views(custom_text)) {
    const std::string_view stripped = trim_view(line);
    if (const auto header = section_header(stripped)) {
      in_setup = lower_equals(*header, "setup");
      continue;
    }
    if (!in_setup) continue;
    const std::string_view key = directive_key(stripped);
    if (!key.empty()) keys.insert(to_lower(key));
  }
  return keys;
}

namespace {

// Calls `put(key, value)` for each directive line that the project's fields give [Setup], in
// order: the rows whose values are not blank, then the signing lines, each unless a custom line
// gives its key (the compiler refuses a directive given twice).
template <class Put>
void for_each_field_directive(const Project& p, std::string_view custom_text, Put&& put) {
  auto overridden = custom_directive_keys(p.custom_setup_directives);
  overridden.merge(custom_section_setup_keys(custom_text));
  const auto put_directive = [&](std::string_view key, std::string_view value) {
    if (!overridden.empty() && overridden.contains(to_lower(key))) return;
    put(key, value);
  };
  for (const auto& row : DIRECTIVES) {
    const std::string value = row.value(p);
    if (trim_view(value).empty()) continue;
    put_directive(row.key, value);
  }
  if (p.sign_enabled) {
    put_directive("SignTool", p.sign_tool_name);
    put_directive("SignedUninstaller", yes_no(p.signed_uninstaller));
    put_directive("SignToolRetryCount", std::to_string(std::max<std::int64_t>(0, p.sign_retry_count)));
    put_directive("SignToolRetryDelay", std::to_string(std::max<std::int64_t>(0, p.sign_retry_delay)));
  }
}

// Returns true when the custom directives may leave the compiler in another section.
bool write_setup(std::string& out, const Project& p, std::string_view custom_text) {
  out += "\n[Setup]\n";
  for_each_field_directive(p, custom_text, [&](std::string_view key, std::string_view value) {
    out += key;
    out += '=';
    put_line(out, value);
  });
  const std::string_view custom = trim_view(p.custom_setup_directives);
  if (!custom.empty()) {
    out += "\n; Preserved or custom Setup directives\n";
    put_line(out, custom);
  }
  return may_leave_section(custom);
}

// ---- Entry sections ----

// True when `key` of the kept lines names `section`: trimmed and compared without regard to
// letter case, as Inno Setup reads section names.
bool names_section(std::string_view key, std::string_view section) {
  return iequals(trim_view(key), section);
}

// True when some key of the kept lines names `section` and holds lines.
bool has_preserved(const Project& p, std::string_view section) {
  for (const auto& [key, lines] : p.preserved_section_lines) {
    if (!lines.empty() && names_section(key, section)) return true;
  }
  return false;
}

// Calls `add` with PRESERVED_COMMENT and every kept line of `section`, when there are any.
template <class Add>
void for_each_preserved(const Project& p, std::string_view section, Add&& add) {
  if (!has_preserved(p, section)) return;
  add(PRESERVED_COMMENT);
  for (const auto& [key, lines] : p.preserved_section_lines) {
    if (!names_section(key, section)) continue;
    for (const std::string& line : lines) add(line);
  }
}

void open_section(std::string& out, std::string_view section) {
  out += "\n[";
  out += section;
  out += "]\n";
}

// Opens `section` when it has lines of its own or kept lines, lets `write_lines` write its own
// and writes the kept lines after them. `elsewhere`: the compiler may be in another section than
// the one the generator opened last (may_leave_section), as the section leaves it.
template <class WriteLines>
void write_section(std::string& out, const Project& p, std::string_view section, bool has_lines,
                   bool& elsewhere, WriteLines&& write_lines) {
  if (!has_lines && !has_preserved(p, section)) return;
  open_section(out, section);
  write_lines();
  elsewhere = false;
  for_each_preserved(p, section, [&](std::string_view line) {
    put_line(out, line);
    elsewhere = elsewhere || may_leave_section(line);
  });
}

// write_section for a list of entries, one line each, as `append_line` appends it.
template <class Entry, class AppendLine>
void write_entries(std::string& out, const Project& p, std::string_view section,
                   const std::vector<Entry>& entries, bool& elsewhere, AppendLine&& append_line) {
  write_section(out, p, section, !entries.empty(), elsewhere, [&] {
    for (const Entry& e : entries) {
      append_line(out, e);
      out += '\n';
    }
  });
}

void append_name_description_line(std::string& out, const NameDescriptionEntry& e) {
  append_entry_fields(out, {{"Name", e.name},
                            {"Description", e.description},
                            {"Flags", e.flags},
                            {"Types", e.types},
                            {"Components", e.components},
                            {"Tasks", e.tasks}});
}

void append_task_line(std::string& out, const TaskEntry& e) {
  append_entry_fields(out, {{"Name", e.name},
                            {"Description", e.description},
                            {"GroupDescription", e.group_description},
                            {"Flags", e.flags},
                            {"Types", e.types},
                            {"Components", e.components},
                            {"Tasks", e.tasks}});
}

void append_run_line(std::string& out, const RunEntry& e) {
  append_entry_fields(out, {{"Filename", e.filename},
                            {"Parameters", e.parameters},
                            {"WorkingDir", e.working_dir},
                            {"Description", e.description},
                            {"StatusMsg", e.status_message},
                            {"Flags", e.flags},
                            {"Tasks", e.tasks},
                            {"Components", e.components}});
}

void append_delete_line(std::string& out, const DeleteEntry& e) {
  append_entry_fields(out, {{"Type", e.entry_type}, {"Name", e.name}});
}

// True when `text` holds "*" or "?".
bool has_pattern(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

// True when WinPath::parse(source).str() is `source` itself and its last component is a name:
// no "/", no empty or "." component (so no share: "\\server"), no separator at the end and
// more than a drive. The folders that the program's own dialogs give are such paths, and the
// recursive source can then be made without taking the path apart.
bool is_normal_folder_path(std::string_view source) {
  std::string_view rest = source;
  if (rest.size() >= 2 && rest[1] == ':' && (rest[0] | 0x20) >= 'a' && (rest[0] | 0x20) <= 'z')
    rest.remove_prefix(2);
  if (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
  if (rest.find('/') != std::string_view::npos) return false;
  for (std::size_t start = 0;;) {
    const std::size_t end = rest.find('\\', start);
    const std::string_view part = rest.substr(start, end - start);
    if (part.empty() || part == ".") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// The Source of a file entry, made in `scratch` when it is not the source as written. A
// recursive entry names a folder, whose whole content is taken with "\*"; a source that ends in
// a pattern character, or whose last component is already a pattern (bin\*.dll with
// recursesubdirs), is kept, since appending "\*" to it would match no file at all.
std::string_view file_source(const FileEntry& e, std::string& scratch) {
  if (!e.recursive) return e.source;
  const std::string_view trimmed = trim_right_view(e.source);
  if (!trimmed.empty() && (trimmed.back() == '*' || trimmed.back() == '?')) return e.source;
  if (trimmed.size() == e.source.size() && is_normal_folder_path(e.source)) {
    // Its last component is all after the last "\" (a drive before it holds no pattern).
    if (has_pattern(e.source.substr(e.source.rfind('\\') + 1))) return e.source;
    scratch.assign(e.source);
    scratch += "\\*";
    return scratch;
  }
  const WinPath path = WinPath::parse(e.source);
  const std::string last =
      trimmed.size() == e.source.size() ? path.name() : WinPath::parse(trimmed).name();
  if (has_pattern(last)) return e.source;
  scratch = path.join(WinPath::from_parts("", false, {"*"})).str();
  return scratch;
}

// The flags of a file entry as written, without sign and signonce (in any letter case).
struct WrittenFileFlags {
  std::string kept;
  bool recurses = false;     // recursesubdirs is among them
  bool creates_all = false;  // createallsubdirs is among them
};

void add_flag(std::string& out, std::string_view flag) {
  if (!out.empty()) out += ' ';
  out += flag;
}

WrittenFileFlags written_file_flags(std::string_view flags) {
  WrittenFileFlags written;
  std::size_t at = 0;
  for (std::string_view token; !(token = next_token(flags, at)).empty();) {
    if (lower_equals(token, "sign") || lower_equals(token, "signonce")) continue;
    written.recurses = written.recurses || lower_equals(token, "recursesubdirs");
    written.creates_all = written.creates_all || lower_equals(token, "createallsubdirs");
    add_flag(written.kept, token);
  }
  return written;
}

// The Flags of a file entry, made in `out`: the flags as written without sign and signonce,
// then the one the sign mode asks for, then for a recursive entry recursesubdirs and
// createallsubdirs unless already there.
void append_file_flags(std::string& out, const WrittenFileFlags& written, const FileEntry& e) {
  out += written.kept;
  if (e.sign_mode == "Sign file") {
    add_flag(out, "sign");
  } else if (e.sign_mode == "Sign only if unsigned") {
    add_flag(out, "signonce");
  }
  if (e.recursive && !written.recurses) add_flag(out, "recursesubdirs");
  if (e.recursive && !written.creates_all) add_flag(out, "createallsubdirs");
}

// The flags as written of the last file entry, taken apart. The entries of a project mostly
// share them, so an entry whose flags equal the last one's uses them as they are.
class LastFileFlags {
 public:
  const WrittenFileFlags& of(const FileEntry& e) {
    if (!taken_ || e.flags != flags_) {
      flags_ = e.flags;
      written_ = written_file_flags(e.flags);
      taken_ = true;
    }
    return written_;
  }

 private:
  bool taken_ = false;
  std::string flags_;
  WrittenFileFlags written_;
};

// Buffers reused from entry to entry, for the values a line is made of.
struct Scratch {
  std::string first;
  std::string second;
  LastFileFlags file_flags;
};

void append_file_line(std::string& out, const FileEntry& e, Scratch& scratch) {
  const std::string_view source = file_source(e, scratch.first);
  scratch.second.clear();
  append_file_flags(scratch.second, scratch.file_flags.of(e), e);
  append_entry_fields(out, {{"Source", source},
                            {"DestDir", e.destination},
                            {"Flags", scratch.second},
                            {"Tasks", e.tasks},
                            {"Components", e.components},
                            {"Check", e.check}});
}

void append_shortcut_line(std::string& out, const ShortcutEntry& e, std::string& name) {
  std::string_view location = e.location;
  while (!location.empty() && location.back() == '\\') location.remove_suffix(1);
  name.assign(location);
  name += '\\';
  name += e.name;
  append_entry_fields(out, {{"Name", name},
                            {"Filename", e.filename},
                            {"Parameters", e.parameters},
                            {"WorkingDir", e.working_dir},
                            {"IconFilename", e.icon_filename},
                            {"Tasks", e.tasks},
                            {"Components", e.components}});
}

void append_registry_line(std::string& out, const RegistryEntry& e) {
  append_entry_fields(out, {{"Root", e.root},
                            {"Subkey", e.subkey},
                            {"ValueType", e.value_type},
                            {"ValueName", e.value_name},
                            {"ValueData", e.value_data},
                            {"Flags", e.flags},
                            {"Tasks", e.tasks},
                            {"Components", e.components}});
}

// The sound files the installer carries: launch sound first, each path once.
std::vector<std::string_view> sound_sources(const Project& p) {
  std::vector<std::string_view> sources;
  for (const std::string* path : {&p.installer_launch_sound, &p.installer_complete_sound}) {
    if (!path->empty() && std::find(sources.begin(), sources.end(), *path) == sources.end())
      sources.push_back(*path);
  }
  return sources;
}

// `elsewhere`: as write_section has it, before the sections and after them.
void write_entry_sections(std::string& out, const Project& p, bool& elsewhere) {
  write_entries(out, p, "Languages", p.languages, elsewhere, [](std::string& line, const LanguageEntry& e) {
    append_entry_fields(line, {{"Name", e.name},
                               {"MessagesFile", e.messages_file},
                               {"LicenseFile", e.license_file},
                               {"InfoBeforeFile", e.info_before_file},
                               {"InfoAfterFile", e.info_after_file}});
  });
  write_entries(out, p, "Types", p.types, elsewhere, append_name_description_line);
  write_entries(out, p, "Components", p.components, elsewhere, append_name_description_line);
  write_entries(out, p, "Tasks", p.tasks, elsewhere, append_task_line);

  // A kept [Tasks] line may declare the task too; a second one would be a duplicate name.
  bool has_desktop_task = std::any_of(p.tasks.begin(), p.tasks.end(), [](const TaskEntry& t) {
    return lower_equals(t.name, "desktopicon");
  });
  for_each_preserved(p, "Tasks", [&](std::string_view line) {
    for (const auto& [name, value] : split_fields(line))
      if (name == "name" && lower_equals(value, "desktopicon")) has_desktop_task = true;
  });
  if (p.create_desktop_shortcut && !has_desktop_task) {
    // Only a [Tasks] section written just above may take the line: a "[Tasks]" line inside the
    // custom [Setup] text or the define block would leave it in whatever section came last.
    // Nor one whose kept lines may leave the compiler elsewhere.
    const bool tasks_written = !p.tasks.empty() || has_preserved(p, "Tasks");
    if (!tasks_written || elsewhere) open_section(out, "Tasks");
    elsewhere = false;
    append_entry_fields(out, {{"Name", "desktopicon"},
                              {"Description", "Create a desktop shortcut"},
                              {"GroupDescription", "Additional shortcuts:"}});
    out += '\n';
  }

  Scratch scratch;
  const auto sounds = sound_sources(p);
  write_section(out, p, "Files", !p.files.empty() || !sounds.empty(), elsewhere, [&] {
    for (std::string_view sound : sounds) {
      append_entry_fields(out, {{"Source", sound}, {"Flags", SOUND_FILE_FLAGS}});
      out += '\n';
    }
    for (const FileEntry& e : p.files) {
      append_file_line(out, e, scratch);
      out += '\n';
    }
  });

  const std::string exe = WinPath::parse(p.main_executable).name();
  const std::string app_exe = "{app}\\" + exe;
  write_section(out, p, "Icons", !p.shortcuts.empty() || !p.main_executable.empty(), elsewhere, [&] {
    for (const ShortcutEntry& e : p.shortcuts) {
      append_shortcut_line(out, e, scratch.first);
      out += '\n';
    }
    if (p.main_executable.empty()) return;
    const std::string program = "{autoprograms}\\" + p.app_name;
    append_entry_fields(out, {{"Name", program}, {"Filename", app_exe}});
    out += '\n';
    if (p.create_desktop_shortcut) {
      const std::string desktop = "{autodesktop}\\" + p.app_name;
      append_entry_fields(out, {{"Name", desktop}, {"Filename", app_exe}, {"Tasks", "desktopicon"}});
      out += '\n';
    }
  });

  write_entries(out, p, "Registry", p.registry, elsewhere, append_registry_line);

  // [Run] gets the launch entry after the user's own; the project is left as it is.
  const bool launches = p.launch_after_install && !p.main_executable.empty();
  write_section(out, p, "Run", !p.run.empty() || launches, elsewhere, [&] {
    for (const RunEntry& e : p.run) {
      append_run_line(out, e);
      out += '\n';
    }
    if (!launches) return;
    append_run_line(out, RunEntry{.filename = app_exe,
                                  .description = "Launch " + p.app_name,
                                  .flags = "nowait postinstall skipifsilent"});
    out += '\n';
  });
  write_entries(out, p, "UninstallRun", p.uninstall_run, elsewhere, append_run_line);

  write_entries(out, p, "InstallDelete", p.install_delete, elsewhere, append_delete_line);
  write_entries(out, p, "UninstallDelete", p.uninstall_delete, elsewhere, append_delete_line);
}

void write_code(std::string& out, const Project& p) {
  std::vector<std::string> parts;
  for (std::string part : {_generated_sound_code(p), trim(p.code_section)}) {
    if (!part.empty()) parts.push_back(std::move(part));
  }
  if (parts.empty()) return;
  out += "\n[Code]\n";
  put_line(out, trim_right_view(join(parts, "\n\n")));
}

// ---- Sound support ----

const std::string_view SOUND_HEAD[] = {
    SOUND_BLOCK_BEGIN,
    "const",
    "  VMK_SND_ASYNC = $0001;",
    "  VMK_SND_NODEFAULT = $0002;",
    "  VMK_SND_FILENAME = $00020000;",
    "",
    "function VMKPlaySound(pszSound: string; hmod: THandle; fdwSound: DWORD): BOOL;",
    "  external 'PlaySoundW@winmm.dll stdcall';",
    "",
    "procedure VMKPlayWave(const FileName: string);",
    "begin",
    "  if FileExists(ExpandConstant('{tmp}\\' + FileName)) then",
    "    VMKPlaySound(ExpandConstant('{tmp}\\' + FileName), 0,",
    "      VMK_SND_FILENAME or VMK_SND_ASYNC or VMK_SND_NODEFAULT);",
    "end;",
};

// Copies `value` to `p` and returns the end, when it holds no `quote`; else copies nothing
// and returns nullptr. Values are mostly short and without quotes, and such a value is copied
// eight bytes at a time, its last eight bytes read again where its length is not a multiple
// of eight, so that it takes neither a search nor a copy call of its own. Needs eight bytes
// of value and room.
char* copy_quote_free(char* p, std::string_view value, char quote) {
  const auto has_quote = [&](std::size_t at, std::uint64_t& chunk) {
    std::memcpy(&chunk, value.data() + at, 8);
    return chunk_byte_mask(chunk, quote) != 0;
  };
  std::uint64_t chunk;
  for (std::size_t at = 0; at + 8 <= value.size(); at += 8) {
    if (has_quote(at, chunk)) return nullptr;
    std::memcpy(p + at, &chunk, 8);
  }
  const std::size_t last = value.size() - 8;
  if (has_quote(last, chunk)) return nullptr;
  std::memcpy(p + last, &chunk, 8);
  return p + value.size();
}

// write_quoted for a value holding inline preprocessor expressions, which are copied as they
// stand.
char* write_quoted_with_expressions(char* p, std::string_view value, char quote) {
  *p++ = quote;
  for (std::size_t at = 0; at < value.size();) {
    if (value[at] == '{' && at + 1 < value.size() && value[at + 1] == '#') {
      const std::size_t end = bracket_end(value, at);
      p = std::copy(value.begin() + at, value.begin() + end, p);
      at = end;
      continue;
    }
    if (value[at] == quote) *p++ = quote;
    *p++ = value[at++];
  }
  *p++ = quote;
  return p;
}

// Writes `value` between two `quote` characters at `p`, with every `quote` inside it doubled;
// returns the end. Needs room for 2 * value.size() + 2 bytes.
char* write_quoted(char* p, std::string_view value, char quote) {
  if (value.size() >= 8) {
    if (char* end = copy_quote_free(p + 1, value, quote)) {
      *p = quote;
      *end = quote;
      return end + 1;
    }
  }
  // Only a value with a quote to double has to mind its inline expressions.
  const std::size_t first = value.find(quote);
  if (first != std::string_view::npos && value.find("{#") != std::string_view::npos)
    return write_quoted_with_expressions(p, value, quote);
  *p++ = quote;
  for (size_t at = first; at != std::string_view::npos; at = value.find(quote)) {
    p = std::copy_n(value.data(), at + 1, p);
    *p++ = quote;
    value.remove_prefix(at + 1);
  }
  p = std::copy(value.begin(), value.end(), p);
  *p++ = quote;
  return p;
}

// True when a value of RAW_FIELDS (not empty) cannot be written bare: it holds a ";" or a
// double quote, which would end or open a part of the line (an inline expression's own do
// not count: the preprocessor has replaced it before the compiler reads the line), or it starts
// or ends with a blank or tab, which the compiler would drop.
bool needs_quotes(std::string_view value) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  if (blank(value.front()) || blank(value.back())) return true;
  for (std::size_t at = 0; at < value.size(); ++at) {
    const char c = value[at];
    if (c == ';' || c == '"') return true;
    if (c == '{' && at + 1 < value.size() && value[at + 1] == '#')
      at = bracket_end(value, at) - 1;
  }
  return false;
}

// Makes room at the end of `out` for at most `most` bytes, lets `write` write them from the
// pointer it is given and keeps what it wrote (`write` returns the end).
template <class Write>
void append_written(std::string& out, std::size_t most, Write&& write) {
  const std::size_t start = out.size();
  out.resize(start + most);
  char* const end = write(out.data() + start);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

void append_quoted(std::string& out, std::string_view value, char quote = '"') {
  append_written(out, 2 * value.size() + 2, [&](char* p) { return write_quoted(p, value, quote); });
}

}  // namespace

bool ends_custom_head(DirectivePlace& place, std::string_view line) {
  // A header inside a conditional block stays with the block, whose start is in the head.
  if (place.depth() == 0 && section_header(trim_view(line))) return true;
  place.step(line);
  return false;
}

std::vector<std::pair<std::string, std::string>> field_directives(const Project& p) {
  std::vector<std::pair<std::string, std::string>> lines;
  // The #define lines that the generated script moves out of the custom text are no directive
  // lines: the custom text as it stands gives the same keys.
  for_each_field_directive(p, p.custom_iss_sections, [&](std::string_view key, std::string_view value) {
    lines.emplace_back(key, value);
  });
  return lines;
}

std::pair<std::string_view, std::string_view> split_custom_head(std::string_view custom_text) {
  DirectivePlace place;
  std::size_t at = 0;
  while (at < custom_text.size()) {
    const std::size_t end = std::min(custom_text.find('\n', at), custom_text.size());
    if (ends_custom_head(place, custom_text.substr(at, end - at))) break;
    at = end + 1;
  }
  at = std::min(at, custom_text.size());
  return {trim_view(custom_text.substr(0, at)), trim_view(custom_text.substr(at))};
}

std::string quote(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  append_quoted(out, value);
  return out;
}

std::string yes_no(bool value) { return value ? "yes" : "no"; }

void append_entry_fields(std::string& out, std::span<const EntryPart> parts) {
  // The line is written in one piece into room for the longest it can be: every value quoted
  // and made of quotes.
  std::size_t most = 0;
  for (const EntryPart& part : parts) most += part.key.size() + 6 + 2 * part.value.size();
  append_written(out, most, [&](char* p) {
    bool first = true;
    for (const EntryPart& part : parts) {
      if (part.value.empty()) continue;
      if (!first) p = std::copy_n("; ", 2, p);
      first = false;
      p = std::copy(part.key.begin(), part.key.end(), p);
      p = std::copy_n(": ", 2, p);
      if (part.raw && !needs_quotes(part.value)) {
        p = std::copy(part.value.begin(), part.value.end(), p);
      } else {
        p = write_quoted(p, part.value, '"');
      }
    }
    return p;
  });
}

void append_entry_fields(std::string& out, std::initializer_list<EntryPart> parts) {
  append_entry_fields(out, std::span<const EntryPart>(parts.begin(), parts.size()));
}

std::string entry_fields(std::span<const EntryPart> parts) {
  std::string line;
  append_entry_fields(line, parts);
  return line;
}

std::string entry_fields(std::initializer_list<EntryPart> parts) {
  return entry_fields(std::span<const EntryPart>(parts.begin(), parts.size()));
}

std::string add_optional(std::string_view line, std::initializer_list<EntryPart> parts) {
  std::string extra = entry_fields(parts);
  if (extra.empty()) return std::string(line);
  return std::string(line) + "; " + extra;
}

void append_preserved(std::vector<std::string>& out, const Project& project,
                      std::string_view section) {
  for_each_preserved(project, section, [&](std::string_view line) { out.emplace_back(line); });
}

std::string _pascal_quote(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  append_quoted(out, value, '\'');
  return out;
}

std::string_view sound_basename_view(std::string_view value) {
  // A loop from the end: find_last_of tests every byte against the set with a search of its own.
  std::size_t start = value.size();
  while (start > 0 && value[start - 1] != '/' && value[start - 1] != '\\') --start;
  return value.substr(start);
}

std::string _sound_basename(std::string_view value) { return std::string(sound_basename_view(value)); }

std::string _generated_sound_code(const Project& p) {
  const std::string launch =
      p.installer_launch_sound.empty() ? std::string() : _sound_basename(p.installer_launch_sound);
  const std::string complete = p.installer_complete_sound.empty()
                                   ? std::string()
                                   : _sound_basename(p.installer_complete_sound);
  if (launch.empty() && complete.empty()) return {};

  std::vector<std::string> lines(std::begin(SOUND_HEAD), std::end(SOUND_HEAD));
  if (!launch.empty()) {
    const std::string q = _pascal_quote(launch);
    lines.insert(lines.end(), {"",
                               "<event('InitializeWizard')>",
                               "procedure VMKInstallerLaunchSound;",
                               "begin",
                               "  ExtractTemporaryFile(" + q + ");",
                               "  VMKPlayWave(" + q + ");",
                               "end;"});
  }
  if (!complete.empty()) {
    const std::string q = _pascal_quote(complete);
    lines.insert(lines.end(), {"",
                               "<event('CurPageChanged')>",
                               "procedure VMKInstallerCompleteSound(CurPageID: Integer);",
                               "begin",
                               "  if CurPageID = wpFinished then",
                               "  begin",
                               "    ExtractTemporaryFile(" + q + ");",
                               "    VMKPlayWave(" + q + ");",
                               "  end;",
                               "end;"});
  }
  lines.emplace_back();
  lines.emplace_back(SOUND_BLOCK_END);
  return join(lines, "\n");
}

std::string generate(const Project& p) {
  std::string out;
  // Room for a line of up to 128 bytes per entry: entry lines are seldom longer.
  out.reserve(4096 + 128 * (p.files.size() + p.shortcuts.size() + p.registry.size() +
                           p.run.size() + p.uninstall_run.size() + p.install_delete.size() +
                           p.uninstall_delete.size() + p.languages.size() + p.types.size() +
                           p.components.size() + p.tasks.size()));
  put_line(out, GENERATOR_SIGNATURE);

  EffectiveDefines defines = effective_defines(p.script_defines, p.custom_iss_sections);
  if (!defines.block.empty()) {
    out += "\n; Script preprocessor constants\n";
    put_line(out, defines.block);
  }
  // Custom lines before the custom text's first section header belong to no section: they
  // stay before the first one, as in a script whose head they were. The heading above them is
  // a comment only where the generator knows the section the compiler is in: after kept text
  // that may have left it elsewhere, it writes none.
  const auto [head, sections] = split_custom_head(defines.custom_text);
  const auto put_custom = [&](std::string_view text, bool elsewhere) {
    if (text.empty()) return;
    out += '\n';
    if (!elsewhere) put_line(out, CUSTOM_CONTENT_COMMENT);
    put_line(out, text);
  };
  put_custom(head, may_leave_section(defines.block));
  bool elsewhere = write_setup(out, p, defines.custom_text);
  write_entry_sections(out, p, elsewhere);
  put_custom(sections, elsewhere);
  write_code(out, p);

  // The document ends without trailing white space and with one line feed. Trimming scans
  // from the end, so only the tail is read again.
  out.resize(trim_right_view(out).size());
  out += '\n';
  return out;
}

}  // namespace vellumark
