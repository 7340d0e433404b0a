#include "checks/build_errors.h"

#include <cctype>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <charconv>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/text.h"

namespace vellumark {
namespace {

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

constexpr std::uint32_t OPTIONS = PCRE2_CASELESS | PCRE2_UTF | PCRE2_UCP;

Code compile(std::string_view pattern) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   OPTIONS, &error, &offset, nullptr);
  if (code == nullptr) {
    PCRE2_UCHAR text[256];
    pcre2_get_error_message(error, text, sizeof text);
    throw std::logic_error("bad compiler-error pattern at " + std::to_string(offset) + ": " +
                           reinterpret_cast<const char*>(text));
  }
  return Code(code);
}

const std::vector<Code>& compiled_patterns() {
  static const std::vector<Code> codes = [] {
    std::vector<Code> out;
    for (std::string_view pattern : PATTERNS) out.push_back(compile(pattern));
    return out;
  }();
  return codes;
}

// True when `pattern` (compiled as `code`) refers to a group by its number or name: a back
// reference, a condition on a group or a call of one. Such a reference would point elsewhere
// once the pattern stands among the others in one alternation.
bool refers_to_groups(std::string_view pattern, const pcre2_code* code) {
  std::uint32_t highest = 0;
  if (pcre2_pattern_info(code, PCRE2_INFO_BACKREFMAX, &highest) != 0 || highest != 0) return true;
  for (std::size_t at = pattern.find("(?"); at != std::string_view::npos;
       at = pattern.find("(?", at + 1)) {
    const std::string_view rest = pattern.substr(at + 2);
    if (!rest.empty() && std::string_view("0123456789+-R&(").find(rest.front()) != std::string_view::npos)
      return true;
    if (rest.starts_with("P>")) return true;
  }
  return pattern.find("\\g") != std::string_view::npos || pattern.find("\\k") != std::string_view::npos;
}

// One pattern that matches a line exactly when one of PATTERNS does: their alternation, with
// each name allowed in several of them, compiled for the JIT when it can be. Most lines of a
// log are no error, and one JIT run tells so where trying the patterns one by one would take
// five. A refusal is final; a match, or any failure (a limit reached), sends the line to the
// patterns themselves, which decide as always. Nothing, so that every line goes to the
// patterns, when a pattern refers to its groups (see refers_to_groups) or the alternation does
// not compile.
const pcre2_code* any_pattern() {
  static const Code code = []() -> Code {
    std::string alternation;
    for (std::size_t i = 0; i < PATTERNS.size(); ++i) {
      if (refers_to_groups(PATTERNS[i], compiled_patterns()[i].get())) return nullptr;
      alternation.append(i ? "|(?:" : "(?:").append(PATTERNS[i]).append(")");
    }
    int error = 0;
    PCRE2_SIZE offset = 0;
    Code any(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(alternation.data()), alternation.size(),
                           OPTIONS | PCRE2_DUPNAMES, &error, &offset, nullptr));
    if (any) pcre2_jit_compile(any.get(), PCRE2_JIT_COMPLETE);  // the interpreter otherwise
    return any;
  }();
  return code.get();
}

// Text of a named group, or nothing when the group is absent from the pattern or did not take
// part in the match.
std::optional<std::string_view> group(const pcre2_code* code, pcre2_match_data* data,
                                      std::string_view subject, const char* name) {
  int number = pcre2_substring_number_from_name(code, reinterpret_cast<PCRE2_SPTR>(name));
  if (number < 0) return std::nullopt;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  if (static_cast<uint32_t>(number) >= pcre2_get_ovector_count(data)) return std::nullopt;
  PCRE2_SIZE start = ovector[2 * number];
  PCRE2_SIZE end = ovector[2 * number + 1];
  if (start == PCRE2_UNSET || end < start) return std::nullopt;
  return subject.substr(start, end - start);
}

std::optional<int> to_line_number(std::string_view digits) {
  int value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> build_error_file(const BuildError& error) {
  const std::vector<Code>& codes = compiled_patterns();
  const std::string line = utf8_lossy(error.raw());
  const std::string_view stripped = trim_view(line);
  const auto subject = reinterpret_cast<PCRE2_SPTR>(stripped.data());
  // The pattern that made the record decides, as in parse_build_errors: the first that matches.
  for (const Code& code : codes) {
    const MatchData data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!data) throw std::bad_alloc();
    if (pcre2_match(code.get(), subject, stripped.size(), 0, 0, data.get(), nullptr) < 0) continue;
    const auto file = group(code.get(), data.get(), stripped, "file");
    if (!file || trim_view(*file).empty()) return std::nullopt;
    return std::string(trim_view(*file));
  }
  return std::nullopt;
}

std::string error_on_a_line_of_its_own(std::string_view line) {
  constexpr std::array<std::string_view, 2> starts = {"Error on line ", "Error in "};
  size_t status_end = 0;  // the status text runs up to here
  while (status_end < line.size()) {
    const unsigned char c = static_cast<unsigned char>(line[status_end]);
    if (!(std::isalnum(c) || c == ' ' || c == '.' || c == '%')) break;
    ++status_end;
  }
  for (size_t at = 1; at < status_end; ++at) {
    if (line[at - 1] == ' ') continue;  // a status ends glued to the error
    for (const std::string_view start : starts)
      if (line.substr(at, start.size()) == start)
        return std::string(line.substr(0, at)) + "\n" + std::string(line.substr(at));
  }
  return std::string(line);
}

std::vector<BuildError> parse_build_errors(std::string_view output) {
  const std::vector<Code>& codes = compiled_patterns();
  // PCRE2 refuses ill-formed UTF-8 outright; log text from a foreign code page may hold some.
  // The lines of the text are then valid UTF-8, so PCRE2 need not check each again.
  std::string repaired;
  const std::string_view text = is_valid_utf8(output) ? output : (repaired = utf8_lossy(output));

  std::vector<MatchData> match_data;
  for (const Code& code : codes) {
    match_data.emplace_back(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!match_data.back()) throw std::bad_alloc();
  }
  const pcre2_code* any = any_pattern();
  const MatchData any_data(any ? pcre2_match_data_create_from_pattern(any, nullptr) : nullptr);
  if (any && !any_data) throw std::bad_alloc();

  std::vector<BuildError> errors;
  for (std::string_view raw : split_line_views(text)) {
    const std::string_view stripped = trim_view(raw);
    const auto subject = reinterpret_cast<PCRE2_SPTR>(stripped.data());
    if (any && pcre2_match(any, subject, stripped.size(), 0, PCRE2_NO_UTF_CHECK, any_data.get(),
                           nullptr) == PCRE2_ERROR_NOMATCH)
      continue;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      const Code& code = codes[i];
      const MatchData& data = match_data[i];
      int rc = pcre2_match(code.get(), subject, stripped.size(), 0, PCRE2_NO_UTF_CHECK,
                           data.get(), nullptr);
      if (rc < 0) continue;  // no match (or a resource limit hit): try the next pattern
      std::optional<int> line;
      if (auto digits = group(code.get(), data.get(), stripped, "line")) {
        line = to_line_number(*digits);
      }
      auto message = group(code.get(), data.get(), stripped, "message");
      std::string text_message = trim(message && !message->empty() ? *message : stripped);
      errors.emplace_back(line, std::move(text_message), std::string(raw));
      break;
    }
  }
  return errors;
}

std::optional<std::string> reported_setup_program(std::string_view output) {
  constexpr std::string_view success = "Successful compile (";
  constexpr std::string_view names = "). Resulting Setup program filename is:";
  // The last two lines that are not blank.
  std::string_view reported, program;
  int found = 0;
  for (std::string_view line : split_line_views(output)) {
    line = trim_view(line);
    if (line.empty()) continue;
    reported = std::exchange(program, line);
    ++found;
  }
  if (found < 2 || !reported.starts_with(success) || !reported.ends_with(names)) return std::nullopt;
  return std::string(program);
}

}  // namespace vellumark
