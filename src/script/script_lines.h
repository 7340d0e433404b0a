#pragma once
// A script read once into classified lines: for each line its kind (a section header, a
// #define, a condition that opens, goes on or closes, another preprocessor line, an entry or
// directive, a blank or a comment), the part of the script it stands in (the stretch under one
// section header, or the head before the first) and the conditional block that holds it when
// that block holds section headers; and, read from those (ScriptNames), what each line does with
// the preprocessor's names (which it changes, which it reads). The import maps from this list, so
// that the order and the nesting the preprocessor and the compiler see are explicit and each line
// is asked once.
#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace vellumark {

/// An import ended because it was asked to stop (ImportStop).
struct ImportCancelled : Error {
  using Error::Error;
};

/// Set from another thread to end an import under way: it ends with ImportCancelled at its next
/// step, within moments.
using ImportStop = std::atomic<bool>;

/// Throws ImportCancelled when `stop` is set.
inline void check_stop(const ImportStop* stop) {
  if (stop && stop->load(std::memory_order_relaxed)) throw ImportCancelled("The import was cancelled.");
}

enum class LineKind : std::uint8_t {
  blank,
  comment,    ///< ";" first
  header,     ///< "[name]" alone on the line
  define,     ///< a #define line
  opens,      ///< #if, #ifdef, #ifndef, #ifexist, #ifnexist
  continues,  ///< #elif, #else
  closes,     ///< #endif
  include,    ///< #include, or its short form "#+"
  directive,  ///< any other line that starts with "#"
  text,       ///< anything else: an entry, a directive, a line of code
};

/// True for the kinds of preprocessor lines other than #define.
constexpr bool is_directive_kind(LineKind kind) {
  return kind == LineKind::opens || kind == LineKind::continues || kind == LineKind::closes ||
         kind == LineKind::include || kind == LineKind::directive;
}

struct ScriptLine {
  /// The line without the white space at its end. Outside [Code] a line that ends in a blank or
  /// tab and "\" is joined with the next one, as the preprocessor does, into one line here.
  std::string_view text;
  std::uint32_t indent = 0;  ///< bytes of white space at its start
  LineKind kind = LineKind::text;
  /// A #define that must stay in its place: it stands inside a condition, after another
  /// preprocessor line or after a #define that stays, or its name is defined more than once.
  bool fixed = false;
  /// A #define whose name (in any letter case) the script defines more than once.
  bool repeated = false;
  std::uint32_t part = 0;   ///< index into ClassifiedScript::parts
  std::uint32_t block = 0;  ///< 1 + index into ClassifiedScript::blocks, or 0
  /// For a line joined from several lines of the script: how many, and where the first of
  /// them is kept (ClassifiedScript::written); 0 for a line of its own.
  std::uint32_t pieces = 0;
  std::uint32_t first_piece = 0;

  std::string_view stripped() const { return {text.data() + indent, text.size() - indent}; }
};

/// A name of the preprocessor (a variable, a user defined function or procedure, an array), or a
/// [Setup] directive that an expression reads through SetupSetting. Letter case is ignored.
struct PreprocessorName {
  std::string lower;
  std::string written;  ///< as first written
  bool setup = false;   ///< a [Setup] directive, which its lines in [Setup] set
  /// Not a name: what an #include line brings that the import cannot see the whole of (a file
  /// it did not read, or one holding section headers). The line changes it; the first line of
  /// every part of the script reads it, so that each part keeps its side of the line.
  bool contents = false;
  /// Not a name: how the preprocessor reads the lines (is_option_directive), which such a line,
  /// or an #include of a file holding one, changes, and every line reads.
  bool options = false;
};

enum class NameEffect : std::uint8_t {
  reads,    ///< an expression uses it: #if, a #define's value, a #for, an inline "{#...}"
  changes,  ///< #define, #undef, #dim, #redim, #sub, an assignment; a [Setup] line sets a directive
};

/// How a line changes a name.
enum class Change : std::uint8_t {
  none,      ///< it reads the name
  define,    ///< #define, #dim, #redim, #sub
  undefine,  ///< #undef
  assign,    ///< an assignment, "++" and the like
  set,       ///< a [Setup] line or SetSetupSetting sets the directive
  maybe,     ///< an #include of a file the import did not read may change it
};

/// One line's use of one name. A line that calls a user defined procedure or function does, in
/// its place, what the body does: the body's uses count as the caller's. An #include line does
/// what the lines of the file it reads do.
struct NameUse {
  static constexpr std::uint32_t kDirect = UINT32_MAX;
  std::uint32_t line = 0;  ///< index into ClassifiedScript::lines
  std::uint32_t name = 0;  ///< index into ScriptNames::names
  NameEffect effect = NameEffect::reads;
  Change how = Change::none;
  /// The procedure or function (index into ScriptNames::names) whose call makes the use, or
  /// kDirect.
  std::uint32_t via = kDirect;
};

/// The lines under one section header, up to the next header (the compiler joins the parts of
/// one name), or the head of the script before the first header (part 0).
struct SectionPart {
  std::string name;   ///< as written, trimmed; empty for the head
  std::string lower;  ///< name in lower case
  std::size_t header = 0;  ///< the index of its header line (0 for the head)
  std::size_t lines = 0;   ///< how many lines it holds besides its header
  /// Its first preprocessor line other than a #define that may move, stripped; empty when
  /// there is none.
  std::string_view directive;
};

/// A conditional block, from the line that opens it outside any other to the line after its
/// #endif, that holds section headers: which sections a line in it belongs to depends on the
/// condition, so it can only be kept whole.
struct HeaderBlock {
  std::size_t open = 0;
  std::size_t end = 0;  ///< the line after its #endif (all lines when it is not closed)
  std::uint32_t opened_in = 0;      ///< the part it starts in
  std::vector<std::uint32_t> parts; ///< the parts whose headers it holds, in order
};

class ClassifiedScript {
 public:
  /// Reads `text`, which must outlive this object, split into lines at every line break of the
  /// text rules (platform/text.h: split_line_views).
  /// `included`: the text is a file that a script includes, read for what it does: its #define
  /// lines are not asked whether they stay in place (ScriptLine::fixed, ScriptLine::repeated
  /// and SectionPart::directive are left unset), which only the script's own lines are.
  explicit ClassifiedScript(std::string_view text, bool included = false);
  ClassifiedScript(const ClassifiedScript&) = delete;
  ClassifiedScript& operator=(const ClassifiedScript&) = delete;

  std::vector<ScriptLine> lines;
  std::vector<SectionPart> parts;
  std::vector<HeaderBlock> blocks;
  /// Indices of the lines that start with "#" (of every kind but text), in order.
  std::vector<std::size_t> directives;
  /// Indices of the lines of kind text that hold an inline expression "{#", in order.
  std::vector<std::size_t> expressions;

  const SectionPart& part_of(const ScriptLine& line) const { return parts[line.part]; }
  /// The line after the last of part `p`: the next part's header, or the end of the script.
  std::size_t part_end(std::size_t p) const {
    return p + 1 < parts.size() ? parts[p + 1].header : lines.size();
  }
  /// The lines of the script, as written, that `line` is made of (its own text for a line of
  /// its own; white space at their ends may stay).
  std::span<const std::string_view> written(const ScriptLine& line) const {
    if (line.pieces == 0) return {&line.text, 1};
    return {pieces_.data() + line.first_piece, line.pieces};
  }
  /// True when the text holds only ASCII characters and no NUL.
  bool plain_ascii() const { return plain_ascii_; }
  /// The block of a line, or nullptr.
  const HeaderBlock* block_of(const ScriptLine& line) const {
    return line.block ? &blocks[line.block - 1] : nullptr;
  }

 private:
  void classify(std::string_view text);
  void mark_defines();

  std::deque<std::string> joined_;      // the lines made of pieces
  std::vector<std::string_view> pieces_;  // the lines of the script they are made of
  bool plain_ascii_ = false;
};

class IncludedFiles;

/// The most uses of names ScriptNames follows: a file's uses count once for every line that
/// includes it, and a file not read once for every name.
inline constexpr std::size_t MAX_NAME_USES = 4'000'000;

/// What the lines of a classified script do with the preprocessor's names: read where the order
/// of those lines matters, once the script's text is final.
struct ScriptNames {
  /// `included`: the files the script's #include lines read (what each line does is then what
  /// the file's lines do), or nullptr when none was read. An #include whose file was not read,
  /// there or deeper, may change every name. Throws InvalidValueError when the uses would be
  /// more than MAX_NAME_USES, ImportCancelled once `stop` is set.
  explicit ScriptNames(const ClassifiedScript& script, const IncludedFiles* included = nullptr,
                       const ImportStop* stop = nullptr);

  /// The names the lines change or read, and every such use in the order of the lines. The
  /// directives of [Setup] are among them only when some expression reads one.
  std::vector<PreprocessorName> names;
  std::vector<NameUse> uses;
};

/// The name, trimmed, of a section header: a whole line "[name]" (`stripped` of the white space
/// around it) with no "]" inside; nothing for any other line.
std::optional<std::string_view> section_header(std::string_view stripped);

/// The key of a directive line "Key=value" (`stripped` of the white space around it), trimmed;
/// the empty text for a line that is none: one without "=", a comment, a preprocessor line.
std::string_view directive_key(std::string_view stripped);

/// "#define" in any case, then the end of the line or a character that is not a word character.
bool is_define_line(std::string_view stripped);

/// True for a preprocessor line (`stripped` of the white space around it) that changes how the
/// preprocessor reads the lines after it, beyond the names they use: "#pragma parseroption" (the
/// form of string literals, undeclared names, short-circuit evaluation), "#pragma option" with
/// -c (whether the compiler gets its output at all), "#pragma inlinestart" and "#pragma
/// inlineend" (the marks of inline expressions), "#pragma spansymbol" (the mark of a line that
/// goes on), "#pragma include" (where #include looks) and "#insert" and "#append" (where the
/// lines after it go). Its messages ("#pragma message", "#pragma warning", verbose output) change
/// nothing.
bool is_option_directive(std::string_view stripped);

/// The file an #include line (`stripped` of the white space around it) names: a string alone,
/// a name in angle brackets, or an expression, which only the preprocessor can work out. A
/// comment after the name ("/* ... */", or "//" or ";" to the end of the line) is no part of it.
struct IncludeTarget {
  enum class Form : std::uint8_t { string, angle, expression };
  Form form = Form::expression;
  std::string_view name;  ///< without its quotes or brackets; empty for an expression
};
IncludeTarget include_target(std::string_view stripped);

/// One past the bracket that closes the "{", "[" or "(" at `at` of `text`: brackets of its kind
/// nest, and brackets in the string literals inside it do not count; text.size() when it is not
/// closed. At the "{" of an inline preprocessor expression "{#...}", its end.
std::size_t bracket_end(std::string_view text, std::size_t at);

/// A blank or tab, then the preprocessor's line-spanning `symbol` ("\" unless a "#pragma
/// spansymbol" before gives another) as the very last character.
bool continues_on_next_line(std::string_view line, char symbol = '\\');

}  // namespace vellumark
