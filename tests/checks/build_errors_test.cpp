#include "checks/build_errors.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>

#include <charconv>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/text.h"
#include "support/iss_compile.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

struct Expected {
  std::optional<int> line;
  std::string message;
};

std::vector<Expected> summary(const std::vector<BuildError>& errors) {
  std::vector<Expected> out;
  for (const auto& e : errors) out.push_back({e.line(), e.message()});
  return out;
}

bool operator==(const Expected& a, const Expected& b) {
  return a.line == b.line && a.message == b.message;
}
void PrintTo(const Expected& e, std::ostream* os) {
  *os << "{" << (e.line ? std::to_string(*e.line) : "none") << ", \"" << e.message << "\"}";
}

struct LineCase {
  const char* input;
  std::optional<Expected> expected;  // nothing: the line gives no record
};

TEST(ParseBuildErrors, SingleLines) {
  const LineCase cases[] = {
      // A drive letter's colon belongs to the path, not to the message.
      {R"(Error on line 8 in C:\Work\App\installer.iss: Value of [Setup] section directive is invalid.)",
       Expected{8, "Value of [Setup] section directive is invalid."}},
      {"Error on line 8: Invalid directive", Expected{8, "Invalid directive"}},
      {"error ON LINE 8 in installer.iss: Bad value", Expected{8, "Bad value"}},
      {R"(Error on line 3 in \\server\share\a.iss: Bad)", Expected{3, "Bad"}},
      {"Line 12: Column 3: Undeclared identifier", Expected{12, "Column 3: Undeclared identifier"}},
      {"installer.iss(44): Syntax error", Expected{44, "Syntax error"}},
      {"installer.iss(44) :Syntax error", Expected{44, "Syntax error"}},
      {"Warning on line 3: Something", Expected{3, "Something"}},
      {"Error on line 12: Line 3: Something", Expected{12, "Line 3: Something"}},
      {"Error: The system cannot find the file specified",
       Expected{std::nullopt, "The system cannot find the file specified"}},
      {"ERROR:   spaced  ", Expected{std::nullopt, "spaced"}},
      // An empty message gives the whole stripped line.
      {"Error:", Expected{std::nullopt, "Error:"}},
      {"  Error on line 5:   ", Expected{5, "Error on line 5:"}},
      // Errors about the whole script name no line.
      {R"(Error in Z:\t\a.iss: Required [Setup] section directive "AppName" not specified.)",
       Expected{std::nullopt, R"(Required [Setup] section directive "AppName" not specified.)"}},
      {"error IN a.iss: x", Expected{std::nullopt, "x"}},
      // A drive is a letter, a colon and a path separator; a one-letter name before a colon is
      // a file name, and the message keeps all that follows.
      {"Error on line 5 in X: Type mismatch: foo", Expected{5, "Type mismatch: foo"}},
      {"Error in X: Type mismatch: foo", Expected{std::nullopt, "Type mismatch: foo"}},
      {"Error on line 7 in c:/build/a.iss: Bad value: 3", Expected{7, "Bad value: 3"}},
      {R"(Error in d:\a.iss: Bad)", Expected{std::nullopt, "Bad"}},
      // The line-less form begins the line, or follows the compiler's progress text; other
      // output that speaks of an error in something is no compiler error.
      {R"(PREPROCESSINGerror in Z:\a.iss: Bad)", Expected{std::nullopt, "Bad"}},
      {"Warning: error in setup.cfg: bad value", std::nullopt},
      {R"(Signing failed: Error in Z:\a.iss: x)", std::nullopt},
      {R"(Preprocessing: Error in Z:\a.iss: x)", std::nullopt},
      // "Error:" only counts at the start of the line.
      {"Build Error: failed", std::nullopt},
      {"Compile aborted.", std::nullopt},
      // The preprocessor's #include progress line is not an error, however it is spaced.
      {R"(Line 5: Including file: Z:\t\inc.iss)", std::nullopt},
      {R"(line 5:   INCLUDING FILE: inc.iss)", std::nullopt},
      {"Line 5: Including files: a", Expected{5, "Including files: a"}},
      {"Parsing [Setup] section, line 2", std::nullopt},
      {"Warning: Line 11, Column 3: [Hint] Variable 'UNUSED' never used", std::nullopt},
      {"", std::nullopt},
      // Line numbers are ASCII digits, and one that does not fit an int is left out.
      {"Error on line \u0663: x", std::nullopt},
      {"Error on line 99999999999999999999: too far", Expected{std::nullopt, "too far"}},
      {"Error on line 2147483647: last", Expected{2147483647, "last"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto errors = parse_build_errors(c.input);
    if (!c.expected) {
      EXPECT_TRUE(errors.empty());
      continue;
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(summary(errors)[0], *c.expected);
    EXPECT_EQ(errors[0].raw(), c.input);
  }
}

// The script an error names is what the pattern that made the record read as the path.
TEST(ParseBuildErrors, TheFileAnErrorNames) {
  const struct {
    const char* raw;
    std::optional<std::string> file;
  } cases[] = {
      {R"(Error on line 4 in Z:\t\a.iss: Unrecognized [Setup] section directive "X")",
       R"(Z:\t\a.iss)"},
      {R"(  PreprocessingError on line 2 in Z:\t\inc.iss: Bad value: 3  )", R"(Z:\t\inc.iss)"},
      {R"(Error in c:/build/My Setup.iss: Required [Setup] section directive "AppName")",
       "c:/build/My Setup.iss"},
      {R"(PreprocessingError in Z:\a.iss: x)", R"(Z:\a.iss)"},
      {R"(Error on line 3 in \\server\share\a.iss: Bad)", R"(\\server\share\a.iss)"},
      {"Error on line 5 in X: Type mismatch: foo", "X"},
      // Forms that name no file.
      {"Error on line 8: Invalid directive", std::nullopt},
      {"Line 12: Column 3: Error in Z:\\a.iss: x", std::nullopt},
      {"installer.iss(44): Syntax error", std::nullopt},
      {"Error: Could not start Z:\\ISCC.exe: file not found", std::nullopt},
      {"Compile aborted.", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(build_error_file(BuildError(std::nullopt, "", c.raw)), c.file);
  }
}

TEST(ParseBuildErrors, RawKeepsSurroundingBlanksAndLinesSplitAtEveryBreak) {
  std::string log = "  Error: a  \r\nError: a\rnoise\nLine 4: b\r\n\x0b(7): c\u2028Error: a\n";
  auto errors = parse_build_errors(log);
  std::vector<Expected> expected = {{std::nullopt, "a"}, {std::nullopt, "a"}, {4, "b"}, {7, "c"},
                                    {std::nullopt, "a"}};
  EXPECT_EQ(summary(errors), expected);
  EXPECT_EQ(errors[0].raw(), "  Error: a  ");
  EXPECT_EQ(errors[3].raw(), "(7): c");
}

// Logs written by the real Inno Setup compiler (6.4.1), as the program reads them.
constexpr const char* kBanner =
    "Inno Setup 6 Command-Line Compiler\r\n"
    "Copyright (C) 1997-2025 Jordan Russell. All rights reserved.\r\n"
    "\r\n"
    "Compiler engine version: Inno Setup 6.4.1\r\n"
    "\r\n"
    "Preprocessing\r\n"
    "   Reading file: Z:\\iscc\\bin\\ISPPBuiltins.iss\r\n";

struct LogCase {
  const char* name;
  std::string log;
  std::vector<Expected> expected;
};

void expect_records(const std::string& prefix, const std::vector<LogCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(summary(parse_build_errors(prefix + c.log)), c.expected);
  }
}

TEST(ParseBuildErrors, RealCompilerLogs) {
  expect_records(kBanner, {
      {"directive error",
       "Parsing [Setup] section, line 2\r\n"
       "Parsing [Setup] section, line 4\r\n"
       "Error on line 4 in Z:\\t\\a.iss: Unrecognized [Setup] section directive "
       "\"FooBarDirective\"\r\n"
       "Compile aborted.\r\n",
       {{4, "Unrecognized [Setup] section directive \"FooBarDirective\""}}},
      {"missing source",
       "Error on line 8 in Z:\\t\\a.iss: Source file \"Z:\\t\\missing.txt\" does not exist.\r\n"
       "Compile aborted.\r\n",
       {{8, "Source file \"Z:\\t\\missing.txt\" does not exist."}}},
      {"no line number",
       "Parsing [Setup] section, line 3\r\n"
       "Error in Z:\\t\\a.iss: Required [Setup] section directive \"AppName\" not specified.\r\n"
       "Compile aborted.\r\n",
       {{std::nullopt, "Required [Setup] section directive \"AppName\" not specified."}}},
      // The message continues on the next line, which is not joined.
      {"code error on two lines",
       "Reading [Code] section\r\n"
       "Compiling [Code] section\r\n"
       "Error on line 10 in Z:\\t\\a.iss: Column 13:\r\n"
       "Unknown identifier 'NoSuchFunction'\r\n"
       "Compile aborted.\r\n",
       {{10, "Column 13:"}}},
      // The preprocessor reports each #include as "Line N: Including file: ..."; that is
      // progress, not an error, and only the included file's own error is listed.
      {"error in an included file",
       "   Line 5: Including file: Z:\\t\\inc.iss\r\n"
       "   Reading file: Z:\\t\\inc.iss\r\n"
       "Parsing [Setup] section, line 2\r\n"
       "Parsing [Setup] section, line 1 of Z:\\t\\inc.iss\r\n"
       "Error on line 1 in Z:\\t\\inc.iss: Unrecognized [Setup] section directive \"Bogus\"\r\n"
       "Compile aborted.\r\n",
       {{1, "Unrecognized [Setup] section directive \"Bogus\""}}},
      {"missing include file",
       "   Line 8: Including file: Z:\\t\\inc2.iss\r\n"
       "   Reading file: Z:\\t\\inc2.iss\r\n"
       "Error on line 9 in Z:\\t\\a.iss: File not found: missing.iss.\r\n"
       "Compile aborted.\r\n",
       {{9, "File not found: missing.iss."}}},
      {"success with an include and a warning",
       "   Line 6: Including file: Z:\\t\\inc2.iss\r\n"
       "   Reading file: Z:\\t\\inc2.iss\r\n"
       "Parsing [Setup] section, line 2\r\n"
       "Reading file (WizardImageFile)\r\n"
       "Parsing [Files] section, line 8\r\n"
       "   Reading version info: Z:\\t\\a.iss\r\n"
       "Compiling [Code] section\r\n"
       "Creating setup files\r\n"
       "   Compressing Setup program executable\r\n"
       "\r\n"
       "Warning: Line 9, Column 3: [Hint] Variable 'UNUSED' never used\r\n"
       "\r\n"
       "Successful compile (0.661 sec). Resulting Setup program filename is:\r\n"
       "Z:\\t\\Output\\setup.exe\r\n",
       {}},
      // The line the program itself writes when the compiler cannot be started.
      {"process failure",
       "Error: Could not start Z:\\nowhere\\ISCC.exe: file not found\n",
       {{std::nullopt, "Could not start Z:\\nowhere\\ISCC.exe: file not found"}}},
  });
}

// With /Qp the compiler rewrites a progress text after a lone CR and writes no line end before
// the error, which arrives on the other stream: the error line starts with that text.
TEST(ParseBuildErrors, QuietWithProgressLogs) {
  expect_records("", {
      {"no line number",
       "\r\n\rPreprocessingError in Z:\\t\\d.iss: Required [Setup] section directive "
       "\"AppName\" not specified.\r\n"
       "Compile aborted.\r\n",
       {{std::nullopt, "Required [Setup] section directive \"AppName\" not specified."}}},
      {"directive error",
       "\r\n\rPreprocessingError on line 1 in Z:\\t\\inc.iss: Unrecognized [Setup] section "
       "directive \"Bogus\"\r\n"
       "Compile aborted.\r\n",
       {{1, "Unrecognized [Setup] section directive \"Bogus\""}}},
      {"code error on two lines",
       "\r\n\rPreprocessingError on line 11 in Z:\\t\\e.iss: Column 3:\r\n"
       "Unknown identifier 'NoSuch'\r\n"
       "Compile aborted.\r\n",
       {{11, "Column 3:"}}},
  });
}

// The log shows an error glued to the progress text on a line of its own and leaves every other
// line as it is; the errors read from the log stay the same.
TEST(ErrorOnALineOfItsOwn, SplitsOnlyAnErrorGluedToAProgressText) {
  const std::pair<std::string_view, std::string_view> split[] = {
      {"PreprocessingError on line 34 in Z:\\t\\a.iss: Bad thing.\n",
       "Preprocessing\nError on line 34 in Z:\\t\\a.iss: Bad thing.\n"},
      {"PreprocessingError in Z:\\t\\d.iss: Required [Setup] section directive \"AppName\"",
       "Preprocessing\nError in Z:\\t\\d.iss: Required [Setup] section directive \"AppName\""},
      {"Compiling... 45%Error on line 3: Out of memory.\n",
       "Compiling... 45%\nError on line 3: Out of memory.\n"},
  };
  for (const auto& [glued, apart] : split) {
    EXPECT_EQ(error_on_a_line_of_its_own(glued), apart);
    const auto before = parse_build_errors(glued), after = parse_build_errors(apart);
    ASSERT_EQ(before.size(), 1u) << glued;
    ASSERT_EQ(after.size(), 1u) << apart;
    EXPECT_EQ(after[0].line(), before[0].line());
    EXPECT_EQ(after[0].message(), before[0].message());
  }
  const std::string_view kept[] = {
      "",
      "Preprocessing",
      "Error on line 4 in Z:\\t\\a.iss: Unrecognized [Setup] section directive \"Foo\"\n",
      "Preprocessing Error in words apart\n",                    // not glued
      "  Reading file: Z:\\MyError in x\\a.iss\n",            // in a path
      "Error on line 10 in Z:\\a.iss: Unknown identifier 'NoSuchError in'\n",  // in a message
      "Warning: Line 11, Column 3: [Hint] Variable 'UNUSED' never used\n",
  };
  for (const std::string_view line : kept) EXPECT_EQ(error_on_a_line_of_its_own(line), line);
}

TEST(ParseBuildErrors, PointsAtTheFailingLineOfARealCompile) {
  VELLUMARK_REQUIRE_ISCC();
  testing::TempDir dir;
  const std::string script =
      "[Setup]\nAppName=X\nAppVersion=1\nDefaultDirName={autopf}\\X\nNoSuchDirective=1\n";
  const auto result = testing::compile_script_text(dir, script);
  ASSERT_NE(result.exit_code, 0);
  auto errors = parse_build_errors(result.output);
  ASSERT_EQ(errors.size(), 1u) << result.output;
  EXPECT_EQ(errors[0].line(), 5);
  EXPECT_EQ(errors[0].message(), "Unrecognized [Setup] section directive \"NoSuchDirective\"");

  const auto no_name = testing::compile_script_text(dir, "[Setup]\nAppVersion=1\n");
  ASSERT_NE(no_name.exit_code, 0);
  errors = parse_build_errors(no_name.output);
  ASSERT_EQ(errors.size(), 1u) << no_name.output;
  EXPECT_EQ(errors[0].line(), std::nullopt);
  EXPECT_TRUE(starts_with(errors[0].message(), "Required [Setup] section directive"))
      << errors[0].message();
}

// The three ways the program runs the compiler: quiet with progress (Release), quiet, and with
// all its output (Debug). An error in an included file names that file's own line.
TEST(ParseBuildErrors, ReadsTheRealCompilerInEveryOutputMode) {
  VELLUMARK_REQUIRE_ISCC();
  testing::TempDir dir;
  testing::write_file(dir.host() / "inc.iss", "; included\nBogusDirective=1\n");
  const struct {
    const char* name;
    std::string script;
    Expected expected;
    std::string file;  // the script the error names
  } scripts[] = {
      {"error in an included file",
       "[Setup]\nAppName=X\nAppVersion=1\nDefaultDirName={autopf}\\X\n#include \"inc.iss\"\n",
       {2, "Unrecognized [Setup] section directive \"BogusDirective\""}, dir.win("inc.iss")},
      {"no line number", "[Setup]\nAppVersion=1\n",
       {std::nullopt, "Required [Setup] section directive \"AppName\" not specified."},
       dir.win("setup.iss")},
  };
  for (const auto& script : scripts) {
    for (const char* option : {"/Qp", "/Q", ""}) {
      SCOPED_TRACE(std::string(script.name) + ", option \"" + option + "\"");
      const auto result = testing::compile_script_text(dir, script.script, "setup.iss", option);
      EXPECT_EQ(result.exit_code, 2) << result.output;
      const std::vector<BuildError> errors = parse_build_errors(result.output);
      EXPECT_EQ(summary(errors), std::vector<Expected>{script.expected}) << result.output;
      if (!errors.empty()) {
        EXPECT_EQ(build_error_file(errors[0]), script.file) << result.output;
      }
    }
  }
}

// Only the compiler's own report of a successful compile, as its last two lines, names a setup
// program: anything after it, a failure, a disabled output or a quiet compiler names none.
TEST(ReportedSetupProgram, OnlyTheLastLinesOfASuccessfulCompileNameIt) {
  const std::string success =
      "Successful compile (1.622 sec). Resulting Setup program filename is:\r\n";
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"   Updating manifest (SETUP.EXE)\r\n\r\n" + success + "Z:\\t\\Output\\setup.exe\r\n",
       "Z:\\t\\Output\\setup.exe"},
      {success + "Z:\\t\\Out put\\my setup.exe", "Z:\\t\\Out put\\my setup.exe"},
      {success + "Z:\\t\\Output\\setup.exe\n\n  \n", "Z:\\t\\Output\\setup.exe"},
      {success + "Z:\\t\\Output\\setup.exe\nsomething after it\n", std::nullopt},
      {success, std::nullopt},
      {"Successful compile (0.5 sec). Output was disabled.\r\n", std::nullopt},
      {"Error on line 4 in Z:\\t\\a.iss: Bad thing.\r\nCompile aborted.\r\n", std::nullopt},
      {"\r\n\rPreprocessing", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [output, named] : cases) EXPECT_EQ(reported_setup_program(output), named) << output;
}

TEST(ReportedSetupProgram, OnlyTheRealCompilerThatIsNotQuietNamesIt) {
  VELLUMARK_REQUIRE_ISCC();
  testing::TempDir dir;
  const std::string script =
      "[Setup]\nAppName=X\nAppVersion=1\nDefaultDirName={autopf}\\X\nOutputDir=out\n"
      "OutputBaseFilename=mysetup\n";
  for (const char* option : {"", "/Qp", "/Q"}) {
    SCOPED_TRACE(std::string("option \"") + option + "\"");
    const auto result = testing::compile_script_text(dir, script, "setup.iss", option);
    ASSERT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(reported_setup_program(result.output),
              *option ? std::nullopt : std::optional(dir.win("out\\mysetup.exe")))
        << result.output;
  }
}

TEST(ParseBuildErrors, EmptyAndBlankLogsGiveNothing) {
  EXPECT_TRUE(parse_build_errors("").empty());
  EXPECT_TRUE(parse_build_errors("\r\n\n \t\n").empty());
}

TEST(ParseBuildErrors, AcceptsArbitraryBytes) {
  // Ill-formed UTF-8 is read with replacement characters rather than refused.
  auto errors = parse_build_errors("Error on line 3: bad \xff\xfe byte\nError: \xc3");
  std::vector<Expected> expected = {{3, "bad \uFFFD\uFFFD byte"}, {std::nullopt, "\uFFFD"}};
  EXPECT_EQ(summary(errors), expected);

  const std::vector<std::string> adversarial = {
      std::string(100000, ':'),
      "Error on line " + std::string(5000, '9') + ":",
      [] {
        std::string s;
        for (int i = 0; i < 2000; ++i) s += "Error on line 1 in Z";
        return s + ":";
      }(),
      std::string("Error:\0\0\0x", 10),
      "((((((((((1)))))))):",
      "\xf4\x90\x80\x80 \xed\xa0\x80 \xc0\xaf Line 1:",
  };
  for (const auto& text : adversarial) EXPECT_NO_THROW(parse_build_errors(text));

  std::mt19937 random(20261212);
  const std::string alphabet = "Error on line 0123456789 in C:\\/():\r\n\t \x85\xe2\x80\xa8\xc3\xff";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    int length = static_cast<int>(random() % 200);
    for (int i = 0; i < length; ++i) {
      text += random() % 4 == 0 ? static_cast<char>(random() % 256)
                                : alphabet[random() % alphabet.size()];
    }
    for (const auto& e : parse_build_errors(text)) {
      // Every record comes from one line and holds valid text.
      EXPECT_EQ(e.raw().find('\n'), std::string::npos);
      EXPECT_EQ(e.message().find('\r'), std::string::npos);
    }
  }
}

// What the patterns give tried one by one on every trimmed line, with nothing in between: the
// records parse_build_errors must give, however it gets to them.
std::vector<Expected> by_each_pattern(const std::string& log) {
  std::vector<Expected> out;
  for (const std::string& line : split_lines(utf8_lossy(log))) {
    const std::string stripped = trim(line);
    for (std::string_view pattern : PATTERNS) {
      int error = 0;
      PCRE2_SIZE offset = 0;
      pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                       PCRE2_CASELESS | PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
      pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
      const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(stripped.data()), stripped.size(),
                                 0, 0, data, nullptr);
      std::optional<Expected> found;
      if (rc >= 0) {
        const auto group = [&](const char* name) -> std::optional<std::string> {
          const int n = pcre2_substring_number_from_name(code, reinterpret_cast<PCRE2_SPTR>(name));
          const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
          if (n < 0 || ovector[2 * n] == PCRE2_UNSET) return std::nullopt;
          return stripped.substr(ovector[2 * n], ovector[2 * n + 1] - ovector[2 * n]);
        };
        std::optional<int> number;
        if (const auto digits = group("line")) {
          int value = 0;
          const auto [end, fault] = std::from_chars(digits->data(), digits->data() + digits->size(), value);
          if (fault == std::errc() && end == digits->data() + digits->size()) number = value;
        }
        const auto message = group("message");
        found = Expected{number, trim(message && !message->empty() ? *message : stripped)};
      }
      pcre2_match_data_free(data);
      pcre2_code_free(code);
      if (found) {
        out.push_back(*found);
        break;
      }
    }
  }
  return out;
}

TEST(ParseBuildErrors, GivesWhatThePatternsTriedOneByOneGive) {
  const char* const pieces[] = {
      "Error on line ", "error ON LINE ", "Line ", "line ", "12", "3", "99999999999", " in ", "C:",
      "Z:\\a.iss", "\\\\s\\x.iss", ":", ": ", " : ", "(", ")", "(7)", "Including file:", " ",
      "\t", "Error:", "Error in ", "Warning on line ", "Column 3:", "x", "\xC3\xA9", "\xFF",
      "\xE2\x80\xA8", "\r\n", "\n", "\r", "\xC2\x85", "PreprocessingError in "};
  std::mt19937 random(20261214);
  std::size_t records = 0;  // error lines met
  for (int round = 0; round < 3000; ++round) {
    std::string log;
    for (int n = static_cast<int>(random() % 14); n > 0; --n) log += pieces[random() % std::size(pieces)];
    EXPECT_EQ(summary(parse_build_errors(log)), by_each_pattern(log)) << ::testing::PrintToString(log);
    records += by_each_pattern(log).size();
  }
  EXPECT_GT(records, 100u);  // the pieces make error lines often enough to test both ways
}

}  // namespace
}  // namespace vellumark
