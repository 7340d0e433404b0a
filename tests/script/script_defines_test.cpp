#include "script/script_defines.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace vellumark {
namespace {

struct ParseCase {
  std::string line;
  std::string scope, name, value;
};

TEST(ParseDefine, ReadsScopeNameAndValue) {
  const ParseCase cases[] = {
      {"#define MyValue 42", "", "MyValue", "42"},
      {"  #DEFINE   Public   X   y  z  ", "public", "X", "y  z"},
      // A scope word is a scope only when a valid name follows it.
      {"#define public", "", "public", ""},
      {"#define public 1", "", "public", "1"},
      {"#define private X 1", "private", "X", "1"},
      {"#define PROTECTED _x", "protected", "_x", ""},
      {"#define publicX 1", "", "publicX", "1"},
      // The value may follow the name without white space.
      {"#define X(a) a", "", "X", "(a) a"},
      {"#define Size\"q\"", "", "Size", "\"q\""},
      // Word characters of any script continue the name.
      {"#define Größe 1", "", "Größe", "1"},
      {"#define _名前2 x", "", "_名前2", "x"},
      // Unicode white space separates like a blank.
      {"\u00A0#define\u2003X\u3000v\u00A0", "", "X", "v"},
      {"#define\tprivate\u2028Y", "private", "Y", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto parsed = parse_define(c.line);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, (ParsedDefine{c.scope, c.name, c.value}));
  }
}

TEST(ParseDefine, RejectsLinesOutsideTheGrammar) {
  for (const char* line : {"#define 1abc", "#define", "#define   ", "#defineX 1", "# define X",
                           "define X", "; #define X 1", "#define ÄX 1", "#define -X",
                           "#include \"a.iss\"", ""}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(parse_define(line).has_value());
  }
}

TEST(ParseDefine, WhiteSpaceFollowsTheTextRules) {
  // Every code point the text rules call white space separates "#define" from the name, and
  // nothing else does (U+001C..U+001F count; U+180E and U+200B do not).
  for (char32_t c = 1; c < 0x3100; ++c) {
    if (c == '\n' || (c >= 0xD800 && c <= 0xDFFF)) continue;
    std::string line = "#define";
    append_utf8(line, c);
    line += "X 1";
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_EQ(parse_define(line).has_value(), is_space(c));
  }
}

TEST(ParseDefine, StrayBytesReadAsReplacementCharacters) {
  EXPECT_FALSE(parse_define("#define \xff\xfe 1").has_value());
  EXPECT_EQ(*parse_define("#define X \xff"), (ParsedDefine{"", "X", "\uFFFD"}));
}

// The name alone, read by hand from a line of ASCII, is the name the grammar reads.
TEST(DefineName, IsTheNameTheGrammarReads) {
  for (const char* line :
       {"#define MyValue 42", "  #DEFINE   Public   X   y  z  ", "#define public", "#define public 1",
        "#define publicity 1", "#define private\tprivate", "#define protected\x1C_x", "#define _",
        "#define A(x) x", "#define A[0] 1", "#define A\"b\"", "#define 1A", "#define", "#define ",
        "#defineA 1", "# define A 1", "#dEfInE\vZz9", "#define \xC3\xA9t\xC3\xA9 1",
        "#define A\xC3\xA9 1", "#define \xFF", "#include \"a\"", ";#define A", "#define public  "}) {
    SCOPED_TRACE(line);
    const auto parsed = parse_define(line);
    const auto name = define_name(line);
    ASSERT_EQ(name.has_value(), parsed.has_value());
    if (name) EXPECT_EQ(*name, parsed->name);
  }
}

TEST(FormatDefine, WritesTrimmedPartsWithSingleBlanks) {
  EXPECT_EQ(format_define("", "AppVer", "1.0"), "#define AppVer 1.0");
  EXPECT_EQ(format_define("Public", " Build ", ""), "#define public Build");
  EXPECT_EQ(format_define("", "X", "   "), "#define X");
  EXPECT_EQ(format_define(" PRIVATE ", "N", "  a  b "), "#define private N a  b");
}

TEST(FormatDefine, ReadsBackThroughParse) {
  struct Case {
    std::string scope, name, value;
  };
  const Case cases[] = {
      {"", "AppVer", "1.0"}, {"Public", "Build", ""}, {"protected", "_x9", " {#A} + 1 "},
      {"PRIVATE", "Größe", "\"quoted\""}, {"", "public", "1"}, {"", "X", "(a) a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_define(format_define(c.scope, c.name, c.value));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, (ParsedDefine{to_lower(c.scope), c.name, trim(c.value)}));
  }
  // The one ambiguity: a scope word as the name, followed by a value that reads as a name.
  EXPECT_EQ(*parse_define(format_define("", "private", "Value 2")),
            (ParsedDefine{"private", "Value", "2"}));
}

TEST(ValueJoinsName, OnlyWhenTheValueStartsRightAfterTheName) {
  const std::pair<const char*, bool> cases[] = {
      {"#define Get(URL) Fetch(URL)", true}, {"#define Files[0] \"a\"", true},
      {"#define public X(a) a", true},       {"#define X (a) a", false},
      {"#define X 1", false},                {"#define X", false},
      {"#define X\t(a)", false},             {"; not a define(x)", false},
  };
  for (const auto& [line, joined] : cases) EXPECT_EQ(value_joins_name(line), joined) << line;
}

TEST(SplitEmbeddedDefines, SeparatesDefinesAndTrimsTheRest) {
  auto split = split_embedded_defines("\n\n[X]\n\n  #define Y 1  \nA\n\n");
  EXPECT_EQ(split.defines, std::vector<std::string>{"#define Y 1"});
  EXPECT_EQ(split.remaining, "[X]\n\nA");

  // Every line break of the text rules splits; joined output uses LF.
  split = split_embedded_defines("[S]\r\n#define A 1\rK=1\u2029#define B 2\x0bL=2\r\n");
  EXPECT_EQ(split.defines, (std::vector<std::string>{"#define A 1", "#define B 2"}));
  EXPECT_EQ(split.remaining, "[S]\nK=1\nL=2");

  split = split_embedded_defines("");
  EXPECT_TRUE(split.defines.empty());
  EXPECT_EQ(split.remaining, "");
}

// A name the text defines more than once has one value before its later definition and another
// after it: its definitions stay in place, and so do the #define lines after one that stays.
TEST(SplitEmbeddedDefines, ANameDefinedAgainStaysInPlace) {
  auto split = split_embedded_defines(
      "#define C 0\n#define A 1\n[X]\nK={#A}\n#define a 2\n#define B A");
  EXPECT_EQ(split.defines, std::vector<std::string>{"#define C 0"});
  EXPECT_EQ(split.remaining, "#define A 1\n[X]\nK={#A}\n#define a 2\n#define B A");
  // The legacy copy of a name the project defines itself still gives way to it.
  const EffectiveDefines merged = effective_defines("#define A 1", "[X]\n#define A 9\nK=1");
  EXPECT_EQ(merged.block, "#define A 1");
  EXPECT_EQ(merged.custom_text, "[X]\nK=1");
}

// A #define inside a conditional block, or after another preprocessor line, depends on its
// place: taken out, the condition would no longer decide it, or what it uses would not be there
// yet.
TEST(SplitEmbeddedDefines, DefinesThatDependOnTheirPlaceStayInIt) {
  auto split = split_embedded_defines(
      "#define A 1\n#if A\n  #define B 2\n#else\n  #define B 3\n#endif\n[X]\n#define C B");
  EXPECT_EQ(split.defines, std::vector<std::string>{"#define A 1"});
  EXPECT_EQ(split.remaining,
            "#if A\n  #define B 2\n#else\n  #define B 3\n#endif\n[X]\n#define C B");

  split = split_embedded_defines("#include \"v.iss\"\n#define V Ver + 1");
  EXPECT_TRUE(split.defines.empty());
  EXPECT_EQ(split.remaining, "#include \"v.iss\"\n#define V Ver + 1");
}

TEST(ConditionalStep, OpensGoesOnAndCloses) {
  const std::pair<const char*, ConditionalStep> cases[] = {
      {"#if X", ConditionalStep::opens},         {"  #IfDef X", ConditionalStep::opens},
      {"# ifndef X", ConditionalStep::opens},    {"#ifexist \"a\"", ConditionalStep::opens},
      {"#ifnexist \"a\"", ConditionalStep::opens}, {"#elif Y", ConditionalStep::continues},
      {"#else", ConditionalStep::continues},     {"#endif", ConditionalStep::closes},
      {"#include \"a\"", ConditionalStep::none}, {"#iffy", ConditionalStep::none},
      {"#define if 1", ConditionalStep::none},  {"if X", ConditionalStep::none}};
  for (const auto& [line, step] : cases) EXPECT_EQ(conditional_step(line), step) << line;
}

TEST(EffectiveDefines, FirstDefinitionOfANameWins) {
  auto merged = effective_defines("#define A 1\n; note\n\n#define a 2\n#define B 3", "");
  EXPECT_EQ(merged.block, "#define A 1\n#define B 3\n; note");
  EXPECT_EQ(merged.custom_text, "");

  // The scope plays no part in the name comparison.
  merged = effective_defines("#define private N 1\n#define public n 2", "");
  EXPECT_EQ(merged.block, "#define private N 1");
}

TEST(EffectiveDefines, ProjectLinesWinOverLegacyCopies) {
  auto merged = effective_defines("#define A 1", "[MySection]\n#define A 9\n#define C 3\nKey=1");
  EXPECT_EQ(merged.block, "#define A 1\n#define C 3");
  EXPECT_EQ(merged.custom_text, "[MySection]\nKey=1");

  // Legacy lines are taken in order; a name they define twice keeps both in their places.
  merged = effective_defines("", "  #define L 1  \n#define M 2\n[S]\nK=v");
  EXPECT_EQ(merged.block, "#define L 1\n#define M 2");
  EXPECT_EQ(merged.custom_text, "[S]\nK=v");
  merged = effective_defines("", "  #define L 1  \n#define l 2\n[S]\nK=v");
  EXPECT_EQ(merged.block, "");
  EXPECT_EQ(merged.custom_text, "#define L 1  \n#define l 2\n[S]\nK=v");

  // Custom text of only #define lines leaves nothing behind.
  merged = effective_defines("", "\n#define Only 1\n");
  EXPECT_EQ(merged.block, "#define Only 1");
  EXPECT_EQ(merged.custom_text, "");
}

TEST(EffectiveDefines, OtherLinesFollowTheDefinesWithTheirIndentKept) {
  auto merged = effective_defines(
      "#if Ver > 1\n  #define   X   1  \n    ; indented note   \n#endif\n#define Y 2", "");
  EXPECT_EQ(merged.block, "#define   X   1\n#define Y 2\n#if Ver > 1\n    ; indented note\n#endif");

  // With no define at all the whole-block strip takes the first line's indent.
  merged = effective_defines("   ; first\n  ; second", "");
  EXPECT_EQ(merged.block, "; first\n  ; second");

  merged = effective_defines("", "");
  EXPECT_EQ(merged.block, "");
  EXPECT_EQ(merged.custom_text, "");
}

}  // namespace
}  // namespace vellumark
