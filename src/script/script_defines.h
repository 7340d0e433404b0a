#pragma once
// The #define line grammar of the script preprocessor, and the merging of a project's own
// #define lines with legacy copies kept inside its custom script text.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

/// One parsed #define line.
struct ParsedDefine {
  std::string scope;  ///< "", "public", "protected" or "private" (lower case)
  std::string name;   ///< as written
  std::string value;  ///< white space at both ends removed; may be empty
  bool operator==(const ParsedDefine&) const = default;
};

/// Reads one line; nullopt when it is not a #define line.
std::optional<ParsedDefine> parse_define(std::string_view line);

/// The name of a #define line as parse_define gives it, nothing for a line that is none. A line
/// of ASCII characters, as nearly every one is, is read by hand: the grammar's pattern would cost
/// a file of many #defines most of its reading.
std::optional<std::string> define_name(std::string_view line);

/// True for a #define line whose value begins right after the name, with no white space
/// between: a macro with parameters (`#define Get(URL) ...`) or an array element
/// (`#define Files[0] "a"`). format_define would write a blank after the name and so change what
/// the line defines, so such a line is kept as written wherever it is stored again.
bool value_joins_name(std::string_view line);

/// "#define [scope ]name[ value]": scope trimmed and lower-cased, name and value trimmed; an
/// empty value adds nothing. The name is not checked against the grammar.
std::string format_define(std::string_view scope, std::string_view name, std::string_view value);

/// How a line moves the nesting of the preprocessor's conditional blocks: "#if", "#ifdef",
/// "#ifndef", "#ifexist" and "#ifnexist" open one, "#elif" and "#else" go on in it, "#endif"
/// closes it (any letter case, blanks allowed after "#").
enum class ConditionalStep { none, opens, continues, closes };
ConditionalStep conditional_step(std::string_view line);

/// True for a preprocessor line other than a #define: a condition, an #include, an #expr, a
/// loop and the like. Such a line changes what the lines after it mean.
bool is_other_directive(std::string_view line);

/// Tracks where a text's lines stand among the preprocessor's lines: inside a conditional
/// block, or after another preprocessor line. A #define there depends on its place and stays
/// in it; only one that nothing but #define lines precede can move to the define block.
class DirectivePlace {
 public:
  /// Takes the next line into account.
  void step(std::string_view line);
  /// A #define stayed in its place: those after it stay in theirs too.
  void hold() { after_directive_ = true; }
  /// True when a #define read now would have to stay in its place.
  bool fixed() const { return depth_ > 0 || after_directive_; }
  int depth() const { return depth_; }

 private:
  int depth_ = 0;
  bool after_directive_ = false;
};

struct EmbeddedDefines {
  std::vector<std::string> defines;  ///< the #define lines, trimmed, in order
  std::string remaining;             ///< the other lines joined with LF, trimmed as a whole
};
/// Separates the #define lines of a free text from the rest. A #define line inside a
/// conditional block, or after another preprocessor line, stays in the text in its place, and
/// so does every definition of a name the text defines more than once, and every #define after
/// one that stays.
EmbeddedDefines split_embedded_defines(std::string_view text);
/// For each line of a free text, whether split_embedded_defines takes it out as a #define.
std::vector<bool> embedded_defines_taken(std::span<const std::string_view> lines);

struct EffectiveDefines {
  std::string block;        ///< define lines first (first definition of a name wins), then
                            ///< the other non-blank lines of `script_defines`; LF-joined, trimmed
  std::string custom_text;  ///< `custom_iss_sections` without the #define lines that moved
};
/// Merges the project's #define lines with the legacy copies in its custom sections; the
/// project's own lines win over a legacy line of the same name (names compare lower-cased).
EffectiveDefines effective_defines(std::string_view script_defines,
                                   std::string_view custom_iss_sections);

}  // namespace vellumark
