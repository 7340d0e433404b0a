#include "platform/process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/program_lookup.h"
#include "platform/staging_folder.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;
using Lines = std::vector<std::string>;

// ---- Output decoding ----------------------------------------------------------------------

Lines decode(const std::vector<std::string>& pieces) {
  Lines lines;
  OutputDecoder decoder;
  const LineSink sink = [&](const std::string& line) { lines.push_back(line); };
  for (const auto& piece : pieces) decoder.feed(piece, sink);
  decoder.finish(sink);
  return lines;
}

TEST(OutputDecoder, SplitsAtEveryKindOfLineEnd) {
  const struct {
    std::vector<std::string> pieces;
    Lines lines;
  } cases[] = {
      {{"a\nb\r\nc\rd"}, {"a\n", "b\n", "c\n", "d"}},
      {{"a\r", "\nb\n"}, {"a\n", "b\n"}},           // CR LF split over two reads: one break
      {{"a\r", "\rb"}, {"a\n", "\n", "b"}},         // two lone CRs: two breaks
      {{"a\r", "", "\nb"}, {"a\n", "b"}},           // an empty read does not forget the CR
      {{"\n\r\n\r"}, {"\n", "\n", "\n"}},
      {{"no end"}, {"no end"}},
      {{"par", "tial\n", "x"}, {"partial\n", "x"}},
      {{"\r\n\rPreprocessing"}, {"\n", "\n", "Preprocessing"}},  // the compiler's /Qp progress
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.pieces), c.lines) << ::testing::PrintToString(c.pieces);
}

TEST(OutputDecoder, ReadsUtf8LinesAsUtf8AndOthersInTheAnsiCodePage) {
  const struct {
    std::vector<std::string> pieces;
    Lines lines;
  } cases[] = {
      {{"caf\xC3\xA9\n"}, {"caf\xC3\xA9\n"}},
      {{"caf\xC3", "\xA9\n"}, {"caf\xC3\xA9\n"}},  // a character split over two reads
      {{"caf\xE9 \x80 \x9F\n"}, {"caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8\n"}},
      // Bytes Windows-1252 leaves undefined.
      {{"\x81\x8D\x8F\x90\x9D"}, {"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}},
      // Each line is judged on its own.
      {{"\xC3\xA9\n\xE9\n"}, {"\xC3\xA9\n", "\xC3\xA9\n"}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.pieces), c.lines) << ::testing::PrintToString(c.pieces);
}

TEST(OutputDecoder, HandsOverEachLineAsSoonAsItsBreakArrives) {
  Lines lines;
  OutputDecoder decoder;
  const LineSink sink = [&](const std::string& line) { lines.push_back(line); };
  decoder.feed("one\ntw", sink);
  EXPECT_EQ(lines, Lines{"one\n"});
  decoder.feed("o\r", sink);  // a CR is a break at once, whether an LF follows or not
  EXPECT_EQ(lines, (Lines{"one\n", "two\n"}));
  decoder.feed("\n", sink);
  EXPECT_EQ(lines, (Lines{"one\n", "two\n"}));
}

// ---- Windows command lines ----------------------------------------------------------------

TEST(WindowsCommandLine, QuotesByTheStandardConvention) {
  const struct {
    std::string arg;
    std::string quoted;
  } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"C:\\dir\\file", "C:\\dir\\file"},               // backslashes alone stay
      {"C:\\dir\\", "C:\\dir\\"},                       // at the end of an unquoted argument too
      {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},  // doubled before the closing quote
      {"a\"b", "a\\\"b"},
      {"a\\\"b", "a\\\\\\\"b"},                          // backslashes before a quote doubled
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"\\\\server\\share", "\\\\server\\share"},
  };
  for (const auto& c : cases) EXPECT_EQ(quote_windows_argument(c.arg), c.quoted) << c.arg;

  EXPECT_EQ(windows_command_line({"C:\\Program Files (x86)\\Inno Setup 6\\ISCC.exe", "/Qp",
                                  "/SMSSIGN=signtool.exe sign /a /fd SHA256 $f", "C:\\Work\\installer.iss"}),
            "\"C:\\Program Files (x86)\\Inno Setup 6\\ISCC.exe\" /Qp "
            "\"/SMSSIGN=signtool.exe sign /a /fd SHA256 $f\" C:\\Work\\installer.iss");
}

// ---- A stand-in compiler ------------------------------------------------------------------

// Writes an executable shell script standing in for the compiler; its Windows path.
std::string stand_in(const TempDir& dir, const std::string& body, const std::string& name = "compiler.sh") {
  const fs::path path = dir.host() / name;
  testing::write_file(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
  return from_host(path);
}

struct Outcome {
  Lines lines;
  int code = -1;
};

Outcome run(const std::vector<std::string>& args, const std::string& working_dir) {
  Outcome result;
  const auto process = Process::start(args, working_dir);
  result.code = process->read_until_exit([&](const std::string& line) { result.lines.push_back(line); });
  return result;
}

// The process's state letter in /proc, or 0 once it is gone (a zombie counts as gone).
bool process_alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// Waits (as a guard against hanging, not as a measure) until the process is gone.
bool ends_within_a_minute(pid_t pid) {
  for (int i = 0; i < 600 && process_alive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return !process_alive(pid);
}

pid_t read_pid(const fs::path& file) {
  for (int i = 0; i < 600; ++i) {
    const std::string text = fs::exists(file) ? testing::read_file(file) : "";
    if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stol(text));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  throw std::runtime_error("no pid in " + file.string());
}

TEST(Process, LineEndsAndInvalidBytesOfARealPipe) {
  TempDir tmp;
  const auto program = stand_in(tmp,
                                "printf 'lf\\ncrlf\\r\\ncr\\rsplit\\r'\n"
                                // Apart, as a slow program writes them: the CR and its LF
                                // come in two reads (together, the lines are the same).
                                "sleep 0.3\n"
                                "printf '\\nansi \\351 \\201\\n'\n"
                                "printf 'utf8 \\303\\251\\nlast'\n");
  const Outcome r = run({program}, tmp.win());
  EXPECT_EQ(r.lines, (Lines{"lf\n", "crlf\n", "cr\n", "split\n", "ansi \xC3\xA9 \xEF\xBF\xBD\n",
                            "utf8 \xC3\xA9\n", "last"}));
  EXPECT_EQ(r.code, 0);
}

TEST(Process, ArgumentsFolderInputAndEnvironmentAsTheCompilerGetsThem) {
  TempDir tmp;
  fs::create_directories(tmp.host() / "script folder");
  const auto program = stand_in(tmp,
                                "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
                                "pwd\n"
                                "cat\n"  // standard input is empty: cat ends at once
                                "echo \"debug=$WINEDEBUG dll=$WINEDLLOVERRIDES display=${DISPLAY-unset}\"\n");
  ScopedEnv display("DISPLAY", ":42");
  const std::vector<std::string> args = {program,   "/DName=two words", "",  "a\"b", "$(touch pwned)",
                                         "x;y|z&", "\xC3\xA9t\xC3\xA9", "*"};
  const Outcome r = run(args, tmp.win("script folder"));
  Lines expected;
  for (size_t i = 1; i < args.size(); ++i) expected.push_back("[" + args[i] + "]\n");
  expected.push_back((tmp.host() / "script folder").string() + "\n");
  expected.push_back("debug=-all dll=mscoree,mshtml= display=unset\n");
  EXPECT_EQ(r.lines, expected);
  EXPECT_FALSE(fs::exists(tmp.host() / "script folder" / "pwned"));
}

TEST(Process, StandardErrorJoinsStandardOutputInTheOrderWritten) {
  TempDir tmp;
  const auto program = stand_in(tmp, "echo out1; echo err1 >&2; echo out2; echo err2 >&2; exit 3\n");
  const Outcome r = run({program}, tmp.win());
  EXPECT_EQ(r.lines, (Lines{"out1\n", "err1\n", "out2\n", "err2\n"}));
  EXPECT_EQ(r.code, 3);
}

TEST(Process, DeliversEachLineWhileTheProgramStillRuns) {
  TempDir tmp;
  // The program goes on only once the test has its first line: a line delivered at the end
  // would never come.
  const fs::path go = tmp.host() / "go";
  const auto program = stand_in(tmp, "echo first\nwhile [ ! -e '" + go.string() +
                                         "' ]; do sleep 0.05; done\necho second\n");
  const auto process = Process::start({program}, tmp.win());
  Lines lines;
  std::vector<bool> running_at_line;
  const int code = process->read_until_exit([&](const std::string& line) {
    lines.push_back(line);
    running_at_line.push_back(!process->has_exited());
    testing::write_file(go, "");
  });
  EXPECT_EQ(lines, (Lines{"first\n", "second\n"}));
  ASSERT_EQ(running_at_line.size(), 2u);
  EXPECT_TRUE(running_at_line[0]);  // the first line came during the silence, not at the end
  EXPECT_EQ(code, 0);
}

TEST(Process, EndsOnceTheProgramEndedWhileSomethingItLeftHoldsThePipe) {
  // wine's helper processes inherit the output pipe and outlive the compiler; these stand-ins
  // leave a process of a session of its own behind that keeps the pipe open, silent or talking.
  TempDir tmp;
  const fs::path pid_file = tmp.host() / "helper.pid";
  for (const std::string helper : {"exec sleep 600", "while :; do echo noise; sleep 0.05; done"}) {
    SCOPED_TRACE(helper);
    fs::remove(pid_file);
    const auto program =
        stand_in(tmp, "setsid sh -c 'echo $$ > \"" + pid_file.string() + "\"; " + helper + "' &\n" +
                          "echo compiled\nexit 2\n");
    const auto process = Process::start({program}, tmp.win());
    auto reading = std::async(std::launch::async, [&] {
      Lines lines;
      const int code = process->read_until_exit([&](const std::string& line) { lines.push_back(line); });
      return std::make_pair(code, lines);
    });
    // A guard against hanging for good, not a measure: the helper is killed either way.
    const bool ended = reading.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    ::kill(read_pid(pid_file), SIGKILL);
    ASSERT_TRUE(ended) << "reading did not end after the program did";
    const auto [code, lines] = reading.get();
    EXPECT_EQ(code, 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "compiled\n"), 1);
  }
}

TEST(Process, TerminateEndsTheWholeTreeFromAnotherThread) {
  TempDir tmp;
  const fs::path pid_file = tmp.host() / "grandchild.pid";
  // Besides a grandchild in its process group, one in a session of its own, as wine starts a
  // compiler's sign tool: the group's signal does not reach it.
  const fs::path apart_file = tmp.host() / "apart.pid";
  const auto program = stand_in(tmp, "setsid sh -c 'echo $$ > \"" + apart_file.string() +
                                         "\"; exec sleep 600' &\n"
                                         "sleep 600 &\necho $! > \"" + pid_file.string() +
                                         "\"\nwhile [ ! -s \"" + apart_file.string() +
                                         "\" ]; do sleep 0.01; done\necho started\nwait\necho never\n");
  // The window keeps the running process in one atomic value and ends it from the GUI thread.
  std::atomic<std::shared_ptr<Process>> build_process = Process::start({program}, tmp.win());
  const auto reader = build_process.load();
  Lines lines;
  std::thread closer;
  const int code = reader->read_until_exit([&](const std::string& line) {
    lines.push_back(line);
    if (line == "started\n") closer = std::thread([&] { build_process.load()->terminate(); });
  });
  closer.join();
  EXPECT_EQ(code, -1);  // ended by a signal: no exit code
  EXPECT_EQ(lines, Lines{"started\n"});
  EXPECT_TRUE(ends_within_a_minute(read_pid(pid_file)));
  EXPECT_FALSE(process_alive(read_pid(apart_file)));  // gone when terminate returned
  EXPECT_TRUE(reader->has_exited());
  EXPECT_NO_THROW(reader->terminate());  // after the end, and again: nothing happens
  EXPECT_NO_THROW(reader->terminate());
  EXPECT_EQ(reader->read_until_exit([](const std::string&) { FAIL(); }), -1);
}

TEST(Process, TerminateAfterANormalEndDoesNothing) {
  TempDir tmp;
  const auto process = Process::start({stand_in(tmp, "exit 0\n")}, tmp.win());
  EXPECT_EQ(process->read_until_exit([](const std::string&) {}), 0);
  EXPECT_NO_THROW(process->terminate());
  EXPECT_TRUE(process->has_exited());
}

TEST(Process, DroppingARunningProcessEndsIt) {
  TempDir tmp;
  const fs::path pid_file = tmp.host() / "child.pid";
  const auto program = stand_in(tmp, "echo $$ > \"" + pid_file.string() + "\"\nexec sleep 600\n");
  auto process = Process::start({program}, tmp.win());
  const pid_t pid = read_pid(pid_file);
  EXPECT_FALSE(process->has_exited());
  process.reset();
  EXPECT_FALSE(process_alive(pid));
}

// A termination signal ends the program only once what its children were writing into a
// staging folder of its own has gone with them.
TEST(Process, ATerminationSignalTakesTheStagingFoldersAlong) {
  TempDir tmp;
  const fs::path folder = tmp.host() / "Output" / ".build";
  const auto program = stand_in(tmp, "printf half > \"" + (folder / "setup.exe").string() +
                                         "\"\necho started\nexec sleep 600\n");
  testing::ProgramInChild child([&](const std::function<void()>& writing) {
    end_children_on_termination_signals();
    StagingFolder staging(from_host(folder));
    const auto process = Process::start({program}, tmp.win());
    process->read_until_exit([&](const std::string& line) {
      if (line == "started\n") writing();
    });
  });
  const bool writing = child.arrived();
  const int status = child.end(SIGTERM);
  ASSERT_TRUE(writing);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(folder.parent_path()));
}

// A program killed can do nothing at its end: its child's whole tree still ends with it, also
// what runs in a session of its own, and so too when every process of the program's name is
// killed at once (pkill -9, killall -9), its watcher among them were it named so. Killing every
// copy of the program, whatever its name, leaves nothing of it to end what runs apart; the
// compiler itself still ends at once. The staging folder its child wrote into stays, for the next
// clearing of its folder, which finds it abandoned.
TEST(Process, AKilledProgramTakesItsChildsWholeTreeAlong) {
  using Together = std::optional<testing::ProgramInChild::Together>;
  const struct {
    const char* killed;
    Together together;
    bool apart_ends;  // what runs apart from the compiler and its group ends too
  } cases[] = {
      {"the program alone", std::nullopt, true},
      {"every process of its name", testing::ProgramInChild::Together::same_name, true},
      {"every copy of it", testing::ProgramInChild::Together::same_executable, false},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    const fs::path folder = tmp.host() / "Output" / ".build-killed";
    const fs::path child_file = tmp.host() / "child.pid";
    const fs::path grandchild_file = tmp.host() / "grandchild.pid";
    const fs::path apart_file = tmp.host() / "apart.pid";
    const auto program = stand_in(tmp, "echo $$ > \"" + child_file.string() + "\"\n"
                                       "setsid sh -c 'echo $$ > \"" + apart_file.string() + "\"; exec sleep 600' &\n"
                                       "sleep 600 &\necho $! > \"" + grandchild_file.string() + "\"\n"
                                       "while [ ! -s \"" + apart_file.string() + "\" ]; do sleep 0.01; done\n"
                                       "echo started\nwait\n");
    testing::ProgramInChild killed([&](const std::function<void()>& running) {
      StagingFolder staging(from_host(folder));
      const auto process = Process::start({program}, tmp.win());
      process->read_until_exit([&](const std::string& line) {
        if (line == "started\n") running();
      });
    });
    const bool running = killed.arrived();
    if (c.together)
      killed.end_together(SIGKILL, *c.together);
    else
      killed.end(SIGKILL);
    ASSERT_TRUE(running) << c.killed;
    EXPECT_TRUE(ends_within_a_minute(read_pid(child_file))) << c.killed;
    if (c.apart_ends) {
      for (const fs::path& file : {grandchild_file, apart_file})
        EXPECT_TRUE(ends_within_a_minute(read_pid(file))) << c.killed << ": " << file.filename();
    } else {
      for (const fs::path& file : {grandchild_file, apart_file}) ::kill(read_pid(file), SIGKILL);
    }
    EXPECT_TRUE(fs::exists(folder)) << c.killed;
    remove_abandoned_staging_folders(from_host(folder.parent_path()), ".build-");
    EXPECT_FALSE(fs::exists(folder)) << c.killed;
  }
}

// ---- wine, stood in for ------------------------------------------------------------------------

// A wine of the test's own, first on the search path, and a prefix of its own (so that its
// programs share no wine session with any other test). `hold` is what wine does as the hold on
// the session ("cmd.exe ..."), `program` what it does as the Windows program it runs. Skips
// the test where wine's 32-bit loader, which wine is found by, is not installed.
class StandInWine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!is_regular_file(kWineLoader32)) GTEST_SKIP() << "wine's 32-bit loader is not installed";
    testing::write_file(tmp.host() / "program.exe", "MZ");
  }
  void write_wine(const std::string& hold, const std::string& program) const {
    stand_in(tmp, "if [ \"$1\" = cmd.exe ]; then\n" + hold + "\nexit 0\nfi\n" + program, "wine");
  }
  std::shared_ptr<Process> start_program() const {
    return Process::start({tmp.win("program.exe")}, tmp.win());
  }
  fs::path file(const std::string& name) const { return tmp.host() / name; }
  // Waits until `path` exists (a minute at most, as a guard against waiting for good).
  static bool appears(const fs::path& path) {
    for (int i = 0; i < 6000 && !fs::exists(path); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(path);
  }

  TempDir tmp;
  ScopedEnv path_{"PATH", tmp.host().string() + ":" + get_env("PATH").value_or("/usr/bin:/bin")};
  ScopedEnv prefix_{"WINEPREFIX", (tmp.host() / "prefix").string()};
};

// Ending a Windows program ends the hold on its wine session, and the hold takes its time to
// end; the caller (a Cancel on the window's thread, holding locks the next compile waits for)
// never waits for it. This hold, its input ended, stays until the test lets it go after the
// end returned, and then ends by itself: had the end waited for it, it would have been killed.
TEST_F(StandInWine, EndingAProgramNeverWaitsForItsWineSessionToEnd) {
  fs::create_directories(file("prefix"));
  write_wine("echo up\ncat >/dev/null\nwhile [ ! -e '" + file("let go").string() +
                 "' ]; do sleep 0.01; done\necho > '" + file("ended by itself").string() + "'",
             "echo started\nexec sleep 600\n");
  const auto program = start_program();
  std::atomic<bool> started = false;
  auto reading = std::async(std::launch::async, [&] {
    return program->read_until_exit([&](const std::string& line) { started = line == "started\n"; });
  });
  // Once it runs, the session is up (a guard against waiting for good).
  for (int i = 0; i < 6000 && !started; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(started);
  program->terminate();
  testing::write_file(file("let go"), "");
  ASSERT_EQ(reading.wait_for(std::chrono::minutes(1)), std::future_status::ready);
  EXPECT_EQ(reading.get(), -1);
  EXPECT_TRUE(appears(file("ended by itself")));
}

// A program that ends with exit code 0 counts as finished only when its session's server still
// answers; an answer that comes late, to an earlier question, is not this question's answer.
// This hold answers the first question at once, and the second with a second answer to the
// first, as a server that answered late would, and then ends without answering it.
TEST_F(StandInWine, ALateAnswerIsNeverTakenForTheNextOne) {
  fs::create_directories(file("prefix"));
  write_wine("echo up\nIFS= read -r first\necho \"${first#*&echo }\"\nIFS= read -r second\necho \"${first#*&echo }\"",
             "exit 0\n");
  const auto first = start_program();
  const auto second = start_program();  // both programs of the one session, which stays
  EXPECT_EQ(first->read_until_exit([](const std::string&) {}), 0);
  EXPECT_EQ(second->read_until_exit([](const std::string&) {}), -1);
}

TEST(Process, RefusesToStartWithATextThatNamesTheProgramOnly) {
  TempDir tmp;
  fs::create_directories(tmp.host() / "ISCC.exe folder");
  const auto program = stand_in(tmp, "exit 0\n");
  const std::string secret = "/SMSSIGN=signtool.exe sign /p hunter2 $f";
  const struct {
    std::string program;
    std::string working_dir;
    std::string says;
  } cases[] = {
      {tmp.win("ISCC.exe folder"), tmp.win(), "it is a folder"},
      {tmp.win("missing\\ISCC.exe"), tmp.win(), "does not exist"},
      {tmp.win("missing.sh"), tmp.win(), "does not exist"},
      {"C:\\Program Files\\Inno Setup 6\\ISCC.exe", tmp.win(), "does not exist"},
      {program, tmp.win("no such folder"), "working folder"},
      // Where the system cannot tell what is there, its own reason.
      {tmp.win("loop\\ISCC.exe"), tmp.win(), "Too many levels of symbolic links"},
      {program, tmp.win("loop"), "its working folder " + tmp.win("loop") + ": Too many levels of symbolic links"},
  };
  fs::create_symlink("loop", tmp.host() / "loop");
  for (const auto& c : cases) {
    try {
      Process::start({c.program, secret, tmp.win("a.iss")}, c.working_dir);
      ADD_FAILURE() << c.program << " started";
    } catch (const OsError& e) {
      const std::string text = e.what();
      EXPECT_THAT(text, ::testing::HasSubstr(c.program));
      EXPECT_THAT(text, ::testing::HasSubstr(c.says));
      EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("hunter2")));
    }
  }
}

TEST(Process, AWindowsProgramWithoutWineIsRefusedBeforeAnythingRuns) {
  TempDir tmp;
  fs::create_directories(tmp.host() / "empty");
  testing::write_file(tmp.host() / "ISCC.exe", "MZ");
  ScopedEnv path("PATH", tmp.host().string() + "/empty");
  try {
    Process::start({tmp.win("ISCC.exe"), "/SMSSIGN=sign /p hunter2 $f", tmp.win("a.iss")}, tmp.win());
    ADD_FAILURE() << "started without wine";
  } catch (const OsError& e) {
    const std::string text = e.what();
    EXPECT_THAT(text, ::testing::HasSubstr(tmp.win("ISCC.exe")));
    EXPECT_THAT(text, ::testing::HasSubstr("wine is not installed"));
    EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("hunter2")));
  }
}

TEST(Process, WineIsFoundOnlyWithItsThirtyTwoBitLoader) {
  TempDir tmp;
  const auto wine = stand_in(tmp, "exit 0\n", "wine");
  testing::write_file(tmp.host() / "loader", "");
  const std::string search_path = "/nonexistent:" + tmp.host().string();
  EXPECT_EQ(find_wine(search_path, tmp.win("loader")), wine);
  try {
    find_wine(search_path, tmp.win("no-loader"));
    ADD_FAILURE() << "wine accepted without its 32-bit loader";
  } catch (const OsError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("32-bit wine loader " + (tmp.host() / "no-loader").string()));
  }
  EXPECT_THROW(find_wine("/nonexistent", tmp.win("loader")), OsError);
}

}  // namespace
}  // namespace vellumark
