/*
 * Tests for the diagnostic log and the exception hook, each run against its own temporary folder.
 * configure_logging takes a folder in Windows form, points the default spdlog logger at
 * vellumark.log inside it and returns that file's path; records then go to the file and to stderr.
 * error_text and log_error_with_trace take no argument and are called inside a catch block, so
 * they work on the exception being handled. install_exception_hook stores a callback; hook logs an
 * exception chain as a CRITICAL record and hands a fixed text to that callback. Each test
 * configures logging first, so its records land in its own folder.
 */
#include "model/diagnostics.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Counts matches of part, overlapping ones included, because the search resumes one byte after
// each match: count("aaa", "aa") is 2.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// "2026-12-11 14:20:01,123 " : the time stamp of a record, digits in their places.
bool has_time_stamp(const std::string& line) {
  // Each 'd' must be an ASCII digit and every other byte must match exactly. The shape is 24 bytes
  // long, which is why the tests read the level and message from substr(24).
  const std::string shape = "dddd-dd-dd dd:dd:dd,ddd ";
  // A shorter line cannot hold a stamp, and this check also keeps the indexing below inside the
  // line.
  if (line.size() < shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (shape[i] == 'd' ? !digit : line[i] != shape[i]) return false;
  }
  return true;
}

// A log already in the folder is appended to, not replaced. Its line stays first, then comes the
// start record that configure_logging writes itself, then the records at info level and above.
TEST(DiagnosticLog, RecordsHaveTheTimeStampLevelAndLoggerName) {
  TempDir tmp;
  testing::write_file(tmp.host() / "logs" / "vellumark.log", "an earlier run\n");
  // The folder is given in Windows form, and the returned path joins it to the file name with a
  // backslash.
  const std::string path = configure_logging(tmp.win("logs"));
  EXPECT_EQ(path, tmp.win("logs\\vellumark.log"));

  // Debug is below the threshold, so this record never reaches the file. That is why six lines are
  // expected, not seven.
  spdlog::debug("dropped below the threshold");
  // The UTF-8 bytes of the argument must reach the file unchanged.
  spdlog::info("Opened {} with {} files", "caf\xC3\xA9.json", 3);
  spdlog::warn("w");
  spdlog::error("e");
  spdlog::critical("c");

  const auto lines = split_lines(testing::read_file(tmp.host() / "logs" / "vellumark.log"));
  // One line from the earlier run, the start record and four records logged here.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "an earlier run");
  // Levels appear as upper-case words and the logger is named root.
  const std::string expected[] = {"INFO root: Application logging started.",
                                  "INFO root: Opened caf\xC3\xA9.json with 3 files",
                                  "WARNING root: w", "ERROR root: e", "CRITICAL root: c"};
  // Starts at 1 to skip the earlier run's line, which has no stamp; expected[i - 1] pairs each
  // record with its text.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_TRUE(has_time_stamp(lines[i])) << lines[i];
    EXPECT_EQ(lines[i].substr(24), expected[i - 1]);
  }
}

// A second configuration must move the output to the new folder instead of adding a second sink.
// The record appears once in the second file, never in the first, and once on stderr.
TEST(DiagnosticLog, ASecondConfigurationRetargetsInsteadOfDoubling) {
  TempDir tmp;
  configure_logging(tmp.win("first"));
  ::testing::internal::CaptureStderr();
  // The nested folder second\logs does not exist yet, so configuring also creates missing parent
  // folders. Capture starts just before, so exactly one start record is seen on stderr.
  configure_logging(tmp.win("second\\logs"));
  spdlog::info("only once");
  const std::string err = ::testing::internal::GetCapturedStderr();

  const std::string first = testing::read_file(tmp.host() / "first" / "vellumark.log");
  const std::string second = testing::read_file(tmp.host() / "second" / "logs" / "vellumark.log");
  EXPECT_EQ(count(first, "only once"), 0u);
  EXPECT_EQ(count(second, "only once"), 1u);
  // The echo on stderr carries the level and logger name, followed by a line break.
  EXPECT_EQ(count(err, "INFO root: only once\n"), 1u);
  EXPECT_EQ(count(err, "Application logging started."), 1u);
}

// A regular file stands where a folder is needed, so logs cannot be created under it and
// configure_logging throws OsError.
TEST(DiagnosticLog, UnreachableFolderIsAnError) {
  TempDir tmp;
  testing::write_file(tmp.host() / "file", "x");
  EXPECT_THROW(configure_logging(tmp.win("file\\logs")), OsError);
}

// log_error_with_trace writes the message at error level, then a line with the exception's
// qualified type and its message.
TEST(DiagnosticLog, AReportedFailureIsLoggedAsAnErrorWithItsTrace) {
  TempDir tmp;
  configure_logging(tmp.win("logs"));
  try {
    // Thrown and caught here so that there is a current exception for log_error_with_trace to
    // read.
    throw OsError("Access is denied");
  } catch (...) {
    log_error_with_trace("Could not open project Z:\\a.json");
  }
  const std::string log = testing::read_file(tmp.host() / "logs" / "vellumark.log");
  EXPECT_TRUE(log.ends_with(" ERROR root: Could not open project Z:\\a.json\n"
                            "vellumark::OsError: Access is denied\n"))
      << log;
}

// error_text gives the message of the outermost exception, not its nested cause. For a thrown int,
// which carries no message, it gives the fixed text "Unknown error."
TEST(DiagnosticLog, TheUserIsShownTheOuterMessageOfAnError) {
  auto text_of = [](auto thrower) {
    try {
      thrower();
    } catch (...) {
      return error_text();
    }
    // Reached only when thrower returns normally, so a test that forgets to throw shows up
    // plainly.
    return std::string("nothing thrown");
  };
  EXPECT_EQ(text_of([] { throw OsError("Access is denied"); }), "Access is denied");
  EXPECT_EQ(text_of([] {
              try {
                throw OsError("disk full");
              } catch (...) {
                std::throw_with_nested(std::runtime_error("save failed"));
              }
            }),
            "save failed");
  EXPECT_EQ(text_of([] { throw 7; }), "Unknown error.");
}

// The user sees UNEXPECTED_ERROR_TEXT exactly once. The log gets the whole chain: the innermost
// cause first, then a linking sentence, and the outer error last.
TEST(ExceptionHook, LogsTheTraceThenShowsTheMessageOnce) {
  TempDir tmp;
  configure_logging(tmp.win("logs"));
  std::vector<std::string> shown;
  install_exception_hook([&](const std::string& text) { shown.push_back(text); });

  try {
    try {
      throw OsError("Could not write Z:\\p.json: No space left on device");
    } catch (...) {
      std::throw_with_nested(std::runtime_error("save failed"));
    }
  } catch (...) {
    // hook is called directly with the current exception rather than through termination, so the
    // test process keeps running.
    hook(std::current_exception());
  }
  EXPECT_EQ(shown, std::vector<std::string>{UNEXPECTED_ERROR_TEXT});
  const std::string log = testing::read_file(tmp.host() / "logs" / "vellumark.log");
  EXPECT_NE(log.find(" CRITICAL root: Unhandled exception:\n"
                     "vellumark::OsError: Could not write Z:\\p.json: No space left on device\n"
                     "The error above led to the following one:\n"),
            std::string::npos)
      << log;
  EXPECT_TRUE(log.ends_with("\nstd::runtime_error: save failed\n")) << log;
}

// A callback that throws is still called only once, and its own exception stays out of the log.
// Once no callback is installed, hook still writes its record.
TEST(ExceptionHook, AFailingOrMissingShowErrorLeavesOnlyTheLogRecord) {
  TempDir tmp;
  configure_logging(tmp.win("logs"));
  int calls = 0;
  install_exception_hook([&](const std::string&) {
    ++calls;
    throw std::runtime_error("no display");
  });
  try {
    // An int has no message, so the record shows the type name with "(no message)".
    throw 42;
  } catch (...) {
    hook(std::current_exception());
  }
  EXPECT_EQ(calls, 1);

  // Calling install_exception_hook with no argument leaves no callback, so calls stays at 1 after
  // the next hook call.
  install_exception_hook();
  try {
    throw std::logic_error("second");
  } catch (...) {
    hook(std::current_exception());
  }
  EXPECT_EQ(calls, 1);

  const std::string log = testing::read_file(tmp.host() / "logs" / "vellumark.log");
  EXPECT_EQ(count(log, "Unhandled exception:"), 2u) << log;
  EXPECT_NE(log.find("Unhandled exception:\nint: (no message)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Unhandled exception:\nstd::logic_error: second\n"), std::string::npos);
  EXPECT_EQ(count(log, "no display"), 0u);
}

TEST(ExceptionHookDeathTest, AnErrorEscapingEverythingIsLoggedBeforeTheEnd) {
  TempDir tmp;
  // Where the dying process is a new run of this program (Windows), it logs into the folder of
  // the run that started it.
  const std::string logs = get_env("VELLUMARK_DEATH_TEST_LOGS").value_or(tmp.win("logs"));
  // Stored in the environment so that a child process which is a new run reads the same folder
  // through get_env above.
  testing::ScopedEnv shared_logs("VELLUMARK_DEATH_TEST_LOGS", logs);
  // The child configures logging and lets an exception escape a thread. Its stderr must show the
  // critical record before the process dies.
  EXPECT_DEATH(
      {
        configure_logging(logs);
        install_exception_hook([](const std::string&) { std::fputs("SHOWN", stderr); });
        // An exception leaving a thread's function ends the process through terminate.
        std::thread([] { throw InvalidValueError("escaped"); }).join();
      },
      "CRITICAL root: Unhandled exception:\nvellumark::InvalidValueError: escaped");
  // The parent reads the same file afterwards: the record was written exactly once.
  EXPECT_EQ(count(testing::read_file(to_host(logs) / "vellumark.log"),
                  "vellumark::InvalidValueError: escaped"),
            1u);
}

}  // namespace
}  // namespace vellumark
