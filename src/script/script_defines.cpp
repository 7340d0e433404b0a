#include "script/script_defines.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "platform/text.h"

namespace vellumark {

namespace {

// White space as the text rules define it (is_space); PCRE2's own \s differs from it at
// U+001C..U+001F and U+180E, so the class is spelled out.
#define VMK_WS "[\\t-\\r\\x{1C}-\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}]"

// One #define line, matched from its start, case-insensitive: white space, "#define", white
// space, an optional scope word with white space after it (taken only when a valid name
// follows), the name (an ASCII letter or "_" first, then word characters of any script) and
// the rest of the line as the value.
constexpr const char* DEFINE_RE =
    "^" VMK_WS "*#define" VMK_WS "+(?:(public|protected|private)" VMK_WS
    "+)?((?-i:[A-Za-z_])\\w*)\\b(.*)$";

#undef VMK_WS

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

const pcre2_code* define_pattern() {
  static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled = pcre2_compile(
        reinterpret_cast<PCRE2_SPTR>(DEFINE_RE), PCRE2_ZERO_TERMINATED,
        PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    if (!compiled) throw std::logic_error("the #define pattern does not compile");
    return std::unique_ptr<pcre2_code, CodeDeleter>(compiled);
  }();
  return code.get();
}

std::string group(std::string_view subject, const PCRE2_SIZE* ovector, int index, int count) {
  if (index >= count || ovector[2 * index] == PCRE2_UNSET) return {};
  return std::string(subject.substr(ovector[2 * index], ovector[2 * index + 1] - ovector[2 * index]));
}

// Matches one line against the #define grammar; the groups are scope, name and the rest of the
// line as written (the value before trimming). Nothing when the line is not a #define line.
std::optional<std::array<std::string, 3>> match_define(std::string_view line) {
  // Stray bytes (a script read from an odd encoding) are read as U+FFFD, so a line with one
  // in its value is still the define it looks like.
  std::string repaired;
  if (!is_valid_utf8(line)) {
    repaired = utf8_lossy(line);
    line = repaired;
  }
  const pcre2_code* code = define_pattern();
  thread_local std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
      pcre2_match_data_create_from_pattern(code, nullptr));
  int count = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), 0, 0,
                          data.get(), nullptr);
  if (count <= 0) return std::nullopt;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  return std::array<std::string, 3>{group(line, ovector, 1, count), group(line, ovector, 2, count),
                                    group(line, ovector, 3, count)};
}

}  // namespace

std::optional<ParsedDefine> parse_define(std::string_view line) {
  auto groups = match_define(line);
  if (!groups) return std::nullopt;
  return ParsedDefine{to_lower((*groups)[0]), std::move((*groups)[1]), trim((*groups)[2])};
}

std::optional<std::string> define_name(std::string_view line) {
  if (!is_ascii(line)) {
    auto define = parse_define(line);
    return define ? std::optional<std::string>(std::move(define->name)) : std::nullopt;
  }
  // The grammar's white space, of ASCII: tab to carriage return, U+001C to the blank.
  const auto blank = [](char c) { return (c >= '\t' && c <= '\r') || (c >= 0x1C && c <= ' '); };
  const auto starts = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
  const auto goes_on = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  std::size_t at = 0;
  while (at < line.size() && blank(line[at])) ++at;
  constexpr std::string_view keyword = "#define";
  if (line.size() - at < keyword.size() || !iequals(line.substr(at, keyword.size()), keyword))
    return std::nullopt;
  at += keyword.size();
  if (at == line.size() || !blank(line[at])) return std::nullopt;
  while (at < line.size() && blank(line[at])) ++at;
  // A scope word counts only when white space and a name follow it.
  for (const std::string_view scope : {"public", "protected", "private"}) {
    if (line.size() - at <= scope.size() || !iequals(line.substr(at, scope.size()), scope) ||
        !blank(line[at + scope.size()]))
      continue;
    std::size_t name = at + scope.size();
    while (name < line.size() && blank(line[name])) ++name;
    if (name < line.size() && starts(line[name])) at = name;
    break;
  }
  if (at == line.size() || !starts(line[at])) return std::nullopt;
  std::size_t end = at;
  while (end < line.size() && goes_on(line[end])) ++end;
  return std::string(line.substr(at, end - at));
}

bool value_joins_name(std::string_view line) {
  const auto groups = match_define(line);
  if (!groups) return false;
  const std::string& rest = (*groups)[2];
  return !rest.empty() && trim_left_view(rest).size() == rest.size();
}

std::string format_define(std::string_view scope, std::string_view name, std::string_view value) {
  std::string out = "#define ";
  if (!scope.empty()) out += to_lower(trim(scope)) + " ";
  out += trim(name);
  std::string stripped = trim(value);
  if (!stripped.empty()) out += " " + stripped;
  return out;
}

ConditionalStep conditional_step(std::string_view line) {
  std::string_view rest = trim_view(line);
  if (rest.empty() || rest.front() != '#') return ConditionalStep::none;
  rest = trim_left_view(rest.substr(1));
  std::size_t end = 0;
  while (end < rest.size() && std::isalpha(static_cast<unsigned char>(rest[end]))) ++end;
  const std::string word = to_lower(rest.substr(0, end));
  if (word == "if" || word == "ifdef" || word == "ifndef" || word == "ifexist" ||
      word == "ifnexist")
    return ConditionalStep::opens;
  if (word == "elif" || word == "else") return ConditionalStep::continues;
  if (word == "endif") return ConditionalStep::closes;
  return ConditionalStep::none;
}

bool is_other_directive(std::string_view line) {
  const std::string_view stripped = trim_view(line);
  return !stripped.empty() && stripped.front() == '#' && !parse_define(stripped);
}

void DirectivePlace::step(std::string_view line) {
  const std::string_view stripped = trim_left_view(line);
  if (stripped.empty() || stripped.front() != '#') return;
  switch (conditional_step(stripped)) {
    case ConditionalStep::opens:
      ++depth_;
      break;
    case ConditionalStep::closes:
      if (depth_ > 0) --depth_;
      break;
    default:
      break;
  }
  if (is_other_directive(stripped)) after_directive_ = true;
}

std::vector<bool> embedded_defines_taken(std::span<const std::string_view> lines) {
  std::vector<bool> taken(lines.size(), false);
  std::vector<std::optional<ParsedDefine>> parsed(lines.size());
  std::map<std::string, int> definitions;  // lower-case name to how often it is defined
  for (std::size_t i = 0; i < lines.size(); ++i)
    if ((parsed[i] = parse_define(lines[i]))) ++definitions[to_lower(parsed[i]->name)];
  DirectivePlace place;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool fixed = place.fixed();
    place.step(lines[i]);
    // A name defined again means one value before the later definition and another after it,
    // so every definition of it stays where it is, and so does every #define after one that
    // stays.
    if (parsed[i] && !fixed && definitions[to_lower(parsed[i]->name)] == 1)
      taken[i] = true;
    else if (parsed[i])
      place.hold();
  }
  return taken;
}

EmbeddedDefines split_embedded_defines(std::string_view text) {
  EmbeddedDefines result;
  const std::vector<std::string_view> lines = split_line_views(text);
  const std::vector<bool> taken = embedded_defines_taken(lines);
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (taken[i])
      result.defines.push_back(trim(lines[i]));
    else
      rest.emplace_back(lines[i]);
  }
  result.remaining = trim(join(rest, "\n"));
  return result;
}

EffectiveDefines effective_defines(std::string_view script_defines,
                                   std::string_view custom_iss_sections) {
  std::vector<std::string> primary;
  std::vector<std::string> passthrough;
  std::set<std::string> seen;
  auto take = [&](const ParsedDefine& define, const std::string& line) {
    if (seen.insert(to_lower(define.name)).second) primary.push_back(trim(line));
  };
  for (const std::string& line : split_lines(script_defines)) {
    if (auto define = parse_define(line)) {
      take(*define, line);
    } else if (!trim(line).empty()) {
      passthrough.push_back(trim_right(line));
    }
  }
  EmbeddedDefines legacy = split_embedded_defines(custom_iss_sections);
  for (const std::string& line : legacy.defines) {
    if (auto define = parse_define(line)) take(*define, line);
  }

  primary.insert(primary.end(), passthrough.begin(), passthrough.end());
  return {trim(join(primary, "\n")), std::move(legacy.remaining)};
}

}  // namespace vellumark
