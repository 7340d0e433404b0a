#include "script/script_lines.h"

#include <unordered_map>

#include "platform/text.h"
#include "script/script_defines.h"

namespace vellumark {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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
  return text.substr(0, end);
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

}  // namespace

bool section_header_name(std::string_view stripped, std::string& name) {
  if (stripped.size() < 3 || stripped.front() != '[' || stripped.back() != ']') return false;
  const std::string_view inner = stripped.substr(1, stripped.size() - 2);
  if (inner.find(']') != std::string_view::npos) return false;
  name.assign(trim_view(inner));
  return true;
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

ClassifiedScript::ClassifiedScript(const std::vector<std::string_view>& raw_lines)
    : raw_lines_(raw_lines) {
  classify(raw_lines);
  mark_defines();
}

void ClassifiedScript::classify(const std::vector<std::string_view>& raw_lines) {
  lines.reserve(raw_lines.size());
  parts.emplace_back();  // the head
  std::uint32_t part = 0;
  bool in_code = false;
  int depth = 0;
  // The outermost open conditional block, while it is open.
  HeaderBlock open_block;
  std::string spanned;  // the pieces so far of a line that goes on in the next one
  std::size_t first_piece = 0;
  std::string name;
  for (std::size_t n = 0; n < raw_lines.size(); ++n) {
    const std::string_view raw = raw_lines[n];
    // The preprocessor joins a line whose last character is "\" after a blank or tab with the
    // next one: the "\" goes, the white space before it stays, and so does the next line
    // without its leading white space. [Code] is kept as written. The pieces are appended in
    // place, so a line spanned over many costs no more than its length.
    std::string_view text;
    std::size_t first = n;
    if (!in_code && (!spanned.empty() || continues_on_next_line(raw))) {
      if (spanned.empty()) first_piece = n;
      first = first_piece;
      spanned += spanned.empty() ? raw : trim_left_view(raw);
      if (continues_on_next_line(raw) && n + 1 < raw_lines.size()) {
        spanned.pop_back();
        continue;
      }
      text = right_trimmed(joined_.emplace_back(std::move(spanned)));
      spanned.clear();
    } else {
      text = right_trimmed(raw);
    }
    const std::size_t index = lines.size();
    ScriptLine& line = lines.emplace_back();
    line.text = text;
    line.raw = static_cast<std::uint32_t>(first);
    line.pieces = static_cast<std::uint32_t>(n + 1 - first);
    line.indent = static_cast<std::uint32_t>(indent_of(text));
    const std::string_view stripped = text.substr(line.indent);
    if (stripped.empty()) {
      line.kind = LineKind::blank;
    } else if (stripped.front() == ';') {
      line.kind = LineKind::comment;
    } else if (stripped.front() == '#') {
      line.kind = directive_kind(stripped);
      directives.push_back(index);
    } else if (stripped.front() == '[' && section_header_name(stripped, name)) {
      line.kind = LineKind::header;
      part = static_cast<std::uint32_t>(parts.size());
      SectionPart& added = parts.emplace_back();
      added.lower = to_lower(name);
      added.name = std::move(name);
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
