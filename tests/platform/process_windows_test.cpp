// The process module on Windows: programs started directly with CreateProcessW in a job object,
// here the system's command interpreter (the real compiler's runs are in process_iscc_test).
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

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

// Started with VELLUMARK_TEST_HOLD_TREE naming a folder, this test program runs no test: it is a
// program that starts the tree of that folder's outer.cmd through the process module, and waits
// until something ends it, for a test to kill.
const bool holds_a_tree = [] {
  const std::optional<std::string> folder = get_env("VELLUMARK_TEST_HOLD_TREE");
  if (!folder) return false;
  const auto process = Process::start({command_interpreter(), "/c", *folder + "\\outer.cmd"}, *folder);
  process->read_until_exit([](const std::string&) {});
  ExitProcess(0);
}();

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

// A program killed (a crash, the end of the session) can do nothing at its end: its child's job,
// whose last handle goes with it, ends the whole tree. The tree's innermost interpreter holds
// the file its output goes to, shared with nobody, until it ends.
TEST(WindowsProcess, AKilledProgramTakesItsChildsTreeAlongThroughItsJob) {
  TempDir tmp;
  batch(tmp, "forever.cmd", "@echo off\r\n:again\r\nping -n 2 127.0.0.1 >nul\r\ngoto again\r\n");
  batch(tmp, "outer.cmd", "@echo off\r\ncmd /c \"%~dp0forever.cmd\" > \"%~dp0held.txt\"\r\n");
  const std::wstring held = to_host(tmp.win("held.txt")).wstring();
  // A guard against hanging for good, not a measure.
  const auto until = [](const auto& holds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!holds() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return holds();
  };

  std::wstring self(MAX_PATH, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
  std::wstring command_line = L"\"" + self + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION program{};
  {
    testing::ScopedEnv hold("VELLUMARK_TEST_HOLD_TREE", tmp.win());
    ASSERT_TRUE(CreateProcessW(self.c_str(), command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup, &program));
  }
  CloseHandle(program.hThread);
  // Held: it cannot be had alone.
  const auto in_use = [&] {
    const HANDLE file = CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(file);
    return false;
  };
  const bool running = until(in_use);
  TerminateProcess(program.hProcess, 9);
  WaitForSingleObject(program.hProcess, INFINITE);
  CloseHandle(program.hProcess);
  ASSERT_TRUE(running) << "the tree never started";
  EXPECT_TRUE(until([&] { return !in_use(); })) << "the tree runs on";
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
