#pragma once
// Import of an existing Inno Setup script into a new project. What the program can edit is
// mapped ([Setup] directives, #define lines, [Code], the entries of the eleven entry sections,
// the generated sound-support block); everything else is kept as text in the project's
// advanced content so that generating the script writes it back. Reads the script and, for what
// they do, the files it includes; writes nothing, shows nothing.
//
// Beyond the line-by-line rules: every [Code] section is kept (in order); an entry section
// holding a preprocessor line other than #define (#ifdef, #endif, #include, #for ...) is kept
// as written, all its lines in order, and so are later sections of its name; a line of an
// entry section without any "name: value" part is kept verbatim under its section with a
// warning instead of becoming an entry of defaults; outside [Code] a line ending in a blank or
// tab and "\" is joined with the next, as the preprocessor does. A script that is not UTF-8
// is read as Inno Setup reads it: UTF-16 after its byte-order mark, otherwise in the system's
// ANSI code page, and the report says so.
//
// The generated script must mean what the script meant. What the script does not set takes the
// compiler's default (not a new project's preset), and nothing is added that it did not have.
// The script is read once into classified lines (script_lines.h) and mapped from them. A
// #define moves to the project's defines only when nothing but #define lines precede it outside
// a condition and its name is defined nowhere else; one that stays holds those after it in
// their places. A conditional block stays whole in its place (in [Setup] among the custom
// directives, across section headers among the custom sections, wherever it opens, [Code]
// included); later parts of the sections such a block holds stay after it among the custom
// sections, and [Code] before code in it stays before it. Lines before the first section stay
// before [Setup]; inline expressions ("{#...}") pass unchanged; a yes/no directive with another
// value stays as written; an entry line whose bare parameter (Check, Flags, ...) was quoted
// around an inline expression stays as written. When files are included after [Setup], the
// directives the generated script adds are tested after them. The generated script writes its
// blocks in a fixed order, so a rule of position follows: a line that reads a preprocessor name
// (or a [Setup] directive, through SetupSetting) keeps every line that changes it on the same
// side, and the lines that change a name keep their order; where the generated order would
// break that, the line or its section stays in its place (a #define where it stands, a
// directive among the custom ones, a section among the custom sections), or a #define of [Code]
// that later sections use goes to the defines; of a [Setup] that the import maps, only the line
// and the lines after it stay in place. An #include line does what the lines of its file do; one
// whose file the import did not read may change every name, and with it, or with one whose file
// holds sections of its own, every part of the script keeps its side of the line. The report
// names what the generated script still says otherwise (a URL fall-back, signing left off, a
// value that may differ), every part it kept as written or in its place, with the reason, and
// every file it did not read, with the reason (the system's own, where it gave one). A line that
// changes how the preprocessor reads the lines after it (is_option_directive: #pragma
// parseroption, #pragma inlinestart, #pragma include, #insert ...), or an #include of a file
// holding one, counts as a change that every line reads: no line moves across it, and a #define
// after it never goes to the top. Signing directives go to the signing fields, which the
// generated script writes only when signing is on, only with the SignTool that the import
// leaves off and the report names; without one they are kept as written.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/model.h"
#include "script/import_report.h"
#include "script/included_files.h"

namespace vellumark {

/// The parameters of one entry line: lower-case name to value, in the order in which the
/// names first occur (a later occurrence of a name replaces the earlier value in place).
using EntryFields = std::vector<std::pair<std::string, std::string>>;

/// Reads the script at Windows path `path` and imports it, reading the files it includes
/// (included_files.h) from the disk too, as the compiler finds them. Throws OsError when the
/// script cannot be read; InvalidValueError when the script and its files use preprocessor names
/// in more places than the import follows (MAX_NAME_USES); ImportCancelled once `stop` is set.
/// No other content, and no included file, makes it fail.
std::pair<Project, ImportReport> import_iss(std::string_view path, const ImportStop* stop = nullptr);

/// The reader of the files a script includes that import_iss uses: found on the disk as the
/// compiler finds files (platform/file_lookup.h), read when a regular file.
IncludeReader included_files_on_disk();

/// Imports script content given as raw bytes (see above for their encodings). `path`: where
/// the script is, as a Windows path, and `read`: how to read the files it includes; without
/// them the files are not read, and each #include counts as changing every preprocessor name.
/// Fails only as import_iss does for names and `stop`.
std::pair<Project, ImportReport> import_iss_bytes(std::string_view bytes, std::string_view path = {},
                                                  const IncludeReader& read = {},
                                                  const ImportStop* stop = nullptr);

/// Splits an entry line at ";" outside double quotes into "name: value" parameters; parts
/// without ":" are ignored; values are trimmed and unquoted.
EntryFields split_fields(std::string_view line);

/// `value` trimmed; when it is then enclosed in double quotes, the text between them with
/// every doubled double quote made single.
std::string unquote(std::string_view value);

/// The parameter names of `fields` that entries of `section` (any case) cannot hold, sorted
/// by character code; empty for a section that is not an entry section.
std::vector<std::string> unsupported_fields(std::string_view section, const EntryFields& fields);

/// Keeps `line` verbatim under `section` (as written) in the project's preserved lines and
/// reports it, naming the parameters that made it uneditable.
void preserve_known_line(Project& project, ImportReport& report, const std::string& section,
                         const std::string& line, const std::vector<std::string>& extra_fields);

/// Internals of the import, open for tests.
namespace importer_detail {

/// Cuts the generated sound-support block out of [Code] text: the files it names become the
/// project's installer sounds and their packing entries leave `project.files`. Returns the
/// code without the block (trimmed), or `code` unchanged when it holds no block.
std::string lift_generated_sound_support(Project& project, std::string_view code);

/// A Pascal string body with every "''" made "'".
std::string unpascal_string(std::string_view value);

}  // namespace importer_detail

}  // namespace vellumark
