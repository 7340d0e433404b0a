#include "model/model.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "platform/errors.h"

namespace vellumark {

// ---- LinesMapping ----

const std::vector<std::string>* LinesMapping::find(std::string_view key) const {
  for (const auto& item : items_)
    if (item.first == key) return &item.second;
  return nullptr;
}

std::vector<std::string>* LinesMapping::find(std::string_view key) {
  for (auto& item : items_)
    if (item.first == key) return &item.second;
  return nullptr;
}

std::vector<std::string>& LinesMapping::operator[](std::string_view key) {
  if (auto* lines = find(key)) return *lines;
  items_.emplace_back(std::string(key), std::vector<std::string>{});
  return items_.back().second;
}

const std::vector<std::string>& LinesMapping::at(std::string_view key) const {
  if (const auto* lines = find(key)) return *lines;
  throw MissingKeyError("No preserved lines for section " + std::string(key) + ".");
}

void LinesMapping::set(std::string_view key, std::vector<std::string> lines) {
  (*this)[key] = std::move(lines);
}

bool LinesMapping::erase(std::string_view key) {
  auto it = std::find_if(items_.begin(), items_.end(),
                         [&](const Item& item) { return item.first == key; });
  if (it == items_.end()) return false;
  items_.erase(it);
  return true;
}

bool operator==(const LinesMapping& a, const LinesMapping& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [key, lines] : a) {
    const auto* other = b.find(key);
    if (!other || *other != lines) return false;
  }
  return true;
}

// ---- Field tables ----

namespace {

template <class T>
constexpr FieldKind kind_of() {
  if constexpr (std::is_same_v<T, std::string>) return FieldKind::Text;
  else if constexpr (std::is_same_v<T, bool>) return FieldKind::Boolean;
  else if constexpr (std::is_same_v<T, std::int64_t>) return FieldKind::WholeNumber;
  else if constexpr (std::is_same_v<T, LinesMapping>) return FieldKind::LinesMapping;
  else return FieldKind::EntryList;
}

template <class R, class T>
FieldInfo<R> field(std::string_view name, T R::*member) {
  return FieldInfo<R>{name, kind_of<T>(), member};
}

}  // namespace

// The member's own spelling is its field name, so the table cannot drift from the struct.
#define VELLUMARK_FIELD(R, m) field<R>(#m, &R::m)

const FieldTable<FileEntry>& FileEntry::fields() {
  using R = FileEntry;
  static const FieldTable<R> table = {
      VELLUMARK_FIELD(R, source),     VELLUMARK_FIELD(R, destination),
      VELLUMARK_FIELD(R, flags),      VELLUMARK_FIELD(R, tasks),
      VELLUMARK_FIELD(R, components), VELLUMARK_FIELD(R, check),
      VELLUMARK_FIELD(R, recursive),  VELLUMARK_FIELD(R, sign_mode)};
  return table;
}

const FieldTable<ShortcutEntry>& ShortcutEntry::fields() {
  using R = ShortcutEntry;
  static const FieldTable<R> table = {
      VELLUMARK_FIELD(R, name),          VELLUMARK_FIELD(R, filename),
      VELLUMARK_FIELD(R, location),      VELLUMARK_FIELD(R, parameters),
      VELLUMARK_FIELD(R, working_dir),   VELLUMARK_FIELD(R, icon_filename),
      VELLUMARK_FIELD(R, tasks),         VELLUMARK_FIELD(R, components)};
  return table;
}

const FieldTable<RegistryEntry>& RegistryEntry::fields() {
  using R = RegistryEntry;
  static const FieldTable<R> table = {
      VELLUMARK_FIELD(R, root),       VELLUMARK_FIELD(R, subkey),
      VELLUMARK_FIELD(R, value_type), VELLUMARK_FIELD(R, value_name),
      VELLUMARK_FIELD(R, value_data), VELLUMARK_FIELD(R, flags),
      VELLUMARK_FIELD(R, tasks),      VELLUMARK_FIELD(R, components)};
  return table;
}

const FieldTable<RunEntry>& RunEntry::fields() {
  using R = RunEntry;
  static const FieldTable<R> table = {
      VELLUMARK_FIELD(R, filename),    VELLUMARK_FIELD(R, parameters),
      VELLUMARK_FIELD(R, working_dir), VELLUMARK_FIELD(R, description),
      VELLUMARK_FIELD(R, flags),       VELLUMARK_FIELD(R, status_message),
      VELLUMARK_FIELD(R, tasks),       VELLUMARK_FIELD(R, components)};
  return table;
}

const FieldTable<DeleteEntry>& DeleteEntry::fields() {
  using R = DeleteEntry;
  static const FieldTable<R> table = {VELLUMARK_FIELD(R, entry_type), VELLUMARK_FIELD(R, name)};
  return table;
}

const FieldTable<LanguageEntry>& LanguageEntry::fields() {
  using R = LanguageEntry;
  static const FieldTable<R> table = {
      VELLUMARK_FIELD(R, name),
      VELLUMARK_FIELD(R, messages_file),
      VELLUMARK_FIELD(R, license_file),
      VELLUMARK_FIELD(R, info_before_file),
      VELLUMARK_FIELD(R, info_after_file),
      VELLUMARK_FIELD(R, installer_launch_sound),
      VELLUMARK_FIELD(R, installer_complete_sound)};
  return table;
}

const FieldTable<NameDescriptionEntry>& NameDescriptionEntry::fields() {
  using R = NameDescriptionEntry;
  static const FieldTable<R> table = {
      VELLUMARK_FIELD(R, name),  VELLUMARK_FIELD(R, description), VELLUMARK_FIELD(R, flags),
      VELLUMARK_FIELD(R, types), VELLUMARK_FIELD(R, components),  VELLUMARK_FIELD(R, tasks)};
  return table;
}

const FieldTable<TaskEntry>& TaskEntry::fields() {
  using R = TaskEntry;
  static const FieldTable<R> table = {
      VELLUMARK_FIELD(R, name),       VELLUMARK_FIELD(R, description),
      VELLUMARK_FIELD(R, group_description), VELLUMARK_FIELD(R, flags),
      VELLUMARK_FIELD(R, types),      VELLUMARK_FIELD(R, components),
      VELLUMARK_FIELD(R, tasks)};
  return table;
}

const FieldTable<Project>& Project::fields() {
  using R = Project;
  static const FieldTable<R> table = {
      VELLUMARK_FIELD(R, schema_version),
      VELLUMARK_FIELD(R, app_name),
      VELLUMARK_FIELD(R, app_version),
      VELLUMARK_FIELD(R, app_id),
      VELLUMARK_FIELD(R, publisher),
      VELLUMARK_FIELD(R, publisher_url),
      VELLUMARK_FIELD(R, support_url),
      VELLUMARK_FIELD(R, updates_url),
      VELLUMARK_FIELD(R, default_dir),
      VELLUMARK_FIELD(R, default_group),
      VELLUMARK_FIELD(R, group_description),
      VELLUMARK_FIELD(R, main_executable),
      VELLUMARK_FIELD(R, privileges),
      VELLUMARK_FIELD(R, privileges_overrides_allowed),
      VELLUMARK_FIELD(R, architectures_allowed),
      VELLUMARK_FIELD(R, architectures_install_mode),
      VELLUMARK_FIELD(R, min_version),
      VELLUMARK_FIELD(R, uninstallable),
      VELLUMARK_FIELD(R, close_applications),
      VELLUMARK_FIELD(R, restart_applications),
      VELLUMARK_FIELD(R, wizard_style),
      VELLUMARK_FIELD(R, disable_program_group_page),
      VELLUMARK_FIELD(R, disable_ready_page),
      VELLUMARK_FIELD(R, allow_no_icons),
      VELLUMARK_FIELD(R, setup_icon_file),
      VELLUMARK_FIELD(R, wizard_image_file),
      VELLUMARK_FIELD(R, wizard_small_image_file),
      VELLUMARK_FIELD(R, license_file),
      VELLUMARK_FIELD(R, info_before_file),
      VELLUMARK_FIELD(R, info_after_file),
      VELLUMARK_FIELD(R, installer_launch_sound),
      VELLUMARK_FIELD(R, installer_complete_sound),
      VELLUMARK_FIELD(R, output_dir),
      VELLUMARK_FIELD(R, output_base_filename),
      VELLUMARK_FIELD(R, compression),
      VELLUMARK_FIELD(R, compression_threads),
      VELLUMARK_FIELD(R, solid_compression),
      VELLUMARK_FIELD(R, disk_spanning),
      VELLUMARK_FIELD(R, slices_per_disk),
      VELLUMARK_FIELD(R, use_setup_ldr),
      VELLUMARK_FIELD(R, create_desktop_shortcut),
      VELLUMARK_FIELD(R, launch_after_install),
      VELLUMARK_FIELD(R, iscc_path),
      VELLUMARK_FIELD(R, build_profile),
      VELLUMARK_FIELD(R, verbose_build),
      VELLUMARK_FIELD(R, preprocessor_defines),
      VELLUMARK_FIELD(R, script_defines),
      VELLUMARK_FIELD(R, sign_enabled),
      VELLUMARK_FIELD(R, sign_tool_name),
      VELLUMARK_FIELD(R, sign_command),
      VELLUMARK_FIELD(R, signed_uninstaller),
      VELLUMARK_FIELD(R, sign_retry_count),
      VELLUMARK_FIELD(R, sign_retry_delay),
      VELLUMARK_FIELD(R, files),
      VELLUMARK_FIELD(R, shortcuts),
      VELLUMARK_FIELD(R, registry),
      VELLUMARK_FIELD(R, run),
      VELLUMARK_FIELD(R, uninstall_run),
      VELLUMARK_FIELD(R, install_delete),
      VELLUMARK_FIELD(R, uninstall_delete),
      VELLUMARK_FIELD(R, languages),
      VELLUMARK_FIELD(R, types),
      VELLUMARK_FIELD(R, components),
      VELLUMARK_FIELD(R, tasks),
      VELLUMARK_FIELD(R, custom_setup_directives),
      VELLUMARK_FIELD(R, custom_iss_sections),
      VELLUMARK_FIELD(R, code_section),
      VELLUMARK_FIELD(R, preserved_section_lines),
      VELLUMARK_FIELD(R, project_notes),
      VELLUMARK_FIELD(R, paths_relative_to_project)};
  return table;
}

#undef VELLUMARK_FIELD

// ---- Errors of the by-name access ----

void throw_unknown_field(std::string_view record, std::string_view name) {
  throw MissingKeyError(std::string(record) + " has no field " + std::string(name) + ".");
}

void throw_not_scalar(std::string_view name) {
  throw BadArgumentError("Field " + std::string(name) + " holds a list or mapping, not a single value.");
}

void throw_wrong_kind(std::string_view name) {
  throw BadArgumentError("Field " + std::string(name) + " was given a value of another kind.");
}

// ---- Application id and templates ----

std::string new_app_id() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    // The system's generator is the fallback; an application id needs to be unique, not secret.
    std::random_device device;
    for (auto& b : bytes) b = static_cast<unsigned char>(device());
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  char text[41];
  std::snprintf(text, sizeof text,
                "{{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}}",
                bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7],
                bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14],
                bytes[15]);
  return text;
}

Project Project::from_template(std::string_view name) {
  Project project;
  if (name == "Portable app") {
    project.privileges = "lowest";
    project.default_dir = "{localappdata}\\Programs\\My Application";
    project.create_desktop_shortcut = false;
    project.registry.clear();
  } else if (name == "Per-user desktop app") {
    project.privileges = "lowest";
    project.default_dir = "{localappdata}\\Programs\\My Application";
  } else if (name == "64-bit desktop app") {
    project.architectures_allowed = "x64compatible";
    project.architectures_install_mode = "x64compatible";
  } else if (name == "Mixed 32 and 64-bit app") {
    project.architectures_allowed = "x86compatible x64compatible";
    project.architectures_install_mode.clear();
  }
  return project;
}

}  // namespace vellumark
