#pragma once
// The installer project record, its eight entry records, their field tables and the templates.
//
// Records are plain aggregates: make them with designated initialisers
// (`FileEntry{.source = "bin", .recursive = true}`), copy them as values (copies are deep) and
// compare them with ==. Each record also has a static, ordered field table, `R::fields()`, so
// the project file, the entry editor and duplication work through names and kinds instead of
// lists of names written by hand. Every member has an explicit initialiser, even `{}`, so that
// designated initialisers may leave any field out without a missing-initialiser warning.
#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "model/app_info.h"

namespace vellumark {

/// The kind of a record field.
enum class FieldKind { Text, Boolean, WholeNumber, EntryList, LinesMapping };

/// Section name to lines, keeping the order in which sections were first added.
/// Equality is that of a mapping: same keys with the same lines, whatever the order.
class LinesMapping {
 public:
  using Item = std::pair<std::string, std::vector<std::string>>;
  using const_iterator = std::vector<Item>::const_iterator;
  using iterator = std::vector<Item>::iterator;

  /// The lines of `key`, or nullptr when absent.
  const std::vector<std::string>* find(std::string_view key) const;
  std::vector<std::string>* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  /// The lines of `key`; an absent key is appended with no lines.
  std::vector<std::string>& operator[](std::string_view key);
  /// The lines of `key`; throws MissingKeyError when absent.
  const std::vector<std::string>& at(std::string_view key) const;
  /// Sets the lines of `key`, keeping its place when present, else appending it.
  void set(std::string_view key, std::vector<std::string> lines);
  /// Removes `key`; returns whether it was there.
  bool erase(std::string_view key);
  void clear() { items_.clear(); }

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }

  friend bool operator==(const LinesMapping& a, const LinesMapping& b);

 private:
  std::vector<Item> items_{};
};

struct FileEntry;
struct ShortcutEntry;
struct RegistryEntry;
struct RunEntry;
struct DeleteEntry;
struct LanguageEntry;
struct NameDescriptionEntry;
struct TaskEntry;

/// Where a field lives in record `R`: one pointer to member per kind (and per entry type).
template <class R>
using FieldMember =
    std::variant<std::string R::*, bool R::*, std::int64_t R::*, std::vector<FileEntry> R::*,
                 std::vector<ShortcutEntry> R::*, std::vector<RegistryEntry> R::*,
                 std::vector<RunEntry> R::*, std::vector<DeleteEntry> R::*,
                 std::vector<LanguageEntry> R::*, std::vector<NameDescriptionEntry> R::*,
                 std::vector<TaskEntry> R::*, LinesMapping R::*>;

/// One row of a record's field table.
template <class R>
struct FieldInfo {
  std::string_view name;
  FieldKind kind;
  FieldMember<R> member;
};

/// The table type returned by `R::fields()`.
template <class R>
using FieldTable = std::vector<FieldInfo<R>>;

/// The value of a scalar field (text, boolean or whole number), for access by name.
using FieldValue = std::variant<std::string, bool, std::int64_t>;

/// A new application id: "{{" + random version-4 UUID in upper case + "}}" (40 characters).
std::string new_app_id();

/// One [Files] entry.
struct FileEntry {
  std::string source{};
  std::string destination = "{app}";
  std::string flags = "ignoreversion";
  std::string tasks{};
  std::string components{};
  std::string check{};
  bool recursive = false;
  std::string sign_mode = "Do not sign";

  static constexpr std::string_view record_name = "FileEntry";
  static const FieldTable<FileEntry>& fields();
  friend bool operator==(const FileEntry&, const FileEntry&) = default;
};

/// One [Icons] entry.
struct ShortcutEntry {
  std::string name{};
  std::string filename = "{app}\\MyProgram.exe";
  std::string location = "{autoprograms}";
  std::string parameters{};
  std::string working_dir = "{app}";
  std::string icon_filename{};
  std::string tasks{};
  std::string components{};

  static constexpr std::string_view record_name = "ShortcutEntry";
  static const FieldTable<ShortcutEntry>& fields();
  friend bool operator==(const ShortcutEntry&, const ShortcutEntry&) = default;
};

/// One [Registry] entry.
struct RegistryEntry {
  std::string root = "HKCU";
  std::string subkey{};
  std::string value_type = "string";
  std::string value_name{};
  std::string value_data{};
  std::string flags{};
  std::string tasks{};
  std::string components{};

  static constexpr std::string_view record_name = "RegistryEntry";
  static const FieldTable<RegistryEntry>& fields();
  friend bool operator==(const RegistryEntry&, const RegistryEntry&) = default;
};

/// One [Run] or [UninstallRun] entry.
struct RunEntry {
  std::string filename{};
  std::string parameters{};
  std::string working_dir{};
  std::string description{};
  std::string flags{};
  std::string status_message{};
  std::string tasks{};
  std::string components{};

  static constexpr std::string_view record_name = "RunEntry";
  static const FieldTable<RunEntry>& fields();
  friend bool operator==(const RunEntry&, const RunEntry&) = default;
};

/// One [InstallDelete] or [UninstallDelete] entry.
struct DeleteEntry {
  std::string entry_type = "files";
  std::string name{};

  static constexpr std::string_view record_name = "DeleteEntry";
  static const FieldTable<DeleteEntry>& fields();
  friend bool operator==(const DeleteEntry&, const DeleteEntry&) = default;
};

/// One [Languages] entry.
struct LanguageEntry {
  std::string name = "english";
  std::string messages_file = "compiler:Default.isl";
  std::string license_file{};
  std::string info_before_file{};
  std::string info_after_file{};
  std::string installer_launch_sound{};
  std::string installer_complete_sound{};

  static constexpr std::string_view record_name = "LanguageEntry";
  static const FieldTable<LanguageEntry>& fields();
  friend bool operator==(const LanguageEntry&, const LanguageEntry&) = default;
};

/// One [Types] or [Components] entry.
struct NameDescriptionEntry {
  std::string name{};
  std::string description{};
  std::string flags{};
  std::string types{};
  std::string components{};
  std::string tasks{};

  static constexpr std::string_view record_name = "NameDescriptionEntry";
  static const FieldTable<NameDescriptionEntry>& fields();
  friend bool operator==(const NameDescriptionEntry&, const NameDescriptionEntry&) = default;
};

/// One [Tasks] entry.
struct TaskEntry {
  std::string name{};
  std::string description{};
  std::string group_description{};
  std::string flags{};
  std::string types{};
  std::string components{};
  std::string tasks{};

  static constexpr std::string_view record_name = "TaskEntry";
  static const FieldTable<TaskEntry>& fields();
  friend bool operator==(const TaskEntry&, const TaskEntry&) = default;
};

/// The installer project. Member names are the project-file keys, in file order.
struct Project {
  std::int64_t schema_version = PROJECT_SCHEMA_VERSION;
  std::string app_name = "My Application";
  std::string app_version = "1.0.0";
  std::string app_id = new_app_id();
  std::string publisher{};
  std::string publisher_url{};
  std::string support_url{};
  std::string updates_url{};
  std::string default_dir = "{autopf}\\My Application";
  std::string default_group = "My Application";
  std::string group_description{};
  std::string main_executable{};
  std::string privileges = "admin";
  std::string privileges_overrides_allowed{};
  std::string architectures_allowed = "x64compatible";
  std::string architectures_install_mode = "x64compatible";
  std::string min_version{};
  bool uninstallable = true;
  bool close_applications = true;
  bool restart_applications = true;
  std::string wizard_style = "modern";
  std::string disable_program_group_page = "auto";
  bool disable_ready_page = false;
  bool allow_no_icons = true;
  std::string setup_icon_file{};
  std::string wizard_image_file{};
  std::string wizard_small_image_file{};
  std::string license_file{};
  std::string info_before_file{};
  std::string info_after_file{};
  std::string installer_launch_sound{};
  std::string installer_complete_sound{};
  std::string output_dir = "Output";
  std::string output_base_filename = "setup";
  std::string compression = "lzma2";
  std::string compression_threads = "auto";
  bool solid_compression = true;
  bool disk_spanning = false;
  std::int64_t slices_per_disk = 1;
  bool use_setup_ldr = true;
  bool create_desktop_shortcut = true;
  bool launch_after_install = true;
  std::string iscc_path{};
  std::string build_profile = "Release";
  bool verbose_build = false;
  std::string preprocessor_defines{};
  std::string script_defines{};
  bool sign_enabled = false;
  std::string sign_tool_name = "MSSIGN";
  std::string sign_command = "signtool.exe sign /a /fd SHA256 $f";
  bool signed_uninstaller = true;
  std::int64_t sign_retry_count = 2;
  std::int64_t sign_retry_delay = 500;
  std::vector<FileEntry> files{};
  std::vector<ShortcutEntry> shortcuts{};
  std::vector<RegistryEntry> registry{};
  std::vector<RunEntry> run{};
  std::vector<RunEntry> uninstall_run{};
  std::vector<DeleteEntry> install_delete{};
  std::vector<DeleteEntry> uninstall_delete{};
  std::vector<LanguageEntry> languages = {LanguageEntry{}};
  std::vector<NameDescriptionEntry> types{};
  std::vector<NameDescriptionEntry> components{};
  std::vector<TaskEntry> tasks{};
  std::string custom_setup_directives{};
  std::string custom_iss_sections{};
  std::string code_section{};
  LinesMapping preserved_section_lines{};
  std::string project_notes{};
  bool paths_relative_to_project = false;

  static constexpr std::string_view record_name = "Project";
  static const FieldTable<Project>& fields();
  friend bool operator==(const Project&, const Project&) = default;

  /// A new project with the preset of template `name` applied; unknown names give the defaults.
  static Project from_template(std::string_view name);

  /// The dictionary form: the 70 fields in order as JSON values (a separate copy).
  nlohmann::ordered_json to_dict() const;
  /// A project from its dictionary form, migrating older schema versions. Throws
  /// ConversionError for an unreadable "schema_version" and BadArgumentError (naming the key)
  /// for an entry element that is not an object, an unknown entry key or a value of the
  /// wrong JSON type.
  static Project from_dict(const nlohmann::ordered_json& data);
  /// Writes the project file at Windows path `path` with a fresh integrity record, after
  /// keeping a non-empty previous file (not an autosave) as backup_path(path). A file that may
  /// not be replaced (a read-only one) is refused before its backup is touched. Returns the
  /// bytes_digest of what it wrote.
  std::string save(const std::string& path) const;
  /// What loading does where the system says that nothing is at the path.
  enum class WhenMissing {
    NewProject,  ///< a default project without languages
    Fail,        ///< the OsError of reading it: a file the user chose is never a blank project
  };
  /// Reads and checks the project file at Windows path `path`. A path where the system cannot
  /// tell whether anything is there (a folder on the way that may not be searched, a link loop)
  /// fails as reading it does, whatever `when_missing` says. `read_digest`, when given, takes the
  /// bytes_digest of what was read (left as it is when nothing was there to read).
  static Project load(const std::string& path, WhenMissing when_missing = WhenMissing::NewProject,
                      std::string* read_digest = nullptr);
};

/// The backup of the project file at Windows path `path`: beside it, its name with ".bak"
/// appended; a name too long for that takes the start of the name that fits, "~" and sixteen
/// hexadecimal digits of a digest of the whole name before ".bak" (fitted_file_name).
std::string backup_path(const std::string& path);

/// The template names offered to the user, in the order they are offered.
inline constexpr std::array<std::string_view, 5> TEMPLATES = {
    "Standard desktop app", "64-bit desktop app", "Per-user desktop app", "Portable app",
    "Mixed 32 and 64-bit app"};

// ---- Generic access through the field tables ----

/// The row of field `name` in `R`'s table, or nullptr.
template <class R>
const FieldInfo<R>* find_field(std::string_view name) {
  for (const auto& f : R::fields())
    if (f.name == name) return &f;
  return nullptr;
}

/// The field names of `R` in declaration order.
template <class R>
std::vector<std::string_view> field_names() {
  std::vector<std::string_view> names;
  for (const auto& f : R::fields()) names.push_back(f.name);
  return names;
}

/// Calls `fn` with a reference to the member that `field` names in `record` (std::string&,
/// bool&, std::int64_t&, std::vector<SomeEntry>& or LinesMapping&; const for a const record).
template <class R, class F>
decltype(auto) visit_field(R& record, const FieldInfo<std::remove_const_t<R>>& field, F&& fn) {
  return std::visit([&](auto member) -> decltype(auto) { return fn(record.*member); },
                    field.member);
}

namespace detail {
[[noreturn]] void throw_unknown_field(std::string_view record, std::string_view name);
[[noreturn]] void throw_not_scalar(std::string_view name);
[[noreturn]] void throw_wrong_kind(std::string_view name);
}  // namespace detail

/// Reads scalar field `name`. Throws MissingKeyError for an unknown name and
/// BadArgumentError for a list or mapping field.
template <class R>
FieldValue get_field(const R& record, std::string_view name) {
  const auto* f = find_field<R>(name);
  if (!f) detail::throw_unknown_field(R::record_name, name);
  return visit_field(record, *f, [&](const auto& value) -> FieldValue {
    using T = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                  std::is_same_v<T, std::int64_t>)
      return value;
    else
      detail::throw_not_scalar(name);
  });
}

/// Writes scalar field `name`. Throws MissingKeyError for an unknown name and
/// BadArgumentError when the value's kind is not the field's.
template <class R>
void set_field(R& record, std::string_view name, const FieldValue& value) {
  const auto* f = find_field<R>(name);
  if (!f) detail::throw_unknown_field(R::record_name, name);
  visit_field(record, *f, [&](auto& member) {
    using T = std::decay_t<decltype(member)>;
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                  std::is_same_v<T, std::int64_t>) {
      if (!std::holds_alternative<T>(value)) detail::throw_wrong_kind(name);
      member = std::get<T>(value);
    } else {
      detail::throw_not_scalar(name);
    }
  });
}

}  // namespace vellumark
