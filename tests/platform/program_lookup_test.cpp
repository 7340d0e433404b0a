/*
 * Tests the program-lookup and compiler-location functions: expanding %NAME% variables, searching
 * a colon-separated list of host folders for a program, the wine prefix's program folders, and the
 * ordered places ISCC.exe is looked for. Each test sets or clears environment variables with
 * ScopedEnv and lays files out in a TempDir, whose host() gives host paths and win() the Windows
 * form the functions answer with. The CompilerLocation fixture builds a machine from PATH, the two
 * program-files variables and a wine prefix, and find_iscc answers the first existing candidate of
 * iscc_candidates in that order.
 */
#include "platform/program_lookup.h"

#include <gtest/gtest.h>

#include "platform/host_fs.h"
#include "platform/iscc.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

TEST(ExpandEnvVars, ReplacesSetVariablesAndKeepsTheRestAsWritten) {
  ScopedEnv a("VELLUMARK_TEST_A", "C:\\Program Files (x86)");
  ScopedEnv b("VELLUMARK_TEST_B", "");
  // std::nullopt unsets the variable: an unset name stays as written, its percent signs included,
  // while one set to the empty string expands to nothing, as the "[]" case shows.
  ScopedEnv unset("VELLUMARK_TEST_UNSET", std::nullopt);
  const struct {
    std::string text;
    std::string expanded;
  } cases[] = {
      {"%VELLUMARK_TEST_A%\\Inno Setup 6\\ISCC.exe", "C:\\Program Files (x86)\\Inno Setup 6\\ISCC.exe"},
      {"%VELLUMARK_TEST_UNSET%\\Inno Setup 6\\ISCC.exe", "%VELLUMARK_TEST_UNSET%\\Inno Setup 6\\ISCC.exe"},
      {"[%VELLUMARK_TEST_B%]", "[]"},
      {"%VELLUMARK_TEST_A%%VELLUMARK_TEST_A%", "C:\\Program Files (x86)C:\\Program Files (x86)"},
      // The closing "%" of a name that is not set may open the next one.
      {"%VELLUMARK_TEST_UNSET%VELLUMARK_TEST_A%", "%VELLUMARK_TEST_UNSETC:\\Program Files (x86)"},
      {"100% sure", "100% sure"},
      {"%%", "%%"},
      {"%", "%"},
      {"", ""},
      {"no variables", "no variables"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand_env_vars(c.text), c.expanded) << c.text;
}

// Makes a file at the host path, executable or not.
void make_file(const fs::path& path, bool executable) {
  testing::write_file(path, "#!/bin/sh\n");
  // owner_all includes the owner's execute bit; read and write alone leave the file
  // non-executable, which the search passes over for a plain name.
  fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

TEST(FindOnPath, TakesTheFirstFolderThatHoldsAProgramOfThatName) {
  TempDir tmp;
  make_file(tmp.host() / "plain/tool", false);        // not executable: passed over
  fs::create_directories(tmp.host() / "folder/tool");  // a folder: passed over
  make_file(tmp.host() / "first/tool", true);
  make_file(tmp.host() / "second/tool", true);
  make_file(tmp.host() / "plain/ISCC.exe", false);  // a Windows program needs no execute bit
  const std::string dirs[] = {(tmp.host() / "plain").string(), (tmp.host() / "folder").string(),
                              (tmp.host() / "first").string(), (tmp.host() / "second").string()};
  // Empty entries from leading, doubled and trailing colons sit between the folders; the search
  // must skip them and keep the order plain, folder, first, second.
  const std::string search = "::" + dirs[0] + ":" + dirs[1] + "::" + dirs[2] + ":" + dirs[3] + ":";

  EXPECT_EQ(find_in_search_path("tool", search), tmp.win("first\\tool"));
  // The non-executable plain/ISCC.exe is found ahead of every later folder, as the first folder in
  // the order.
  EXPECT_EQ(find_in_search_path("ISCC.exe", search), tmp.win("plain\\ISCC.exe"));
  EXPECT_EQ(find_in_search_path("missing", search), std::nullopt);
  EXPECT_EQ(find_in_search_path("tool", ""), std::nullopt);

  // PATH lists second before first, so find_on_path follows PATH's own order and answers
  // second\tool; with PATH unset it finds nothing.
  ScopedEnv path("PATH", dirs[3] + ":" + dirs[2]);
  EXPECT_EQ(find_on_path("tool"), tmp.win("second\\tool"));
  ScopedEnv no_path("PATH", std::nullopt);
  EXPECT_EQ(find_on_path("tool"), std::nullopt);
}

TEST(FindOnPath, AnswersAnAbsolutePathForARelativeFolder) {
  TempDir tmp;
  make_file(tmp.host() / "bin/tool", true);
  // The old working folder is put back before the check, so a failing expectation cannot leave
  // later tests running inside tmp.
  const fs::path old = fs::current_path();
  fs::current_path(tmp.host());
  const auto found = find_in_search_path("tool", "bin");
  fs::current_path(old);
  // The relative "bin" is resolved against the current folder, giving the Windows form of the temp
  // folder's canonical path followed by \bin\tool.
  EXPECT_EQ(found, from_host(fs::canonical(tmp.host())) + "\\bin\\tool");
}

TEST(WineProgramFolders, AreThoseOfTheWinePrefixOrOfDotWine) {
  {
    ScopedEnv prefix("WINEPREFIX", "/srv/wine prefix");
    // The prefix's host path maps onto drive Z: with slashes turned into backslashes, and Program
    // Files (x86) comes before Program Files.
    EXPECT_EQ(wine_program_folders(), (std::vector<std::string>{"Z:\\srv\\wine prefix\\drive_c\\Program Files (x86)",
                                                                "Z:\\srv\\wine prefix\\drive_c\\Program Files"}));
  }
  ScopedEnv no_prefix("WINEPREFIX", std::nullopt);
  // Without WINEPREFIX the prefix is the .wine folder under HOME.
  ScopedEnv home("HOME", "/home/someone");
  EXPECT_EQ(wine_program_folders(), (std::vector<std::string>{"Z:\\home\\someone\\.wine\\drive_c\\Program Files (x86)",
                                                              "Z:\\home\\someone\\.wine\\drive_c\\Program Files"}));
}

// A machine laid out by the test: the search path, the two program-files variables and a wine
// prefix, each holding ISCC.exe or not.
class CompilerLocation : public ::testing::Test {
 protected:
  // Puts an ISCC.exe holding only "MZ" under folder/Inno Setup 6 and answers its Windows path, the
  // form find_iscc answers with.
  std::string place(const std::string& folder) {
    const fs::path exe = tmp_.host() / folder / "Inno Setup 6" / "ISCC.exe";
    testing::write_file(exe, "MZ");
    return from_host(exe);
  }

  TempDir tmp_;
  // PATH names a bin folder not yet made and both program-files variables start unset, so no
  // search-path candidate appears until a test writes bin/ISCC.exe.
  ScopedEnv path_{"PATH", (tmp_.host() / "bin").string()};
  ScopedEnv x86_{"ProgramFiles(x86)", std::nullopt};
  ScopedEnv program_files_{"ProgramFiles", std::nullopt};
  ScopedEnv prefix_{"WINEPREFIX", (tmp_.host() / "prefix").string()};
};

TEST_F(CompilerLocation, CandidatesFollowTheSearchPathThenTheProgramFilesFolders) {
  // Unset variables keep their %NAME% text in the list, each followed by the wine folder of the
  // same kind.
  EXPECT_EQ(iscc_candidates(), (std::vector<std::string>{
                                   "%ProgramFiles(x86)%\\Inno Setup 6\\ISCC.exe",
                                   "%ProgramFiles%\\Inno Setup 6\\ISCC.exe",
                                   tmp_.win("prefix\\drive_c\\Program Files (x86)\\Inno Setup 6\\ISCC.exe"),
                                   tmp_.win("prefix\\drive_c\\Program Files\\Inno Setup 6\\ISCC.exe"),
                               }));
  // Nothing exists at any candidate, so find_iscc answers the empty string.
  EXPECT_EQ(find_iscc(), "");

  testing::write_file(tmp_.host() / "bin" / "ISCC.exe", "MZ");
  ScopedEnv x86("ProgramFiles(x86)", tmp_.win("pf86"));
  // A variable that is set takes the place of its wine folder.
  EXPECT_EQ(iscc_candidates(), (std::vector<std::string>{
                                   tmp_.win("bin\\ISCC.exe"),
                                   tmp_.win("pf86\\Inno Setup 6\\ISCC.exe"),
                                   "%ProgramFiles%\\Inno Setup 6\\ISCC.exe",
                                   tmp_.win("prefix\\drive_c\\Program Files\\Inno Setup 6\\ISCC.exe"),
                               }));
}

TEST_F(CompilerLocation, FindsTheFirstCandidateThatExists) {
  const std::string in_wine_64 = place("prefix/drive_c/Program Files");
  EXPECT_EQ(find_iscc(), in_wine_64);
  // The (x86) wine folder comes earlier in the list than Program Files, so it takes over once it
  // exists.
  const std::string in_wine_32 = place("prefix/drive_c/Program Files (x86)");
  EXPECT_EQ(find_iscc(), in_wine_32);

  // ProgramFiles(x86) unset: the second candidate is skipped and the third one tested.
  ScopedEnv program_files("ProgramFiles", tmp_.win("pf"));
  const std::string in_program_files = place("pf");
  EXPECT_EQ(find_iscc(), in_program_files);

  // Both on the search path and in the program files folder: the search path wins.
  testing::write_file(tmp_.host() / "bin" / "ISCC.exe", "MZ");
  EXPECT_EQ(find_iscc(), tmp_.win("bin\\ISCC.exe"));
}

TEST(IsccValues, QuotesBecomeDollarQInTheSignCommandAndAreRefusedInDefines) {
  EXPECT_EQ(iscc_escape_quotes("signtool.exe sign /a /fd SHA256 $f"), "signtool.exe sign /a /fd SHA256 $f");
  // Each double quote becomes $q and everything else is kept; the check below counts only double
  // quotes, so single quotes pass.
  EXPECT_EQ(iscc_escape_quotes("\"C:\\Kits\\signtool.exe\" sign /f \"my cert.pfx\" $f"),
            "$qC:\\Kits\\signtool.exe$q sign /f $qmy cert.pfx$q $f");
  EXPECT_EQ(iscc_escape_quotes("\"\""), "$q$q");

  EXPECT_FALSE(iscc_define_has_quote("Name=Value"));
  EXPECT_FALSE(iscc_define_has_quote("Name='single'"));
  EXPECT_TRUE(iscc_define_has_quote("Name=\"quoted\""));
  EXPECT_TRUE(iscc_define_has_quote("\""));
}

}  // namespace
}  // namespace vellumark
