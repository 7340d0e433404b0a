// The process module running the real Inno Setup compiler (under wine on Linux).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <system_error>
#include <thread>

#include "platform/host_fs.h"
#include "platform/iscc.h"
#include "platform/process.h"
#include "platform/program_lookup.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ScopedEnv;
using testing::TempDir;
using Lines = std::vector<std::string>;

struct Outcome {
  int code = -1;
  Lines lines;
};

// Runs a program through the process module; `args` follow it, the folder is `working_dir`.
Outcome run(const std::vector<std::string>& command, const std::string& working_dir) {
  Outcome out;
  const auto process = Process::start(command, working_dir);
  out.code = process->read_until_exit([&](const std::string& line) { out.lines.push_back(line); });
  return out;
}

// Writes a script as the program does (UTF-8 with byte-order mark); its Windows path.
std::string write_script(const fs::path& path, const std::string& text) {
  testing::write_file(path, "\xEF\xBB\xBF" + text);
  return from_host(path);
}

const char* const kMinimalSetup =
    "[Setup]\n"
    "AppName=Process test\n"
    "AppVersion=1\n"
    "DefaultDirName={autopf}\\Process test\n"
    "OutputDir=out\n"
    "OutputBaseFilename=setup\n";

class RealCompiler : public ::testing::Test {
 protected:
  void SetUp() override { VELLUMARK_REQUIRE_ISCC(); }

  std::string iscc() const { return from_host(testing::iscc_exe()); }

  TempDir tmp_;
  ScopedEnv prefix_{"WINEPREFIX", testing::iscc_wine_prefix().string()};
};

TEST_F(RealCompiler, CompilesAScriptWhosePathAndDefineHoldBlanksAndAccents) {
  const fs::path folder = tmp_.host() / "Projekt \xC3\xA9t\xC3\xA9 x";
  const std::string script = write_script(folder / "mein script \xC3\xA9.iss",
                                          "#pragma message \"Title: \" + AppTitle\n" + std::string(kMinimalSetup));
  const Outcome r = run({iscc(), "/DAppTitle=My App \xC3\xA9t\xC3\xA9", script}, from_host(folder));
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.lines);
  EXPECT_TRUE(fs::is_regular_file(folder / "out" / "setup.exe"));
  EXPECT_THAT(r.lines, ::testing::Contains(HasSubstr("Title: My App \xC3\xA9t\xC3\xA9\n")));
  ASSERT_GE(r.lines.size(), 2u);
  EXPECT_THAT(r.lines[r.lines.size() - 2], HasSubstr("Resulting Setup program filename is:\n"));
  EXPECT_EQ(r.lines.back(), from_host(folder / "out" / "setup.exe") + "\n");
}

TEST_F(RealCompiler, AFailedCompileGivesItsErrorLinesInOrderAndExitCode2) {
  const std::string script = write_script(tmp_.host() / "broken.iss", std::string(kMinimalSetup) +
                                                                          "[Code]\n"
                                                                          "procedure Foo;\n"
                                                                          "begin\n"
                                                                          "  NoSuchFunction;\n"
                                                                          "end;\n");
  const Outcome r = run({iscc(), "/Q", script}, tmp_.win());
  EXPECT_EQ(r.code, 2);
  EXPECT_THAT(r.lines, ElementsAre("Error on line 10 in " + script + ": Column 3:\n",
                                   "Unknown identifier 'NoSuchFunction'\n", "Compile aborted.\n"));
}

TEST_F(RealCompiler, QuotesReachTheSignToolAsDollarQ) {
  // ISCC reads no escaped quote inside an argument; written as $q the quotes reach the sign
  // command whole. Its log shows them: the tool itself "signs" nothing, which ISCC reports.
  const fs::path log = tmp_.host() / "sign log \xC3\xA9.txt";
  const std::string sign_command = "cmd /c echo \"signed file\" $f >> \"" + from_host(log) + "\"";
  const std::string script =
      write_script(tmp_.host() / "signed.iss", std::string(kMinimalSetup) + "SignTool=testsign\n");
  const Outcome r = run({iscc(), "/Q", "/Stestsign=" + iscc_escape_quotes(sign_command), script}, tmp_.win());
  ASSERT_TRUE(fs::exists(log)) << r.code << ::testing::PrintToString(r.lines);
  EXPECT_THAT(testing::read_file(log), ::testing::StartsWith("\"signed file\" \"" + tmp_.win("out\\")));
}

#ifndef _WIN32
// A copy of the shared prefix, taken while other compiles use it: their temporary files come and
// go meanwhile and are left out, as are the temporary folders' contents.
void copy_live_prefix(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::recursive_directory_iterator it(from, error);
  ASSERT_FALSE(error) << from << ": " << error.message();
  fs::create_directories(to);
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    ASSERT_FALSE(error) << error.message();
    const fs::path target = to / it->path().lexically_relative(from);
    const auto status = it->symlink_status(error);
    if (!error && fs::is_directory(status)) {
      fs::create_directories(target);
      const std::string name = it->path().filename().string();
      if (name == "Temp" || name == "temp") it.disable_recursion_pending();
      continue;
    }
    if (!error && fs::is_symlink(status)) fs::copy_symlink(it->path(), target, error);
    else if (!error) fs::copy_file(it->path(), target, error);
    if (error && fs::exists(fs::symlink_status(it->path()))) FAIL() << it->path() << ": " << error.message();
    error.clear();
  }
  ASSERT_FALSE(error) << error.message();
}

// The compiler on a wine prefix of the test's own, whose processes all end with the test: the
// shared prefix serves other tests at the same time.
class RealCompilerOnItsOwnPrefix : public RealCompiler {
 protected:
  void SetUp() override {
    RealCompiler::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(copy_live_prefix(testing::iscc_wine_prefix(), prefix_dir_));
  }

  // Starts the compile of a minimal script, with `more` lines after it, on another thread.
  void start_compile(const std::string& more = "") {
    const std::string script = write_script(tmp_.host() / "setup.iss", kMinimalSetup + more);
    process_ = Process::start({iscc(), "/Q", script}, tmp_.win());
    compile_ = std::async(std::launch::async, [this] {
      Outcome out;
      out.code = process_->read_until_exit([&](const std::string& line) { out.lines.push_back(line); });
      return out;
    });
  }

  // A guard against hanging for good, not a measure.
  ::testing::AssertionResult compile_ends(std::chrono::seconds limit = std::chrono::minutes(2)) {
    if (compile_.wait_for(limit) == std::future_status::ready) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the build hung";
  }

  const fs::path prefix_dir_ = tmp_.host() / "prefix";
  ScopedEnv prefix_env_{"WINEPREFIX", prefix_dir_.string()};
  std::shared_ptr<Process> process_;
  std::future<Outcome> compile_;  // outlives the prefix's processes, whose end would free a hung read

 private:
  // Ends the prefix's processes when the test ends, before its folder goes.
  struct EndPrefix {
    ~EndPrefix() { testing::end_wine_prefix(folder); }
    fs::path folder;
  } end_prefix_{prefix_dir_};
};

// Moments of wine's start on a prefix whose server is stopped: the first program started there
// starts the prefix's server, and wineboot, which starts wine's services, sets the prefix up;
// every later program waits for it. Each moment is the first sight of the process named.
struct StartMoment {
  const char* name;
  const char* process;  // none: at once
};
constexpr StartMoment kStartMoments[] = {{"at once", nullptr},
                                         {"as wineboot starts", "wineboot.exe"},
                                         {"as wine's services start", "services.exe"},
                                         {"as plug and play starts", "plugplay.exe"},
                                         {"as the compiler runs", "ISCC.exe"}};
constexpr int kRounds = 2;

// True once a process of the prefix runs the program `name` (as its command names it), a
// minute at most.
bool wait_for_prefix_process(const fs::path& prefix, const std::string& name) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto running = testing::wine_prefix_processes(prefix);
    if (std::find(running.begin(), running.end(), name) != running.end()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// wine's session is not the build's: a cancel at any moment of its start leaves the prefix as
// usable as before, and the next compile runs to its end (it would wait for a session start
// that never ends, minutes per program, had the cancel killed wineboot mid-way).
TEST_F(RealCompilerOnItsOwnPrefix, ACancelWhileWineStartsItsSessionLeavesTheNextCompileWhole) {
  for (int round = 1; round <= kRounds; ++round) {
    for (const StartMoment& moment : kStartMoments) {
      SCOPED_TRACE(::testing::Message() << "cancel " << moment.name << ", round " << round);
      ASSERT_TRUE(testing::wait_until_wine_prefix_idle(prefix_dir_))
          << "the prefix's session never ended: " << ::testing::PrintToString(testing::wine_prefix_processes(prefix_dir_));
      start_compile();
      if (moment.process) {
        ASSERT_TRUE(wait_for_prefix_process(prefix_dir_, moment.process))
            << ::testing::PrintToString(testing::wine_prefix_processes(prefix_dir_));
      }
      process_->terminate();
      ASSERT_TRUE(compile_ends());
      compile_.get();

      // The bound lies well below wine's wait for a session start (two minutes per program).
      start_compile();
      if (!compile_ends(std::chrono::seconds(60))) {
        ADD_FAILURE() << "the compile after the cancel hung; the prefix's processes: "
                      << ::testing::PrintToString(testing::wine_prefix_processes(prefix_dir_));
        // The next trial starts on a stopped server again.
        testing::end_wine_prefix(prefix_dir_);
        ASSERT_TRUE(compile_ends());
        compile_.get();
        continue;
      }
      const Outcome r = compile_.get();
      EXPECT_EQ(r.code, 0) << ::testing::PrintToString(r.lines);
    }
  }
  // Nothing was left waiting: wine ends the session once the last program has gone.
  EXPECT_TRUE(testing::wait_until_wine_prefix_idle(prefix_dir_))
      << ::testing::PrintToString(testing::wine_prefix_processes(prefix_dir_));
}

// When the prefix's wine server ends under a running compile (wineserver -k, or a crash of the
// server), wine gives the compiler exit code 0 however far it got, and its setup program is cut
// short: that is no exit code.
TEST_F(RealCompilerOnItsOwnPrefix, ACompileWhoseWineServerEndsUnderItHasNoExitCode) {
  // Random bytes do not compress: the compiler takes seconds to pack them.
  std::mt19937 random(11);
  std::string payload(16 << 20, '\0');
  for (char& byte : payload) byte = static_cast<char>(random());
  testing::write_file(tmp_.host() / "payload.bin", payload);
  const std::optional<std::string> wineserver = find_on_path("wineserver");
  ASSERT_TRUE(wineserver);
  start_compile("[Files]\nSource: \"payload.bin\"; DestDir: \"{app}\"\n");
  // Once the setup program has passed its first megabyte (a guard against waiting for good).
  const fs::path setup = tmp_.host() / "out" / "setup.exe";
  std::error_code error;
  for (int i = 0; i < 12000 && !(fs::exists(setup) && fs::file_size(setup, error) > (1u << 20)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(setup));
  EXPECT_EQ(run({*wineserver, "-k"}, tmp_.win()).code, 0);
  ASSERT_TRUE(compile_ends());
  const Outcome r = compile_.get();
  EXPECT_NE(r.code, 0) << ::testing::PrintToString(r.lines);
}

// The compiler on a prefix of its own whose server lasts until the test ends: such a server
// inherits the output pipe and keeps it open for as long as it runs.
class RealCompilerWithLastingServer : public RealCompilerOnItsOwnPrefix {
 protected:
  void SetUp() override {
    RealCompilerOnItsOwnPrefix::SetUp();
    if (IsSkipped()) return;
    wineserver_ = find_on_path("wineserver");
    ASSERT_TRUE(wineserver_);
  }
  void start_server() { ASSERT_EQ(run({*wineserver_, "-p"}, tmp_.win()).code, 0); }

  std::optional<std::string> wineserver_;
};

TEST_F(RealCompilerWithLastingServer, EndsWithTheCompiler) {
  ASSERT_NO_FATAL_FAILURE(start_server());
  start_compile();
  ASSERT_TRUE(compile_ends());
  const Outcome r = compile_.get();
  EXPECT_EQ(r.code, 0) << ::testing::PrintToString(r.lines);
  EXPECT_TRUE(fs::is_regular_file(tmp_.host() / "out" / "setup.exe"));
}

TEST_F(RealCompilerWithLastingServer, TerminateEndsACompileWhoseWineNeverRunsTheCompiler) {
  // Without its registry a prefix is set up again and again, and the compiler never runs.
  for (const char* hive : {"system.reg", "user.reg", "userdef.reg"}) fs::remove(prefix_dir_ / hive);
  ASSERT_NO_FATAL_FAILURE(start_server());
  start_compile();
  EXPECT_EQ(compile_.wait_for(std::chrono::seconds(5)), std::future_status::timeout);
  process_->terminate();
  ASSERT_TRUE(compile_ends());
}
#endif  // a lasting wineserver exists only where wine runs the compiler

// ---- A sign tool that never ends ------------------------------------------------------------
#ifndef _WIN32

// wine starts the sign tool (cmd.exe, and what that runs) in a session of its own, out of the
// compiler's process group.
class EndlessSigningTest : public RealCompiler {
 protected:
  std::shared_ptr<Process> start_signed_compile() {
    const std::string script = write_script(tmp_.host() / "signed.iss", std::string(kMinimalSetup) +
                                                                            "SignTool=" + testing::EndlessSigning::kTool + "\n");
    return Process::start({iscc(), "/Q", signing_.sign_option(), script}, tmp_.win());
  }

  testing::EndlessSigning signing_{tmp_.host()};
};

TEST_F(EndlessSigningTest, TerminateEndsTheSignToolWineStartedApart) {
  const auto compiler = start_signed_compile();
  auto reading = std::async(std::launch::async, [&] { return compiler->read_until_exit([](const std::string&) {}); });
  ASSERT_TRUE(signing_.wait_until_signing()) << ::testing::PrintToString(signing_.leftovers());
  compiler->terminate();
  EXPECT_THAT(signing_.leftovers(), ::testing::IsEmpty());
  // A guard against hanging for good, not a measure.
  ASSERT_EQ(reading.wait_for(std::chrono::minutes(1)), std::future_status::ready);
  EXPECT_EQ(reading.get(), -1);
}

// A termination signal ends the program only once its children and theirs are gone.
TEST_F(EndlessSigningTest, ATerminationSignalEndsTheBuildBeforeTheProgram) {
  // The program: it compiles until a signal ends it.
  testing::ProgramInChild program([&](const std::function<void()>& compiling) {
    end_children_on_termination_signals();
    const auto compiler = start_signed_compile();
    compiling();
    // Ended with its compiler, the program waits for the signal to end it too.
    compiler->read_until_exit([](const std::string&) {});
  });
  const bool signing = program.arrived() && signing_.wait_until_signing();
  const int status = program.end(SIGTERM);
  ASSERT_TRUE(signing);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_THAT(signing_.leftovers(), ::testing::IsEmpty());
}

// A program killed (a crash, an out-of-memory kill, the end of its session) can do nothing at its
// end: its compiler, and the sign tool wine started apart, still end with it, also when every
// process of its name is killed at once (pkill -9 vellumark), its watcher among them were it named
// so. Killing every copy of the program whatever its name (killall by its path) leaves nothing of
// it to end the sign tool, but the compiler itself ends at once all the same.
TEST_F(EndlessSigningTest, AKilledProgramTakesItsCompilerAndTheSignToolAlong) {
  using Together = testing::ProgramInChild::Together;
  for (const Together together : {Together::same_name, Together::same_executable}) {
    const char* killed = together == Together::same_name ? "every process of its name" : "every copy of it";
    testing::ProgramInChild program([&](const std::function<void()>& compiling) {
      const auto compiler = start_signed_compile();
      compiling();
      compiler->read_until_exit([](const std::string&) {});
    });
    const bool signing = program.arrived() && signing_.wait_until_signing();
    program.end_together(SIGKILL, together);
    ASSERT_TRUE(signing) << killed;
    const auto compiler_left = [&] {
      const auto left = signing_.leftovers();
      return std::any_of(left.begin(), left.end(), [](const std::string& command) {
        return command.find("ISCC") != std::string::npos || command.find("iscc") != std::string::npos;
      });
    };
    // A guard against hanging for good, not a measure: the tree ends a moment after the program,
    // once the watcher has ended it (a process being started as the tree was killed comes up
    // while the watcher still looks) and has ended itself.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while ((together == Together::same_name ? !program.spared_copies_ended() || !signing_.leftovers().empty()
                                            : compiler_left()) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(compiler_left()) << killed << ": " << ::testing::PrintToString(signing_.leftovers());
    if (together == Together::same_name)
      EXPECT_THAT(signing_.leftovers(), ::testing::IsEmpty()) << killed;
    else
      signing_.end_leftovers();
  }
}
#endif  // wine starts the sign tool apart only where wine runs the compiler

}  // namespace
}  // namespace vellumark
