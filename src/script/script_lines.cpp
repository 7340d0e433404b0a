#include "script/script_lines.h"

#include <bit>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text.h"
#include "script/script_defines.h"

namespace vellumark {

namespace {

// The kind of a line that starts with "#": the word after it (blanks allowed between) names
// the directive, in any letter case.
LineKind directive_kind(std::string_view stripped) {
  if (is_define_line(stripped)) return LineKind::define;
  const std::string_view rest = trim_left_view(stripped.substr(1));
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
      ++i;
    }
    return i;
  }

  std::string_view text_;
  std::size_t start_ = 0;
  unsigned high_ = 0;  // bit 7: a byte outside ASCII was read
#if defined(__SSE2__)
  __m128i high_chunks_ = _mm_setzero_si128();  // the same for the chunks read, in each byte
#endif
  bool nul_ = false;  // a NUL byte was read
};

}  // namespace

std::optional<std::string_view> section_header(std::string_view stripped) {
  if (stripped.size() < 3 || stripped.front() != '[' || stripped.back() != ']') return {};
  const std::string_view inner = stripped.substr(1, stripped.size() - 2);
  if (inner.find(']') != std::string_view::npos) return {};
  return trim_view(inner);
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

bool continues_on_next_line(std::string_view line) {
  return line.size() >= 2 && line.back() == '\\' &&
         (line[line.size() - 2] == ' ' || line[line.size() - 2] == '\t');
}

ClassifiedScript::ClassifiedScript(std::string_view text) {
  classify(text);
  mark_defines();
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
  for (std::string_view raw; breaks.next(raw);) {
    // The preprocessor joins a line whose last character is "\" after a blank or tab with the
    // next one: the "\" goes, the white space before it stays, and so does the next line
    // without its leading white space. [Code] is kept as written. The pieces are appended in
    // place, so a line spanned over many costs no more than its length.
    std::string_view text;
    std::size_t pieces = 0;
    if (!in_code && (!spanned.empty() || continues_on_next_line(raw))) {
      if (spanned.empty()) first_piece = pieces_.size();
      pieces_.push_back(raw);
      spanned += spanned.empty() ? raw : trim_left_view(raw);
      if (continues_on_next_line(raw) && breaks.more()) {
        spanned.pop_back();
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
    } else if (const auto header = section_header(stripped)) {
      line.kind = LineKind::header;
      part = static_cast<std::uint32_t>(parts.size());
      SectionPart& added = parts.emplace_back();
      added.name = *header;
      added.lower = to_lower(*header);
      added.header = index;
      in_code = added.lower == "code";
      if (depth > 0) open_block.parts.push_back(part);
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
  std::vector<std::string> names(directives.size());
  for (std::size_t d = 0; d < directives.size(); ++d) {
    const ScriptLine& line = lines[directives[d]];
    if (line.kind != LineKind::define) continue;
    if (const auto define = parse_define(line.stripped())) {
      names[d] = to_lower(define->name);
      ++counts[names[d]];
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
      line.repeated = !names[d].empty() && counts[names[d]] > 1;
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

}  // namespace vellumark
