#include "platform/text.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/errors.h"

namespace vellumark {
namespace {

using Lines = std::vector<std::string>;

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
  for (const auto& c : cases) EXPECT_EQ(split_lines(c.text), c.lines) << c.text;
}

TEST(SplitLines, ContinuationBytesOfOtherLettersAreNoBreaks) {
  // "Å" is C3 85 and "à" is C3 A0: the bytes 85 and A0 inside them are not U+0085 / U+00A0.
  EXPECT_EQ(split_lines("Å\nà"), (Lines{"Å", "à"}));
  EXPECT_EQ(trim("\u00a0Åà\u00a0"), "Åà");
  EXPECT_EQ(split_tokens("Å à"), (Lines{"Å", "à"}));
}

TEST(WhiteSpace, UnicodeSenseForTrimCollapseAndTokens) {
  EXPECT_EQ(trim(" \t\u3000x y\u2003\n"), "x y");
  EXPECT_EQ(trim_left("  x "), "x ");
  EXPECT_EQ(trim_right("  x \u00a0"), "  x");
  EXPECT_EQ(trim(" \u00a0 "), "");
  EXPECT_EQ(trim_right("é\xff \u3000\u2028"), "é\xff");  // stray bytes are no space
  EXPECT_EQ(trim_right("Å\u0085"), "Å");
  EXPECT_EQ(collapse_whitespace("  a \t\n b\u00a0\u00a0c  "), "a b c");
  EXPECT_EQ(split_tokens("  ignoreversion\trecursesubdirs\n\ncreateallsubdirs "),
            (Lines{"ignoreversion", "recursesubdirs", "createallsubdirs"}));
  EXPECT_TRUE(split_tokens(" \t ").empty());
  EXPECT_EQ(join_tokens({"a", "b"}), "a b");
  for (char32_t c : {U' ', U'\t', U'\x1c', U'\x1f', U'\u0085', U'\u00a0', U'\u1680', U'\u2000', U'\u200a',
                     U'\u2028', U'\u202f', U'\u205f', U'\u3000'}) {
    EXPECT_TRUE(is_space(c)) << static_cast<int>(c);
  }
  for (char32_t c : {U'a', U'_', U'\u200b', U'\ufeff', U'\u00e9'}) EXPECT_FALSE(is_space(c)) << static_cast<int>(c);
}

TEST(LowerCase, FullUnicodeMapping) {
  EXPECT_EQ(to_lower("C:\\Work\\APP.JSON"), "c:\\work\\app.json");
  EXPECT_EQ(to_lower("ÅÄÖ ÉCOLE Σ"), "åäö école σ");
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
  EXPECT_EQ(utf8_lossy("\xc0\xaf"), "\uFFFD\uFFFD");
}

TEST(WordChars, LettersDigitsAndUnderscoreOfAnyScript) {
  for (char32_t c : {U'a', U'Z', U'0', U'_', U'é', U'ж', U'٣'}) EXPECT_TRUE(is_word_char(c)) << static_cast<int>(c);
  for (char32_t c : {U' ', U'-', U'.', U'\u00a0'}) EXPECT_FALSE(is_word_char(c)) << static_cast<int>(c);
}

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

}  // namespace
}  // namespace vellumark
