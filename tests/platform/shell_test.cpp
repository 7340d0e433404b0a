#include "platform/shell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/program_lookup.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ScopedEnv;
using testing::TempDir;

// A folder standing in for the desktop's programs: each stand-in writes its argument count, its
// arguments, its working folder and its DISPLAY to "<name>.record", then exits with `code`.
class Desktop : public ::testing::Test {
 protected:
  void install(const std::string& name, int code = 0) {
    const fs::path program = tmp_.host() / "bin" / name;
    const fs::path record = tmp_.host() / (name + ".record");
    testing::write_file(program, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; pwd; "
                                 "echo \"display=${DISPLAY-unset}\"; } > \"" + record.string() + ".tmp\"\n"
                                 "/bin/mv \"" + record.string() + ".tmp\" \"" + record.string() + "\"\n"
                                 "exit " + std::to_string(code) + "\n");
    fs::permissions(program, fs::perms::owner_all);
  }

  // What the stand-in recorded, waiting for it if need be (a guard, not a measure).
  std::string record(const std::string& name) {
    const fs::path file = tmp_.host() / (name + ".record");
    for (int i = 0; i < 600 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return fs::exists(file) ? testing::read_file(file) : "";
  }

  // A target whose name a shell would take apart.
  fs::path awkward_folder() {
    const fs::path folder = tmp_.host() / "out dir; $(touch pwned) \"q\" \xC3\xA9";
    fs::create_directories(folder);
    return folder;
  }

  TempDir tmp_;
  ScopedEnv path_{"PATH", (tmp_.host() / "bin").string()};
  ScopedEnv display_{"DISPLAY", ":42"};
};

TEST_F(Desktop, OpensWithXdgOpenGivenTheHostPathAsOneArgument) {
  install("xdg-open");
  install("gio");
  const fs::path folder = awkward_folder();
  shell_open(from_host(folder));
  EXPECT_EQ(record("xdg-open"), "1\n[" + folder.string() + "]\n" + fs::current_path().string() + "\ndisplay=:42\n");
  EXPECT_FALSE(fs::exists(tmp_.host() / "pwned"));
  EXPECT_FALSE(fs::exists(tmp_.host() / "gio.record"));
}

TEST_F(Desktop, FallsBackToGioOpen) {
  install("gio");
  testing::write_file(tmp_.host() / "build log.txt", "log");
  shell_open(tmp_.win("build log.txt"));
  EXPECT_THAT(record("gio"), ::testing::StartsWith("2\n[open]\n[" + (tmp_.host() / "build log.txt").string() + "]\n"));
}

TEST_F(Desktop, ReportsEveryWayOpeningFails) {
  testing::write_file(tmp_.host() / "vellumark.log", "log");
  const auto fails_with = [](const std::string& path, const std::string& says) {
    try {
      shell_open(path);
      ADD_FAILURE() << path << " opened";
    } catch (const OsError& e) {
      EXPECT_THAT(e.what(), HasSubstr(path));
      EXPECT_THAT(e.what(), HasSubstr(says));
    }
  };
  fails_with(tmp_.win("vellumark.log"), "xdg-open or gio is needed");
  fails_with(tmp_.win("missing.log"), "nothing exists");
  // Where the system cannot tell what is there, its own reason.
  fs::create_symlink("loop.log", tmp_.host() / "loop.log");
  fails_with(tmp_.win("loop.log"), "Could not open " + tmp_.win("loop.log") + ": Too many levels of symbolic links");
  install("xdg-open", 3);  // xdg-open's "no program to open it with"
  fails_with(tmp_.win("vellumark.log"), "xdg-open ended with exit code 3");
}

TEST_F(Desktop, StartsASetupProgramUnderWineInItsFolder) {
  if (!is_regular_file(kWineLoader32)) GTEST_SKIP() << "wine's 32-bit loader is not installed";
  install("wine");
  const fs::path folder = awkward_folder();
  testing::write_file(folder / "my setup.exe", "MZ");
  start_setup_program(from_host(folder / "my setup.exe"));
  // The setup program has a window: it keeps the display.
  EXPECT_EQ(record("wine"), "1\n[" + (folder / "my setup.exe").string() + "]\n" + folder.string() + "\ndisplay=:42\n");
  EXPECT_FALSE(fs::exists(folder / "pwned"));

  EXPECT_THROW(start_setup_program(from_host(folder)), OsError);
  EXPECT_THROW(start_setup_program(tmp_.win("missing.exe")), OsError);
}

}  // namespace
}  // namespace vellumark
