#include "script/script_lines.h"

#include <algorithm>
#include <bit>
#include <set>
#include <unordered_map>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/errors.h"
#include "platform/text.h"
#include "script/included_files.h"
#include "script/iss_generator.h"
#include "script/script_defines.h"

namespace vellumark {

namespace {

// The kind of a line that starts with "#": the word after it (blanks allowed between) names
// the directive, in any letter case.
LineKind directive_kind(std::string_view stripped) {
  if (is_define_line(stripped)) return LineKind::define;
  const std::string_view rest = trim_left_view(stripped.substr(1));
  if (!rest.empty() && rest.front() == '+') return LineKind::include;
  char word[9];
  std::size_t length = 0;
  for (; length < rest.size() && length < sizeof word; ++length) {
    const char c = ascii_lower(rest[length]);
    if (c < 'a' || c > 'z') break;
    word[length] = c;
  }
  const std::string_view name(word, length);
  if (name == "if" || name == "ifdef" || name == "ifndef" || name == "ifexist" ||
      name == "ifnexist")
    return LineKind::opens;
  if (name == "elif" || name == "else") return LineKind::continues;
  if (name == "endif") return LineKind::closes;
  if (name == "include") return LineKind::include;
  return LineKind::directive;
}

// `text` without the white space at its end, and the length of the white space at its start:
// blanks and tabs byte by byte, anything rarer as the text rules have it.
std::string_view right_trimmed(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  if (end > 0) {
    const auto last = static_cast<unsigned char>(text[end - 1]);
    if (last < ' ' || last >= 0x80) return trim_right_view(text);
  }
  return std::string_view(text.data(), end);
}

std::size_t indent_of(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  if (begin < text.size()) {
    const auto first = static_cast<unsigned char>(text[begin]);
    if (first < ' ' || first >= 0x80) return text.size() - trim_left_view(text).size();
  }
  return begin;
}

// The lines of a text in turn, split at every line break of the text rules: CR LF, LF, CR,
// VT, FF, U+001C to U+001E, U+0085, U+2028 and U+2029; a break at the very end makes no empty
// last line. Every break starts with a byte below 0x20, 0xC2 or 0xE2: sixteen bytes at a time
// are searched for one with SSE2 (which every x86-64 processor has), eight in a word
// otherwise.
class LineBreaks {
 public:
  explicit LineBreaks(std::string_view text) : text_(text) {}

  // The next line, or false after the last.
  bool next(std::string_view& line) {
    if (start_ >= text_.size()) return false;
    for (std::size_t i = candidate(start_); i < text_.size(); i = candidate(i + 1)) {
      const std::size_t length = break_at(i);
      if (length == 0) continue;
      line = std::string_view(text_.data() + start_, i - start_);
      start_ = i + length;
      return true;
    }
    line = std::string_view(text_.data() + start_, text_.size() - start_);
    start_ = text_.size();
    return true;
  }

  // True when a line follows the one given last.
  bool more() const { return start_ < text_.size(); }

  // False when the line given last holds no "#", and so no inline preprocessor expression: only
  // the few others are searched for one. (It may say true for a line that holds none, when a
  // "#" follows it closely.)
  bool take_hash() {
#if defined(__SSE2__)
    hash_ = hash_ || _mm_movemask_epi8(hash_chunks_) != 0;
    hash_chunks_ = _mm_setzero_si128();
#endif
    return std::exchange(hash_, false);
  }

  // True when every byte read so far was ASCII other than NUL (all of them, after the last line).
  bool plain_ascii() const {
#if defined(__SSE2__)
    if (_mm_movemask_epi8(high_chunks_) != 0) return false;
#endif
    return (high_ & 0x80u) == 0 && !nul_;
  }

 private:
  // The length of the line break at `i`, 0 when none starts there.
  std::size_t break_at(std::size_t i) {
    const auto byte = [&](std::size_t k) {
      return i + k < text_.size() ? static_cast<unsigned char>(text_[i + k]) : 0;
    };
    switch (byte(0)) {
      case 0x00:
        nul_ = true;
        return 0;
      case 0x0A: case 0x0B: case 0x0C: case 0x1C: case 0x1D: case 0x1E:
        return 1;
      case 0x0D:
        return byte(1) == 0x0A ? 2 : 1;
      case 0xC2:
        high_ = 0x80;
        return byte(1) == 0x85 ? 2 : 0;
      case 0xE2:
        high_ = 0x80;
        return byte(1) == 0x80 && (byte(2) == 0xA8 || byte(2) == 0xA9) ? 3 : 0;
      default:
        return 0;
    }
  }

  static bool may_break(unsigned char b) { return b < 0x20 || b == 0xC2 || b == 0xE2; }

  // The first byte at or after `i` that may start a line break (text_.size() when none). Every
  // byte of the text passes here, so it notes whether any is outside ASCII as well.
  std::size_t candidate(std::size_t i) {
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(0x1F);
    for (; i + 16 <= text_.size(); i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_.data() + i));
      high_chunks_ = _mm_or_si128(high_chunks_, x);
      hash_chunks_ = _mm_or_si128(hash_chunks_, _mm_cmpeq_epi8(x, _mm_set1_epi8('#')));
      const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, below), x);
      const __m128i found = _mm_or_si128(
          low, _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(0xC2))),
                            _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(0xE2)))));
      if (const int mask = _mm_movemask_epi8(found))
        return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
    while (i < text_.size() && !may_break(static_cast<unsigned char>(text_[i]))) {
      high_ |= static_cast<unsigned char>(text_[i]);
      hash_ = hash_ || text_[i] == '#';
      ++i;
    }
    return i;
  }

  std::string_view text_;
  std::size_t start_ = 0;
  unsigned high_ = 0;  // bit 7: a byte outside ASCII was read
  bool hash_ = false;  // a "#" was read since take_hash
#if defined(__SSE2__)
  __m128i high_chunks_ = _mm_setzero_si128();  // the same for the chunks read, in each byte
  __m128i hash_chunks_ = _mm_setzero_si128();  // hash_ for the chunks read, in each byte
#endif
  bool nul_ = false;  // a NUL byte was read
};

// ---- What a preprocessor line or an inline expression does with names ----

bool starts_name(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
// Letters of other scripts are word characters of a name too; their bytes are all 0x80 or more.
bool goes_on_name(unsigned char c) { return starts_name(c) || (c >= '0' && c <= '9') || c >= 0x80; }

std::size_t skip_blanks(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  return at;
}

// The end of the name that starts at `at`.
std::size_t name_end(std::string_view text, std::size_t at) {
  while (at < text.size() && goes_on_name(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

// One past the string literal that opens at `at` (double or single quotes; a doubled quote
// closes and opens it again, to the same effect).
std::size_t literal_end(std::string_view text, std::size_t at) {
  const auto close = text.find(text[at], at + 1);
  return close == std::string_view::npos ? text.size() : close + 1;
}

struct Effect {
  std::string_view name;
  NameEffect effect = NameEffect::reads;
  bool setup = false;
  Change how = Change::none;
};

// True when a plain assignment ("=" but not "==") follows at `at`, which changes the name
// without reading it; `updates`: another assignment follows ("+=" and the like, "++", "--"),
// which reads the name and changes it.
bool assignment_at(std::string_view text, std::size_t at, bool& updates) {
  const auto is = [&](std::string_view op) { return text.substr(at, op.size()) == op; };
  updates = is("++") || is("--") || is("<<=") || is(">>=") ||
            (at + 1 < text.size() && text[at + 1] == '=' &&
             std::string_view("+-*/%&|^").find(text[at]) != std::string_view::npos);
  return !updates && is("=") && !is("==");
}

// The names an expression of the preprocessor reads and changes. String literals name nothing,
// but the one given to SetupSetting names the [Setup] directive read (and SetSetupSetting the one
// set).
void scan_expression(std::string_view text, std::vector<Effect>& out) {
  bool counts_before = false;  // "++" or "--" stands before the next name
  int depth = 0;               // of the brackets open
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\'') {
      i = literal_end(text, i);
      continue;
    }
    // A comment runs to the end: "//", or ";" after an expression (within brackets a ";"
    // parts the expressions of a #for).
    if ((c == ';' && depth == 0) || (c == '/' && i + 1 < text.size() && text[i + 1] == '/')) break;
    if (c == '(' || c == '[' || c == '{') ++depth;
    if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const auto close = text.find("*/", i + 2);
      i = close == std::string_view::npos ? text.size() : close + 2;
      continue;
    }
    if ((c == '+' || c == '-') && i + 1 < text.size() && text[i + 1] == c) {
      counts_before = true;
      i += 2;
      continue;
    }
    if (c >= '0' && c <= '9') {
      i = name_end(text, i);
      continue;
    }
    if (!starts_name(c)) {
      if (c != ' ' && c != '\t') counts_before = false;
      ++i;
      continue;
    }
    const std::size_t end = name_end(text, i);
    const std::string_view name = text.substr(i, end - i);
    std::size_t next = skip_blanks(text, end);
    const bool reads_setting = lower_equals(name, "setupsetting");
    if ((reads_setting || lower_equals(name, "setsetupsetting")) && next < text.size() &&
        text[next] == '(') {
      const std::size_t literal = skip_blanks(text, next + 1);
      if (literal < text.size() && (text[literal] == '"' || text[literal] == '\'')) {
        const std::size_t close = literal_end(text, literal);
        const std::string_view key =
            trim_view(text.substr(literal + 1, std::max(close, literal + 2) - literal - 2));
        if (!key.empty())
          out.push_back({key, reads_setting ? NameEffect::reads : NameEffect::changes, true,
                         reads_setting ? Change::none : Change::set});
      }
      i = end;
      continue;
    }
    if (next < text.size() && text[next] == '[') next = skip_blanks(text, bracket_end(text, next));
    bool updates = std::exchange(counts_before, false);
    bool assigns = false;
    if (!updates) assigns = assignment_at(text, next, updates);
    if (!assigns) out.push_back({name, NameEffect::reads});
    if (assigns || updates) out.push_back({name, NameEffect::changes, false, Change::assign});
    i = end;
  }
}

// True when `text` holds nothing but blanks and the preprocessor's comments: "/* ... */", and
// "//" or ";" to the end of the line.
bool only_comments(std::string_view text) {
  for (std::size_t at = skip_blanks(text, 0); at < text.size(); at = skip_blanks(text, at)) {
    if (text[at] == ';' || text.substr(at, 2) == "//") return true;
    if (text.substr(at, 2) != "/*") return false;
    const std::size_t close = text.find("*/", at + 2);
    if (close == std::string_view::npos) return false;
    at = close + 2;
  }
  return true;
}

// The file that an #include names, from `text`: what follows the line's "#".
IncludeTarget target_of_include(std::string_view text) {
  text = trim_left_view(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  } else {
    const std::size_t word = name_end(text, 0);
    if (!lower_equals(text.substr(0, word), "include")) return {};
    text.remove_prefix(word);
  }
  text = trim_view(text);
  if (text.size() < 2) return {};
  const char open = text.front();
  const char close = open == '<' ? '>' : open;
  if (open != '<' && open != '"' && open != '\'') return {};
  // The name runs to the closing character, which only comments may follow: anything else after
  // it makes the name an expression, as does a quote inside it.
  const std::size_t end = text.find(close, 1);
  if (end == std::string_view::npos || end == 1 || !only_comments(text.substr(end + 1))) return {};
  const std::string_view name = text.substr(1, end - 1);
  if (name.find_first_of("\"'") != std::string_view::npos) return {};
  return {open == '<' ? IncludeTarget::Form::angle : IncludeTarget::Form::string, name};
}

// The names of the formal parameters of a user defined function, "(str Name, int Count = 1)":
// each the last name of its part before a default value.
std::vector<std::string_view> formal_parameters(std::string_view list) {
  std::vector<std::string_view> names;
  int depth = 0;
  std::size_t start = 0;
  const auto take = [&](std::string_view part) {
    part = part.substr(0, part.find('='));
    std::string_view last;
    for (std::size_t i = 0; i < part.size();) {
      if (!starts_name(static_cast<unsigned char>(part[i]))) {
        ++i;
        continue;
      }
      const std::size_t end = name_end(part, i);
      last = part.substr(i, end - i);
      i = end;
    }
    if (!last.empty()) names.push_back(last);
  };
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == '(') ++depth;
    if (list[i] == ')') --depth;
    if (list[i] == ',' && depth == 0) {
      take(list.substr(start, i - start));
      start = i + 1;
    }
  }
  take(list.substr(start));
  return names;
}

// What one preprocessor directive does: `text` is what follows its "#" (or the "{#" of an inline
// one). A user defined function does what its expression does where it is called, and a #sub
// what its body does: those go to `body`, and `callable` names what they belong to.
struct DirectiveEffects {
  std::vector<Effect> here;
  std::vector<Effect> body;
  std::string_view callable;
  bool opens_sub = false;
  bool closes_sub = false;

  // Empty again, keeping the room of its lists.
  void clear() {
    here.clear();
    body.clear();
    callable = {};
    opens_sub = closes_sub = false;
  }
};

// The name after an optional visibility word, and what follows it.
std::pair<std::string_view, std::string_view> declared_name(std::string_view rest) {
  rest = trim_left_view(rest);
  for (const std::string_view visibility : {"public", "protected", "private"}) {
    if (rest.size() > visibility.size() && lower_equals(rest.substr(0, visibility.size()), visibility) &&
        !goes_on_name(static_cast<unsigned char>(rest[visibility.size()]))) {
      const std::string_view after = trim_left_view(rest.substr(visibility.size()));
      if (!after.empty() && starts_name(static_cast<unsigned char>(after.front()))) rest = after;
      break;
    }
  }
  if (rest.empty() || !starts_name(static_cast<unsigned char>(rest.front()))) return {};
  const std::size_t end = name_end(rest, 0);
  return {rest.substr(0, end), rest.substr(end)};
}

void directive_effects(std::string_view text, bool inline_directive, DirectiveEffects& out) {
  text = trim_left_view(text);
  std::string word;
  std::size_t at = 0;
  if (!text.empty() && text.front() == '+') {
    word = "include";
    at = 1;
  } else if (!text.empty() && std::string_view(":=!").find(text.front()) != std::string_view::npos) {
    word = text.front();
    at = 1;
  } else {
    at = name_end(text, 0);
    word = to_lower(text.substr(0, at));
  }
  const std::string_view rest = text.substr(at);
  if (inline_directive && word != "define" && word != "undef" && word != "dim" && word != "redim" &&
      word != "emit" && word != "expr" && word != "for" && word != "=") {
    scan_expression(text, out.here);
    return;
  }
  if (word == "define" || word == ":") {
    const auto [name, after] = declared_name(rest);
    if (name.empty()) return;
    out.here.push_back({name, NameEffect::changes, false, Change::define});
    if (!after.empty() && after.front() == '(') {
      // A user defined function: its expression is read where it is called.
      const std::size_t close = bracket_end(after, 0);
      const std::vector<std::string_view> parameters =
          formal_parameters(after.substr(1, close > 1 ? close - 2 : 0));
      std::vector<Effect> expression;
      scan_expression(after.substr(close), expression);
      for (const Effect& effect : expression) {
        const bool parameter = std::any_of(parameters.begin(), parameters.end(),
                                           [&](std::string_view p) { return iequals(p, effect.name); });
        if (effect.setup || (!parameter && !lower_equals(effect.name, "local")))
          out.body.push_back(effect);
      }
      out.callable = name;
      return;
    }
    scan_expression(after, out.here);
  } else if (word == "undef" || word == "x") {
    const auto [name, after] = declared_name(rest);
    if (!name.empty()) out.here.push_back({name, NameEffect::changes, false, Change::undefine});
  } else if (word == "dim" || word == "redim") {
    const auto [name, after] = declared_name(rest);
    if (name.empty()) return;
    out.here.push_back({name, NameEffect::changes, false, Change::define});
    scan_expression(after, out.here);
  } else if (word == "sub") {
    const auto [name, after] = declared_name(rest);
    if (name.empty()) return;
    out.here.push_back({name, NameEffect::changes, false, Change::define});
    out.callable = name;
    out.opens_sub = true;
  } else if (word == "endsub") {
    out.closes_sub = true;
  } else if (word == "ifdef" || word == "ifndef") {
    const std::string_view name = trim_left_view(rest);
    const std::size_t end = name_end(name, 0);
    if (end > 0 && starts_name(static_cast<unsigned char>(name.front())))
      out.here.push_back({name.substr(0, end), NameEffect::reads});
  } else if (word == "include") {
    // A name in angle brackets is a file name, not an expression.
    if (target_of_include(text).form != IncludeTarget::Form::angle) scan_expression(rest, out.here);
  } else if (word == "if" || word == "elif" || word == "ifexist" || word == "ifnexist" ||
             word == "for" || word == "emit" || word == "=" || word == "expr" || word == "!" ||
             word == "file") {
    scan_expression(rest, out.here);
  }
}

}  // namespace

std::optional<std::string_view> section_header(std::string_view stripped) {
  if (stripped.size() < 3 || stripped.front() != '[' || stripped.back() != ']') return {};
  const std::string_view inner = stripped.substr(1, stripped.size() - 2);
  if (inner.find(']') != std::string_view::npos) return {};
  return trim_view(inner);
}

std::string_view directive_key(std::string_view stripped) {
  const std::size_t eq = stripped.find('=');
  if (stripped.empty() || stripped.front() == '#' || stripped.front() == ';' ||
      eq == std::string_view::npos)
    return {};
  return trim_view(stripped.substr(0, eq));
}

bool is_option_directive(std::string_view stripped) {
  if (stripped.empty() || stripped.front() != '#') return false;
  const std::string_view text = trim_left_view(stripped.substr(1));
  const std::size_t word_end = name_end(text, 0);
  const std::string_view word = text.substr(0, word_end);
  if (lower_equals(word, "insert") || lower_equals(word, "append")) return true;
  if (!lower_equals(word, "pragma")) return false;
  const std::string_view rest = trim_left_view(text.substr(word_end));
  const std::size_t what_end = name_end(rest, 0);
  const std::string_view what = rest.substr(0, what_end);
  for (const std::string_view reading : {"parseroption", "inlinestart", "inlineend", "spansymbol", "include"})
    if (lower_equals(what, reading)) return true;
  if (!lower_equals(what, "option")) return false;
  // Of the general options only -c decides what the compiler reads; -e and -v change blank
  // lines and messages.
  const std::string_view letters = rest.substr(what_end);
  for (std::size_t at = letters.find('-'); at != std::string_view::npos; at = letters.find('-', at + 1))
    if (at + 1 < letters.size() && ascii_lower(letters[at + 1]) == 'c') return true;
  return false;
}

IncludeTarget include_target(std::string_view stripped) {
  return stripped.empty() || stripped.front() != '#' ? IncludeTarget{}
                                                     : target_of_include(stripped.substr(1));
}

bool is_define_line(std::string_view stripped) {
  constexpr std::string_view word = "#define";
  if (stripped.size() < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (ascii_lower(stripped[k]) != word[k]) return false;
  if (stripped.size() == word.size()) return true;
  const auto next = static_cast<unsigned char>(stripped[word.size()]);
  if (next < 0x80) return !is_word_char(next);
  const std::u32string c = decode_utf8(stripped.substr(word.size(), 4), /*replace=*/true);
  return c.empty() || !is_word_char(c.front());
}

std::size_t bracket_end(std::string_view text, std::size_t at) {
  const char open = text[at];
  const char close = open == '[' ? ']' : open == '(' ? ')' : '}';
  int depth = 0;
  for (std::size_t i = at; i < text.size();) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      i = literal_end(text, i);
      continue;
    }
    if (c == open) ++depth;
    if (c == close && --depth == 0) return i + 1;
    ++i;
  }
  return text.size();
}

bool continues_on_next_line(std::string_view line, char symbol) {
  return line.size() >= 2 && line.back() == symbol &&
         (line[line.size() - 2] == ' ' || line[line.size() - 2] == '\t');
}

namespace {

// The symbol that a "#pragma spansymbol" line (stripped) makes the mark of a line that goes on:
// the first character of the string it gives. Nothing for any other line, and for one that
// gives it by an expression, which only the preprocessor works out.
std::optional<char> span_symbol(std::string_view stripped) {
  std::string_view rest = trim_left_view(stripped.substr(1));
  for (const std::string_view word : {std::string_view("pragma"), std::string_view("spansymbol")}) {
    const std::size_t end = name_end(rest, 0);
    if (!lower_equals(rest.substr(0, end), word)) return std::nullopt;
    rest = trim_left_view(rest.substr(end));
  }
  if (rest.size() < 3 || (rest.front() != '"' && rest.front() != '\'')) return std::nullopt;
  const std::size_t close = literal_end(rest, 0);
  if (!only_comments(rest.substr(close)) || close < 3) return std::nullopt;
  return rest[1];
}

}  // namespace

ClassifiedScript::ClassifiedScript(std::string_view text, bool included) {
  classify(text);
  if (!included) mark_defines();
}

void ClassifiedScript::classify(std::string_view script) {
  // A line of a script is some 40 bytes long.
  lines.reserve(script.size() / 32 + 16);
  parts.emplace_back();  // the head
  std::uint32_t part = 0;
  bool in_code = false;
  int depth = 0;
  // The outermost open conditional block, while it is open.
  HeaderBlock open_block;
  std::string spanned;  // the pieces so far of a line that goes on in the next one
  std::size_t first_piece = 0;
  LineBreaks breaks(script);
  bool spanned_hash = false;  // a "#" is in the pieces so far
  char span = '\\';  // the mark of a line that goes on in the next, which a #pragma may change
  for (std::string_view raw; breaks.next(raw);) {
    const bool hash = breaks.take_hash() || spanned_hash;
    spanned_hash = false;
    // The preprocessor joins a line whose last character is "\" after a blank or tab with the
    // next one: the "\" goes, the white space before it stays, and so does the next line
    // without its leading white space. [Code] is kept as written. The pieces are appended in
    // place, so a line spanned over many costs no more than its length.
    std::string_view text;
    std::size_t pieces = 0;
    if (!in_code && (!spanned.empty() || continues_on_next_line(raw, span))) {
      if (spanned.empty()) first_piece = pieces_.size();
      pieces_.push_back(raw);
      spanned += spanned.empty() ? raw : trim_left_view(raw);
      if (continues_on_next_line(raw, span) && breaks.more()) {
        spanned.pop_back();
        spanned_hash = hash;
        continue;
      }
      text = right_trimmed(joined_.emplace_back(std::move(spanned)));
      spanned.clear();
      pieces = pieces_.size() - first_piece;
    } else {
      text = right_trimmed(raw);
    }
    const std::size_t index = lines.size();
    ScriptLine& line = lines.emplace_back();
    line.text = text;
    line.pieces = static_cast<std::uint32_t>(pieces);
    line.first_piece = static_cast<std::uint32_t>(pieces ? first_piece : 0);
    line.indent = static_cast<std::uint32_t>(indent_of(text));
    const std::string_view stripped(text.data() + line.indent, text.size() - line.indent);
    if (stripped.empty()) {
      line.kind = LineKind::blank;
    } else if (stripped.front() == ';') {
      line.kind = LineKind::comment;
    } else if (stripped.front() == '#') {
      line.kind = directive_kind(stripped);
      directives.push_back(index);
      if (line.kind == LineKind::directive)
        if (const auto symbol = span_symbol(stripped)) span = *symbol;
    } else if (const auto header = section_header(stripped)) {
      line.kind = LineKind::header;
      part = static_cast<std::uint32_t>(parts.size());
      SectionPart& added = parts.emplace_back();
      added.name = *header;
      added.lower = to_lower(*header);
      added.header = index;
      in_code = added.lower == "code";
      if (depth > 0) open_block.parts.push_back(part);
    } else if (hash && stripped.find("{#") != std::string_view::npos) {
      expressions.push_back(index);
    }
    line.part = part;
    if (line.kind != LineKind::header) ++parts[part].lines;

    if (line.kind == LineKind::opens) {
      if (depth++ == 0) open_block = HeaderBlock{index, 0, part, {}};
    } else if (line.kind == LineKind::closes && depth > 0 && --depth == 0) {
      open_block.end = index + 1;
      if (!open_block.parts.empty()) blocks.push_back(std::move(open_block));
      open_block.parts.clear();
    }
  }
  plain_ascii_ = breaks.plain_ascii();
  if (depth > 0 && !open_block.parts.empty()) {
    open_block.end = lines.size();
    blocks.push_back(std::move(open_block));
  }
  for (std::size_t b = 0; b < blocks.size(); ++b)
    for (std::size_t n = blocks[b].open; n < blocks[b].end; ++n)
      lines[n].block = static_cast<std::uint32_t>(b + 1);
}

void ClassifiedScript::mark_defines() {
  // How often each name is defined, in any letter case.
  std::unordered_map<std::string, int> counts;
  counts.reserve(directives.size());
  std::vector<const int*> defined(directives.size(), nullptr);  // the count of each line's name
  for (std::size_t d = 0; d < directives.size(); ++d) {
    const ScriptLine& line = lines[directives[d]];
    if (line.kind != LineKind::define) continue;
    if (auto name = define_name(line.stripped())) {
      int& count = counts[to_lower(*name)];
      ++count;
      defined[d] = &count;
    }
  }
  // A #define that keeps its place holds back those after it: their values may build on it.
  // Lines of [Code] are code, which the script writes last; its conditions still nest.
  int depth = 0;
  bool held = false;
  for (std::size_t d = 0; d < directives.size(); ++d) {
    ScriptLine& line = lines[directives[d]];
    SectionPart& part = parts[line.part];
    const bool code = part.lower == "code";
    if (line.kind == LineKind::opens) ++depth;
    if (line.kind == LineKind::define) {
      line.repeated = defined[d] && *defined[d] > 1;
      if (code) continue;
      line.fixed = depth > 0 || held || line.repeated;
      held = held || line.fixed;
    } else if (!code) {
      held = true;
    }
    if (line.kind == LineKind::closes && depth > 0) --depth;
    if (!code && part.directive.empty() && (line.kind != LineKind::define || line.fixed))
      part.directive = line.stripped();
  }
}

namespace {

// Reads what the lines of a script, and of the files its #include lines read, do with the
// preprocessor's names, into a ScriptNames. What an included file does, with the files it
// includes, is worked out once, and each line that includes it does that in its place.
class NameReader {
 public:
  NameReader(ScriptNames& out, const IncludedFiles* included, const ImportStop* stop)
      : out_(out), included_(included), stop_(stop) {}

  // The preprocessor lines and the lines with inline expressions of the script, in order.
  void walk(const ClassifiedScript& script);
  void finish(const ClassifiedScript& script);

 private:
  // What a line of a body, or an included file, does with one name.
  struct BodyUse {
    std::uint32_t name;
    NameEffect effect;
    Change how;
    auto operator<=>(const BodyUse&) const = default;
  };
  using Effects = std::vector<BodyUse>;
  void add(Effects& to, const std::vector<Effect>& effects) {
    for (const Effect& e : effects) to.push_back({id_of(e.name, e.setup), e.effect, e.how});
  }
  std::uint32_t id_of(std::string_view written, bool setup);
  // Reads the directives and inline expressions of `script` in order: `place(n, effect)` for each
  // use of line `n` outside a #sub body (whose uses go to the body), then `include(n)` for an
  // #include line, and `option(n)` for a line that changes how the preprocessor reads.
  template <class Place, class Include, class Option>
  void read(const ClassifiedScript& script, Place&& place, Include&& include, Option&& option);
  // What an included file does, with the files it includes: each use once.
  const Effects& effects_of(const IncludedFile& file);
  // `more` uses more: refused beyond MAX_NAME_USES.
  void count(std::size_t more);

  ScriptNames& out_;
  const IncludedFiles* included_;
  const ImportStop* stop_;
  std::size_t asked_ = 0;  // uses counted since `stop_` was last asked
  std::unordered_map<std::string, std::uint32_t> ids_;  // a setup directive's with a "[" first
  std::unordered_map<std::uint32_t, Effects> bodies_;   // of user defined functions, procedures
  std::vector<NameUse> placed_;  // what the lines do in their places, in the order of the lines
  std::unordered_map<const IncludedFile*, Effects> effects_;
  // The files the script's #include lines read, and whether the line stands in [Setup]: the
  // [Setup] directives they set.
  struct IncludedSetup {
    std::uint32_t line;
    const IncludedFile* file;
    bool in_setup;
  };
  std::vector<IncludedSetup> included_setup_;
  std::vector<std::uint32_t> unread_;   // lines whose #include reads a file not read, or deeper
  std::vector<std::uint32_t> opaque_;   // lines whose #include brings what cannot be seen whole
  std::vector<std::uint32_t> options_;  // lines that change how the preprocessor reads, or whose
                                        // #include reads a file that does
  std::size_t uses_ = 0;
};

std::uint32_t NameReader::id_of(std::string_view written, bool setup) {
  std::string key = setup ? "[" : "";
  append_lower(key, written);
  const auto [it, added] = ids_.emplace(std::move(key), static_cast<std::uint32_t>(out_.names.size()));
  if (added)
    out_.names.push_back({std::string(it->first.substr(setup ? 1 : 0)), std::string(written), setup});
  return it->second;
}

void NameReader::count(std::size_t more) {
  uses_ += more;
  if ((asked_ += more + 1) >= 4096) {
    asked_ = 0;
    check_stop(stop_);
  }
  if (uses_ > MAX_NAME_USES)
    throw InvalidValueError(
        "The script and the files it includes use preprocessor names in more places than the "
        "import follows (" + std::to_string(MAX_NAME_USES / 1'000'000) +
        " million, each #include line counting the names its file uses): the import stopped there.");
}

template <class Place, class Include, class Option>
void NameReader::read(const ClassifiedScript& script, Place&& place, Include&& include,
                      Option&& option) {
  const std::vector<ScriptLine>& lines = script.lines;
  const std::vector<std::size_t>& directives = script.directives;
  const std::vector<std::size_t>& expressions = script.expressions;
  DirectiveEffects found;
  std::optional<std::uint32_t> sub;  // the #sub whose body is being read
  std::size_t d = 0;
  std::size_t e = 0;
  while (d < directives.size() || e < expressions.size()) {
    const bool directive =
        e == expressions.size() || (d < directives.size() && directives[d] < expressions[e]);
    const std::size_t n = directive ? directives[d++] : expressions[e++];
    found.clear();
    const std::string_view stripped = lines[n].stripped();
    if (directive) {
      directive_effects(stripped.substr(1), false, found);
    } else {
      for (std::size_t at_brace = stripped.find("{#"); at_brace != std::string_view::npos;
           at_brace = stripped.find("{#", at_brace)) {
        const std::size_t end = bracket_end(stripped, at_brace);
        directive_effects(stripped.substr(at_brace + 2, std::max(end, at_brace + 3) - at_brace - 3),
                          true, found);
        at_brace = end;
      }
    }
    if (found.closes_sub) {
      sub.reset();
      continue;
    }
    if (sub) {
      add(bodies_[*sub], found.here);
    } else {
      for (const Effect& effect : found.here) place(n, effect);
    }
    if (!found.callable.empty()) {
      const std::uint32_t callable = id_of(found.callable, false);
      Effects& body = bodies_[callable];
      body.clear();
      add(body, found.body);
      if (found.opens_sub) sub = callable;
    }
    if (!directive || sub) continue;
    // What the included file does comes after what the line's own expression reads.
    if (lines[n].kind == LineKind::include) include(n);
    if (lines[n].kind == LineKind::directive && is_option_directive(stripped)) option(n);
  }
}

const NameReader::Effects& NameReader::effects_of(const IncludedFile& file) {
  if (const auto it = effects_.find(&file); it != effects_.end()) return it->second;
  check_stop(stop_);
  Effects effects;
  read(
      *file.script,
      [&](std::size_t, const Effect& e) { effects.push_back({id_of(e.name, e.setup), e.effect, e.how}); },
      [&](std::size_t n) {
        const Inclusion* inclusion = file.at(n);
        if (!inclusion || !inclusion->file) return;
        const Effects& inner = effects_of(*inclusion->file);
        effects.insert(effects.end(), inner.begin(), inner.end());
      },
      [](std::size_t) {});
  // A name used again and again in the same way is one use of the line that includes the file.
  std::sort(effects.begin(), effects.end());
  effects.erase(std::unique(effects.begin(), effects.end()), effects.end());
  count(effects.size());
  return effects_.emplace(&file, std::move(effects)).first->second;
}

void NameReader::walk(const ClassifiedScript& script) {
  read(
      script,
      [&](std::size_t n, const Effect& effect) {
        placed_.push_back({static_cast<std::uint32_t>(n), id_of(effect.name, effect.setup),
                           effect.effect, effect.how});
        count(1);
      },
      [&](std::size_t n) {
        const Inclusion* inclusion = included_ ? included_->at(n) : nullptr;
        if (!inclusion) return;
        const auto line = static_cast<std::uint32_t>(n);
        // What the file does, however deep, is the line's: what cannot be seen of it, too.
        if (!inclusion->all_read()) unread_.push_back(line);
        if (!inclusion->all_read() || inclusion->sections()) opaque_.push_back(line);
        const IncludedFile* file = inclusion->file;
        if (!file) return;
        if (file->options) options_.push_back(line);
        const ScriptLine& includes = script.lines[n];
        included_setup_.push_back({line, file, includes.part != 0 && script.part_of(includes).lower == "setup"});
        const Effects& effects = effects_of(*file);
        count(effects.size());
        for (const BodyUse& use : effects) placed_.push_back({line, use.name, use.effect, use.how});
      },
      [&](std::size_t n) { options_.push_back(static_cast<std::uint32_t>(n)); });
}

void NameReader::finish(const ClassifiedScript& script) {
  const std::vector<ScriptLine>& lines = script.lines;
  std::vector<NameUse>& uses = out_.uses;
  // A call does what the body does, and what the functions the body calls do: their uses
  // follow the line's own.
  bool reads_setup = false;
  std::vector<std::uint32_t> called;
  uses.reserve(placed_.size());
  for (std::size_t k = 0; k < placed_.size();) {
    const std::uint32_t line = placed_[k].line;
    const std::size_t first = uses.size();
    for (; k < placed_.size() && placed_[k].line == line; ++k) uses.push_back(placed_[k]);
    called.clear();
    for (std::size_t u = first; u < uses.size(); ++u) {
      const NameUse use = uses[u];
      reads_setup = reads_setup || (out_.names[use.name].setup && use.effect == NameEffect::reads);
      const auto body = bodies_.find(use.name);
      if (use.effect != NameEffect::reads || body == bodies_.end() ||
          std::find(called.begin(), called.end(), use.name) != called.end())
        continue;
      called.push_back(use.name);
      const std::uint32_t via = use.via != NameUse::kDirect ? use.via : use.name;
      count(body->second.size());
      for (const BodyUse& effect : body->second)
        uses.push_back({line, effect.name, effect.effect, effect.how, via});
    }
  }
  bool appended = false;
  if (reads_setup) {
    // The directives of [Setup], which SetupSetting reads, are set by their lines.
    for (std::size_t n = 0; n < lines.size(); ++n) {
      const ScriptLine& line = lines[n];
      if (line.kind != LineKind::text || script.part_of(line).lower != "setup") continue;
      const std::string_view key = directive_key(line.stripped());
      if (!key.empty())
        uses.push_back({static_cast<std::uint32_t>(n), id_of(key, true), NameEffect::changes,
                        Change::set});
    }
    for (const auto& [line, file, in_setup] : included_setup_) {
      for (const auto* keys : {&file->setup_keys, in_setup ? &file->head_setup_keys : nullptr}) {
        if (!keys) continue;
        count(keys->size());
        for (const std::string& key : *keys)
          uses.push_back({line, id_of(key, true), NameEffect::changes, Change::set});
      }
    }
    appended = true;
  }
  // A file not read may change any name, and set any directive.
  const auto names = static_cast<std::uint32_t>(out_.names.size());
  for (const std::uint32_t line : unread_) {
    count(names);
    for (std::uint32_t k = 0; k < names; ++k)
      uses.push_back({line, k, NameEffect::changes, Change::maybe});
    appended = true;
  }
  // Not names: what an #include line brings that cannot be seen whole, and how the preprocessor
  // reads. A line changes them; the first line of every part of the script reads the one, every
  // line the other.
  const auto pseudo = [&](const std::vector<std::uint32_t>& changing, bool options) {
    if (changing.empty()) return;
    const auto id = static_cast<std::uint32_t>(out_.names.size());
    PreprocessorName& added = out_.names.emplace_back();
    (options ? added.options : added.contents) = true;
    for (const std::uint32_t line : changing)
      uses.push_back({line, id, NameEffect::changes, Change::maybe});
    for (std::size_t p = 0; p < script.parts.size(); ++p) {
      const std::size_t end = script.part_end(p);
      for (std::size_t n = p ? script.parts[p].header + 1 : 0; n < end; ++n) {
        const LineKind kind = lines[n].kind;
        if (kind == LineKind::blank || kind == LineKind::comment || kind == LineKind::header) continue;
        uses.push_back({static_cast<std::uint32_t>(n), id, NameEffect::reads});
        if (!options) break;
      }
    }
    count(changing.size() + lines.size());
    appended = true;
  };
  pseudo(opaque_, false);
  pseudo(options_, true);
  if (appended)
    std::stable_sort(uses.begin(), uses.end(),
                     [](const NameUse& a, const NameUse& b) { return a.line < b.line; });
}

}  // namespace

ScriptNames::ScriptNames(const ClassifiedScript& script, const IncludedFiles* included,
                         const ImportStop* stop) {
  if (script.directives.empty() && script.expressions.empty()) return;
  NameReader reader(*this, included, stop);
  reader.walk(script);
  reader.finish(script);
}

}  // namespace vellumark
