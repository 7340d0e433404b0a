// The process module on Windows: programs started directly with CreateProcessW in a job object,
// here the system's command interpreter (the real compiler's runs are in process_iscc_test).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>

#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/process.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::TempDir;
using Lines = std::vector<std::string>;

std::string command_interpreter() { return *get_env("SystemRoot") + "\\system32\\cmd.exe"; }

// A batch file in `tmp`; its Windows path.
std::string batch(const TempDir& tmp, const std::string& name, const std::string& text) {
  testing::write_file(tmp.host() / name, text);
  return tmp.win(name);
}

TEST(WindowsProcess, GivesOutputLinesAndTheExitCode) {
  TempDir tmp;
  const std::string script = batch(tmp, "two.cmd",
                                   "@echo off\r\n"
                                   "echo first\r\n"
                                   ">&2 echo second\r\n"
                                   "cd\r\n"
                                   "exit /b 7\r\n");
  Lines lines;
  const auto process = Process::start({command_interpreter(), "/c", script}, tmp.win());
  const int code = process->read_until_exit([&](const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(code, 7);
  EXPECT_THAT(lines, ElementsAre("first\n", "second\n", tmp.win() + "\n"));
  EXPECT_TRUE(process->has_exited());
}

TEST(WindowsProcess, TerminateEndsANeverEndingTreeThroughItsJob) {
  TempDir tmp;
  // The batch file starts a second interpreter that never ends; both belong to the job.
  batch(tmp, "forever.cmd", "@echo off\r\necho started\r\n:again\r\ngoto again\r\n");
  const std::string outer = batch(tmp, "outer.cmd", "@echo off\r\ncall \"%~dp0forever.cmd\"\r\n");
  const auto process = Process::start({command_interpreter(), "/c", outer}, tmp.win());
  std::promise<void> started;
  auto reading = std::async(std::launch::async, [&] {
    bool told = false;
    return process->read_until_exit([&](const std::string& line) {
      if (!told && line == "started\n") {
        told = true;
        started.set_value();
      }
    });
  });
  // A guard against hanging for good, not a measure.
  ASSERT_EQ(started.get_future().wait_for(std::chrono::minutes(2)), std::future_status::ready);
  EXPECT_FALSE(process->has_exited());
  process->terminate();
  ASSERT_EQ(reading.wait_for(std::chrono::minutes(2)), std::future_status::ready) << "the tree did not end";
  EXPECT_EQ(reading.get(), 1);
  EXPECT_TRUE(process->has_exited());
  process->terminate();  // ended and collected: nothing to do
}

TEST(WindowsProcess, RefusesAFolderOrMissingFileAsTheProgramNamingOnlyTheProgram) {
  TempDir tmp;
  fs::create_directories(tmp.host() / "ISCC.exe folder");
  const std::string secret = "/SMSSIGN=signtool.exe sign /p hunter2 $f";
  const struct {
    std::string program;
    std::string working_dir;
    std::string says;
  } cases[] = {
      {tmp.win("ISCC.exe folder"), tmp.win(), "it is a folder"},
      {tmp.win("missing\\ISCC.exe"), tmp.win(), "does not exist"},
      {"\\\\no-such-server\\share\\ISCC.exe", tmp.win(), "does not exist"},
      {command_interpreter(), tmp.win("no such folder"), "working folder"},
  };
  for (const auto& c : cases) {
    try {
      Process::start({c.program, secret, tmp.win("a.iss")}, c.working_dir);
      ADD_FAILURE() << c.program << " started";
    } catch (const OsError& e) {
      const std::string text = e.what();
      EXPECT_THAT(text, HasSubstr(c.program));
      EXPECT_THAT(text, HasSubstr(c.says));
      EXPECT_THAT(text, ::testing::Not(HasSubstr("hunter2")));
    }
  }
}

}  // namespace
}  // namespace vellumark
