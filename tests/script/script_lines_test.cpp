// The script read once into classified lines: its lines as the text rules split them, each
// line's kind, section part and header-holding condition, and which #define lines must stay.
#include "script/script_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files_in_memory.h"
#include "platform/text.h"
#include "script/included_files.h"

namespace vellumark {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> texts(const ClassifiedScript& script) {
  std::vector<std::string> out;
  for (const ScriptLine& line : script.lines) out.emplace_back(line.text);
  return out;
}

// Every line break of the text rules, at every place of a sixteen-byte step, and bytes that
// only look like the start of one.
TEST(ClassifiedScript, SplitsAtTheLineBreaksOfTheTextRules) {
  const std::string breaks[] = {"\n", "\r\n", "\r", "\x0b", "\x0c", "\x1c", "\x1d", "\x1e",
                                "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};
  const std::string look_alike = "caf\xC3\xA9 \xE2\x82\xAC \xC2\xA0x\t";
  for (std::size_t shift = 0; shift < 17; ++shift) {
    std::string text(shift, 'a');
    for (const std::string& line_break : breaks) text += look_alike + line_break;
    text += "last";
    SCOPED_TRACE(shift);
    std::vector<std::string> expected;
    for (const std::string_view line : split_line_views(text))
      expected.emplace_back(trim_right_view(line));
    EXPECT_EQ(texts(ClassifiedScript(text)), expected);
  }
  // A break at the very end makes no empty last line; an empty text has no lines.
  EXPECT_THAT(texts(ClassifiedScript("a\r\n\r\n")), ElementsAre("a", ""));
  EXPECT_TRUE(ClassifiedScript("").lines.empty());
}

TEST(ClassifiedScript, KindsPartsAndConditionsThatHoldHeaders) {
  const ClassifiedScript script(
      "#define A 1\n[Setup]\nAppName=x\n; note\n\n[Files]\nSource: a\n#ifdef X\n[Run]\n"
      "Filename: r\n#else\n#include \"b.iss\"\n#endif\n#if Y\nSource: b\n#endif\n[Code]\n"
      "# weird\n#pragma x\n");
  std::vector<LineKind> kinds;
  std::vector<std::uint32_t> parts;
  std::vector<std::uint32_t> blocks;
  for (const ScriptLine& line : script.lines) {
    kinds.push_back(line.kind);
    parts.push_back(line.part);
    blocks.push_back(line.block);
  }
  using K = LineKind;
  EXPECT_THAT(kinds, ElementsAre(K::define, K::header, K::text, K::comment, K::blank, K::header,
                                 K::text, K::opens, K::header, K::text, K::continues, K::include,
                                 K::closes, K::opens, K::text, K::closes, K::header,
                                 K::directive, K::directive));
  EXPECT_THAT(parts, ElementsAre(0, 1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4));
  // Only the condition that holds a header is a block; the lines after it belong to the part
  // it opened last.
  EXPECT_THAT(blocks, ElementsAre(0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0));
  ASSERT_EQ(script.blocks.size(), 1u);
  EXPECT_EQ(script.blocks[0].opened_in, 2u);
  EXPECT_THAT(script.blocks[0].parts, ElementsAre(3u));
  EXPECT_EQ(script.parts[2].directive, "#ifdef X");
  EXPECT_EQ(script.parts[1].directive, "");
}

// A #define stays in its place inside a condition, after another preprocessor line or a
// #define that stays, and wherever its name is defined again; [Code] holds none back.
TEST(ClassifiedScript, DefinesThatMustStayInTheirPlace) {
  const auto fixed = [](const std::string& text) {
    std::vector<bool> out;
    const ClassifiedScript script(text);
    for (const ScriptLine& line : script.lines)
      if (line.kind == LineKind::define) out.push_back(line.fixed);
    return out;
  };
  EXPECT_THAT(fixed("#define A 1\n#define B 2\n[Code]\n#include \"x\"\n[Files]\n#define C 3\n"),
              ElementsAre(false, false, false));
  EXPECT_THAT(fixed("#define A 1\n#ifdef X\n#define B 2\n#endif\n#define C 3\n"),
              ElementsAre(false, true, true));
  EXPECT_THAT(fixed("#define Z 0\n#define A 1\n#define b 2\n#define a 3\n#define C 4\n"),
              ElementsAre(false, true, true, true, true));
  const ClassifiedScript script("#define V 1\n[Code]\n#define v 2\n");
  EXPECT_TRUE(script.lines[0].repeated);
  EXPECT_TRUE(script.lines[0].fixed);
  EXPECT_FALSE(script.lines[2].fixed);  // code, written where it stands
}

// What each line does with the preprocessor's names, as "line: changes|reads name"; a [Setup]
// directive read through SetupSetting as "[Setup] name", what an #include brings that the
// import cannot see whole as "[contents]". With `how`, a change says how it is made, and what
// call makes it ("changes N (assign by Count)"). `files`: the files the script includes, at
// C:\s beside the script.
std::vector<std::string> uses_of(const std::string& text, bool how = false,
                                 const testing::FilesInMemory* files = nullptr) {
  const ClassifiedScript script(text);
  const IncludedFiles included(script, files ? "C:\\s\\setup.iss" : "",
                               files ? files->reader() : IncludeReader());
  const ScriptNames read(script, files ? &included : nullptr);
  constexpr const char* hows[] = {"", "define", "undefine", "assign", "set", "maybe"};
  std::vector<std::string> out;
  for (const NameUse& use : read.uses) {
    const PreprocessorName& name = read.names[use.name];
    std::string line = std::to_string(use.line) + ": " +
                       (use.effect == NameEffect::changes ? "changes " : "reads ") +
                       (name.setup ? "[Setup] " : "") + (name.contents ? "[contents]" : name.written);
    if (how && use.effect == NameEffect::changes) {
      line += std::string(" (") + hows[static_cast<int>(use.how)];
      if (use.via != NameUse::kDirect) line += " by " + read.names[use.via].written;
      line += ")";
    }
    out.push_back(line);
  }
  return out;
}

TEST(ClassifiedScript, WhatEachLineChangesAndReads) {
  const struct {
    const char* text;
    std::vector<std::string> uses;
  } cases[] = {
      // Definitions change their name and read what their value names; literals name nothing.
      {"#define AppVer \"3.2\"\n#define public Bin Bin + \"\\Bin\"\n#DEFINE X",
       {"0: changes AppVer", "1: changes Bin", "1: reads Bin", "2: changes X"}},
      {"#undef AppVer\n#undef public Bin\n#dim Docs[2] {\"a\", Other}\n#redim Docs[3]",
       {"0: changes AppVer", "1: changes Bin", "2: changes Docs", "2: reads Other",
        "3: changes Docs"}},
      // Conditions read; a blank after "#" is allowed.
      {"#ifdef Beta\n# ifndef Gamma\n#if Ver > 2 && Defined(Extra) // Note\n#elif Ver ; Note\n"
       "#endif\n#endif",
       {"0: reads Beta", "1: reads Gamma", "2: reads Ver", "2: reads Defined", "2: reads Extra",
        "3: reads Ver"}},
      // A comment after an included name names nothing.
      {"#include \"a.iss\" /* Note */ ; Other note", {}},
      // Assignments change; those that update read as well.
      {"#for {i = 0; i < Count; i++} AddFile\n#expr Total += 1\n#emit ++Count",
       {"0: changes i", "0: reads i", "0: reads Count", "0: reads i", "0: changes i",
        "0: reads AddFile", "1: reads Total", "1: changes Total", "2: reads Count",
        "2: changes Count"}},
      // Inline expressions read, in any section and in [Code]; comments and {app} do not.
      {"[Files]\nSource: \"{#Dir}\\a\"; DestDir: \"{app}\"\n; {#Ignored}\n[Code]\n"
       "X := '{#StringChange(Name, \"&\", \"&&\")}';",
       {"1: reads Dir", "4: reads StringChange", "4: reads Name"}},
      // A line spread over several reads what any of its pieces reads.
      {"[Files]\nSource: a; \\\n  DestDir: \"{#D}\"", {"1: reads D"}},
      // A procedure and a function do what their bodies do where they are called; the
      // function's parameters are its own.
      {"#sub AddDoc\n  Source: \"{#Docs[i]}\"\n#endsub\n"
       "#define Path(str Name, int Depth = 1) Root + Name\n[Files]\n"
       "#for {i = 0; i < 2; i++} AddDoc\nSource: \"{#Path(\"a\")}\"",
       {"0: changes AddDoc", "3: changes Path", "5: changes i", "5: reads i", "5: reads i",
        "5: changes i", "5: reads AddDoc", "5: reads Docs", "5: reads i", "6: reads Path",
        "6: reads Root"}},
      // SetupSetting reads a directive, which the lines of [Setup] set; without such a read the
      // directives are no names at all.
      {"[Setup]\nAppName=A\n#define T SetupSetting(\"AppName\") + \"!\"\nAppVerName = {#T}",
       {"1: changes [Setup] AppName", "2: changes T", "2: reads [Setup] AppName",
        "3: reads T", "3: changes [Setup] AppVerName"}},
      {"[Setup]\nAppName=A\n#define T \"x\"\nAppVerName={#T}", {"2: changes T", "3: reads T"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(uses_of(c.text), c.uses);
  }
  EXPECT_TRUE(uses_of("[Setup]\nAppName=A\n[Files]\nSource: a\n").empty());
}

// How a line changes a name, for the report to say so: a call changes what its body changes.
TEST(ClassifiedScript, HowEachLineChangesAName) {
  EXPECT_THAT(uses_of("#define A 1\n#undef A\n#dim D[2]\n#sub S\n#expr A = 2\n#endsub\n"
                      "#expr S\n{#SetSetupSetting(\"AppName\", \"x\")}",
                      true),
              ElementsAre("0: changes A (define)", "1: changes A (undefine)", "2: changes D (define)",
                          "3: changes S (define)", "6: reads S", "6: changes A (assign by S)",
                          "7: changes [Setup] AppName (set)"));
}

// An #include line does, in its place, what the lines of its file do, with the files those
// include; in a [Setup] part their directives are set there. One whose file was not read may
// change every name; with one whose file the import cannot see whole (not read, or holding
// sections), every part keeps its side of it: the first line of each part reads what it brings.
TEST(ClassifiedScript, AnIncludeDoesWhatItsFileDoes) {
  const testing::FilesInMemory files{{
      {"C:\\s\\names.iss", "#define Dir \"d\"\n#sub Count\n#expr N++\n#endsub\n#include \"more.iss\"\n"},
      {"C:\\s\\more.iss", "AppVersion={#Other}\n"},
      {"C:\\s\\run.iss", "[Run]\nFilename: x\n"},
  }};
  EXPECT_THAT(uses_of("#define N 0\n[Setup]\n#define V SetupSetting(\"AppVersion\")\n"
                      "#include \"names.iss\"\n[Files]\nSource: {#Dir}\n#expr Count\n",
                      true, &files),
              ElementsAre("0: changes N (define)", "2: changes V (define)",
                          "2: reads [Setup] AppVersion", "3: changes Dir (define)",
                          "3: changes Count (define)", "3: reads Other",
                          "3: changes [Setup] AppVersion (set)", "5: reads Dir", "6: reads Count",
                          "6: reads N", "6: changes N (assign by Count)"));
  EXPECT_THAT(uses_of("#define N 0\n[Files]\nSource: {#N}\n#include <x.iss>\n[Setup]\nAppName=A\n"
                      "[Code]\n#include \"run.iss\"\n",
                      false, &files),
              ElementsAre("0: changes N", "0: reads [contents]", "2: reads N", "2: reads [contents]",
                          "3: changes N", "3: changes [contents]", "5: reads [contents]",
                          "7: changes [contents]", "7: reads [contents]"));
}

// A line spread over several with "\" is one line, outside [Code]; its pieces stay at hand as
// written.
TEST(ClassifiedScript, SpreadLinesAreJoinedOutsideCode) {
  const ClassifiedScript script("[Files]\nSource: a; \\\n  DestDir: b\n[Code]\nx := 1 + \\\n2;\n");
  EXPECT_THAT(texts(script), ElementsAre("[Files]", "Source: a; DestDir: b", "[Code]",
                                         "x := 1 + \\", "2;"));
  EXPECT_THAT(script.written(script.lines[1]), ElementsAre("Source: a; \\", "  DestDir: b"));
  EXPECT_THAT(script.written(script.lines[3]), ElementsAre("x := 1 + \\"));
  // A #pragma gives the mark another symbol from its line on; one given by an expression is
  // left as it was.
  const ClassifiedScript other(
      "[Files]\n#pragma spansymbol \"_\"\nSource: a; _\n  DestDir: b\nSource: c; \\\n"
      "#pragma spansymbol Chr(95)\nSource: d; _\n DestDir: e\n");
  EXPECT_THAT(texts(other), ElementsAre("[Files]", "#pragma spansymbol \"_\"", "Source: a; DestDir: b",
                                        "Source: c; \\", "#pragma spansymbol Chr(95)",
                                        "Source: d; DestDir: e"));
}

}  // namespace
}  // namespace vellumark
