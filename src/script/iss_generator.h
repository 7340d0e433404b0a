#pragma once
// Turns a Project into the complete text of an Inno Setup script. Pure: reads only the
// project, never changes it, never fails; equal projects give equal texts.
#include <initializer_list>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/model.h"
#include "script/script_defines.h"

namespace vellumark {

/// The script text: LF line ends, exactly one final LF. The caller picks the encoding (the
/// program writes UTF-8 with a byte-order mark).
std::string generate(const Project& p);

/// `value` in double quotes, inner double quotes doubled; nothing else escaped. The text of an
/// inline preprocessor expression ("{#...}") is written as it stands: the preprocessor expands
/// it before the compiler reads the quotes, so its own quotes must not be doubled.
std::string quote(std::string_view value);

/// The custom script text split before its first section header that is outside any
/// conditional block: the lines before it (trimmed), which the script writes before [Setup],
/// and the rest (trimmed), written after the entry sections.
std::pair<std::string_view, std::string_view> split_custom_head(std::string_view custom_text);

/// Steps `place` over the next line of the custom script text; true, without stepping, when the
/// text's head ends before that line (split_custom_head): it is a section header outside any
/// conditional block.
bool ends_custom_head(DirectivePlace& place, std::string_view line);

/// True when text kept as written may leave the compiler in another section than the one it
/// starts in: it holds a section header, or a preprocessor line that brings or writes lines (an
/// #include, an #emit, an #insert...). What the generator writes after such text starts in a
/// section it opens itself: a line of its own in the section an included file left open (a ";"
/// comment in [Code], say) would not mean what it means.
bool may_leave_section(std::string_view text);

/// The [Setup] directive lines that the script writes from the project's fields, as key and value,
/// in the order written.
std::vector<std::pair<std::string, std::string>> field_directives(const Project& p);

/// "yes" or "no".
std::string yes_no(bool value);

/// The keys (lower case) of the directives among custom [Setup] lines. Such a line wins over
/// the field of its key, whose own line the script then leaves out (the compiler refuses a
/// directive given twice); lines inside a conditional block count too, since the field's line
/// would apply whatever the condition.
std::set<std::string, std::less<>> custom_directive_keys(std::string_view custom);
/// The keys (lower case) of the directives in the [Setup] sections of the custom script text
/// (conditional lines included). The script writes such a key's field only where none of those
/// lines gives it, for the same reason.
std::set<std::string, std::less<>> custom_section_setup_keys(std::string_view custom_text);

/// Keys whose values are written bare, unless the value holds a ";" or a double quote outside
/// its inline expressions, or starts or ends with a blank or tab; every other value goes
/// through `quote`.
inline constexpr std::string_view RAW_FIELDS[] = {"Check", "Tasks",     "MinVersion",
                                                  "Types", "Components", "Root",
                                                  "Flags", "Languages", "ValueType"};
/// True when `key` is one of RAW_FIELDS.
constexpr bool is_raw_field(std::string_view key) {
  for (std::string_view raw : RAW_FIELDS)
    if (raw == key) return true;
  return false;
}

/// One key and value of an entry line.
struct EntryPart {
  std::string_view key;
  std::string_view value;
  /// The value is written bare: is_raw_field(key), worked out where the part is made, so that
  /// for a key written in the code the compiler can find it once and for all.
  bool raw = is_raw_field(key);
};
/// The entry line "Key: value; Key: value", leaving out pairs whose value is empty; the empty
/// text when every value is.
std::string entry_fields(std::span<const EntryPart> parts);
std::string entry_fields(std::initializer_list<EntryPart> parts);
/// The entry line of `parts` appended to `out` (nothing when every value is empty).
void append_entry_fields(std::string& out, std::span<const EntryPart> parts);
void append_entry_fields(std::string& out, std::initializer_list<EntryPart> parts);
/// `line`, then "; " and the entry line of `parts` when that is not empty.
std::string add_optional(std::string_view line, std::initializer_list<EntryPart> parts);

/// The canonical entry section names, in the order the script writes them.
inline constexpr std::string_view ENTRY_SECTIONS[] = {
    "Languages", "Types",    "Components", "Tasks", "Files", "Icons",
    "Registry",  "Run",      "UninstallRun", "InstallDelete", "UninstallDelete"};
/// Written above the lines an import kept unchanged.
inline constexpr std::string_view PRESERVED_COMMENT = "; Imported lines preserved unchanged";
/// Written above the custom sections of the advanced content.
inline constexpr std::string_view CUSTOM_CONTENT_COMMENT = "; Preserved or custom ISS content";
/// Appends PRESERVED_COMMENT and the kept lines of `section` when there are any. Lines are
/// taken from every key of `preserved_section_lines` that equals `section` when trimmed and
/// compared without regard to letter case (section names ignore case in Inno Setup), in the
/// mapping's order.
void append_preserved(std::vector<std::string>& out, const Project& project,
                      std::string_view section);

// ---- The installer sound support that generate writes into [Files] and [Code] ----

/// First and last line of the sound-support block; the importer finds the block by them.
inline constexpr std::string_view SOUND_BLOCK_BEGIN = "{ VMK_GENERATED_SOUND_SUPPORT_BEGIN }";
inline constexpr std::string_view SOUND_BLOCK_END = "{ VMK_GENERATED_SOUND_SUPPORT_END }";
/// Flags of the [Files] line that packs a sound file without installing it.
inline constexpr std::string_view SOUND_FILE_FLAGS = "dontcopy noencryption";

/// The Pascal code that extracts and plays the installer sounds (LF-joined, no final LF), or
/// the empty text when neither sound field yields a base name.
std::string _generated_sound_code(const Project& p);
/// A Pascal string literal: `value` in single quotes, inner single quotes doubled.
std::string _pascal_quote(std::string_view value);
/// The part after the last "/" or "\" (the whole value without one; empty when it ends in one).
std::string _sound_basename(std::string_view value);
/// _sound_basename as a view into `value`.
std::string_view sound_basename_view(std::string_view value);

}  // namespace vellumark
