#include "checks/build_errors.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <charconv>
#include <memory>
#include <stdexcept>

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

Code compile(std::string_view pattern) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   PCRE2_CASELESS | PCRE2_UTF | PCRE2_UCP, &error, &offset,
                                   nullptr);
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

std::vector<BuildError> parse_build_errors(std::string_view output) {
  const std::vector<Code>& codes = compiled_patterns();
  // PCRE2 refuses ill-formed UTF-8 outright; log text from a foreign code page may hold some.
  std::string text = utf8_lossy(output);

  std::vector<MatchData> match_data;
  for (const Code& code : codes) {
    match_data.emplace_back(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!match_data.back()) throw std::bad_alloc();
  }

  std::vector<BuildError> errors;
  for (std::string& raw : split_lines(text)) {
    std::string stripped = trim(raw);
    for (std::size_t i = 0; i < codes.size(); ++i) {
      const Code& code = codes[i];
      const MatchData& data = match_data[i];
      int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(stripped.data()),
                           stripped.size(), 0, 0, data.get(), nullptr);
      if (rc < 0) continue;  // no match (or a resource limit hit): try the next pattern
      std::optional<int> line;
      if (auto digits = group(code.get(), data.get(), stripped, "line")) {
        line = to_line_number(*digits);
      }
      auto message = group(code.get(), data.get(), stripped, "message");
      std::string text_message =
          trim(message && !message->empty() ? *message : std::string_view(stripped));
      errors.emplace_back(line, std::move(text_message), std::move(raw));
      break;
    }
  }
  return errors;
}

}  // namespace vellumark
