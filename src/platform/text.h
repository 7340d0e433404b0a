#pragma once
// Text rules of the program. Texts are UTF-8 std::string; every rule works on code points,
// never on bytes (0x85 and 0xA0 are line break and blank as code points, but continuation
// bytes inside other letters).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

/// Decodes UTF-8. Invalid input throws ConversionError, unless `replace` is set: then each
/// invalid sequence becomes U+FFFD.
std::u32string decode_utf8(std::string_view text, bool replace = false);
/// Encodes code points as UTF-8.
std::string encode_utf8(std::u32string_view text);
/// Appends one code point as UTF-8.
void append_utf8(std::string& out, char32_t c);
/// True when `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);
/// `bytes` read as UTF-8 with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);
/// UTF-16 text without its byte-order mark, little-endian or `big_endian`, as UTF-8. A lone
/// surrogate and an odd last byte each become U+FFFD; `replaced`, when given, tells whether
/// that happened.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian, bool* replaced = nullptr);
/// The number of the system's ANSI code page, in which Windows reads text that carries no mark
/// of its encoding: 1252 (Western European) on a system without one, as wine has it here.
unsigned ansi_code_page();
/// `bytes` read in the system's ANSI code page, as UTF-8. In Windows-1252 the five bytes that
/// code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+FFFD.
std::string ansi_to_utf8(std::string_view bytes);

/// White space in the Unicode sense: space separators and characters of the bidirectional
/// classes white space, paragraph separator and segment separator (tab, line breaks,
/// U+001C..U+001F, U+0085, U+00A0, U+2028, ...).
bool is_space(char32_t c);
/// Letters, digits (any script) and the underscore.
bool is_word_char(char32_t c);
/// The line breaks of a text: CR, LF, VT, FF, U+001C..U+001E, U+0085, U+2028, U+2029
/// (CR LF counts as one break).
bool is_line_break(char32_t c);

/// Splits at every line break; breaks are not part of the lines and a break at the very end
/// makes no empty last line ("" gives no lines).
std::vector<std::string> split_lines(std::string_view text);
/// The lines of split_lines as views into `text`.
std::vector<std::string_view> split_line_views(std::string_view text);
/// Joins with `sep` between the parts.
std::string join(const std::vector<std::string>& parts, std::string_view sep);

/// Removes white space at both ends / at the start / at the end.
std::string trim(std::string_view text);
std::string trim_left(std::string_view text);
std::string trim_right(std::string_view text);
/// trim, trim_left and trim_right as views into `text`.
std::string_view trim_view(std::string_view text);
std::string_view trim_left_view(std::string_view text);
std::string_view trim_right_view(std::string_view text);
/// trim_view for texts that are mostly ASCII: white space of ASCII at the ends is removed byte
/// by byte, and only an end with a byte above 0x7F goes through trim_view. Same result.
std::string_view trim_view_quick(std::string_view text);
/// Every run of white space becomes one blank; nothing at the ends.
std::string collapse_whitespace(std::string_view text);

/// Unicode lower case (full mapping, no locale).
std::string to_lower(std::string_view text);
/// The lower case of an ASCII capital letter; any other byte as it is.
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
/// Appends `to_lower(text)` to `out`.
void append_lower(std::string& out, std::string_view text);
/// to_lower(trim_view(text)) into `out`, whose room is reused. An ASCII text, as short names
/// mostly are, is trimmed and lowered byte by byte.
void assign_trimmed_lower(std::string& out, std::string_view text);
/// Equal when lower-cased.
bool iequals(std::string_view a, std::string_view b);
/// True when `to_lower(text) == lower`.
bool lower_equals(std::string_view text, std::string_view lower);
/// True when every byte is below 0x80.
bool is_ascii(std::string_view text);

/// A token list: split at runs of white space, no empty tokens.
std::vector<std::string> split_tokens(std::string_view text);
/// The tokens of split_tokens as views into `text`.
std::vector<std::string_view> split_token_views(std::string_view text);
/// The next token of `text` (see split_tokens) at or after byte `from`, with `from` moved past
/// it; the empty view once no token is left. Reads the tokens one at a time, keeping none.
std::string_view next_token(std::string_view text, std::size_t& from);
/// Tokens joined with single blanks.
std::string join_tokens(const std::vector<std::string>& tokens);

/// For scanning texts eight bytes at a time: of eight bytes of a text read with memcpy into
/// `chunk`, those equal to `byte` have their high bit set in the result, and the first of them
/// (the lowest on a little-endian machine) always does; bytes after it may be marked falsely. Zero
/// when none is `byte`. After the xor such a byte is zero, and subtracting one from a zero byte
/// turns on its high bit, while below the first one no borrow reaches a high bit.
inline std::uint64_t chunk_byte_mask(std::uint64_t chunk, char byte) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  const std::uint64_t x = chunk ^ (ones * static_cast<unsigned char>(byte));
  return (x - ones) & ~x & (ones << 7);
}

/// True when `text` starts / ends with `part` (bytes).
bool starts_with(std::string_view text, std::string_view part);
bool ends_with(std::string_view text, std::string_view part);

/// A decimal whole number: an optional "+" or "-", then ASCII digits and nothing else (no white
/// space). Nothing when the text is not one or the number does not fit in 64 bits.
std::optional<std::int64_t> parse_whole_number(std::string_view text);

}  // namespace vellumark
