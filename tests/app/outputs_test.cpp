// The output commands through the real window: the installer of the last good build started,
// the output folder opened, the build log saved, the generated files cleaned. The desktop's
// programs (the openers, wine) are stand-ins on the search path that record how they were
// called.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app_fixture.h"
#include "platform/host_fs.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::ExpectFileDialog;
using testing::ExpectMessageBox;

class OutputsTest : public testing::MainFrameTest {
 protected:
  void SetUp() override {
    MainFrameTest::SetUp();
    fs::create_directories(desktop_.host() / "bin");
    frame->_select_category("Build");
    sandbox.clear_spoken();
  }

  // Puts a stand-in for the desktop program `name` on the search path: it writes its arguments,
  // one a line, to "<name>.record" and ends with `code`.
  void install(const std::string& name, int code = 0) {
    const fs::path program = desktop_.host() / "bin" / name;
    const fs::path record = desktop_.host() / (name + ".record");
    testing::write_file(program, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" +
                                     record.string() + ".tmp\"\n/bin/mv \"" + record.string() +
                                     ".tmp\" \"" + record.string() + "\"\nexit " +
                                     std::to_string(code) + "\n");
    fs::permissions(program, fs::perms::owner_all);
  }

  // What the stand-in `name` recorded, waiting for it a while; "" when it never ran.
  std::string record(const std::string& name) {
    const fs::path file = desktop_.host() / (name + ".record");
    for (int i = 0; i < 100 && !fs::exists(file); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return fs::exists(file) ? testing::read_file(file) : "";
  }
  bool ran(const std::string& name) { return fs::exists(desktop_.host() / (name + ".record")); }

  void press_button(const char* text) { testing::click(frame->build_action_buttons.at(text)); }

  void choose(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    frame->ProcessWindowEvent(event);
    testing::pump_events();
  }

  testing::TempDir desktop_;
  testing::ScopedEnv path_{"PATH", (desktop_.host() / "bin").string()};
};

TEST_F(OutputsTest, RunInstallerAsksThenStartsTheLastBuiltInstallerUnderWine) {
  install("wine");
  const fs::path setup = sandbox.host("Output") / "My Setup.exe";
  testing::write_file(setup, "MZ");
  frame->last_installer = from_host(setup);

  wxTEST_DIALOG(press_button("Run installer"),
                ExpectMessageBox("Run installer", wxNO,
                                 wxString::FromUTF8("Run?\n\n" + *frame->last_installer),
                                 wxYES_NO | wxNO_DEFAULT | wxICON_WARNING));
  EXPECT_TRUE(sandbox.spoken().empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(ran("wine"));

  wxTEST_DIALOG(choose(frame->ID_RUN), ExpectMessageBox("Run installer", wxYES));
  EXPECT_EQ(record("wine"), setup.string() + "\n");
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Started."});
}

TEST_F(OutputsTest, RunInstallerWithoutAnInstallerSaysSo) {
  const std::vector<std::optional<std::string>> installers = {
      std::nullopt, sandbox.win("Output\\never built.exe")};
  for (const auto& installer : installers) {
    frame->last_installer = installer;
    sandbox.clear_spoken();
    press_button("Run installer");  // no box may open
    EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"No installer."});
  }
}

// Without wine the installer cannot start here: the box says why, rather than an unexpected
// error.
TEST_F(OutputsTest, RunInstallerWithoutWineTellsWhy) {
  const fs::path setup = sandbox.host("Output") / "setup.exe";
  testing::write_file(setup, "MZ");
  frame->last_installer = from_host(setup);
  wxTEST_DIALOG(press_button("Run installer"), ExpectMessageBox("Run installer", wxYES),
                ExpectMessageBox("Run installer failed", wxOK, std::nullopt, wxOK | wxICON_ERROR));
  EXPECT_TRUE(sandbox.spoken().empty());
  EXPECT_EQ(sandbox.log().find("Unhandled exception"), std::string::npos);
}

// The folder comes from the pages as they stand: created with its parents beside the script,
// then handed to the desktop's opener.
TEST_F(OutputsTest, OpenOutputFolderCreatesTheFolderThePagesNameAndOpensIt) {
  install("xdg-open");
  frame->project_path = sandbox.win("project.json");
  frame->output_dir->SetValue("build\\out put");
  press_button("Open output folder");
  const fs::path folder = sandbox.host("build") / "out put";
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(record("xdg-open"), folder.string() + "\n");
  EXPECT_TRUE(sandbox.spoken().empty());

  // A script generated elsewhere takes the relative output folder with it; an existing folder
  // is fine.
  fs::remove(desktop_.host() / "xdg-open.record");
  frame->generated_iss = sandbox.win("scripts\\setup.iss");
  frame->output_dir->SetValue("");
  fs::create_directories(sandbox.host("scripts") / "Output");
  press_button("Open output folder");
  EXPECT_EQ(record("xdg-open"), (sandbox.host("scripts") / "Output").string() + "\n");
}

TEST_F(OutputsTest, OpenOutputFolderWithoutAnOpenerTellsWhy) {
  frame->project_path = sandbox.win("project.json");
  wxTEST_DIALOG(press_button("Open output folder"),
                ExpectMessageBox("Open output folder failed", wxOK, std::nullopt,
                                 wxOK | wxICON_ERROR));
  EXPECT_TRUE(fs::is_directory(sandbox.host("Output")));

  // An opener that fails says so too.
  install("xdg-open", 3);
  wxTEST_DIALOG(press_button("Open output folder"),
                ExpectMessageBox("Open output folder failed", wxOK));
  EXPECT_EQ(sandbox.log().find("Unhandled exception"), std::string::npos);
}

TEST_F(OutputsTest, SaveBuildLogWritesTheLogUnchanged) {
  const std::string log = "  Compiling...\nError on line 4: \xC3\xA9t\xC3\xA9 \n\nBuild failed. Exit code 2.\n\n";
  frame->build_log->ChangeValue(wxString::FromUTF8(log));
  const fs::path target = sandbox.host("logs") / "build";
  fs::create_directories(target.parent_path());
  testing::write_file(sandbox.host("logs") / "build.txt", "kept");
  wxTEST_DIALOG(choose(frame->ID_SAVE_BUILD_LOG), ExpectFileDialog(target.string()));
  // The name as chosen: the dialog asked about this file and no other.
  EXPECT_EQ(testing::read_file(target), log);
  EXPECT_EQ(testing::read_file(sandbox.host("logs") / "build.txt"), "kept");
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Build log saved."});
}

TEST_F(OutputsTest, SaveBuildLogRefusesAnEmptyLogAndReportsAFailedWrite) {
  for (const char* log : {"", " \n\t\n"}) {
    frame->build_log->ChangeValue(log);
    sandbox.clear_spoken();
    choose(frame->ID_SAVE_BUILD_LOG);  // no dialog may open
    EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Build log is empty."});
  }

  frame->build_log->ChangeValue("Compiling...\n");
  sandbox.clear_spoken();
  wxTEST_DIALOG(choose(frame->ID_SAVE_BUILD_LOG), ExpectFileDialog(std::nullopt));
  EXPECT_TRUE(sandbox.spoken().empty());

  // A folder stands where the file would go.
  const fs::path folder = sandbox.host("a folder");
  fs::create_directories(folder);
  wxTEST_DIALOG(choose(frame->ID_SAVE_BUILD_LOG), ExpectFileDialog(folder.string()),
                ExpectMessageBox("Save failed", wxOK, std::nullopt, wxOK | wxICON_ERROR));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(sandbox.spoken().empty());
}

}  // namespace
}  // namespace vellumark
