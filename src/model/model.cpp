/*
 * Holds the project record's plumbing: lookups in LinesMapping, the per-record field tables, and
 * conversion between records and nlohmann ordered_json, including schema migration. Each record
 * type lists its members in a static FieldTable, and every generic routine walks that table
 * through visit_field: record_to_json, entry_from_json, from_dict and write_members. Saving
 * streams the indented file text straight from the record into atomic_write_pieces while another
 * task hashes the compact, key-sorted canonical text for the integrity record. When any text is
 * not UTF-8, saving instead goes through to_dict, attach_integrity and format_json. Loading reads
 * the JSON, verifies its integrity record, drops that key and rebuilds the record through
 * from_dict.
 */
#include "model/model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "model/json_writer.h"
#include "model/project_integrity.h"
#include "model/storage.h"
#include "platform/crypto.h"
#include "platform/errors.h"
#include "platform/file_io.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "platform/win_path.h"

namespace vellumark {

// ---- LinesMapping ----

const std::vector<std::string>* LinesMapping::find(std::string_view key) const {
  // A linear scan in insertion order that returns the first match. operator[] appends only when
  // this misses, so keys added through it stay unique.
  for (const auto& item : items_)
    if (item.first == key) return &item.second;
  return nullptr;
}

// The mutable twin of the const find. operator[] uses it to hand out a writable list.
std::vector<std::string>* LinesMapping::find(std::string_view key) {
  for (auto& item : items_)
    if (item.first == key) return &item.second;
  return nullptr;
}

std::vector<std::string>& LinesMapping::operator[](std::string_view key) {
  // An existing section is returned as it is, so its lines are never reset here.
  if (auto* lines = find(key)) return *lines;
  // A new section goes to the end with no lines, so the mapping keeps the order in which sections
  // were first named.
  items_.emplace_back(std::string(key), std::vector<std::string>{});
  return items_.back().second;
}

const std::vector<std::string>& LinesMapping::at(std::string_view key) const {
  // Unlike operator[], this never adds a section; a miss throws MissingKeyError naming the
  // section.
  if (const auto* lines = find(key)) return *lines;
  throw MissingKeyError("No preserved lines for section " + std::string(key) + ".");
}

// Through operator[], an existing key keeps its position and only its lines are replaced; a new
// key is appended.
void LinesMapping::set(std::string_view key, std::vector<std::string> lines) {
  (*this)[key] = std::move(lines);
}

bool LinesMapping::erase(std::string_view key) {
  // Only the first matching item is removed, which is every match while keys are unique.
  auto it = std::find_if(items_.begin(), items_.end(),
                         [&](const Item& item) { return item.first == key; });
  if (it == items_.end()) return false;
  items_.erase(it);
  return true;
}

// The order of sections does not count: {A:[x], B:[]} equals {B:[], A:[x]}. With equal sizes and
// unique keys, finding each of a's keys in b with equal lines proves both hold the same set.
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
  // Any member type other than these four is taken to be a list of entry records.
  if constexpr (std::is_same_v<T, std::string>)
    return FieldKind::Text;
  else if constexpr (std::is_same_v<T, bool>)
    return FieldKind::Boolean;
  else if constexpr (std::is_same_v<T, std::int64_t>)
    return FieldKind::WholeNumber;
  else if constexpr (std::is_same_v<T, LinesMapping>)
    return FieldKind::LinesMapping;
  else
    return FieldKind::EntryList;
}

template <class R, class T>
FieldInfo<R> field(std::string_view name, T R::*member) {
  // One table row: the member's name, its kind derived from its C++ type, and the pointer to the
  // member itself.
  return FieldInfo<R>{name, kind_of<T>(), member};
}

}  // namespace

// The member's own spelling is its field name, so the table cannot drift from the struct.
#define VELLUMARK_FIELD(R, m) field<R>(#m, &R::m)

// The row order here is the key order of to_dict and of the saved file; the canonical text
// re-sorts it through fields_by_name. The static table is built once, on first use.
const FieldTable<FileEntry>& FileEntry::fields() {
  using R = FileEntry;
  static const FieldTable<R> table = {
      VELLUMARK_FIELD(R, source),    VELLUMARK_FIELD(R, destination), VELLUMARK_FIELD(R, flags),
      VELLUMARK_FIELD(R, tasks),     VELLUMARK_FIELD(R, components),  VELLUMARK_FIELD(R, check),
      VELLUMARK_FIELD(R, recursive), VELLUMARK_FIELD(R, sign_mode)};
  return table;
}

const FieldTable<ShortcutEntry>& ShortcutEntry::fields() {
  using R = ShortcutEntry;
  static const FieldTable<R> table = {
      VELLUMARK_FIELD(R, name),        VELLUMARK_FIELD(R, filename),
      VELLUMARK_FIELD(R, location),    VELLUMARK_FIELD(R, parameters),
      VELLUMARK_FIELD(R, working_dir), VELLUMARK_FIELD(R, icon_filename),
      VELLUMARK_FIELD(R, tasks),       VELLUMARK_FIELD(R, components)};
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
  static const FieldTable<R> table = {VELLUMARK_FIELD(R, name),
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
  static const FieldTable<R> table = {VELLUMARK_FIELD(R, name),
                                      VELLUMARK_FIELD(R, description),
                                      VELLUMARK_FIELD(R, group_description),
                                      VELLUMARK_FIELD(R, flags),
                                      VELLUMARK_FIELD(R, types),
                                      VELLUMARK_FIELD(R, components),
                                      VELLUMARK_FIELD(R, tasks)};
  return table;
}

// This order is the order of keys in the saved project file, with schema_version first.
const FieldTable<Project>& Project::fields() {
  using R = Project;
  static const FieldTable<R> table = {VELLUMARK_FIELD(R, schema_version),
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

namespace detail {

// Raised by the by-name access when a record's table has no row with this name.
void throw_unknown_field(std::string_view record, std::string_view name) {
  throw MissingKeyError(std::string(record) + " has no field " + std::string(name) + ".");
}

// Raised when a single value is asked of a field whose kind is a list or mapping.
void throw_not_scalar(std::string_view name) {
  throw BadArgumentError("Field " + std::string(name) +
                         " holds a list or mapping, not a single value.");
}

// Raised when the value given does not match the field's kind.
void throw_wrong_kind(std::string_view name) {
  throw BadArgumentError("Field " + std::string(name) + " was given a value of another kind.");
}

}  // namespace detail

// ---- Application id and templates ----

std::string new_app_id() {
  // Sixteen random bytes, of which all but six bits stay random.
  unsigned char bytes[16];
  random_bytes(bytes, sizeof bytes);
  // The high nibble of byte 6 becomes 4; the low nibble stays random.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  // The top two bits of byte 8 become binary 10.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // printf gives braces no special meaning, so the text is "{{", 32 hex digits with four hyphens,
  // then "}}". That is 2 + 36 + 2 = 40 characters, and the terminator fills the 41st byte.
  char text[41];
  std::snprintf(
      text, sizeof text, "{{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}}",
      bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
      bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

Project Project::from_template(std::string_view name) {
  // A name that matches none of the branches gives the default record unchanged.
  Project project;
  if (name == "Portable app") {
    project.privileges = "lowest";
    project.default_dir = "{localappdata}\\Programs\\My Application";
    project.create_desktop_shortcut = false;
    // Also drops whatever registry entries the default record holds.
    project.registry.clear();
  } else if (name == "Per-user desktop app") {
    project.privileges = "lowest";
    project.default_dir = "{localappdata}\\Programs\\My Application";
  } else if (name == "64-bit desktop app") {
    project.architectures_allowed = "x64compatible";
    project.architectures_install_mode = "x64compatible";
  } else if (name == "Mixed 32 and 64-bit app") {
    project.architectures_allowed = "x86compatible x64compatible";
    // The empty text leaves the install mode unset while both architectures stay allowed.
    project.architectures_install_mode.clear();
  }
  return project;
}

// ---- Dictionary form ----

namespace {

using Json = nlohmann::ordered_json;

template <class R>
Json record_to_json(const R& record);

Json value_to_json(const std::string& value) { return value; }
Json value_to_json(bool value) { return value; }
Json value_to_json(std::int64_t value) { return value; }
Json value_to_json(const LinesMapping& mapping) {
  Json out = Json::object();
  // Sections become object keys in the mapping's own order, each holding its lines as an array of
  // strings.
  for (const auto& [section, lines] : mapping) out[section] = lines;
  return out;
}
template <class E>
Json value_to_json(const std::vector<E>& entries) {
  Json out = Json::array();
  // Each entry becomes an object through its own field table.
  for (const auto& entry : entries) out.push_back(record_to_json(entry));
  return out;
}

template <class R>
Json record_to_json(const R& record) {
  // Every field in the table is written, empty ones included, so the dictionary always has the
  // full set of keys in table order.
  Json out = Json::object();
  for (const auto& field : R::fields())
    visit_field(record, field,
                [&](const auto& value) { out[std::string(field.name)] = value_to_json(value); });
  return out;
}

// Where a value sits in the dictionary ("files[3].recursive", "preserved_section_lines.Dirs"),
// for the error that names it. Put into words only when an error is raised.
struct Where {
  // A chain of Where values on the stack: each one points to its caller's, so it must not outlive
  // that caller.
  const Where* parent;
  std::string_view key;  // the member's key, when not an element
  std::size_t index;     // the element's position, when `element`
  bool element;

  // Example: member(nullptr, "files"), then at(that, 3), then member(that, "recursive") renders as
  // "files[3].recursive".
  static Where member(const Where* parent, std::string_view key) { return {parent, key, 0, false}; }
  // Keeps the address of `list`, so `list` must stay alive while the element is read.
  static Where at(const Where& list, std::size_t index) { return {&list, {}, index, true}; }

  // Built only when an error is raised: a parent's text comes first, an element adds "[index]",
  // and a member adds "." and its key unless it is the root.
  std::string text() const {
    std::string out = parent ? parent->text() : std::string();
    if (element) return out + "[" + std::to_string(index) + "]";
    if (parent) out += '.';
    return out.append(key);
  }
};

// A hand-edited file can hold any JSON value under any key; a value of the wrong type is
// refused with the key's name instead of being guessed into the field.
[[noreturn]] void throw_bad_value(const Where& where, const char* expected) {
  // For example: The value of "files[3].recursive" must be true or false.
  throw BadArgumentError("The value of \"" + where.text() + "\" must be " + expected + ".");
}

template <class R>
R entry_from_json(const Json& element, const Where& where);

void value_from_json(const Json& value, std::string& out, const Where& where) {
  // Only a JSON string is accepted; a number or null in a text field is refused, never converted.
  if (!value.is_string()) throw_bad_value(where, "a text");
  out = value.get_ref<const std::string&>();
}
void value_from_json(const Json& value, bool& out, const Where& where) {
  // 0 and 1 are refused here; only JSON true and false count.
  if (!value.is_boolean()) throw_bad_value(where, "true or false");
  out = value.get<bool>();
}
void value_from_json(const Json& value, std::int64_t& out, const Where& where) {
  // nlohmann counts both signed and unsigned integers as integers but never fractions, so 2.0 is
  // refused.
  if (!value.is_number_integer()) throw_bad_value(where, "a whole number");
  // An unsigned value such as 9223372036854775808 is one past INT64 max and cannot be held, so it
  // is refused rather than wrapped.
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() >
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    throw_bad_value(where, "a whole number within 64 bits");
  out = value.get<std::int64_t>();
}
void value_from_json(const Json& value, LinesMapping& out, const Where& where) {
  // Must be an object whose keys are section names and whose values are lists of texts.
  if (!value.is_object()) throw_bad_value(where, "an object of line lists");
  // Filled apart and moved in only at the end, so a refused value leaves `out` as it was.
  LinesMapping mapping;
  for (auto it = value.begin(); it != value.end(); ++it) {
    // Errors name the section, for example "preserved_section_lines.Dirs".
    const Where lines_where = Where::member(&where, it.key());
    const Json& lines = it.value();
    if (!lines.is_array()) throw_bad_value(lines_where, "a list of texts");
    std::vector<std::string> texts;
    texts.reserve(lines.size());
    for (const auto& line : lines) {
      // A single non-text line refuses the whole section, and the message names the section, not
      // the line.
      if (!line.is_string()) throw_bad_value(lines_where, "a list of texts");
      texts.push_back(line.get_ref<const std::string&>());
    }
    mapping.set(it.key(), std::move(texts));
  }
  out = std::move(mapping);
}
template <class E>
void value_from_json(const Json& value, std::vector<E>& out, const Where& where) {
  if (!value.is_array()) throw_bad_value(where, "a list");
  // Built apart and moved in at the end, so a failing element leaves `out` unchanged.
  std::vector<E> entries;
  entries.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i)
    entries.push_back(entry_from_json<E>(value[i], Where::at(where, i)));
  out = std::move(entries);
}

template <class R>
R entry_from_json(const Json& element, const Where& where) {
  // Every list element must be an object; a bare string or number in the list is refused with its
  // position.
  if (!element.is_object()) throw_bad_value(where, "an object");
  // Fields absent from the element keep the default values of a new R.
  R record;
  for (auto it = element.begin(); it != element.end(); ++it) {
    const std::string& key = it.key();
    const auto* field = find_field<R>(key);
    // Unlike the top level of a project, an entry refuses any key its table lacks.
    if (!field)
      throw BadArgumentError("The entry \"" + where.text() + "\" has the unknown key \"" + key +
                             "\".");
    visit_field(record, *field,
                [&](auto& member) { value_from_json(it.value(), member, Where::member(&where, key)); });
  }
  return record;
}

const std::int64_t INT64_LIMIT = std::numeric_limits<std::int64_t>::max();

// "schema_version" as a whole number: numbers cut toward zero, booleans as 0 and 1, texts
// holding a signed decimal number. Only its order against the migration steps matters, so a
// value beyond 64 bits is clamped.
std::int64_t read_schema_version(const Json& data) {
  const auto it = data.find("schema_version");
  // A file without the key is taken to be version 1, so every migration step applies to it.
  if (it == data.end()) return 1;
  const Json& value = *it;
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    // Unsigned values above INT64 max clamp to it, which still sorts above every step.
    return v > static_cast<std::uint64_t>(INT64_LIMIT) ? INT64_LIMIT : static_cast<std::int64_t>(v);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    // 3.9 gives 3 and -3.9 gives -3. The bounds of ±9.2e18 lie inside ±2^63 (about 9.223e18), so
    // the cast below stays in range.
    const double v = std::trunc(value.get<double>());
    if (v >= 9.2e18) return INT64_LIMIT;
    if (v <= -9.2e18) return -INT64_LIMIT;
    return static_cast<std::int64_t>(v);
  }
  if (value.is_string()) {
    // Example: "  -12 " trims to "-12", the sign is taken, and the digits give 12, so the result
    // is -12.
    const std::string text = trim(value.get<std::string>());
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // A text that is empty after trimming, or that is only a sign, has no digits and is refused.
    if (i == text.size())
      throw ConversionError("The schema version \"" + value.get<std::string>() +
                            "\" is not a whole number.");
    std::int64_t version = 0;
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9')
        throw ConversionError("The schema version \"" + value.get<std::string>() +
                              "\" is not a whole number.");
      const int digit = text[i] - '0';
      // The test is true exactly when version * 10 + digit would pass INT64 max. Once clamped, the
      // value stays at the limit for every later digit.
      version = version > (INT64_LIMIT - digit) / 10 ? INT64_LIMIT : version * 10 + digit;
    }
    return negative ? -version : version;
  }
  // null, arrays and objects reach here and are refused with their JSON text.
  throw ConversionError("The schema version " + value.dump() + " is not a whole number.");
}

// Keys that older schema versions lacked, with the values they take: each step applies to
// files whose version is below `below`.
struct MigrationStep {
  // A file applies this step when its version is below this number.
  std::int64_t below;
  std::vector<std::pair<const char*, Json>> added;
};

const std::vector<MigrationStep>& migration_steps() {
  // Ordered by `below`. A version 5 file gets the keys of the steps below 6, 9 and 10:
  // paths_relative_to_project, script_defines and both installer sounds.
  static const std::vector<MigrationStep> steps = {
      {2, {{"build_profile", "Release"}, {"preprocessor_defines", ""}}},
      {3, {{"verbose_build", false}}},
      {4, {{"preserved_section_lines", Json::object()}}},
      {5, {{"project_notes", ""}}},
      {6, {{"paths_relative_to_project", false}}},
      {9, {{"script_defines", ""}}},
      {10, {{"installer_launch_sound", ""}, {"installer_complete_sound", ""}}},
  };
  return steps;
}

// An autosave file ("<name>.autosave.json") is never backed up.
bool is_autosave_name(const std::string& name) {
  // Examples: "demo.autosave.json" has the stem "demo.autosave" and matches; "demo.autosave"
  // matches by its whole name; for ".autosave" the dot at 0 makes the stem the whole name.
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  return ends_with(name, ".autosave") || ends_with(stem, ".autosave");
}

// ---- The project file written straight from the record ----

// The rows of `R`'s field table in the canonical order of keys (by code point).
template <class R>
const std::vector<const FieldInfo<R>*>& fields_by_name() {
  // Built once per record type. The pointers refer to the static field table, so they stay valid
  // for the life of the program.
  static const std::vector<const FieldInfo<R>*> rows = [] {
    std::vector<const FieldInfo<R>*> out;
    for (const auto& field : R::fields()) out.push_back(&field);
    // Field names are ASCII member spellings, so comparing their bytes gives code point order.
    std::sort(out.begin(), out.end(), [](const auto* a, const auto* b) { return a->name < b->name; });
    return out;
  }();
  return rows;
}

template <class R>
void write_members(JsonWriter& out, const R& record, bool sort_keys);

// The sort flag means nothing to a single value; it only shapes mappings and nested records.
void write_value(JsonWriter& out, const std::string& value, bool) { out.value(std::string_view(value)); }
void write_value(JsonWriter& out, bool value, bool) { out.value(value); }
void write_value(JsonWriter& out, std::int64_t value, bool) { out.value(value); }
// Section names are user text, so they go through key(), which escapes them and checks UTF-8,
// unlike the plain_key used for field names.
void write_value(JsonWriter& out, const LinesMapping& mapping, bool sort_keys) {
  std::vector<const LinesMapping::Item*> items;
  for (const auto& item : mapping) items.push_back(&item);
  if (sort_keys)
    std::sort(items.begin(), items.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  out.begin_object();
  for (const auto* item : items) {
    out.key(item->first);
    out.begin_array();
    for (const std::string& line : item->second) out.value(std::string_view(line));
    out.end_array();
  }
  out.end_object();
}
template <class E>
void write_value(JsonWriter& out, const std::vector<E>& entries, bool sort_keys) {
  // Each entry is an object whose members come from its own field table, following the same sort
  // flag.
  out.begin_array();
  for (const E& entry : entries) {
    out.begin_object();
    write_members(out, entry, sort_keys);
    out.end_object();
  }
  out.end_array();
}

template <class R>
void write_members(JsonWriter& out, const R& record, bool sort_keys) {
  const auto write = [&](const FieldInfo<R>& field) {
    // Field names are member spellings, so the escape-free plain_key writes them.
    out.plain_key(field.name);
    // Text fields, most of any project, are written without the dispatch on the field's kind.
    if (const auto* text = std::get_if<std::string R::*>(&field.member))
      return out.value(std::string_view(record.**text));
    // The other kinds go through visit_field to the write_value overload for their type.
    visit_field(record, field, [&](const auto& value) { write_value(out, value, sort_keys); });
  };
  if (sort_keys) {
    // Canonical order: keys by code point, as the digest needs.
    for (const auto* field : fields_by_name<R>()) write(*field);
  } else {
    // File order: the table's own order, as to_dict writes it.
    for (const auto& field : R::fields()) write(field);
  }
}

// The digest of the project's canonical text, made piece by piece (the text is never needed
// whole), or nothing when a text is not UTF-8.
std::optional<std::string> canonical_digest(const Project& project) {
  Sha256 digest;
  // Compact layout (indent -1), with each piece fed to the hash as the writer hands it over.
  JsonWriter canonical(-1, [&](std::string_view piece) { digest.update(piece); });
  canonical.begin_object();
  // The integrity key is not a field of Project, so the canonical text never includes it.
  write_members(canonical, project, true);
  canonical.end_object();
  // Without this, the last piece under 64 KiB would never reach the hash.
  canonical.flush();
  // Pieces hashed before a bad text was met are part of the digest too, so the whole digest is
  // discarded.
  if (!canonical.ok()) return std::nullopt;
  return digest.hex();
}

// Raised inside the write of the project file when a text is not UTF-8: the file is then left
// as it was and the route through the JSON tree reports the error.
struct TextNotUtf8 {};

// Writes into `file` (an indented writer) the file Project::save writes,
// format_json(attach_integrity(to_dict())), but from the record, without the JSON trees and
// the sorted copy in between. The digest is needed only at the end, so it is waited for there.
void write_project_file(JsonWriter& file, const Project& project,
                        std::future<std::optional<std::string>>& digest) {
  file.begin_object();
  // The indented file keeps the field table's order, unlike the sorted canonical text.
  write_members(file, project, false);
  // Blocks until the canonical task ends, or runs it here when it was deferred.
  const std::optional<std::string> hex = digest.get();
  // Both texts hold the same values, so neither or both met one that is not UTF-8.
  if (!hex || !file.ok()) throw TextNotUtf8{};
  // The integrity record comes last, after every field. It goes through key() because its name is
  // not one of the field table's rows.
  file.key(INTEGRITY_KEY);
  // Written in the integrity record's own key order, with nothing sorted.
  write_json(file, integrity_record(*hex), false);
  file.end_object();
  file.final_line_feed();
}

}  // namespace

// Keys follow Project::fields() order and every field is present.
nlohmann::ordered_json Project::to_dict() const { return record_to_json(*this); }

Project Project::from_dict(const nlohmann::ordered_json& data) {
  // A top-level array, string or number is refused before anything else is read.
  if (!data.is_object()) throw BadArgumentError("A project must be a JSON object.");
  // Read from the file as it is, so the version decides which migration steps fill missing keys.
  const std::int64_t version = read_schema_version(data);
  // The value of each key as the migrated copy of `data` would hold it, without the copy: the
  // file's own, else the value the first step that applies adds, else none. The version itself
  // becomes the current one.
  const auto migrated = [&](std::string_view key) -> const Json* {
    // A key the file holds wins over any migration default, even when it is older than the step.
    if (const auto it = data.find(std::string(key)); it != data.end()) return &*it;
    for (const auto& step : migration_steps()) {
      // Steps for versions the file already has are skipped; the first applying step that adds the
      // key supplies its value.
      if (version >= step.below) continue;
      for (const auto& [added, value] : step.added)
        if (key == added) return &value;
    }
    return nullptr;
  };
  // Built once. Whatever the file says, the loaded record takes the current schema version.
  static const Json current_version = PROJECT_SCHEMA_VERSION;
  static const Json no_entries = Json::array();

  Project project;
  // Lists first, each always replaced: an absent list is an empty one, so a file without
  // "languages" has no language entry.
  for (const auto& field : fields()) {
    if (field.kind != FieldKind::EntryList) continue;
    const Json* value = migrated(field.name);
    const Where where = Where::member(nullptr, field.name);
    visit_field(project, field,
                [&](auto& member) { value_from_json(value ? *value : no_entries, member, where); });
  }
  for (const auto& field : fields()) {
    if (field.kind == FieldKind::EntryList) continue;
    const Json* value = field.name == "schema_version" ? &current_version : migrated(field.name);
    // A missing scalar key with no migration default keeps the default record's value.
    if (!value) continue;
    const Where where = Where::member(nullptr, field.name);
    visit_field(project, field, [&](auto& member) { value_from_json(*value, member, where); });
  }
  return project;
}

std::string backup_path(const std::string& path) {
  const WinPath project = WinPath::parse(path);
  // fitted_file_name chooses the backup's file name in the project's folder.
  const std::string name = fitted_file_name(project.parent().str(), project.name(), ".bak");
  // When the fitted name is just the name plus ".bak", the caller's own spelling of the path is
  // kept; otherwise the fitted name is joined to the parent folder.
  return name == project.name() + ".bak" ? path + ".bak" : project.parent().join(name).str();
}

std::string Project::save(const std::string& path) const {
  // Once the file is known to be one that may be replaced: a read-only file keeps its backup.
  const auto previous_kept_as = [&]() -> std::optional<std::string> {
    // Only an existing, non-empty file that is not an autosave gets a backup path; otherwise the
    // previous file is not kept.
    if (path_exists(path) && file_size(path) > 0 && !is_autosave_name(WinPath::parse(path).name()))
      return backup_path(path);
    return std::nullopt;
  };
  // The digest is made on a thread of its own while the file text is made and written (or,
  // when no thread can be had, at its first use); the future's end waits for it on every path
  // out of here, so the record outlives its reading.
  std::future<std::optional<std::string>> digest = std::async(
      std::launch::async | std::launch::deferred, [this] { return canonical_digest(*this); });
  try {
    // The file text goes to the file as it is made; it is never held whole either.
    Sha256 written;
    // The file text goes to the sink piece by piece, and the previous file is kept under the name
    // previous_kept_as gives.
    atomic_write_pieces(
        path,
        [&](const TextSink& sink) {
          JsonWriter file(2, [&](std::string_view piece) {
            // The hash is updated before the sink, so it covers exactly the bytes handed to the
            // file.
            written.update(piece);
            sink(piece);
          });
          write_project_file(file, *this, digest);
          // Hands the last piece, under 64 KiB, to the hash and the file; without it the file
          // would be cut short.
          file.flush();
        },
        previous_kept_as);
    // The SHA-256 hex of the bytes written, which the fallback matches with bytes_digest of its
    // text.
    return written.hex();
  } catch (const TextNotUtf8&) {
    // The digest's future has already been read by the time TextNotUtf8 is thrown, so this route
    // makes its own text and digest.
    const std::string text = format_json(attach_integrity(to_dict()));  // fails as the dump fails
    atomic_write_text(path, text);
    return bytes_digest(text);
  }
}

Project Project::load(const std::string& path, WhenMissing when_missing, std::string* read_digest) {
  // Only WhenMissing::Fail goes through read_json_file; the other choice calls read_json with no
  // fallback value. Both fill `read_digest`.
  Json data = when_missing == WhenMissing::Fail ? read_json_file(path, read_digest)
                                                : read_json(path, std::nullopt, read_digest);
  const IntegrityResult integrity = verify_integrity(data);
  // A failed check throws with the verifier's message, so no record is built.
  if (!integrity.valid) throw InvalidValueError(integrity.message);
  // The integrity key is removed before from_dict, so the record never holds it.
  data.erase(INTEGRITY_KEY);
  return from_dict(data);
}

}  // namespace vellumark
