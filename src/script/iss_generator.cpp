#include "script/iss_generator.h"

#include <algorithm>
#include <optional>

#include "model/app_info.h"
#include "platform/text.h"
#include "platform/win_path.h"
#include "script/script_defines.h"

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

void write_setup(std::vector<std::string>& out, const Project& p) {
  out.emplace_back();
  out.emplace_back("[Setup]");
  for (const auto& row : DIRECTIVES) {
    std::string value = row.value(p);
    if (trim(value).empty()) continue;
    out.push_back(std::string(row.key) + "=" + value);
  }
  if (p.sign_enabled) {
    out.push_back("SignTool=" + p.sign_tool_name);
    out.push_back("SignedUninstaller=" + yes_no(p.signed_uninstaller));
    out.push_back("SignToolRetryCount=" + std::to_string(std::max<std::int64_t>(0, p.sign_retry_count)));
    out.push_back("SignToolRetryDelay=" + std::to_string(std::max<std::int64_t>(0, p.sign_retry_delay)));
  }
  std::string custom = trim(p.custom_setup_directives);
  if (!custom.empty()) {
    out.emplace_back();
    out.emplace_back("; Preserved or custom Setup directives");
    out.push_back(std::move(custom));
  }
}

// ---- Entry sections ----

bool is_raw_field(std::string_view key) {
  return std::find(std::begin(RAW_FIELDS), std::end(RAW_FIELDS), key) != std::end(RAW_FIELDS);
}

// True when some key of the kept lines names `section` and holds lines.
bool has_preserved(const Project& p, std::string_view section) {
  for (const auto& [key, lines] : p.preserved_section_lines) {
    if (!lines.empty() && iequals(trim(key), section)) return true;
  }
  return false;
}

void open_section(std::vector<std::string>& out, std::string_view section) {
  out.emplace_back();
  out.push_back("[" + std::string(section) + "]");
}

// Opens `section` when it has entries or kept lines, writes one line per entry and the kept
// lines after them.
template <class Entry, class LineOf>
void write_section(std::vector<std::string>& out, const Project& p, std::string_view section,
                   const std::vector<Entry>& entries, LineOf line_of) {
  if (entries.empty() && !has_preserved(p, section)) return;
  open_section(out, section);
  for (const Entry& e : entries) out.push_back(line_of(e));
  append_preserved(out, p, section);
}

std::string name_description_line(const NameDescriptionEntry& e) {
  return entry_fields({{"Name", e.name},
                       {"Description", e.description},
                       {"Flags", e.flags},
                       {"Types", e.types},
                       {"Components", e.components},
                       {"Tasks", e.tasks}});
}

std::string task_line(const TaskEntry& e) {
  return entry_fields({{"Name", e.name},
                       {"Description", e.description},
                       {"GroupDescription", e.group_description},
                       {"Flags", e.flags},
                       {"Types", e.types},
                       {"Components", e.components},
                       {"Tasks", e.tasks}});
}

std::string run_line(const RunEntry& e) {
  return entry_fields({{"Filename", e.filename},
                       {"Parameters", e.parameters},
                       {"WorkingDir", e.working_dir},
                       {"Description", e.description},
                       {"StatusMsg", e.status_message},
                       {"Flags", e.flags},
                       {"Tasks", e.tasks},
                       {"Components", e.components}});
}

std::string delete_line(const DeleteEntry& e) {
  return entry_fields({{"Type", e.entry_type}, {"Name", e.name}});
}

// The Source of a file entry. A recursive entry names a folder, whose whole content is taken
// with "\*"; a source that ends in a pattern character, or whose last component is already a
// pattern (bin\*.dll with recursesubdirs), is kept, since appending "\*" to it would match no
// file at all.
std::string file_source(const FileEntry& e) {
  if (!e.recursive) return e.source;
  const std::string trimmed = trim_right(e.source);
  if (!trimmed.empty() && (trimmed.back() == '*' || trimmed.back() == '?')) return e.source;
  const std::string last = WinPath::parse(trimmed).name();
  if (last.find_first_of("*?") != std::string::npos) return e.source;
  return WinPath::parse(e.source).join(WinPath::from_parts("", false, {"*"})).str();
}

std::string file_flags(const FileEntry& e) {
  std::vector<std::string> tokens;
  for (std::string& token : split_tokens(e.flags)) {
    const std::string lower = to_lower(token);
    if (lower != "sign" && lower != "signonce") tokens.push_back(std::move(token));
  }
  if (e.sign_mode == "Sign file") {
    tokens.emplace_back("sign");
  } else if (e.sign_mode == "Sign only if unsigned") {
    tokens.emplace_back("signonce");
  }
  if (e.recursive) {
    for (const char* flag : {"recursesubdirs", "createallsubdirs"}) {
      bool present = std::any_of(tokens.begin(), tokens.end(),
                                 [&](const std::string& t) { return iequals(t, flag); });
      if (!present) tokens.emplace_back(flag);
    }
  }
  return join_tokens(tokens);
}

std::string file_line(const FileEntry& e) {
  const std::string source = file_source(e);
  const std::string flags = file_flags(e);
  return entry_fields({{"Source", source},
                       {"DestDir", e.destination},
                       {"Flags", flags},
                       {"Tasks", e.tasks},
                       {"Components", e.components},
                       {"Check", e.check}});
}

std::string shortcut_line(const ShortcutEntry& e) {
  std::string_view location = e.location;
  while (!location.empty() && location.back() == '\\') location.remove_suffix(1);
  const std::string name = std::string(location) + "\\" + e.name;
  return entry_fields({{"Name", name},
                       {"Filename", e.filename},
                       {"Parameters", e.parameters},
                       {"WorkingDir", e.working_dir},
                       {"IconFilename", e.icon_filename},
                       {"Tasks", e.tasks},
                       {"Components", e.components}});
}

std::string registry_line(const RegistryEntry& e) {
  return entry_fields({{"Root", e.root},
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

void write_entry_sections(std::vector<std::string>& out, const Project& p) {
  write_section(out, p, "Languages", p.languages, [](const LanguageEntry& e) {
    return entry_fields({{"Name", e.name},
                         {"MessagesFile", e.messages_file},
                         {"LicenseFile", e.license_file},
                         {"InfoBeforeFile", e.info_before_file},
                         {"InfoAfterFile", e.info_after_file}});
  });
  write_section(out, p, "Types", p.types, name_description_line);
  write_section(out, p, "Components", p.components, name_description_line);
  write_section(out, p, "Tasks", p.tasks, task_line);

  const bool has_desktop_task = std::any_of(p.tasks.begin(), p.tasks.end(), [](const TaskEntry& t) {
    return to_lower(t.name) == "desktopicon";
  });
  if (p.create_desktop_shortcut && !has_desktop_task) {
    // Only a [Tasks] section written just above may take the line: a "[Tasks]" line inside the
    // custom [Setup] text or the define block would leave it in whatever section came last.
    const bool tasks_written = !p.tasks.empty() || has_preserved(p, "Tasks");
    if (!tasks_written) open_section(out, "Tasks");
    out.push_back(entry_fields({{"Name", "desktopicon"},
                                {"Description", "Create a desktop shortcut"},
                                {"GroupDescription", "Additional shortcuts:"}}));
  }

  const auto sounds = sound_sources(p);
  if (!p.files.empty() || !sounds.empty() || has_preserved(p, "Files")) {
    open_section(out, "Files");
    for (std::string_view sound : sounds)
      out.push_back(entry_fields({{"Source", sound}, {"Flags", SOUND_FILE_FLAGS}}));
    for (const FileEntry& e : p.files) out.push_back(file_line(e));
    append_preserved(out, p, "Files");
  }

  const std::string exe = WinPath::parse(p.main_executable).name();
  const std::string app_exe = "{app}\\" + exe;
  std::vector<std::string> icons;
  icons.reserve(p.shortcuts.size() + 2);
  for (const ShortcutEntry& e : p.shortcuts) icons.push_back(shortcut_line(e));
  if (!p.main_executable.empty()) {
    const std::string program = "{autoprograms}\\" + p.app_name;
    icons.push_back(entry_fields({{"Name", program}, {"Filename", app_exe}}));
    if (p.create_desktop_shortcut) {
      const std::string desktop = "{autodesktop}\\" + p.app_name;
      icons.push_back(
          entry_fields({{"Name", desktop}, {"Filename", app_exe}, {"Tasks", "desktopicon"}}));
    }
  }
  write_section(out, p, "Icons", icons, [](const std::string& line) { return line; });

  write_section(out, p, "Registry", p.registry, registry_line);

  // [Run] gets the launch entry after the user's own; the project is left as it is.
  std::vector<std::string> run_lines;
  run_lines.reserve(p.run.size() + 1);
  for (const RunEntry& e : p.run) run_lines.push_back(run_line(e));
  if (p.launch_after_install && !p.main_executable.empty()) {
    run_lines.push_back(run_line(RunEntry{.filename = app_exe,
                                          .description = "Launch " + p.app_name,
                                          .flags = "nowait postinstall skipifsilent"}));
  }
  write_section(out, p, "Run", run_lines, [](const std::string& line) { return line; });
  write_section(out, p, "UninstallRun", p.uninstall_run, run_line);

  write_section(out, p, "InstallDelete", p.install_delete, delete_line);
  write_section(out, p, "UninstallDelete", p.uninstall_delete, delete_line);
}

void write_code(std::vector<std::string>& out, const Project& p) {
  std::vector<std::string> parts;
  for (std::string part : {_generated_sound_code(p), trim(p.code_section)}) {
    if (!part.empty()) parts.push_back(std::move(part));
  }
  if (parts.empty()) return;
  out.emplace_back();
  out.emplace_back("[Code]");
  out.push_back(trim_right(join(parts, "\n\n")));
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

// Appends `value` between two `quote` characters, with every `quote` inside it doubled.
void append_quoted(std::string& out, std::string_view value, char quote = '"') {
  out += quote;
  for (size_t at = value.find(quote); at != std::string_view::npos; at = value.find(quote)) {
    out.append(value.substr(0, at + 1));
    out += quote;
    value.remove_prefix(at + 1);
  }
  out.append(value);
  out += quote;
}

}  // namespace

std::string quote(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  append_quoted(out, value);
  return out;
}

std::string yes_no(bool value) { return value ? "yes" : "no"; }

std::string entry_fields(std::span<const EntryPart> parts) {
  std::string line;
  size_t size = 0;
  for (const EntryPart& part : parts) size += part.key.size() + part.value.size() + 6;
  line.reserve(size);
  for (const EntryPart& part : parts) {
    if (part.value.empty()) continue;
    if (!line.empty()) line += "; ";
    line += part.key;
    line += ": ";
    if (is_raw_field(part.key)) {
      line += part.value;
    } else {
      append_quoted(line, part.value);
    }
  }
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
  if (!has_preserved(project, section)) return;
  out.emplace_back(PRESERVED_COMMENT);
  for (const auto& [key, lines] : project.preserved_section_lines) {
    if (iequals(trim(key), section)) out.insert(out.end(), lines.begin(), lines.end());
  }
}

std::string _pascal_quote(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  append_quoted(out, value, '\'');
  return out;
}

std::string _sound_basename(std::string_view value) {
  const size_t slash = value.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? value : value.substr(slash + 1));
}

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
  std::vector<std::string> out;
  out.reserve(64 + p.files.size() + p.shortcuts.size() + p.registry.size() + p.run.size() +
              p.uninstall_run.size() + p.install_delete.size() + p.uninstall_delete.size() +
              p.languages.size() + p.types.size() + p.components.size() + p.tasks.size());
  out.push_back(GENERATOR_SIGNATURE);

  EffectiveDefines defines = effective_defines(p.script_defines, p.custom_iss_sections);
  if (!defines.block.empty()) {
    out.emplace_back();
    out.emplace_back("; Script preprocessor constants");
    out.push_back(std::move(defines.block));
  }
  write_setup(out, p);
  write_entry_sections(out, p);
  if (!defines.custom_text.empty()) {
    out.emplace_back();
    out.emplace_back("; Preserved or custom ISS content");
    out.push_back(std::move(defines.custom_text));
  }
  write_code(out, p);

  // The document ends without trailing white space. Items are joined by line breaks, so
  // trimming the last items until one keeps some text is the same as trimming the joined text,
  // without reading the whole script once more.
  while (!out.empty()) {
    out.back() = trim_right(out.back());
    if (!out.back().empty()) break;
    out.pop_back();
  }
  std::string text = join(out, "\n");
  text += '\n';
  return text;
}

}  // namespace vellumark
