// Windows paths on Windows itself: real drive letters, UNC shares, the wide environment,
// %VAR% expansion and the compiler's places under Program Files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/errors.h"
#include "platform/file_io.h"
#include "platform/host_fs.h"
#include "platform/iscc.h"
#include "platform/program_lookup.h"
#include "platform/text.h"
#include "platform/win_path.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

constexpr const char* kAccented = "Proj\xC3\xA9kt \xE6\xBC\xA2";  // "Projékt 漢"

TEST(WindowsHostFs, PathsKeepTheirDriveAndUtf8NamesReachTheFileSystem) {
  TempDir tmp;
  const std::string folder = tmp.win(kAccented);
  ASSERT_EQ(WinPath::parse(folder).drive().size(), 2u) << folder;  // a drive letter, not Z: of a host
  EXPECT_EQ(to_host(folder), tmp.host() / fs::path(u8"Proj\u00e9kt \u6f22"));
  create_directories(folder + "\\sub");
  testing::write_file(to_host(folder + "\\sub\\" + kAccented + ".txt"), "bytes");

  EXPECT_TRUE(is_directory(folder));
  EXPECT_EQ(list_directory(folder + "\\sub"), std::vector<std::string>{std::string(kAccented) + ".txt"});
  EXPECT_EQ(read_regular_file(folder + "\\sub\\" + kAccented + ".txt"), "bytes");
  EXPECT_EQ(from_host(to_host(folder)), folder);
  // Drive letters are case-blind here, as the system's paths are.
  std::string lower = folder;
  lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
  EXPECT_TRUE(is_directory(lower));

  EXPECT_TRUE(is_directory(*get_env("SystemRoot")));
  EXPECT_THAT(executable_path(), ::testing::EndsWith("platform_tests.exe"));
  EXPECT_TRUE(WinPath::parse(executable_path()).is_absolute());
}

TEST(WindowsHostFs, RelativePathsResolveAgainstTheCurrentFolderOfItsDrive) {
  TempDir tmp;
  create_directories(tmp.win("a\\b"));
  const fs::path old = fs::current_path();
  fs::current_path(tmp.host() / "a");
  const std::string here = current_directory();
  const std::string resolved = resolve_path("b\\..\\b\\c.txt");
  fs::current_path(old);
  EXPECT_TRUE(iequals(here, tmp.win("a"))) << here;
  EXPECT_TRUE(iequals(resolved, tmp.win("a\\b\\c.txt"))) << resolved;
}

TEST(WindowsHostFs, AShareThatIsNotThereHoldsNothingAndReadingItFails) {
  const std::string share = "\\\\no-such-server\\share\\project.json";
  EXPECT_FALSE(path_exists(share));
  EXPECT_FALSE(is_regular_file(share));
  EXPECT_THROW(read_regular_file(share), OsError);
}

// A viewer that denies others the right to write (as many do) opens a file this program keeps
// adding to, and the program adds to a file that a viewer holds open sharing writes.
TEST(WindowsHostFs, AnAppendingFileIsFreeForOtherPrograms) {
  TempDir tmp;
  AppendingFile file(tmp.win(std::string(kAccented) + ".log"));
  file.append("one\n");
  const std::wstring host = to_host(file.path()).wstring();
  HANDLE viewer = CreateFileW(host.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(viewer);
  viewer = CreateFileW(host.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE) << GetLastError();
  file.append("two\n");
  CloseHandle(viewer);
  EXPECT_EQ(read_regular_file(file.path()), "one\ntwo\n");
  EXPECT_THROW(AppendingFile(tmp.win("missing\\x.log")), OsError);
}

TEST(WindowsEnvironment, ReadsUtf8ValuesAndExpandsPercentNames) {
  ScopedEnv accented("VELLUMARK_TEST_DIR", std::string("C:\\") + kAccented);
  ScopedEnv empty("VELLUMARK_TEST_EMPTY", "");
  ScopedEnv unset("VELLUMARK_TEST_UNSET", std::nullopt);
  EXPECT_EQ(get_env("VELLUMARK_TEST_DIR"), std::string("C:\\") + kAccented);
  EXPECT_EQ(get_env("vellumark_test_dir"), std::string("C:\\") + kAccented);  // names are case-blind
  EXPECT_EQ(get_env("VELLUMARK_TEST_UNSET"), std::nullopt);
  const struct {
    std::string text;
    std::string expanded;
  } cases[] = {
      {"%VELLUMARK_TEST_DIR%\\setup.iss", std::string("C:\\") + kAccented + "\\setup.iss"},
      {"%VELLUMARK_TEST_UNSET%\\x", "%VELLUMARK_TEST_UNSET%\\x"},
      {"%SystemRoot%", *get_env("SystemRoot")},
  };
  for (const auto& c : cases) EXPECT_EQ(expand_env_vars(c.text), c.expanded) << c.text;
  // A long value comes back whole.
  const std::string long_value(5000, 'v');
  ScopedEnv long_env("VELLUMARK_TEST_LONG", long_value);
  EXPECT_EQ(get_env("VELLUMARK_TEST_LONG"), long_value);
}

TEST(WindowsCompilerLocation, LooksInBothProgramFilesFoldersAndNeverInsideWine) {
  // The system's own folders first, as the machine sets them.
  const auto x86 = get_env("ProgramFiles(x86)");
  const auto program_files = get_env("ProgramFiles");
  ASSERT_TRUE(x86 && program_files);
  EXPECT_TRUE(wine_program_folders().empty());
  {
    ScopedEnv path("PATH", std::nullopt);
    EXPECT_EQ(iscc_candidates(), (std::vector<std::string>{*x86 + "\\Inno Setup 6\\ISCC.exe",
                                                           *program_files + "\\Inno Setup 6\\ISCC.exe"}));
  }
  TempDir tmp;
  ScopedEnv path("PATH", tmp.win("bin") + ";\"" + tmp.win("a;b") + "\"");
  ScopedEnv x86_env("ProgramFiles(x86)", tmp.win("pf86"));
  ScopedEnv pf_env("ProgramFiles", tmp.win("pf"));
  EXPECT_EQ(find_iscc(), "");
  testing::write_file(tmp.host() / "pf" / "Inno Setup 6" / "ISCC.exe", "MZ");
  EXPECT_EQ(find_iscc(), tmp.win("pf\\Inno Setup 6\\ISCC.exe"));
  testing::write_file(tmp.host() / "pf86" / "Inno Setup 6" / "ISCC.exe", "MZ");
  EXPECT_EQ(find_iscc(), tmp.win("pf86\\Inno Setup 6\\ISCC.exe"));
  // A folder of the search path may stand in quotes to hold the separator.
  testing::write_file(tmp.host() / "a;b" / "ISCC.exe", "MZ");
  EXPECT_EQ(find_iscc(), tmp.win("a;b\\ISCC.exe"));
}

}  // namespace
}  // namespace vellumark
