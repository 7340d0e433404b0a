#include "platform/text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cstring>

#include "platform/errors.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vellumark {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `i`; returns false (and the length of the maximal invalid part,
// at least 1) when the bytes there are not well-formed UTF-8.
bool next_code_point(std::string_view s, size_t i, char32_t& out, size_t& len) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    out = b0;
    len = 1;
    return true;
  }
  size_t need;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    len = 1;
    return false;
  }
  size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= s.size()) break;
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) break;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (k <= need) {
    len = k;  // the maximal valid prefix counts as one invalid sequence
    return false;
  }
  out = cp;
  len = need + 1;
  return true;
}

// Index of the first byte at or after `from` that is not ASCII (s.size() when none). ASCII is
// most of every text the program handles, and eight bytes are tested at once.
size_t end_of_ascii(std::string_view s, size_t from) {
  size_t i = from;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, s.data() + i, 8);
    if (chunk & 0x8080808080808080ULL) break;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

// Equal after ASCII lower-casing, which for ASCII texts is the full lower case.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// is_space below 0x80.
bool is_ascii_space(unsigned char b) {
  return b == ' ' || (b >= 0x09 && b <= 0x0D) || (b >= 0x1C && b <= 0x1F);
}

// space_at for a code point that is not ASCII.
[[gnu::noinline]] bool decoded_space_at(std::string_view s, size_t i, size_t& len) {
  char32_t c;
  return next_code_point(s, i, c, len) && is_space(c);
}

// Whether the code point at `i` is white space, with its length in bytes; an invalid sequence
// is no space. An ASCII byte, most of any text, is decided here without decoding.
inline bool space_at(std::string_view s, size_t i, size_t& len) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b >= 0x80) return decoded_space_at(s, i, len);
  len = 1;
  return is_ascii_space(b);
}

template <typename Fn>
void for_each_code_point(std::string_view s, Fn&& fn) {
  size_t i = 0;
  while (i < s.size()) {
    char32_t c;
    size_t len;
    if (!next_code_point(s, i, c, len)) c = kReplacement;
    fn(c, i, len);
    i += len;
  }
}

}  // namespace

std::u32string decode_utf8(std::string_view text, bool replace) {
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t c;
    size_t len;
    if (!next_code_point(text, i, c, len)) {
      if (!replace) {
        throw ConversionError("invalid UTF-8 byte sequence at offset " + std::to_string(i));
      }
      c = kReplacement;
    }
    out.push_back(c);
    i += len;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  size_t i = 0;
  while ((i = end_of_ascii(bytes, i)) < bytes.size()) {
    char32_t c;
    size_t len;
    if (!next_code_point(bytes, i, c, len)) return false;
    i += len;
  }
  return true;
}

bool is_ascii(std::string_view text) { return end_of_ascii(text, 0) == text.size(); }

std::string utf16_to_utf8(std::string_view bytes, bool big_endian, bool* replaced) {
  const auto unit = [&](std::size_t i) -> char16_t {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char16_t>(big_endian ? first << 8 | second : second << 8 | first);
  };
  std::string out;
  out.reserve(bytes.size());
  bool lost = bytes.size() % 2 != 0;
  const std::size_t units = bytes.size() / 2;
  for (std::size_t u = 0; u < units; ++u) {
    const char16_t c = unit(2 * u);
    if (c >= 0xD800 && c < 0xDC00 && u + 1 < units) {
      const char16_t low = unit(2 * (u + 1));
      if (low >= 0xDC00 && low < 0xE000) {
        append_utf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (low - 0xDC00));
        ++u;
        continue;
      }
    }
    const bool surrogate = c >= 0xD800 && c < 0xE000;
    lost = lost || surrogate;
    append_utf8(out, surrogate ? kReplacement : c);
  }
  if (bytes.size() % 2 != 0) append_utf8(out, kReplacement);
  if (replaced) *replaced = lost;
  return out;
}

#ifdef _WIN32

unsigned ansi_code_page() { return GetACP(); }

std::string ansi_to_utf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
  return utf16_to_utf8(std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2),
                       /*big_endian=*/false);
}

#else

unsigned ansi_code_page() { return 1252; }

std::string ansi_to_utf8(std::string_view bytes) {
  // Windows-1252 from 0x80 to 0x9F; every other byte is the code point of its value.
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    append_utf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b);
  }
  return out;
}

#endif

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  for_each_code_point(bytes, [&](char32_t c, size_t, size_t) { append_utf8(out, c); });
  return out;
}

bool is_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
  const auto cp = static_cast<UChar32>(c);
  if (u_charType(cp) == U_SPACE_SEPARATOR) return true;
  const auto dir = u_charDirection(cp);
  return dir == U_WHITE_SPACE_NEUTRAL || dir == U_BLOCK_SEPARATOR || dir == U_SEGMENT_SEPARATOR;
}

bool is_word_char(char32_t c) {
  if (c < 0x80) return c == '_' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) ||
         (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}

bool is_line_break(char32_t c) {
  switch (c) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D:
    case 0x1C: case 0x1D: case 0x1E:
    case 0x85: case 0x2028: case 0x2029:
      return true;
    default:
      return false;
  }
}

namespace {

// The length of the line break that starts at byte `i`, or 0. The bytes are read as they are,
// without decoding: whatever the text, decoding it (an invalid sequence read as one U+FFFD)
// meets a line break exactly where one of these byte sequences stands, since neither an ASCII
// byte nor the lead bytes C2 and E2 can belong to the sequence of another code point. CR LF is
// one break.
size_t line_break_at(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
  switch (byte(0)) {
    case 0x0A: case 0x0B: case 0x0C: case 0x1C: case 0x1D: case 0x1E:
      return 1;
    case 0x0D:
      return byte(1) == 0x0A ? 2 : 1;
    case 0xC2:  // U+0085
      return byte(1) == 0x85 ? 2 : 0;
    case 0xE2:  // U+2028, U+2029
      return byte(1) == 0x80 && (byte(2) == 0xA8 || byte(2) == 0xA9) ? 3 : 0;
    default:
      return 0;
  }
}

// Index of the first byte at or after `i` that may start a line break (s.size() when none):
// every break starts with a control character or a byte above 0x7F, and eight bytes at a time
// are checked for one (subtracting 0x20 from each turns on the high bit of one below 0x20).
size_t next_break_candidate(std::string_view s, size_t i) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t x;
    std::memcpy(&x, s.data() + i, 8);
    if ((((x - ones * 0x20) & ~x) | x) & highs) break;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 &&
         static_cast<unsigned char>(s[i]) < 0x80)
    ++i;
  return i;
}

template <typename Add>
void for_each_line(std::string_view text, Add&& add) {
  size_t start = 0;
  size_t i = 0;
  while ((i = next_break_candidate(text, i)) < text.size()) {
    const size_t len = line_break_at(text, i);
    if (len == 0) {
      ++i;
      continue;
    }
    add(text.substr(start, i - start));
    i += len;
    start = i;
  }
  if (start < text.size()) add(text.substr(start));
}

}  // namespace

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  for_each_line(text, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::vector<std::string_view> split_line_views(std::string_view text) {
  std::vector<std::string_view> lines;
  for_each_line(text, [&](std::string_view line) { lines.push_back(line); });
  return lines;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  size_t size = 0;
  for (const std::string& part : parts) size += part.size() + sep.size();
  out.reserve(size);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

namespace {

// Byte offset of the first non-space code point (text.size() when none).
size_t first_non_space(std::string_view text) {
  size_t i = 0;
  size_t len;
  while (i < text.size() && space_at(text, i, len)) i += len;
  return i;
}

// Byte offset just past the last non-space code point (0 when none). Scans from the end, so
// trimming a long text with a short tail costs only the tail.
size_t end_of_non_space(std::string_view text) {
  size_t end = text.size();
  while (end > 0) {
    const auto last = static_cast<unsigned char>(text[end - 1]);
    if (last < 0x80) {  // a code point of its own
      if (!is_ascii_space(last)) return end;
      --end;
      continue;
    }
    size_t begin = end - 1;
    // Step back to the lead byte of the code point that ends at `end` (at most 3 continuation bytes).
    while (begin > 0 && end - begin < 4 && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
    char32_t c;
    size_t len;
    if (!next_code_point(text, begin, c, len) || begin + len != end) return end;  // invalid bytes are no space
    if (!is_space(c)) return end;
    end = begin;
  }
  return 0;
}

}  // namespace

std::string_view trim_left_view(std::string_view text) { return text.substr(first_non_space(text)); }

std::string_view trim_right_view(std::string_view text) { return text.substr(0, end_of_non_space(text)); }

std::string_view trim_view(std::string_view text) {
  const size_t begin = first_non_space(text);
  if (begin == text.size()) return {};
  return text.substr(begin, end_of_non_space(text) - begin);
}

std::string_view trim_view_quick(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && is_ascii_space(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && is_ascii_space(static_cast<unsigned char>(text[end - 1]))) --end;
  text = text.substr(begin, end - begin);
  // A byte above 0x7F at an end may start or end white space (U+00A0, U+3000, ...).
  if (!text.empty() && (static_cast<unsigned char>(text.front()) >= 0x80 ||
                        static_cast<unsigned char>(text.back()) >= 0x80))
    return trim_view(text);
  return text;
}

std::string trim_left(std::string_view text) { return std::string(trim_left_view(text)); }

std::string trim_right(std::string_view text) { return std::string(trim_right_view(text)); }

std::string trim(std::string_view text) { return std::string(trim_view(text)); }

std::string_view next_token(std::string_view text, size_t& from) {
  size_t at = from;  // a local position, so that the loops keep it in a register
  size_t len;
  while (at < text.size() && space_at(text, at, len)) at += len;
  const size_t start = at;
  while (at < text.size() && !space_at(text, at, len)) at += len;
  from = at;
  return text.substr(start, at - start);
}

std::vector<std::string> split_tokens(std::string_view text) {
  std::vector<std::string> tokens;
  size_t at = 0;
  for (std::string_view token; !(token = next_token(text, at)).empty();) tokens.emplace_back(token);
  return tokens;
}

std::vector<std::string_view> split_token_views(std::string_view text) {
  std::vector<std::string_view> tokens;
  size_t at = 0;
  for (std::string_view token; !(token = next_token(text, at)).empty();) tokens.push_back(token);
  return tokens;
}

std::string join_tokens(const std::vector<std::string>& tokens) { return join(tokens, " "); }

std::string collapse_whitespace(std::string_view text) { return join_tokens(split_tokens(text)); }

void append_lower(std::string& out, std::string_view text) {
  if (!is_ascii(text)) {
    out += to_lower(text);
    return;
  }
  const size_t start = out.size();
  out += text;
  for (char* c = out.data() + start; c != out.data() + out.size(); ++c) *c = ascii_lower(*c);
}

void assign_trimmed_lower(std::string& out, std::string_view text) {
  text = trim_view_quick(text);
  out.assign(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      out = to_lower(text);
      return;
    }
    c = ascii_lower(c);
  }
}

std::string to_lower(std::string_view text) {
  std::string out;
  if (is_ascii(text)) {
    append_lower(out, text);
    return out;
  }
  // Full Unicode lower case through ICU (UTF-16 in between); invalid bytes become U+FFFD.
  const std::string valid = utf8_lossy(text);
  UErrorCode status = U_ZERO_ERROR;
  int32_t u16_len = 0;
  u_strFromUTF8(nullptr, 0, &u16_len, valid.data(), static_cast<int32_t>(valid.size()), &status);
  status = U_ZERO_ERROR;
  std::u16string src(static_cast<size_t>(u16_len), u'\0');
  u_strFromUTF8(reinterpret_cast<UChar*>(src.data()), u16_len, nullptr, valid.data(),
                static_cast<int32_t>(valid.size()), &status);
  std::u16string dst(src.size() + 16, u'\0');
  status = U_ZERO_ERROR;
  int32_t n = u_strToLower(reinterpret_cast<UChar*>(dst.data()), static_cast<int32_t>(dst.size()),
                           reinterpret_cast<const UChar*>(src.data()), static_cast<int32_t>(src.size()),
                           "", &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    dst.assign(static_cast<size_t>(n), u'\0');
    status = U_ZERO_ERROR;
    n = u_strToLower(reinterpret_cast<UChar*>(dst.data()), n, reinterpret_cast<const UChar*>(src.data()),
                     static_cast<int32_t>(src.size()), "", &status);
  }
  if (U_FAILURE(status)) throw ConversionError("could not lower-case a text");
  int32_t u8_len = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &u8_len, reinterpret_cast<const UChar*>(dst.data()), n, &status);
  out.assign(static_cast<size_t>(u8_len), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), u8_len, nullptr, reinterpret_cast<const UChar*>(dst.data()), n, &status);
  if (U_FAILURE(status)) throw ConversionError("could not lower-case a text");
  return out;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (is_ascii(a) && is_ascii(b)) return ascii_iequals(a, b);
  return to_lower(a) == to_lower(b);
}

bool lower_equals(std::string_view text, std::string_view lower) {
  // An ASCII character lowers to one ASCII byte whatever stands around it (no locale, and the
  // context rules of the full mapping concern other letters), so the ASCII bytes at the start
  // of `text` decide as far as they reach; only a text going on beyond them is lowered whole.
  for (size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return to_lower(text) == lower;
    if (i >= lower.size() || ascii_lower(text[i]) != lower[i]) return false;
  }
  return text.size() == lower.size();
}

bool starts_with(std::string_view text, std::string_view part) { return text.substr(0, part.size()) == part; }

bool ends_with(std::string_view text, std::string_view part) {
  return text.size() >= part.size() && text.substr(text.size() - part.size()) == part;
}

std::optional<std::int64_t> parse_whole_number(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  std::uint64_t magnitude = 0;
  constexpr std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX) + 1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    if (magnitude > limit) return std::nullopt;
  }
  if (!negative && magnitude == limit) return std::nullopt;
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

}  // namespace vellumark
