/*
 * Tests the text helpers: splitting into lines and tokens, trimming and collapsing white space,
 * lower case, strict and lossy UTF-8, UTF-16 and ANSI decoding, word characters and whole-number
 * parsing. Most tests are tables of cases checked one by one. The last test builds random byte
 * texts from a seeded generator and checks that each byte-level helper agrees with a plain
 * reference that works on decoded code points (split_decoded, trimmed_decoded), so the fast byte
 * paths cannot drift from the rules on code points.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "platform/errors.h"

namespace vellumark {
namespace {

using Lines = std::vector<std::string>;

// A break at the very end closes the last line without opening another, so "a\n" gives one line
// and "\n" one empty line; CR LF counts as a single break, but LF CR counts as two.
TEST(SplitLines, EveryBreakSplitsAndTheLastBreakMakesNoEmptyLine) {
  struct Case {
    std::string text;
    Lines lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\vb\fc", {"a", "b", "c"}},
      {"a\x1c" "b\x1d" "c\x1e" "d\x1f" "e", {"a", "b", "c", "d\x1f" "e"}},
      {"a\u0085b\u2028c\u2029d", {"a", "b", "c", "d"}},
      {"\n", {""}},
  };
  // Streaming the text names the failing case in the output.
  for (const auto& c : cases) EXPECT_EQ(split_lines(c.text), c.lines) << c.text;
}

TEST(SplitLines, ContinuationBytesOfOtherLettersAreNoBreaks) {
  // "Å" is C3 85 and "à" is C3 A0: the bytes 85 and A0 inside them are not U+0085 / U+00A0.
  EXPECT_EQ(split_lines("Å\nà"), (Lines{"Å", "à"}));
  EXPECT_EQ(trim("\u00a0Åà\u00a0"), "Åà");
  EXPECT_EQ(split_tokens("Å à"), (Lines{"Å", "à"}));
}

// White space here is what is_space calls space, so ideographic, em and no-break spaces are
// trimmed like ASCII ones.
TEST(WhiteSpace, UnicodeSenseForTrimCollapseAndTokens) {
  EXPECT_EQ(trim(" \t\u3000x y\u2003\n"), "x y");
  EXPECT_EQ(trim_left("  x "), "x ");
  EXPECT_EQ(trim_right("  x \u00a0"), "  x");
  EXPECT_EQ(trim(" \u00a0 "), "");
  EXPECT_EQ(trim_right("é\xff \u3000\u2028"), "é\xff");  // stray bytes are no space
  // U+0085 is both a line break and a space, so trim_right removes it too.
  EXPECT_EQ(trim_right("Å\u0085"), "Å");
  EXPECT_EQ(collapse_whitespace("  a \t\n b\u00a0\u00a0c  "), "a b c");
  EXPECT_EQ(split_tokens("  ignoreversion\trecursesubdirs\n\ncreateallsubdirs "),
            (Lines{"ignoreversion", "recursesubdirs", "createallsubdirs"}));
  EXPECT_TRUE(split_tokens(" \t ").empty());
  EXPECT_EQ(join_tokens({"a", "b"}), "a b");
  // The information separators and NEL count as space along with the Unicode space characters.
  for (char32_t c : {U' ', U'\t', U'\x1c', U'\x1f', U'\u0085', U'\u00a0', U'\u1680', U'\u2000', U'\u200a',
                     U'\u2028', U'\u202f', U'\u205f', U'\u3000'}) {
    EXPECT_TRUE(is_space(c)) << static_cast<int>(c);
  }
  // Zero-width space and the byte order mark are not space, so trimming and splitting into tokens
  // keep them.
  for (char32_t c : {U'a', U'_', U'\u200b', U'\ufeff', U'\u00e9'}) EXPECT_FALSE(is_space(c)) << static_cast<int>(c);
}

TEST(LowerCase, FullUnicodeMapping) {
  EXPECT_EQ(to_lower("C:\\Work\\APP.JSON"), "c:\\work\\app.json");
  EXPECT_EQ(to_lower("ÅÄÖ ÉCOLE Σ"), "åäö école σ");
  // The lower case of this letter is two code points, so lowering can make a text longer than it
  // was.
  EXPECT_EQ(to_lower("İ"), "i\u0307");
  EXPECT_TRUE(iequals("Straße", "STRAßE"));
  EXPECT_FALSE(iequals("a", "b"));
}

TEST(Utf8, DecodingStrictAndLossy) {
  EXPECT_EQ(decode_utf8("aé€😀"), U"aé€😀");
  EXPECT_EQ(encode_utf8(U"aé€😀"), "aé€😀");
  EXPECT_THROW(decode_utf8("a\xff"), ConversionError);
  EXPECT_FALSE(is_valid_utf8("\xc3"));
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));  // a surrogate
  EXPECT_EQ(utf8_lossy("a\xff" "b"), "a\uFFFD" "b");
  EXPECT_EQ(utf8_lossy("\xe2\x82" "x"), "\uFFFD" "x");  // a cut sequence is one replacement
  // Each of these two bytes becomes its own replacement, unlike the cut sequence above.
  EXPECT_EQ(utf8_lossy("\xc0\xaf"), "\uFFFD\uFFFD");
}

TEST(Utf16, DecodedWithPairsAndReplacements) {
  struct Case {
    std::string little_endian;  // the same units are tried big-endian too
    std::string text;
    bool replaced;
  };
  // Each case gives little-endian bytes; the loop below makes the big-endian form from them and
  // expects the same text.
  const Case cases[] = {
      {std::string("a\0\xE9\0\xAC\x20", 6), "a\xC3\xA9\xE2\x82\xAC", false},
      {std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80", false},  // a surrogate pair
      {std::string("\x3D\xD8\x41\0", 4), "\uFFFD" "A", true},              // a high one alone
      {std::string("\x00\xDE\x3D\xD8", 4), "\uFFFD\uFFFD", true},         // reversed pair
      {std::string("a\0b", 3), "a\uFFFD", true},                            // an odd last byte
      {"", "", false},
  };
  for (const auto& c : cases) {
    std::string big = c.little_endian;
    // Swaps the bytes of each whole unit; with an odd length the loop stops one byte short, so the
    // odd last byte stays last.
    for (std::size_t i = 0; i + 1 < big.size(); i += 2) std::swap(big[i], big[i + 1]);
    for (const auto& [bytes, big_endian] : {std::pair{c.little_endian, false}, std::pair{big, true}}) {
      // The flag starts as the opposite of the expected answer, so the check below proves
      // utf16_to_utf8 sets it rather than leaving it as it was.
      bool replaced = !c.replaced;
      EXPECT_EQ(utf16_to_utf8(bytes, big_endian, &replaced), c.text) << c.text;
      EXPECT_EQ(replaced, c.replaced) << c.text;
    }
  }
}

TEST(Ansi, Windows1252WhereTheSystemHasNoCodePage) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows decodes with a code page of its own";
#endif
  EXPECT_EQ(ansi_code_page(), 1252u);
  EXPECT_EQ(ansi_to_utf8("Caf\xE9 \x80\x9F\xA0\xFF"),
            "Caf\xC3\xA9 \xE2\x82\xAC\xC5\xB8\xC2\xA0\xC3\xBF");
  // Bytes with no character in this code page each become one U+FFFD.
  EXPECT_EQ(ansi_to_utf8("\x81\x8D\x8F\x90\x9D"), "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
}

TEST(WordChars, LettersDigitsAndUnderscoreOfAnyScript) {
  for (char32_t c : {U'a', U'Z', U'0', U'_', U'é', U'ж', U'٣'}) EXPECT_TRUE(is_word_char(c)) << static_cast<int>(c);
  for (char32_t c : {U' ', U'-', U'.', U'\u00a0'}) EXPECT_FALSE(is_word_char(c)) << static_cast<int>(c);
}

// Only an optional sign and ASCII digits are taken, with leading zeros allowed; spaces, exponents,
// a lone sign or a value outside int64_t give no number.
TEST(WholeNumber, SignedDecimalWithin64BitsAndNothingElse) {
  const struct {
    std::string_view text;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {"0", 0},
      {"+5", 5},
      {"-0", 0},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"+-5", std::nullopt},
      {"1e3", std::nullopt},
      {"\xd9\xa3", std::nullopt},  // a digit of another script
  };
  for (const auto& c : cases) EXPECT_EQ(parse_whole_number(c.text), c.expected) << c.text;
}

// ---- The byte-level rules against decoding ----
// Line breaks, white space and lower case are found by reading bytes where a text allows it;
// over any bytes they must agree with the same rules applied to the decoded code points.

// Pieces that stress those shortcuts: breaks of one, two and three bytes and their parts
// alone, white space of every width, stray and cut sequences, letters whose lower case is
// longer or ASCII.
std::string random_text(std::mt19937& random) {
  // Whole sequences sit beside their fragments, so joining pieces makes cut sequences, stray bytes
  // and CR LF pairs that span two pieces.
  static const char* const pieces[] = {
      "a", "Z", " ", "\t", "\r", "\n", "\r\n", "\x0b", "\x0c", "\x1c", "\x1d", "\x1e", "\x1f",
      "\xC2\x85", "\xC2\xA0", "\xC2", "\x85", "\xA0", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80",
      "\xE2", "\xE3\x80\x80", "\xC3\x85", "\xC3\xA0", "\xFF", "\xF0\x9F\x98\x80", "\xF0\x9F",
      "\xED\xA0\x80", "\xC4\xB0", "\xE2\x84\xAA", "\xCE\xA3", "SIGN", "sign", "\"", "\\",
      "abcdefgh", "ABCDEFGHIJKL"};
  std::string text;
  // From 0 to 11 pieces, so the empty text is tried too.
  for (int n = static_cast<int>(random() % 12); n > 0; --n)
    text += pieces[random() % std::size(pieces)];
  return text;
}

// The reference splitter: with keep_empty a separator always ends a part, even an empty one, as
// for lines; without it, only a part that holds something is kept, as for tokens.
std::vector<std::u32string> split_decoded(const std::u32string& text, bool (*is_separator)(char32_t),
                                          bool keep_empty) {
  std::vector<std::u32string> parts;
  std::u32string part;
  // Tells whether the current part has begun. Only an open part is added at the end, which is why
  // "a\n\n" gives {"a", ""} and not a third empty line.
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_separator(text[i])) {
      part += text[i];
      open = true;
      continue;
    }
    if (keep_empty || open) parts.push_back(part);
    part.clear();
    open = false;
    // CR LF is one separator; for tokens, skipping the LF changes nothing, since both are space.
    if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
  }
  if (open) parts.push_back(part);
  return parts;
}

Lines encoded(const std::vector<std::u32string>& parts) {
  Lines out;
  for (const auto& part : parts) out.push_back(encode_utf8(part));
  return out;
}

Lines repaired(const std::vector<std::string>& parts) {
  Lines out;
  for (const auto& part : parts) out.push_back(utf8_lossy(part));
  return out;
}

// Trims the end first, then finds where the start is.
std::u32string trimmed_decoded(std::u32string text) {
  while (!text.empty() && is_space(text.back())) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && is_space(text[start])) ++start;
  return text.substr(start);
}

TEST(ByteLevelRules, AgreeWithTheRulesOnDecodedText) {
  // A fixed seed makes any failure happen again with the same texts.
  std::mt19937 random(20261213);
  for (int round = 0; round < 4000; ++round) {
    const std::string text = random_text(random);
    const std::string other = random_text(random);
    SCOPED_TRACE(::testing::PrintToString(text) + " / " + ::testing::PrintToString(other));
    const std::u32string decoded = decode_utf8(text, true);

    // The byte-level results keep stray bytes while the reference encodes replacements, so both
    // are brought to the same form with utf8_lossy before they are compared.
    EXPECT_EQ(repaired(split_lines(text)), encoded(split_decoded(decoded, is_line_break, true)));
    EXPECT_EQ(repaired(split_tokens(text)), encoded(split_decoded(decoded, is_space, false)));
    EXPECT_EQ(utf8_lossy(trim(text)), encode_utf8(trimmed_decoded(decoded)));
    EXPECT_EQ(trim_view_quick(text), trim_view(text));
    // Starts with text already in it, so the check shows that assign_trimmed_lower replaces the
    // whole string and does not append.
    std::string lowered = "room of an earlier text";
    assign_trimmed_lower(lowered, text);
    EXPECT_EQ(lowered, to_lower(trim_view(text)));
    // The view versions must cut the same pieces as the copying ones.
    const std::vector<std::string_view> views = split_line_views(text);
    EXPECT_EQ(split_lines(text), (Lines(views.begin(), views.end())));
    const std::vector<std::string_view> tokens = split_token_views(text);
    EXPECT_EQ(split_tokens(text), (Lines(tokens.begin(), tokens.end())));

    bool decodes = true;
    try {
      decode_utf8(text);
    } catch (const ConversionError&) {
      decodes = false;
    }
    // is_valid_utf8 must agree with whether strict decoding throws.
    EXPECT_EQ(is_valid_utf8(text), decodes);
    EXPECT_EQ(is_ascii(text), std::all_of(text.begin(), text.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x80;
              }));
    // lower_equals takes the second text as already lowered, so it is only given texts passed
    // through to_lower.
    EXPECT_TRUE(lower_equals(text, to_lower(text)));
    EXPECT_EQ(lower_equals(text, to_lower(other)), to_lower(text) == to_lower(other));
    EXPECT_EQ(iequals(text, other), text == other || to_lower(text) == to_lower(other));
  }
}

}  // namespace
}  // namespace vellumark
