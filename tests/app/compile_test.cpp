// The compile command and the build runner in the real window: the argument list, the checks
// before anything runs, the real compiler under wine (a default, a rich and a failing project),
// stand-in compilers for what the real one does not show on demand (a build that takes its time,
// one that never ends, odd output), the building state, Cancel, closing and destroying the
// window during a build, the user's own script and the secrets of the sign command.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <chrono>
#include <random>
#include <thread>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "app_fixture.h"
#include "orca_listen.h"
#include "checks/build_profiles.h"
#include "model/app_info.h"
#include "platform/file_io.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "platform/win_path.h"
#include "script/generated_script.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::ExpectMessageBox;

const wxString BUILD_FAILED =
    "Build failed. The build log and Compiler errors tree remain available on the Build page.";
const wxString BUILD_FAILED_WITH_ERRORS =
    BUILD_FAILED + " Press F8 for the first error or F9 for the next error.";

ExpectMessageBox build_failed(const wxString& message) {
  return ExpectMessageBox("Build failed", wxOK, message, wxOK | wxICON_ERROR);
}

// ---- The argument list -------------------------------------------------------------------

BuildPlan plan_in(const std::string& folder) {
  return BuildPlan(folder + "\\installer.iss", folder + "\\Output", folder + "\\Output\\setup.exe",
                   "Release");
}

const std::string OUTPUT_FOLDER = "Z:\\w\\Output\\.build";

TEST(CompilerCommandLine, FollowsTheProfileTheDefinesAndTheSigningSettings) {
  struct Case {
    const char* what;
    std::string profile;
    bool sign;
    std::string sign_command;
    std::string defines;
    std::vector<std::string> expected;
  };
  const std::string script = "Z:\\w\\installer.iss";
  const std::string output = "/O" + OUTPUT_FOLDER;
  const std::string sign = "/SMSSIGN=signtool.exe sign /a /fd SHA256 $f";
  const Case cases[] = {
      {"release", "Release", false, "signtool.exe sign /a /fd SHA256 $f", "",
       {"C:\\Tools\\Inno Setup 6\\ISCC.exe", "/Qp", output, script}},
      {"release signing", "Release", true, "signtool.exe sign /a /fd SHA256 $f", "",
       {"C:\\Tools\\Inno Setup 6\\ISCC.exe", "/Qp", sign, output, script}},
      {"debug never signs", "Debug", true, "signtool.exe sign /a /fd SHA256 $f", "",
       {"C:\\Tools\\Inno Setup 6\\ISCC.exe", output, script}},
      {"signed release", "Signed Release", false, "signtool.exe sign /a /fd SHA256 $f", "",
       {"C:\\Tools\\Inno Setup 6\\ISCC.exe", "/Qp", sign, output, script}},
      {"signed release, no command", "Signed Release", true, "", "",
       {"C:\\Tools\\Inno Setup 6\\ISCC.exe", "/Qp", output, script}},
      {"defines", "Release", false, "", "  Edition=Pro \t  Name=A,B  ",
       {"C:\\Tools\\Inno Setup 6\\ISCC.exe", "/Qp", "/DEdition=Pro", "/DName=A,B", output, script}},
      {"blank defines", "Release", false, "", " \t ",
       {"C:\\Tools\\Inno Setup 6\\ISCC.exe", "/Qp", output, script}},
      {"quotes in the sign command", "Release", true,
       R"("C:\Program Files\Kits\signtool.exe" sign /p "pa ss" $f)", "",
       {"C:\\Tools\\Inno Setup 6\\ISCC.exe", "/Qp",
        R"(/SMSSIGN=$qC:\Program Files\Kits\signtool.exe$q sign /p $qpa ss$q $f)", output, script}},
  };
  for (const Case& c : cases) {
    Project project;
    project.iscc_path = "C:/Tools/Inno Setup 6/ISCC.exe";
    project.sign_enabled = c.sign;
    project.sign_command = c.sign_command;
    project.preprocessor_defines = c.defines;
    const Project build = apply_profile(project, c.profile);
    EXPECT_EQ(compiler_command_line(build, plan_in("Z:\\w"), OUTPUT_FOLDER), c.expected) << c.what;
  }
}

// A verbose compiler prints the sign command, password and all, into its output: whatever the
// settings, a build that signs runs the compiler quiet.
TEST(CompilerCommandLine, NoBuildBothSignsAndRunsTheCompilerVerbose) {
  for (const char* profile : {"Debug", "Release", "Signed Release", "Custom"})
    for (bool sign : {false, true})
      for (bool verbose : {false, true})
        for (bool profiled : {false, true}) {
          Project project;
          project.iscc_path = "C:\\ISCC.exe";
          project.sign_enabled = sign;
          project.verbose_build = verbose;
          const Project build = profiled ? apply_profile(project, profile) : project;
          const auto args = compiler_command_line(build, plan_in("Z:\\w"), OUTPUT_FOLDER);
          const bool signs = std::any_of(args.begin(), args.end(),
                                         [](const std::string& a) { return a.starts_with("/S"); });
          const bool quiet = std::find(args.begin(), args.end(), "/Qp") != args.end();
          EXPECT_TRUE(!signs || quiet) << profile << sign << verbose << profiled;
          EXPECT_EQ(signs, build.sign_enabled) << profile << sign << verbose << profiled;
        }
}

// ---- The window ----------------------------------------------------------------------------

// A stand-in compiler: a shell script the process module runs itself (its name has no ".exe").
std::string stand_in(testing::AppSandbox& sandbox, const std::string& name, const std::string& body) {
  const fs::path path = sandbox.host(name);
  testing::write_file(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  return sandbox.win(name);
}

// Shell lines of a stand-in that set $win_out to the folder the compiler is told to write into
// (/O, a Windows path on drive Z:) and $out to its host path; told none, it fails.
const std::string FIND_OUTPUT_FOLDER =
    R"(for a in "$@"; do case "$a" in /O*) win_out=${a#/O};; esac; done)"
    "\n"
    R"(out=$(printf '%s' "$win_out" | sed -e 's/^Z://' -e 's/\\/\//g'))"
    "\n"
    R"([ -n "$out" ] || { echo 'no output folder given' >&2; exit 9; })"
    "\n";

// What a real compiler does last after a good compile: writes its setup program whole, and
// says so when it is not told to be quiet.
const std::string WRITES_SETUP = "printf 'MZ built' > \"$out/setup.exe\"\n";
const std::string REPORTS_SETUP =
    "printf '\\r\\nSuccessful compile (0.1 sec). Resulting Setup program filename is:\\r\\n%s\\r\\n' "
    "\"$win_out\\\\setup.exe\"\n";

// A stand-in that runs `body`, then writes its setup program as a quiet compiler does.
std::string good_compiler(testing::AppSandbox& sandbox, const std::string& name,
                          const std::string& body = "echo fine\n") {
  return stand_in(sandbox, name, FIND_OUTPUT_FOLDER + body + WRITES_SETUP);
}

// The names in a folder, every file and folder below it too (as paths relative to it).
std::vector<std::string> everything_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    names.push_back(fs::relative(it->path(), folder).generic_string());
  std::sort(names.begin(), names.end());
  return names;
}

class CompileTest : public testing::MainFrameTest {
 protected:
  // The real compiler's wine prefix; a stand-in ignores it.
  testing::ScopedEnv prefix_{"WINEPREFIX", testing::iscc_wine_prefix().string()};

  std::string folder() const { return sandbox.win("project"); }
  std::string in_folder(const std::string& name) const { return folder() + "\\" + name; }

  // Saves `project` in the project folder and opens it in the window, as the user does.
  void open(Project project, const std::string& compiler) {
    project.iscc_path = compiler;
    const std::string path = testing::write_project(in_folder("app.json"), project);
    ASSERT_TRUE(frame->_load_project_file(path));
  }
  void open(const std::string& compiler) { open(Project(), compiler); }

  // Opens a project signed by `signing`'s tool on the real compiler and starts its build;
  // false when the tool never started.
  bool start_signing_for_ever(const testing::EndlessSigning& signing) {
    Project p;
    p.build_profile = "Signed Release";
    p.sign_tool_name = testing::EndlessSigning::kTool;
    p.sign_command = signing.command();
    open(p, from_host(testing::iscc_exe()));
    compile();
    return signing.wait_until_signing();
  }

  void compile() {
    wxCommandEvent event;
    frame->on_compile(event);
  }

  // Pumps events until the build has ended and its outcome was handled (the first compile in a
  // wine prefix takes a while).
  bool build_ended() {
    if (!testing::wait_until([&] { return !frame->build_running; })) return false;
    testing::pump_events();
    return true;
  }

  std::string log() const { return frame->build_log->GetValue().utf8_string(); }

  // Opens a project on the real compiler whose setup program takes seconds to write: random
  // bytes do not compress.
  void open_slow_project() {
    std::mt19937 random(7);
    std::string payload(16 << 20, '\0');
    for (char& byte : payload) byte = static_cast<char>(random());
    testing::write_file(to_host(in_folder("payload.bin")), payload);
    Project p;
    p.files = {FileEntry{.source = in_folder("payload.bin")}};
    open(p, from_host(testing::iscc_exe()));
  }
  // True once a setup program is being written below the output folder and has passed its
  // first megabyte, which the earlier one never has (a minute at most: a new wine prefix is
  // slow).
  bool setup_being_written() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      std::error_code error;
      for (fs::recursive_directory_iterator it(output(), error), end; !error && it != end;
           it.increment(error))
        if (it->path().filename() == "setup.exe" && fs::file_size(it->path(), error) > (1u << 20))
          return true;
      testing::pump_events(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // The output folder on the host, where a setup program of an earlier build already lies.
  fs::path output() const { return to_host(in_folder("Output")); }
  static constexpr const char* EARLIER_SETUP = "MZ the setup program of an earlier build";
  void earlier_setup() const { testing::write_file(output() / "setup.exe", EARLIER_SETUP); }
  // The output folder holds the earlier setup program and nothing else, the build's own
  // folder least of all.
  void expect_earlier_setup_alone() const {
    EXPECT_EQ(everything_in(output()), std::vector<std::string>{"setup.exe"});
    const std::string setup = testing::read_file(output() / "setup.exe");
    EXPECT_TRUE(setup == EARLIER_SETUP) << "setup.exe holds " << setup.size() << " other bytes";
  }

  // A compile that stopped before the plan: nothing written or started, the log as it was.
  void expect_stopped_before_writing(const std::string& log_before) {
    EXPECT_FALSE(frame->build_running);
    EXPECT_FALSE(frame->generated_iss);
    EXPECT_FALSE(path_exists(in_folder("installer.iss")));
    EXPECT_EQ(log(), log_before);
  }
  std::string file(const std::string& win_path) const { return read_regular_file(win_path); }

  // Everything the building state disables, and whether each is enabled now.
  std::vector<std::pair<std::string, bool>> build_controls() const {
    std::vector<std::pair<std::string, bool>> state;
    wxMenuBar* bar = frame->GetMenuBar();
    for (int id : {frame->ID_COMPILE, frame->ID_GENERATE, frame->ID_RUN, frame->ID_CLEAN_OUTPUT})
      state.emplace_back(wxMenuItem::GetLabelText(bar->GetLabel(id)).utf8_string(), bar->IsEnabled(id));
    for (const char* text : {"Compile", "Generate ISS", "Run installer"})
      state.emplace_back(text, frame->build_action_buttons.at(text)->IsThisEnabled());
    state.emplace_back("categories", frame->category_list->IsThisEnabled());
    state.emplace_back("pages", frame->book->IsThisEnabled());
    return state;
  }
  static std::vector<std::pair<std::string, bool>> all(bool enabled) {
    std::vector<std::pair<std::string, bool>> state;
    for (const char* name : {"Generate ISS", "Compile", "Run installer", "Clean generated files...",
                             "Compile", "Generate ISS", "Run installer", "categories", "pages"})
      state.emplace_back(name, enabled);
    // The menu items come in id order: compile, generate, run, clean.
    std::swap(state[0], state[1]);
    return state;
  }
};

// ---- The real compiler ---------------------------------------------------------------------

TEST_F(CompileTest, TheDefaultProjectBuildsItsSetupProgramWhereThePlanSays) {
  VELLUMARK_REQUIRE_ISCC();
  open(from_host(testing::iscc_exe()));
  earlier_setup();
  const std::string project_file = file(in_folder("app.json"));
  const wxString title = frame->GetTitle();
  sandbox.clear_spoken();
  compile();  // warnings only (no files): no box
  EXPECT_TRUE(frame->build_running);
  ASSERT_TRUE(build_ended());

  const std::string text = log();
  EXPECT_TRUE(text.starts_with("Compiling...\n")) << text;
  EXPECT_TRUE(text.ends_with("\nBuild succeeded.\n")) << text;
  EXPECT_EQ(text.find("Build succeeded."), text.rfind("Build succeeded.")) << text;
  EXPECT_EQ(frame->last_installer, in_folder("Output\\setup.exe"));
  // In place of the earlier one, alone: the build's own folder went with the build.
  EXPECT_EQ(everything_in(output()), std::vector<std::string>{"setup.exe"});
  EXPECT_TRUE(file(in_folder("Output\\setup.exe")).starts_with("MZ"));
  EXPECT_NE(file(in_folder("Output\\setup.exe")), EARLIER_SETUP);
  EXPECT_EQ(frame->generated_iss, in_folder("installer.iss"));
  const std::string script = file(in_folder("installer.iss"));
  EXPECT_EQ(script, "\xEF\xBB\xBF" + frame->last_build_source);
  EXPECT_TRUE(frame->last_build_source.starts_with(GENERATOR_SIGNATURE + "\n"));
  EXPECT_TRUE(testing::wait_until([&] {
    return sandbox.spoken() == std::vector<std::string>{"Compiling.", "Build succeeded."};
  })) << join(sandbox.spoken(), "|");

  // A compile saves nothing and changes nothing of the project: the text it writes into the
  // build log is no edit.
  EXPECT_EQ(file(in_folder("app.json")), project_file);
  EXPECT_EQ(frame->GetTitle(), title);
  EXPECT_FALSE(frame->dirty);
  EXPECT_EQ(build_controls(), all(true));
  EXPECT_EQ(frame->status->GetStatusText(), "Ready.");
}

// Files below the project folder written relative to the script, a [Run] target mapped to where
// the installer puts it, /D defines the script uses, an output folder and name of the project's
// own, a folder name with a blank and an accent, and the Debug profile's verbose compiler.
TEST_F(CompileTest, ARichProjectBuildsWithThePlansPathsAndTheScriptsOwnRelativePaths) {
  VELLUMARK_REQUIRE_ISCC();
  const std::string src = in_folder("bin \xC3\xA9t\xC3\xA9");
  testing::write_file(to_host(src + "\\App.exe"), "not really a program");
  testing::write_file(to_host(src + "\\docs\\readme.txt"), "read me");
  testing::write_file(to_host(in_folder("license.txt")), "licence");
  Project p;
  p.app_name = "Rich \xC3\x89" "dition";
  p.main_executable = src + "\\App.exe";
  p.license_file = in_folder("license.txt");
  p.files = {FileEntry{.source = src + "\\App.exe"},
             FileEntry{.source = src + "\\docs\\*", .destination = "{app}\\docs",
                       .flags = "ignoreversion recursesubdirs", .recursive = true}};
  p.shortcuts = {ShortcutEntry{.name = "{group}\\Rich", .filename = "{app}\\App.exe"}};
  p.registry = {RegistryEntry{.subkey = "Software\\Rich", .value_name = "Edition",
                              .value_data = "{#Edition}"}};
  p.run = {RunEntry{.filename = src + "\\App.exe", .flags = "nowait postinstall skipifsilent"}};
  p.preprocessor_defines = "Edition=Pro   Channel=Beta";
  p.custom_setup_directives = "AppComments={#Edition} {#Channel}";
  p.output_dir = "dist";
  p.output_base_filename = "RichSetup";
  p.build_profile = "Debug";
  open(p, from_host(testing::iscc_exe()));
  compile();
  ASSERT_TRUE(build_ended());

  EXPECT_TRUE(log().ends_with("\nBuild succeeded.\n")) << log();
  EXPECT_NE(log().find("Successful compile"), std::string::npos) << log();  // verbose output
  EXPECT_EQ(frame->last_installer, in_folder("dist\\RichSetup.exe"));
  EXPECT_TRUE(is_regular_file(in_folder("dist\\RichSetup.exe")));
  const std::string& script = frame->last_build_source;
  for (const char* line : {"Source: \"bin \xC3\xA9t\xC3\xA9\\App.exe\"",
                           "LicenseFile=license.txt", "Filename: \"{app}\\App.exe\"",
                           "Compression=none"})
    EXPECT_NE(script.find(line), std::string::npos) << line << "\n" << script;
  // The edited project keeps its own paths and settings.
  EXPECT_EQ(frame->project.files[0].source, src + "\\App.exe");
  EXPECT_EQ(frame->project.run[0].filename, src + "\\App.exe");
  EXPECT_EQ(frame->project.compression, "lzma2");
  EXPECT_FALSE(frame->project.paths_relative_to_project);
}

// A project whose paths were made portable shows them relative to the project file. Compiled to
// a script in another folder, the script still names the files the project file's folder holds.
TEST_F(CompileTest, APortableProjectsPathsAreTakenBesideTheProjectFile) {
  testing::write_file(to_host(in_folder("bin\\App.exe")), "not really a program");
  Project p;
  p.files = {FileEntry{.source = in_folder("bin\\App.exe")}};
  open(p, good_compiler(sandbox, "ok"));
  wxCommandEvent event;
  frame->on_make_portable(event);
  ASSERT_EQ(frame->project.files[0].source, "bin\\App.exe");
  frame->generated_iss = sandbox.win("elsewhere\\setup.iss");
  compile();
  ASSERT_TRUE(build_ended());
  EXPECT_TRUE(log().ends_with("Build succeeded.\n")) << log();
  EXPECT_NE(frame->last_build_source.find("Source: \"" + in_folder("bin\\App.exe") + "\""),
            std::string::npos)
      << frame->last_build_source;
  EXPECT_EQ(frame->last_installer, in_folder("Output\\setup.exe"));
  EXPECT_EQ(frame->project.files[0].source, "bin\\App.exe");
}

TEST_F(CompileTest, AFailingScriptEndsWithTheExitCodeTheErrorsInOrderAndTheBox) {
  VELLUMARK_REQUIRE_ISCC();
  Project p;
  p.custom_setup_directives = "FooBarDirective=1";
  open(p, from_host(testing::iscc_exe()));
  frame->last_installer = "Z:\\earlier\\setup.exe";
  sandbox.clear_spoken();
  bool ended = false;
  wxTEST_DIALOG(compile(); ended = build_ended(), build_failed(BUILD_FAILED_WITH_ERRORS));
  ASSERT_TRUE(ended);  // the box came while the outcome was handled
  const std::string text = log();
  const auto error = text.find("Unrecognized [Setup] section directive \"FooBarDirective\"");
  const auto aborted = text.find("Compile aborted.");
  ASSERT_NE(error, std::string::npos) << text;
  EXPECT_LT(error, aborted) << text;
  EXPECT_TRUE(text.ends_with("Compile aborted.\nBuild failed. Exit code 2.\n")) << text;
  EXPECT_EQ(text.find("PreprocessingError"), std::string::npos) << text;
  ASSERT_EQ(frame->build_errors.size(), 1u);
  EXPECT_EQ(frame->last_installer, "Z:\\earlier\\setup.exe");
  EXPECT_EQ(frame->book->GetCurrentPage(), frame->pages.at("Build"));
  EXPECT_EQ(wxWindow::FindFocus(), frame->build_error_tree);
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Compiling."});  // the box says the rest
  EXPECT_EQ(build_controls(), all(true));
}

// The sign command may hold a password: it reaches neither the build log, the box, nor the
// diagnostic log, even with verbose output ticked, when the sign tool fails.
TEST_F(CompileTest, ASignCommandsPasswordStaysOutOfEveryLogAndBox) {
  VELLUMARK_REQUIRE_ISCC();
  Project p;
  p.build_profile = "Signed Release";
  p.verbose_build = true;
  p.sign_retry_count = 0;
  p.sign_command = "cmd /c exit 1 /p hunter2 $f";
  open(p, from_host(testing::iscc_exe()));
  wxTEST_DIALOG(compile(); build_ended(), build_failed(BUILD_FAILED_WITH_ERRORS));
  EXPECT_NE(log().find("Sign Tool command failed"), std::string::npos) << log();
  EXPECT_EQ(log().find("hunter2"), std::string::npos) << log();
  EXPECT_EQ(sandbox.log().find("hunter2"), std::string::npos);

  // A compiler that cannot start names itself, never its arguments.
  frame->iscc->ChangeValue(sandbox.win(""));
  wxTEST_DIALOG(compile(); build_ended(), build_failed(BUILD_FAILED));
  EXPECT_NE(sandbox.log().find("Compiler process failed"), std::string::npos);
  EXPECT_EQ(log().find("hunter2"), std::string::npos) << log();
  EXPECT_EQ(sandbox.log().find("hunter2"), std::string::npos);
}

// A spanned setup is a setup program and its disk files: all of them take their places, each in
// place of the earlier one of its name.
TEST_F(CompileTest, TheFilesOfASpannedSetupTakeTheirPlacesTogether) {
  VELLUMARK_REQUIRE_ISCC();
  Project p;
  p.disk_spanning = true;
  open(p, from_host(testing::iscc_exe()));
  earlier_setup();
  testing::write_file(output() / "setup-1.bin", "an earlier disk");
  compile();
  ASSERT_TRUE(build_ended());
  EXPECT_TRUE(log().ends_with("\nBuild succeeded.\n")) << log();
  EXPECT_EQ(everything_in(output()), (std::vector<std::string>{"setup-1.bin", "setup.exe"}));
  EXPECT_NE(testing::read_file(output() / "setup.exe"), EARLIER_SETUP);
  EXPECT_NE(testing::read_file(output() / "setup-1.bin"), "an earlier disk");
}

// A cancel leaves the setup program of the last good build as it was, whenever it comes: as the
// compiler starts, or while it writes its own setup program, which is whole only at its end.
// Nothing of the cancelled build stays, nothing tells of a failure, and the focus is where it
// was.
TEST_F(CompileTest, ACancelLeavesTheLastGoodSetupProgramWhateverTheMoment) {
  VELLUMARK_REQUIRE_ISCC();
  open_slow_project();
  earlier_setup();
  for (const bool while_writing : {false, true}) {
    SCOPED_TRACE(while_writing ? "cancelled while the compiler writes" : "cancelled at once");
    frame->_focus_on_page(frame->app_name);
    testing::pump_events();
    sandbox.clear_spoken();
    compile();
    ASSERT_TRUE(frame->build_progress_dialog);
    if (while_writing) {
      ASSERT_TRUE(setup_being_written());
    }
    testing::show_active(frame->build_progress_dialog.get());
    testing::press(WXK_ESCAPE);  // a box would fail the test
    ASSERT_TRUE(build_ended());
    EXPECT_TRUE(log().ends_with("\nBuild cancelled.\n")) << log();
    EXPECT_TRUE(testing::wait_until([&] {
      return sandbox.spoken() == std::vector<std::string>{"Compiling.", "Build cancelled."};
    })) << join(sandbox.spoken(), "|");
    expect_earlier_setup_alone();
    EXPECT_TRUE(frame->build_errors.empty());
    EXPECT_FALSE(frame->last_installer);
    EXPECT_EQ(wxWindow::FindFocus(), frame->app_name);
  }
}

// A build's own folder that its program left, killed before it could remove it, goes with the
// next build, with Clean, whatever the answer to its question, and when the project is opened
// again (as at the program's next start); the folder of a build that runs (another window's,
// say) stays.
TEST_F(CompileTest, TheFoldersOfKilledBuildsGoWithTheNextBuildCleanAndOpeningButNeverOneInUse) {
  open(good_compiler(sandbox, "compiler.sh"));
  const std::string killed = ".vellumark-build-0123456789abcdef";
  const std::string running = ".vellumark-build-fedcba9876543210";
  StagingFolder in_use(from_host(output() / running));
  compile();  // the setup program that the rounds below find in place
  ASSERT_TRUE(build_ended());
  for (const std::string route : {"the next build", "Clean", "opening the project"}) {
    SCOPED_TRACE(route);
    // As a killed program leaves it: its mark held by nobody, and a setup program it wrote.
    testing::write_file(output() / killed / ".owner", "");
    testing::write_file(output() / killed / "setup.exe", "MZ left by a killed build");
    if (route == "Clean") {
      wxCommandEvent event;
      wxTEST_DIALOG(frame->on_clean_output(event), ExpectMessageBox("Clean generated files", wxNO));
    } else if (route == "opening the project") {
      ASSERT_TRUE(frame->_load_project_file(in_folder("app.json")));
    } else {
      compile();
      ASSERT_TRUE(build_ended());
      EXPECT_TRUE(frame->last_installer) << log();
    }
    EXPECT_EQ(everything_in(output()), (std::vector<std::string>{running, running + "/.owner", "setup.exe"}));
    EXPECT_EQ(testing::read_file(output() / "setup.exe"), "MZ built");
  }
}

// ---- Refusals before anything runs --------------------------------------------------------

// An output folder where files can be added but not removed (append-only) would keep the build's
// own folder, a whole setup program in it, for good: the build refuses it before the compiler
// runs, with the message a save gives such a folder.
TEST_F(CompileTest, AnAppendOnlyOutputFolderStopsTheBuildBeforeTheCompilerRuns) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no folders that keep what is added";
#else
  const fs::path ran = sandbox.host("compiler ran");
  open(good_compiler(sandbox, "compiler.sh", "echo > '" + ran.string() + "'\n"));
  earlier_setup();
  const testing::AppendOnlyFolder append_only(output());
  if (!append_only.made()) GTEST_SKIP() << "this user or file system cannot make a folder append-only";
  wxTEST_DIALOG(compile(); build_ended(), build_failed(BUILD_FAILED));
  const std::string out = in_folder("Output");
  EXPECT_NE(log().find("\nError: Could not write into " + out + ": the folder " + out +
                       " lets files be added but not removed, so nothing was written."),
            std::string::npos)
      << log();
  EXPECT_FALSE(fs::exists(ran));
  expect_earlier_setup_alone();
#endif
}

TEST_F(CompileTest, ValidationErrorsAreListedWithTheWarningsAndNothingIsWritten) {
  Project p;
  p.app_name = "";
  p.output_base_filename = "";
  open(p, stand_in(sandbox, "never", "exit 0\n"));
  frame->build_log->ChangeValue("earlier log\n");
  sandbox.clear_spoken();
  wxTEST_DIALOG(compile(),
                ExpectMessageBox("Validation: 2 errors", wxOK,
                                 wxString("Error: Project: Application name is required.\n"
                                          "Error: Build: Output filename is required.\n"
                                          "Warning: Files: No application files have been added.\n"
                                          "Warning: Shortcuts: Desktop shortcut is enabled, but no "
                                          "main executable is set.\n"
                                          "Warning: Run: Launch-after-install is enabled, but no "
                                          "main executable is set."),
                                 wxOK | wxICON_ERROR));
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"2 validation errors."});
  expect_stopped_before_writing("earlier log\n");

  frame->app_name->ChangeValue("Named");  // one error left: the plural stays
  sandbox.clear_spoken();
  wxTEST_DIALOG(compile(), ExpectMessageBox("Validation: 1 errors", wxOK));
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"1 validation errors."});
}

// ISCC reads no escaped quote inside an argument, so a quoted /D value would arrive broken.
TEST_F(CompileTest, ADefineWithAQuoteStopsTheCompileBeforeAnythingIsWritten) {
  Project p;
  p.preprocessor_defines = "Edition=Pro Title=\"My App\"";
  open(p, stand_in(sandbox, "never", "exit 0\n"));
  sandbox.clear_spoken();
  wxTEST_DIALOG(compile(),
                ExpectMessageBox("Invalid compiler define", wxOK,
                                 wxString("The compiler /D define Title=\"My holds a double quote "
                                          "(\"), which the compiler cannot receive. Remove the "
                                          "quotes and compile again."),
                                 wxOK | wxICON_ERROR));
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Invalid compiler define."});
  expect_stopped_before_writing("");
}

// The script is written before the compiler is looked for; a compiler that is missing, a folder,
// or a Windows program without wine to run it never ends in a hang or "Build succeeded.".
TEST_F(CompileTest, AMissingOrUnusableCompilerEndsWithItsMessage) {
  open("");
  sandbox.clear_spoken();
  for (const std::string& compiler : {std::string(), sandbox.win("missing.exe")}) {
    frame->iscc->ChangeValue(wxString::FromUTF8(compiler));
    wxTEST_DIALOG(compile(), ExpectMessageBox("Compiler not found", wxOK,
                                              wxString("Choose a valid ISCC.exe."),
                                              wxOK | wxICON_WARNING));
    EXPECT_FALSE(frame->build_running);
    EXPECT_EQ(frame->generated_iss, in_folder("installer.iss"));
    EXPECT_TRUE(is_generated_script_file(in_folder("installer.iss")));
    EXPECT_EQ(log(), "");
  }
  EXPECT_EQ(sandbox.spoken(), (std::vector<std::string>{"Compiler not found.", "Compiler not found."}));

  testing::write_file(sandbox.host("ISCC.exe"), "a Windows program");
  const fs::path empty_path = sandbox.host("empty path");
  fs::create_directories(empty_path);
  const std::pair<std::string, const char*> unusable[] = {
      {sandbox.win("project"), "Error: Could not start "},
      {sandbox.win("ISCC.exe"), "Error: Could not start "},
  };
  for (const auto& [compiler, closing] : unusable) {
    // The second one finds no wine on the search path.
    testing::ScopedEnv path("PATH", compiler.ends_with(".exe") ? std::optional(empty_path.string())
                                                               : get_env("PATH"));
    frame->iscc->ChangeValue(wxString::FromUTF8(compiler));
    wxTEST_DIALOG(compile(); build_ended(), build_failed(BUILD_FAILED));
    const std::string text = log();
    EXPECT_NE(text.find(std::string("\n") + closing), std::string::npos) << text;
    EXPECT_EQ(text.find("Build succeeded."), std::string::npos) << text;
    EXPECT_FALSE(frame->last_installer);
    // The "Error: " line reads as a compiler error: the focus is on the list of errors.
    EXPECT_EQ(frame->build_errors.size(), 1u);
    EXPECT_EQ(wxWindow::FindFocus(), frame->build_error_tree);
  }
}

// What the build cannot read or reach before the compiler runs is told with the system's own
// reason: a compiler in a folder the system cannot look into (a link to itself) fails to start
// and says why, where "not found" would be a guess; a script of the plan that is no file, and an
// output folder that cannot be resolved, stop the build with a box that says why, not with an
// unexpected error.
TEST_F(CompileTest, WhatTheBuildCannotReachIsToldWithTheSystemsReason) {
  fs::create_symlink("loop", sandbox.host("loop"));
  const std::string loop = sandbox.win("loop");
  const std::string reason = ": Too many levels of symbolic links";
  open(loop + "\\ISCC.exe");
  wxTEST_DIALOG(compile(); build_ended(), build_failed(BUILD_FAILED));
  EXPECT_NE(log().find("\nError: Could not start " + loop + "\\ISCC.exe" + reason), std::string::npos) << log();

  frame->iscc->ChangeValue(wxString::FromUTF8(good_compiler(sandbox, "compiler.sh")));
  const struct {
    const char* what;
    std::function<void()> make;
    std::string message;
  } cases[] = {
      {"a script that is no file",
       [&] {
         fs::remove(to_host(in_folder("installer.iss")));
         testing::make_socket(to_host(in_folder("installer.iss")));
       },
       "Could not read " + in_folder("installer.iss") + ": it is a socket, not a file."},
      {"an output folder that cannot be resolved",
       [&] {
         fs::remove(to_host(in_folder("installer.iss")));
         frame->output_dir->ChangeValue(wxString::FromUTF8(loop + "\\Output"));
       },
       "Could not resolve " + loop + "\\Output" + reason},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    sandbox.clear_spoken();
    wxTEST_DIALOG(compile(), ExpectMessageBox("Build failed", wxOK, wxString::FromUTF8(c.message), wxOK | wxICON_ERROR));
    EXPECT_FALSE(frame->build_running);
    EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Build failed."});
  }
  EXPECT_EQ(sandbox.log().find("Unhandled exception"), std::string::npos);
}

// ---- Stand-in compilers ----------------------------------------------------------------------

// What passes between the program and its compiler: the argument list, the working folder, the
// merged output read line by line whatever its line ends and encoding, and the exit code. The
// closing line starts a line of its own after a last piece without a line feed.
TEST_F(CompileTest, TheCompilerGetsItsArgumentsInTheScriptsFolderAndItsOutputIsLoggedAsItCame) {
  Project p;
  p.preprocessor_defines = "A=1  B=two";
  p.sign_enabled = true;
  p.sign_command = "sign \"the file\" $f";
  const std::string compiler = good_compiler(
      sandbox, "echo args",
      "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\npwd\n"
      "printf 'to stderr\\r\\n' >&2\necho 'Error on line 3 in x.iss: only a word'\n"
      "printf 'cr\\rcrlf\\r\\nansi \\351 \\201\\nlast'\n");
  open(p, compiler);
  compile();
  ASSERT_TRUE(build_ended());
  // The output folder named is a new one of the build's own, inside the plan's.
  const std::string output_option = "[/O" + in_folder("Output") + "\\.vellumark-build-";
  const size_t option_at = log().find(output_option);
  ASSERT_NE(option_at, std::string::npos) << log();
  const std::string digits = log().substr(option_at + output_option.size(), 16);
  EXPECT_EQ(digits.find_first_not_of("0123456789abcdef"), std::string::npos) << digits;
  EXPECT_EQ(log(), "Compiling...\n"
                   "[/Qp]\n[/DA=1]\n[/DB=two]\n[/SMSSIGN=sign $qthe file$q $f]\n" +
                       output_option + digits + "]\n[" +
                       in_folder("installer.iss") + "]\n" + to_host(folder()).string() +
                       "\nto stderr\nError on line 3 in x.iss: only a word\ncr\ncrlf\nansi \xC3\xA9 "
                       "\xEF\xBF\xBD\nlast\nBuild succeeded.\n");
  // The exit code alone decides: error lines of a build that succeeded are not taken up.
  EXPECT_TRUE(frame->build_errors.empty());
  EXPECT_EQ(frame->last_installer, in_folder("Output\\setup.exe"));
}

TEST_F(CompileTest, AnExitCodeOtherThanZeroFailsTheBuildEvenWithoutErrorLines) {
  // Whatever it wrote, too.
  open(stand_in(sandbox, "exit 3", FIND_OUTPUT_FOLDER + "echo working\n" + WRITES_SETUP + "exit 3\n"));
  earlier_setup();
  frame->last_installer.reset();
  wxTEST_DIALOG(compile(); build_ended(), build_failed(BUILD_FAILED_WITH_ERRORS));
  EXPECT_EQ(log(), "Compiling...\nworking\nBuild failed. Exit code 3.\n");
  EXPECT_TRUE(frame->build_errors.empty());
  EXPECT_EQ(wxWindow::FindFocus(), frame->build_log);
  EXPECT_FALSE(frame->last_installer);
  expect_earlier_setup_alone();

  // The next build starts from a cleared log, with every command back.
  frame->iscc->ChangeValue(good_compiler(sandbox, "ok"));
  compile();
  ASSERT_TRUE(build_ended());
  EXPECT_EQ(log(), "Compiling...\nfine\nBuild succeeded.\n");
  EXPECT_EQ(frame->last_installer, in_folder("Output\\setup.exe"));
}

// Exit code 0 is not enough: the setup program must be there, whole, where the compiler put it.
// A compiler that reports its success (a verbose one) names it in its last lines, and those are
// written once it is whole; a quiet one reports nothing, and its setup program must be there.
// Otherwise the build fails, the earlier setup program stays, and the log tells why.
TEST_F(CompileTest, ExitCodeZeroWithoutAWholeSetupProgramIsAFailure) {
  const struct {
    const char* what;
    const char* profile;
    std::string script;
    std::string error;  // "" for a success
    const char* written = "setup.exe";
  } cases[] = {
      {"verbose, reported and written", "Debug", WRITES_SETUP + REPORTS_SETUP, ""},
      {"quiet, written", "Release", WRITES_SETUP, ""},
      // A script of its own OutputBaseFilename: the one program in the build's folder.
      {"quiet, written under the script's own name", "Release",
       "printf 'MZ built' > \"$out/own-name.exe\"\n", "", "own-name.exe"},
      {"quiet, two programs under other names", "Release",
       "printf 'MZ built' > \"$out/one.exe\"\nprintf 'MZ built' > \"$out/two.exe\"\n",
       "The compiler ended without writing its setup program setup.exe; the output folder was "
       "left as it was."},
      {"verbose, written but not reported", "Debug", WRITES_SETUP,
       "The compiler ended without reporting a successful compile; the output folder was left "
       "as it was."},
      {"verbose, reported but not written", "Debug", REPORTS_SETUP,
       "The compiler ended without writing its setup program setup.exe; the output folder was "
       "left as it was."},
      {"quiet, not written", "Release", "echo done\n",
       "The compiler ended without writing its setup program setup.exe; the output folder was "
       "left as it was."},
      {"verbose, success reported before more output", "Debug",
       WRITES_SETUP + REPORTS_SETUP + "echo more\n",
       "The compiler ended without reporting a successful compile; the output folder was left "
       "as it was."},
      {"verbose, reported elsewhere", "Debug",
       WRITES_SETUP + "win_out='" + sandbox.win("elsewhere") + "'\n" + REPORTS_SETUP,
       "The compiler named its setup program " + sandbox.win("elsewhere\\setup.exe") +
           " outside the build's own folder "},
  };
  open("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    earlier_setup();
    frame->last_installer.reset();
    frame->profile->SetStringSelection(c.profile);
    frame->iscc->ChangeValue(stand_in(sandbox, c.what, FIND_OUTPUT_FOLDER + c.script + "exit 0\n"));
    if (c.error.empty()) {
      compile();
      ASSERT_TRUE(build_ended());
      EXPECT_TRUE(log().ends_with("\nBuild succeeded.\n")) << log();
      EXPECT_EQ(frame->last_installer, in_folder("Output\\" + std::string(c.written)));
      if (c.written != std::string_view("setup.exe")) {
        EXPECT_EQ(testing::read_file(output() / c.written), "MZ built");
        fs::remove(output() / c.written);
        EXPECT_EQ(testing::read_file(output() / "setup.exe"), EARLIER_SETUP);
        continue;
      }
      EXPECT_EQ(everything_in(output()), std::vector<std::string>{"setup.exe"});
      EXPECT_EQ(testing::read_file(output() / "setup.exe"), "MZ built");
      continue;
    }
    wxTEST_DIALOG(compile(); build_ended(), build_failed(BUILD_FAILED));
    const std::string text = log();
    EXPECT_NE(text.find("\nError: " + c.error), std::string::npos) << text;
    EXPECT_EQ(text.find("Build succeeded."), std::string::npos) << text;
    EXPECT_FALSE(frame->last_installer);
    expect_earlier_setup_alone();
  }
}

// A setup program and its disk files take their places together or not at all: a folder that
// stands where one of them belongs is the user's, and stops them all; the earlier files stay.
TEST_F(CompileTest, TheFilesOfABuildTakeTheirPlacesAllOrNone) {
  open(good_compiler(sandbox, "spanning", "printf 'disk one' > \"$out/setup-1.bin\"\n"));
  earlier_setup();
  testing::write_file(output() / "setup-1.bin" / "kept.txt", "the user's");
  wxTEST_DIALOG(compile(); build_ended(), build_failed(BUILD_FAILED));
  EXPECT_NE(log().find("\nError: Could not put setup-1.bin into " + in_folder("Output")),
            std::string::npos)
      << log();
  EXPECT_EQ(everything_in(output()),
            (std::vector<std::string>{"setup-1.bin", "setup-1.bin/kept.txt", "setup.exe"}));
  EXPECT_EQ(testing::read_file(output() / "setup.exe"), EARLIER_SETUP);
  EXPECT_FALSE(frame->last_installer);

  fs::remove_all(output() / "setup-1.bin");
  compile();
  ASSERT_TRUE(build_ended());
  EXPECT_TRUE(log().ends_with("\nBuild succeeded.\n")) << log();
  EXPECT_EQ(everything_in(output()), (std::vector<std::string>{"setup-1.bin", "setup.exe"}));
  EXPECT_EQ(testing::read_file(output() / "setup-1.bin"), "disk one");
  EXPECT_EQ(frame->last_installer, in_folder("Output\\setup.exe"));
}

// A compiler whose build succeeds, fails with two errors, fails without any, or never ends, as
// the test decides by the file of that name in the sandbox ("fail", "fail quietly", "hang").
std::string moody_compiler(testing::AppSandbox& sandbox) {
  const auto when = [&](const char* name) {
    return "if [ -e '" + sandbox.host(name).string() + "' ]; then ";
  };
  return good_compiler(
      sandbox, "moody",
      when("fail") +
          "echo 'Error on line 4 in x.iss: Bad thing.' >&2; echo 'Error on line 9 in x.iss: "
          "Worse thing.' >&2; exit 2; fi\n" +
          when("fail quietly") + "exit 3; fi\n" + when("hang") +
          "echo started; sleep 1000 & wait; fi\n");
}

class BuildOutcomeTest : public CompileTest {
 protected:
  enum class Outcome { succeeds, fails, fails_quietly, is_cancelled };

  // Builds with Ctrl+B, as the user does, to the outcome asked for, and answers the failure box.
  void build(Outcome outcome) {
    for (const char* name : {"fail", "fail quietly", "hang"}) fs::remove(sandbox.host(name));
    const char* const files[] = {nullptr, "fail", "fail quietly", "hang"};
    if (const char* name = files[static_cast<int>(outcome)]) testing::write_file(sandbox.host(name), "");
    switch (outcome) {
      case Outcome::succeeds:
        testing::press('B', wxMOD_CONTROL);
        ASSERT_TRUE(build_ended());
        break;
      case Outcome::fails:
      case Outcome::fails_quietly:
        wxTEST_DIALOG(testing::press('B', wxMOD_CONTROL); build_ended(),
                      ExpectMessageBox("Build failed", wxOK));
        break;
      case Outcome::is_cancelled:
        testing::press('B', wxMOD_CONTROL);
        ASSERT_TRUE(testing::wait_until([&] { return log().find("started") != std::string::npos; }));
        testing::show_active(frame->build_progress_dialog.get());
        testing::press(WXK_ESCAPE);
        ASSERT_TRUE(build_ended());
        break;
    }
    ASSERT_FALSE(frame->build_running);
    testing::pump_events();
  }
};

// After every build the focus is on a control: after a failure, on the error tree with its first
// error current and selected, so that it is read on arrival, or on the build log when no error
// was recognised; after any other end, back on the control that had it before.
TEST_F(BuildOutcomeTest, AfterEveryBuildTheFocusIsOnAControl) {
  open(moody_compiler(sandbox));
  const auto field = [this]() -> wxWindow* { return frame->output_name; };
  const auto button = [this]() -> wxWindow* { return frame->build_action_buttons.at("Compile"); };
  const auto list = [this]() -> wxWindow* { return frame->category_list; };
  const auto tree = [this]() -> wxWindow* { return frame->build_error_tree; };
  const auto build_log = [this]() -> wxWindow* { return frame->build_log; };
  const struct {
    const char* what;
    Outcome outcome;
    std::function<wxWindow*()> before, after;
  } cases[] = {
      {"success, from a field", Outcome::succeeds, field, field},
      {"success, from the Compile button", Outcome::succeeds, button, button},
      {"success, from the category list", Outcome::succeeds, list, list},
      {"failure with errors", Outcome::fails, field, tree},
      {"failure without errors", Outcome::fails_quietly, button, build_log},
      {"cancel, from a field", Outcome::is_cancelled, field, field},
      {"cancel, from the category list", Outcome::is_cancelled, list, list},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    frame->_focus_on_page(c.before());
    testing::pump_events();
    ASSERT_EQ(wxWindow::FindFocus(), c.before());
    build(c.outcome);
    EXPECT_EQ(wxWindow::FindFocus(), c.after()) << wxWindow::FindFocus();
    if (c.outcome == Outcome::fails) {
      ASSERT_EQ(frame->build_error_tree_items.size(), 2u);
      EXPECT_EQ(frame->build_error_tree->GetSelection(), frame->build_error_tree_items[0]);
      EXPECT_EQ(frame->build_error_index, 0);
      EXPECT_EQ(frame->status->GetStatusText(), "Compiler error 1 of 2. Line 4. Bad thing.");
    }
  }
}

// The error tree shows the errors of the log beside it: a build after a failed one takes the
// earlier errors away with its log, however it ends, and a screen reader hears no error that
// the log no longer holds.
TEST_F(BuildOutcomeTest, TheErrorTreeHoldsTheErrorsOfTheLastBuildOnly) {
  open(moody_compiler(sandbox));
  for (const Outcome later : {Outcome::succeeds, Outcome::is_cancelled, Outcome::fails_quietly}) {
    SCOPED_TRACE(static_cast<int>(later));
    build(Outcome::fails);
    ASSERT_EQ(frame->build_error_tree_items.size(), 2u);
    build(later);
    EXPECT_TRUE(frame->build_errors.empty());
    EXPECT_TRUE(frame->build_error_tree_items.empty());
    EXPECT_EQ(frame->build_error_tree->GetChildrenCount(frame->build_error_root), 0u);
    EXPECT_EQ(frame->build_error_index, -1);
  }
}

// A build changes nothing of the project, however it ends: what it writes into the build log
// (or the error tree, or the progress label) is the program's own text, no edit. A saved project
// stays saved, and a new one follows without a question; an edit still counts.
TEST_F(BuildOutcomeTest, ABuildLeavesASavedProjectUnchanged) {
  open(moody_compiler(sandbox));
  ASSERT_FALSE(frame->dirty);
  for (const Outcome outcome :
       {Outcome::succeeds, Outcome::fails, Outcome::fails_quietly, Outcome::is_cancelled}) {
    build(outcome);
    EXPECT_FALSE(frame->dirty) << static_cast<int>(outcome) << "\n" << log();
  }
  EXPECT_TRUE(frame->_discard());  // no "Save changes?"
  frame->_focus_on_page(frame->app_name);
  testing::press('X');
  EXPECT_TRUE(frame->dirty);
}

// With /Qp the compiler's progress text has no line end and its error comes on the other
// stream: the log shows the error on a line of its own, whether the two arrive together or
// apart, and the error list is what it would be either way.
TEST_F(CompileTest, AnErrorAfterTheProgressTextStartsALineOfItsOwn) {
  const struct {
    const char* name;
    const char* script;
  } compilers[] = {
      {"together",
       "printf '\\r\\n\\rPreprocessing'\n"
       "printf 'Error on line 34 in x.iss: Bad thing.\\r\\nCompile aborted.\\r\\n' >&2\nexit 2\n"},
      {"apart",
       "printf '\\r\\n\\rPreprocessing'\nsleep 0.3\n"
       "printf 'Error on line 34 in x.iss: Bad thing.\\r\\nCompile aborted.\\r\\n' >&2\nexit 2\n"},
  };
  open(stand_in(sandbox, "first", "exit 0\n"));
  for (const auto& compiler : compilers) {
    SCOPED_TRACE(compiler.name);
    frame->iscc->ChangeValue(stand_in(sandbox, compiler.name, compiler.script));
    wxTEST_DIALOG(compile(); build_ended(), build_failed(BUILD_FAILED_WITH_ERRORS));
    EXPECT_EQ(log(), "Compiling...\n\n\nPreprocessing\nError on line 34 in x.iss: Bad thing.\n"
                     "Compile aborted.\nBuild failed. Exit code 2.\n");
    ASSERT_EQ(frame->build_errors.size(), 1u);
    EXPECT_EQ(frame->build_errors[0].line(), 34);
    EXPECT_EQ(frame->build_errors[0].message(), "Bad thing.");
  }
}

// A compiler that waits until the test lets it finish.
std::string waiting_compiler(testing::AppSandbox& sandbox) {
  return good_compiler(sandbox, "waiting",
                       "echo started\nwhile [ ! -e '" + sandbox.host("go").string() +
                           "' ]; do sleep 0.05; done\necho finished\n");
}

TEST_F(CompileTest, WhileABuildRunsItsCommandsAreDisabledAndASecondCompileIsRefused) {
  open(waiting_compiler(sandbox));
  frame->_select_category("Build");
  EXPECT_EQ(build_controls(), all(true));
  compile();
  ASSERT_TRUE(frame->build_running);
  EXPECT_TRUE(testing::wait_until([&] { return log().find("started\n") != std::string::npos; }));

  EXPECT_EQ(build_controls(), all(false));
  EXPECT_EQ(frame->status->GetStatusText(), "Build running.");
  EXPECT_TRUE(frame->build_progress->IsShown());
  EXPECT_TRUE(frame->build_progress_label->IsShown());
  EXPECT_TRUE(frame->build_progress_timer->IsRunning());
  EXPECT_EQ(frame->build_progress_timer->GetInterval(), 120);
  ASSERT_TRUE(frame->build_progress_dialog);
  EXPECT_EQ(frame->build_progress_dialog->GetTitle(), "Compiling installer");
  EXPECT_EQ(testing::accessible_name(frame->build_progress_dialog.get()), "Compiling installer");
  for (const char* text : {"Validate", "Preview ISS", "Open output folder"})
    EXPECT_TRUE(frame->build_action_buttons.at(text)->IsThisEnabled()) << text;

  sandbox.clear_spoken();
  const std::string before = log();
  const std::string script = file(in_folder("installer.iss"));
  compile();
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"A build is already running."});
  EXPECT_EQ(log(), before);
  EXPECT_EQ(file(in_folder("installer.iss")), script);

  testing::write_file(sandbox.host("go"), "");
  ASSERT_TRUE(build_ended());
  EXPECT_EQ(log(), "Compiling...\nstarted\nfinished\nBuild succeeded.\n");
  EXPECT_EQ(build_controls(), all(true));
  EXPECT_EQ(frame->status->GetStatusText(), "Ready.");
  EXPECT_FALSE(frame->build_progress->IsShown());
  EXPECT_FALSE(frame->build_progress_label->IsShown());
  EXPECT_FALSE(frame->build_progress_timer->IsRunning());
  EXPECT_FALSE(frame->build_progress_dialog);
}

// A progress dialog destroyed behind the runner's back is let go; the gauge goes on pulsing.
TEST_F(CompileTest, AProgressDialogDestroyedElsewhereIsDropped) {
  open(waiting_compiler(sandbox));
  compile();
  ASSERT_TRUE(frame->build_progress_dialog);
  frame->build_progress_dialog->Destroy();
  testing::pump_events();
  wxTimerEvent tick(*frame->build_progress_timer);
  frame->_on_build_progress_timer(tick);
  EXPECT_FALSE(frame->build_progress_dialog);
  EXPECT_TRUE(frame->build_progress_timer->IsRunning());
  testing::write_file(sandbox.host("go"), "");
  ASSERT_TRUE(build_ended());
  EXPECT_TRUE(log().ends_with("Build succeeded.\n"));
}

// A compiler that never ends, with a child of its own, as a hung sign tool would be; it has
// begun its setup program when it says it started.
std::string endless_compiler(testing::AppSandbox& sandbox) {
  return stand_in(sandbox, "endless",
                  FIND_OUTPUT_FOLDER + "printf 'MZ half' > \"$out/setup.exe\"\n" +
                      "echo started\nsleep 1000 &\nwait\n");
}

// Cancel in the progress dialog (Escape from the keyboard) ends the compiler and the build. The
// log and the speech say it was cancelled, and nothing tells of a failure (no box, no compiler
// error); the earlier setup program stays, the half-written one goes, and the focus is where it
// was before the build.
TEST_F(CompileTest, CancelInTheProgressDialogEndsABuildThatNeverEnds) {
  open(endless_compiler(sandbox));
  earlier_setup();
  frame->_focus_on_page(frame->output_name);
  testing::pump_events();
  sandbox.clear_spoken();
  compile();
  ASSERT_TRUE(testing::wait_until([&] { return log().find("started") != std::string::npos; }));
  const std::shared_ptr<Process> compiler = frame->build_process.load();
  ASSERT_TRUE(compiler);
  wxGenericProgressDialog* dialog = frame->build_progress_dialog.get();
  ASSERT_TRUE(dialog);
  testing::show_active(dialog);
  testing::press(WXK_ESCAPE);  // a box would fail the test
  ASSERT_TRUE(build_ended());
  EXPECT_TRUE(compiler->has_exited());
  EXPECT_EQ(log(), "Compiling...\nstarted\nBuild cancelled.\n");
  EXPECT_TRUE(testing::wait_until([&] {
    return sandbox.spoken() == std::vector<std::string>{"Compiling.", "Build cancelled."};
  })) << join(sandbox.spoken(), "|");
  EXPECT_TRUE(frame->build_errors.empty());
  EXPECT_EQ(frame->build_error_tree->GetChildrenCount(frame->build_error_root), 0u);
  expect_earlier_setup_alone();
  EXPECT_EQ(wxWindow::FindFocus(), frame->output_name);
  EXPECT_FALSE(frame->build_progress_dialog);
  EXPECT_EQ(build_controls(), all(true));
  EXPECT_FALSE(frame->last_installer);
}

// The real compiler's sign tool never ends here, as one waiting for a PIN does; wine runs it in
// a session of its own, apart from the compiler.
TEST_F(CompileTest, CancelEndsTheRealCompilersSignToolToo) {
  VELLUMARK_REQUIRE_ISCC();
  testing::TempDir tools;
  testing::EndlessSigning signing(tools.host());
  ASSERT_TRUE(start_signing_for_ever(signing));
  testing::show_active(frame->build_progress_dialog.get());
  testing::press(WXK_ESCAPE);
  ASSERT_TRUE(build_ended());
  EXPECT_THAT(signing.leftovers(), ::testing::IsEmpty());
  EXPECT_TRUE(log().ends_with("Build cancelled.\n")) << log();
  EXPECT_THAT(everything_in(output()), ::testing::IsEmpty());
}

// ---- Closing and destroying the window during a build --------------------------------------

class ClosingDuringABuildTest : public CompileTest {
 protected:
  void TearDown() override {
    if (frame && wxTheApp->IsScheduledForDestruction(frame)) {
      testing::pump_events();
      frame = nullptr;
    }
    CompileTest::TearDown();
  }

  // Waits until the build's worker let go of its channel: it has ended, and posted what it
  // would post.
  static bool worker_ended(const std::weak_ptr<BuildChannel>& channel) {
    const bool ended = testing::wait_until([&] { return channel.expired(); });
    testing::pump_events();
    return ended;
  }
};

TEST_F(ClosingDuringABuildTest, ClosingEndsTheCompilerWithoutClosingLineBoxOrSpeech) {
  open(endless_compiler(sandbox));
  earlier_setup();
  compile();
  ASSERT_TRUE(testing::wait_until([&] { return log().find("started") != std::string::npos; }));
  const std::shared_ptr<Process> compiler = frame->build_process.load();
  const std::weak_ptr<BuildChannel> channel = frame->build_channel;
  frame->dirty = true;
  sandbox.clear_spoken();
  wxCloseEvent close(wxEVT_CLOSE_WINDOW, frame->GetId());
  close.SetEventObject(frame);
  // Only the build question: no save question, and no failure box while the window goes.
  wxTEST_DIALOG(frame->ProcessWindowEvent(close); EXPECT_TRUE(worker_ended(channel)),
                ExpectMessageBox("Build in progress", wxYES));
  frame = nullptr;  // gone with the events processed
  EXPECT_TRUE(compiler->has_exited());
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"A build is running."});
  expect_earlier_setup_alone();
}

#ifdef __WXGTK__
// The window manager's close request (its close button, Alt+F4) reaches the main window that
// the progress dialog has disabled, asks, and on Yes ends the whole build with the window.
TEST_F(ClosingDuringABuildTest, TheWindowManagersCloseRequestAsksAndEndsTheBuild) {
  VELLUMARK_REQUIRE_ISCC();
  testing::TempDir tools;
  testing::EndlessSigning signing(tools.host());
  ASSERT_TRUE(start_signing_for_ever(signing));
  ASSERT_FALSE(frame->IsEnabled());  // held by the progress dialog
  const std::weak_ptr<BuildChannel> channel = frame->build_channel;
  gtk_window_close(GTK_WINDOW(frame->GetHandle()));
  // Once closing is confirmed the window goes, maybe within the same round of events.
  const wxWeakRef<MainFrame> window(frame);
  wxTEST_DIALOG(EXPECT_TRUE(testing::wait_until([&] { return !window || window->is_closing; })),
                ExpectMessageBox("Build in progress", wxYES));
  EXPECT_THAT(signing.leftovers(), ::testing::IsEmpty());
  EXPECT_TRUE(worker_ended(channel));
}
#endif

// The window closed while the real compiler writes its setup program: the earlier one stays,
// and nothing of the build.
TEST_F(ClosingDuringABuildTest, ClosingWhileTheCompilerWritesLeavesTheLastGoodSetupProgram) {
  VELLUMARK_REQUIRE_ISCC();
  open_slow_project();
  earlier_setup();
  compile();
  ASSERT_TRUE(setup_being_written());
  const std::weak_ptr<BuildChannel> channel = frame->build_channel;
  wxCloseEvent close(wxEVT_CLOSE_WINDOW, frame->GetId());
  close.SetEventObject(frame);
  wxTEST_DIALOG(frame->ProcessWindowEvent(close); EXPECT_TRUE(worker_ended(channel)),
                ExpectMessageBox("Build in progress", wxYES));
  frame = nullptr;  // gone with the events processed
  expect_earlier_setup_alone();
}

// Output and the outcome that arrive once closing was confirmed change nothing.
TEST_F(ClosingDuringABuildTest, LateOutputAndOutcomeOfAClosingWindowAreIgnored) {
  frame->build_log->ChangeValue("Compiling...\n");
  frame->build_running = true;
  frame->is_closing = true;
  frame->_append_build_log("late\n");
  for (const BuildOutcome& outcome :
       {BuildOutcome{.exit_code = 0, .installer = in_folder("Output\\setup.exe")},
        BuildOutcome{.exit_code = 2}, BuildOutcome{.error = "broken"},
        BuildOutcome{.cancelled = true}})
    frame->_compile_done(outcome);
  EXPECT_EQ(log(), "Compiling...\n");
  EXPECT_TRUE(frame->build_running);
  EXPECT_FALSE(frame->last_installer);
  frame->build_running = false;
}

// The window destroyed while its worker still reads: the compiler ends with the window, and the
// worker's outcome, which comes later, reaches nothing. Like a wine server that the compiler
// started, something in a session of its own, which ending the build leaves alone (it does not
// carry the build's mark), keeps writing to the output after the compiler was ended, so the
// worker reads on after the window is gone (until the program's own limit on that reading, or
// until the test lets the helper end). (AddressSanitizer sees a post into the dead window in
// the builds that use it.) The program may end before that worker: the build's own folder,
// with the setup program begun there, has gone with the window already.
TEST_F(ClosingDuringABuildTest, AWindowDestroyedDuringABuildIsNeverReachedByItsWorker) {
  const fs::path go = sandbox.host("helper may end");
  open(stand_in(sandbox, "with helper",
                FIND_OUTPUT_FOLDER + "printf 'MZ half' > \"$out/setup.exe\"\n" +
                    // Until the test lets it end, or its folder is gone with the test.
                    "env -u VELLUMARK_PROCESS_TREE setsid sh -c 'while [ ! -e \"$1\" ] && "
                    "[ -d \"${1%/*}\" ]; do echo helper; sleep 0.05; done' helper '" +
                    go.string() + "' &\n"
                    "echo started\nsleep 1000 &\nwait\n"));
  earlier_setup();
  compile();
  ASSERT_TRUE(testing::wait_until([&] { return log().find("started") != std::string::npos; }));
  const std::shared_ptr<Process> compiler = frame->build_process.load();
  const std::weak_ptr<BuildChannel> channel = frame->build_channel;
  ASSERT_TRUE(compiler);
  // The worker reads as long as the compiler runs, which only the window's end ends.
  ASSERT_FALSE(channel.expired());
  delete frame;  // at once, as the toolkit deletes a closed window
  frame = nullptr;
  EXPECT_TRUE(compiler->has_exited());
  expect_earlier_setup_alone();
  testing::write_file(go, "");
  EXPECT_TRUE(worker_ended(channel));
}

// ---- The user's own script -------------------------------------------------------------------

// After an import the plan's script is the user's file. A script the program did not write is
// replaced only when the user says Yes; a script it wrote is replaced without a question.
TEST_F(CompileTest, AScriptThatIsTheUsersOwnIsReplacedOnlyWithConsent) {
  open("");  // no compiler: the compile stops right after the script is written
  const std::string mine = in_folder("legacy.iss");
  const std::string own = "; my installer\r\n[Setup]\r\nAppName=Legacy\r\n";
  const ExpectMessageBox replace("Replace script", wxNO,
                                 wxString::FromUTF8(mine + "\n\nThis script was not written by "
                                                    "Vellumark. Replace it with the generated "
                                                    "script? Choose No to keep it; Generate ISS "
                                                    "writes the script to another file, which "
                                                    "the next compile uses."),
                                 wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
  const ExpectMessageBox no_compiler("Compiler not found", wxOK);

  testing::write_file(to_host(mine), own);
  frame->generated_iss = mine;
  frame->last_build_source = "earlier";
  sandbox.clear_spoken();
  wxTEST_DIALOG(compile(), replace);
  EXPECT_EQ(file(mine), own);
  EXPECT_EQ(frame->last_build_source, "earlier");
  EXPECT_EQ(frame->generated_iss, mine);
  EXPECT_FALSE(frame->build_running);
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Compile cancelled."});

  wxTEST_DIALOG(compile(), ExpectMessageBox("Replace script", wxYES), no_compiler);
  EXPECT_EQ(file(mine), "\xEF\xBB\xBF" + frame->last_build_source);
  // Now the program's own: replaced without a question.
  frame->app_version->ChangeValue("2.0");
  wxTEST_DIALOG(compile(), no_compiler);
  EXPECT_NE(file(mine).find("AppVersion=2.0\n"), std::string::npos);
}

// ---- What a screen reader hears after a build ---------------------------------------------------

// The window as the program shows a saved project whose compiler is a stand-in running `script`.
MainFrame* window_compiling_with(const std::string& name, const std::string& script) {
  static testing::AppSandbox sandbox;
  Project project;
  project.iscc_path = stand_in(sandbox, name, script);
  const std::string path = testing::write_project(sandbox.win("project\\app.json"), project);
  return new MainFrame({.startup_action = "open",
                        .startup_path = path,
                        .config_path = sandbox.settings_path()});
}

VELLUMARK_ATSPI_WINDOW(failing_build) {
  return window_compiling_with(
      "failing",
      "echo 'Error on line 4 in x.iss: Unrecognized [Setup] section directive \"FooBar\"' >&2\n"
      "echo 'Compile aborted.' >&2\nexit 2\n");
}

VELLUMARK_ATSPI_WINDOW(endless_build) {
  return window_compiling_with("endless", "echo started\nsleep 1000 &\nwait\n");
}

// After a failed build the box tells of the failure; once it is closed, the error tree is heard
// with its first error, current and selected, without a key more.
TEST(BuildOrca, AfterAFailedBuildTheFirstErrorIsHeardOnArrival) {
  const std::vector<testing::Heard> steps = {
      {"", {"app.json - Vellumark 1.0 frame", "Installer categories"}},
      {"ctrl+b", {"Build failed"}},
      {"Return", {"Error 1: Line 4: Unrecognized [Setup] section directive \"FooBar\""}},
  };
  const testing::OrcaTranscript heard = testing::orca_listen("failing_build", "Vellumark", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(testing::heard_as_expected(heard, steps));
}

// Escape in the progress dialog cancels the build: the control that had the focus before is
// heard again, and nothing tells of a failure.
TEST(BuildOrca, ACancelledBuildIsHeardAsTheControlThatHadTheFocus) {
  const std::vector<testing::Heard> steps = {
      {"", {"app.json - Vellumark 1.0 frame", "Installer categories"}},
      {"Tab", {"Application name text"}},
      {"ctrl+b", {"Compiling installer"}},
      {"Escape", {"Application name text"}},
  };
  const testing::OrcaTranscript heard = testing::orca_listen("endless_build", "Vellumark", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(testing::heard_as_expected(heard, steps, {"Build failed", "Error", "Compilation"}));
}

VELLUMARK_ATSPI_WINDOW(failing_then_endless_build) {
  return window_compiling_with(
      "failing-then-endless",
      "if [ ! -e \"$0.failed\" ]; then touch \"$0.failed\"\n"
      "echo 'Error on line 4 in x.iss: Unrecognized [Setup] section directive \"FooBar\"' >&2\n"
      "echo 'Compile aborted.' >&2; exit 2; fi\n"
      "echo started\nsleep 1000 &\nwait\n");
}

// A build cancelled after a failed one leaves the error tree as empty as its log is of errors:
// the tree the focus comes back to holds no error, and none is heard.
TEST(BuildOrca, AfterACancelledBuildTheErrorTreeHoldsNoEarlierError) {
  const std::string error = "Error 1: Line 4: Unrecognized [Setup] section directive";
  const std::vector<testing::Heard> steps = {
      {"", {"app.json - Vellumark 1.0 frame", "Installer categories"}},
      {"ctrl+b", {"Build failed"}},
      {"Return", {error}},
      {"ctrl+b", {"Compiling installer"}},
      {"Escape", {"Compiler errors", "0 rows"}},
      {"shift+Tab", {"Build log read only text"}},
      {"Tab", {"Compiler errors", "0 rows"}},
  };
  const testing::OrcaTranscript heard =
      testing::orca_listen("failing_then_endless_build", "Vellumark", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(testing::heard_as_expected(heard, steps));
  for (int key = 3; key + 1 < static_cast<int>(steps.size()); ++key)
    EXPECT_EQ(testing::times_said(heard.said_after(key), error), 0u)
        << "after key " << key + 1 << "\n" << heard.log;
}

}  // namespace
}  // namespace vellumark
