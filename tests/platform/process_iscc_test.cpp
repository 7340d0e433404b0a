// The process module running the real Inno Setup compiler (under wine on Linux).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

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
// Stops the wineserver of a private prefix when the test ends, before its folder goes.
struct PrivateWineServer {
  ~PrivateWineServer() {
    if (const auto wineserver = find_on_path("wineserver")) {
      run({*wineserver, "-k"}, folder);
      run({*wineserver, "-w"}, folder);
    }
  }
  std::string folder;
};

TEST_F(RealCompiler, EndsWithTheCompilerWhileALastingWineServerHoldsThePipe) {
  // A lasting server inherits the output pipe and keeps it open for as long as it runs. It
  // gets a prefix of its own: the shared one serves other tests at the same time.
  const fs::path prefix = tmp_.host() / "prefix";
  fs::copy(testing::iscc_wine_prefix(), prefix, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  ScopedEnv private_prefix("WINEPREFIX", prefix.string());
  const auto wineserver = find_on_path("wineserver");
  ASSERT_TRUE(wineserver);
  std::future<Outcome> compile;  // outlives the server, whose end would free a hung read
  PrivateWineServer server{tmp_.win()};
  ASSERT_EQ(run({*wineserver, "-p"}, tmp_.win()).code, 0);

  const std::string script = write_script(tmp_.host() / "setup.iss", kMinimalSetup);
  compile = std::async(std::launch::async, [&] { return run({iscc(), "/Q", script}, tmp_.win()); });
  // A guard against hanging for good, not a measure: the pipe would stay open until the
  // server is killed.
  ASSERT_EQ(compile.wait_for(std::chrono::minutes(2)), std::future_status::ready) << "the build hung";
  const Outcome r = compile.get();
  EXPECT_EQ(r.code, 0) << ::testing::PrintToString(r.lines);
  EXPECT_TRUE(fs::is_regular_file(tmp_.host() / "out" / "setup.exe"));
}
#endif  // a lasting wineserver exists only where wine runs the compiler

}  // namespace
}  // namespace vellumark
