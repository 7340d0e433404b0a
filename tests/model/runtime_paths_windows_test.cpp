// The program's storage folders on Windows: the roaming application-data folder the system
// names, and the user's profile when APPDATA is missing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/runtime_paths.h"
#include "platform/host_fs.h"
#include "platform/win_path.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

// The first half needs a Windows session with APPDATA set and ending in the roaming folder; the
// second half builds the fallback from a temporary USERPROFILE instead.
TEST(WindowsRuntimePaths, RoamingFolderIsAppDataOrTheProfilesRoamingFolder) {
  const auto appdata = get_env("APPDATA");
  ASSERT_TRUE(appdata);
  EXPECT_EQ(roaming_appdata(), *appdata);
  EXPECT_THAT(*appdata, ::testing::EndsWith("\\AppData\\Roaming"));

  TempDir tmp;
  ScopedEnv profile("USERPROFILE", tmp.win("Us\xC3\xA9r"));
  // An unset APPDATA (empty optional) and an empty one both count as missing, and each falls back
  // to the profile's AppData\Roaming folder.
  for (const std::optional<std::string>& missing : {std::optional<std::string>(), std::optional<std::string>("")}) {
    ScopedEnv no_appdata("APPDATA", missing);
    EXPECT_EQ(roaming_appdata(), tmp.win("Us\xC3\xA9r\\AppData\\Roaming"));
  }
}

TEST(WindowsRuntimePaths, DataGoesBelowAppDataUnlessTheProgramIsPortable) {
  TempDir tmp;
  ScopedEnv appdata("APPDATA", tmp.win("Roaming"));
  create_directories(tmp.win("app"));
  const RuntimePaths installed = get_runtime_paths(tmp.win("app"));
  EXPECT_FALSE(installed.portable);
  EXPECT_EQ(installed.data_dir, tmp.win("Roaming\\Orrisby\\Tallowmere"));
  // The logs folder exists after the call, so get_runtime_paths makes the folders and does not
  // only compute them.
  EXPECT_TRUE(is_directory(installed.logs_dir));

  // An empty portable.ini is enough: its presence in the application folder moves the data into
  // that folder's data subfolder.
  testing::write_file(tmp.host() / "app" / "portable.ini", "");
  const RuntimePaths portable = get_runtime_paths(tmp.win("app"));
  EXPECT_TRUE(portable.portable);
  EXPECT_EQ(portable.data_dir, tmp.win("app\\data"));

  EXPECT_EQ(application_directory(), resolve_path(WinPath::parse(executable_path()).parent().str()));
}

TEST(WindowsRuntimePaths, AutosaveNamesAreTheSameDigestsAsOnEveryOtherSystem) {
  TempDir tmp;
  const std::string expected = tmp.win("data\\autosaves\\project-9f1c29d6cb4c3b67.autosave.json");
  // Both spellings give one digest, so drive-letter case, letter case, separators, "." and ".."
  // are all folded away before hashing.
  EXPECT_EQ(autosave_path(tmp.win("data"), "C:\\Work\\App\\app.json"), expected);
  EXPECT_EQ(autosave_path(tmp.win("data"), "c:/WORK/./app/../App/APP.json"), expected);
}

}  // namespace
}  // namespace vellumark
