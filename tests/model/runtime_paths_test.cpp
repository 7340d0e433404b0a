/*
 * Tests the runtime path helpers: choosing between portable data beside the executable and a
 * roaming data folder, the roaming folder's environment fallbacks, the program's own folder, and
 * autosave file names. Two RAII guards, EnvGuard and CwdGuard, change an environment variable or
 * the working folder and restore the old state when the scope ends, so each test can run in
 * isolation.
 */
#include "model/runtime_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/errors.h"
#include "platform/host_fs.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Sets or unsets an environment variable for the life of the object.
class EnvGuard {
 public:
  // A null value unsets the variable. The old value is copied into a string first, since the
  // pointer from getenv may no longer be valid once setenv or unsetenv runs.
  EnvGuard(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvGuard() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Runs in another current folder for the life of the object.
class CwdGuard {
 public:
  explicit CwdGuard(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
  ~CwdGuard() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// A regular file named portable.ini in the application folder switches to portable mode. The data,
// logs and temp folders are created under app\data, but settings.json and autosaves are not. The
// trailing ".\" in the argument must be cleaned out of application_dir.
TEST(RuntimePaths, PortableMarkerPutsTheDataBesideTheExecutable) {
  TempDir tmp;
  fs::create_directories(tmp.host() / "app");
  testing::write_file(tmp.host() / "app" / "portable.ini", "");
  const RuntimePaths paths = get_runtime_paths(tmp.win("app\\.\\"));
  EXPECT_TRUE(paths.portable);
  EXPECT_EQ(paths.application_dir, tmp.win("app"));
  EXPECT_EQ(paths.data_dir, tmp.win("app\\data"));
  EXPECT_EQ(paths.settings_file, tmp.win("app\\data\\settings.json"));
  EXPECT_EQ(paths.logs_dir, tmp.win("app\\data\\logs"));
  EXPECT_EQ(paths.temporary_dir, tmp.win("app\\data\\temp"));
  EXPECT_TRUE(fs::is_directory(tmp.host() / "app/data/logs"));
  EXPECT_TRUE(fs::is_directory(tmp.host() / "app/data/temp"));
  EXPECT_FALSE(fs::exists(tmp.host() / "app/data/settings.json"));
  EXPECT_FALSE(fs::exists(tmp.host() / "app/data/autosaves"));

  // A second run on the existing layout gives the same folders.
  EXPECT_EQ(get_runtime_paths(tmp.win("app")), paths);

  // A link to a regular file counts as the marker.
  fs::create_directories(tmp.host() / "linked");
  fs::create_symlink(tmp.host() / "app" / "portable.ini", tmp.host() / "linked" / "portable.ini");
  // The marker test follows symbolic links, so a link to a regular file is enough.
  EXPECT_TRUE(get_runtime_paths(tmp.win("linked")).portable);
}

TEST(RuntimePaths, WithoutTheMarkerTheDataGoesToTheRoamingFolder) {
  TempDir tmp;
  // A directory with the marker's name does not count, so the data goes under APPDATA plus a fixed
  // two-level subfolder.
  fs::create_directories(tmp.host() / "app" / "portable.ini");  // a folder is no marker
  const std::string appdata = tmp.win("roaming");
  EnvGuard env("APPDATA", appdata.c_str());
  const RuntimePaths paths = get_runtime_paths(tmp.win("app"));
  EXPECT_FALSE(paths.portable);
  EXPECT_EQ(paths.data_dir, tmp.win("roaming\\Orrisby\\Tallowmere"));
  EXPECT_TRUE(fs::is_directory(tmp.host() / "roaming/Orrisby/Tallowmere/logs"));
}

// When APPDATA is unset or empty, XDG_CONFIG_HOME is used only if it is absolute, e.g.
// "relative/cfg" falls back to HOME/.config. A non-empty APPDATA is returned verbatim, without
// being resolved.
TEST(RuntimePaths, RoamingFolderFallsBackWhenAppDataIsUnsetOrEmpty) {
  TempDir tmp;
  const std::string home = tmp.host().string();
  EnvGuard home_env("HOME", home.c_str());
  for (const char* appdata : {static_cast<const char*>(nullptr), ""}) {
    EnvGuard appdata_env("APPDATA", appdata);
    {
      EnvGuard xdg("XDG_CONFIG_HOME", nullptr);
      EXPECT_EQ(roaming_appdata(), tmp.win(".config"));
    }
    {
      EnvGuard xdg("XDG_CONFIG_HOME", (home + "/cfg").c_str());
      EXPECT_EQ(roaming_appdata(), tmp.win("cfg"));
    }
    {
      EnvGuard xdg("XDG_CONFIG_HOME", "relative/cfg");
      EXPECT_EQ(roaming_appdata(), tmp.win(".config"));
    }
  }
  EnvGuard appdata_env("APPDATA", "C:\\Users\\u\\AppData\\Roaming");
  EXPECT_EQ(roaming_appdata(), "C:\\Users\\u\\AppData\\Roaming");
}

// The expected folder is the parent of /proc/self/exe after canonicalisation, converted to the
// program's path form.
TEST(RuntimePaths, ApplicationDirectoryIsTheFolderOfThisProgram) {
  EXPECT_EQ(application_directory(),
            resolve_path(from_host(fs::canonical("/proc/self/exe").parent_path())));
}

// The file name comes from the project path after it is resolved and lower-cased. Case, slash
// style, "." and ".." therefore all give the same name, and relative paths are resolved against
// the current folder.
TEST(AutosavePath, NameComesFromTheLowerCasedResolvedProjectPath) {
  TempDir tmp;
  const std::string data = tmp.win("data");
  const std::string expected = tmp.win("data\\autosaves\\project-9f1c29d6cb4c3b67.autosave.json");
  EXPECT_EQ(autosave_path(data, "C:\\Work\\App\\app.json"), expected);
  EXPECT_EQ(autosave_path(data, "C:\\WORK\\APP\\APP.JSON"), expected);
  EXPECT_EQ(autosave_path(data, "c:/WORK/./app/../App/app.json"), expected);

  fs::create_directories(tmp.host() / "proj" / "sub");
  CwdGuard cwd(tmp.host() / "proj");
  const std::string absolute = autosave_path(data, tmp.win("proj\\app.json"));
  EXPECT_EQ(autosave_path(data, "app.json"), absolute);
  EXPECT_EQ(autosave_path(data, "sub\\..\\APP.json"), absolute);
  EXPECT_NE(autosave_path(data, "other.json"), absolute);
  // An empty project path resolves to the current folder itself.
  EXPECT_EQ(autosave_path(data, ""), autosave_path(data, tmp.win("proj")));
}

// Without a project, the fixed untitled name is used and the autosaves folder is created on the
// way. If the data path is a regular file, that folder cannot be created and an Error is thrown.
TEST(AutosavePath, UntitledNameAlsoCreatesTheFolder) {
  TempDir tmp;
  EXPECT_EQ(autosave_path(tmp.win("data")), tmp.win("data\\autosaves\\untitled.autosave.json"));
  EXPECT_TRUE(fs::is_directory(tmp.host() / "data" / "autosaves"));
  testing::write_file(tmp.host() / "file", "x");
  EXPECT_THROW(autosave_path(tmp.win("file")), Error);
}

}  // namespace
}  // namespace vellumark
