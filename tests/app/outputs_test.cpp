// The output commands through the real window: the script generated to a chosen file, the
// installer of the last good build started, the output folder opened, the build log saved, the
// generated files cleaned. The desktop's
// programs (the openers, wine) are stand-ins on the search path that record how they were
// called.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "app_fixture.h"
#include "platform/host_fs.h"
#include "script/generated_script.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::ExpectFileDialog;
using testing::ExpectMessageBox;

const char* const BOM = "\xEF\xBB\xBF";
// What validation says of the projects below: warnings only.
const char* const WARNED_CAPTION = "Validation: 0 errors, 3 warnings";
const char* const WARNED_SPOKEN = "0 errors. 3 warnings.";

// The Generate ISS dialog as it must be shown, answered with `host_path` (Cancel when none).
class ExpectGenerateDialog : public ExpectFileDialog {
 public:
  explicit ExpectGenerateDialog(const std::optional<fs::path>& host_path)
      : ExpectFileDialog(host_path ? std::optional(host_path->string()) : std::nullopt) {}

 protected:
  int OnInvoked(wxFileDialog* dialog) const override {
    EXPECT_EQ(dialog->GetMessage(), "Generate ISS");
    EXPECT_EQ(dialog->GetName(), "Generate ISS");
    EXPECT_EQ(dialog->GetWildcard(), "Inno Setup script (*.iss)|*.iss");
    EXPECT_EQ(dialog->GetWindowStyle() & (wxFD_SAVE | wxFD_OVERWRITE_PROMPT),
              wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    EXPECT_EQ(dialog->GetFilename(), "installer.iss");
    EXPECT_TRUE(dynamic_cast<MainFrame*>(dialog->GetParent()));
    return ExpectFileDialog::OnInvoked(dialog);
  }
};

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

  // What the stand-in `name` recorded, once it has; "" when it never ran.
  std::string record(const std::string& name) {
    const fs::path file = desktop_.host() / (name + ".record");
    testing::wait_until([&] { return fs::exists(file); });
    return fs::exists(file) ? testing::read_file(file) : "";
  }

  void press_button(const char* text) { testing::click(frame->build_action_buttons.at(text)); }

  // What `command` says when called while a build runs (its menu item is off then); no box may
  // open.
  std::vector<std::string> spoken_during_a_build(void (MainFrame::*command)(wxCommandEvent&)) {
    frame->build_running = true;
    sandbox.clear_spoken();
    wxCommandEvent event;
    (frame->*command)(event);
    frame->build_running = false;
    return sandbox.spoken();
  }

  void choose(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    frame->ProcessWindowEvent(event);
    testing::pump_events();
  }

  testing::TempDir desktop_;
  testing::ScopedEnv path_{"PATH", (desktop_.host() / "bin").string()};
};

TEST_F(OutputsTest, RunInstallerAsksThenStartsTheLastBuiltInstallerUnderWine) {
  const fs::path setup = sandbox.host("Output") / "My Setup.exe";
  testing::write_file(setup, "MZ");
  frame->last_installer = from_host(setup);

  // Answered No, nothing starts. Without wine on the path a start would fail at once, in the
  // command, with a box of its own that the test does not expect: no time has to pass to show
  // that nothing was started.
  wxTEST_DIALOG(press_button("Run installer"),
                ExpectMessageBox("Run installer", wxNO,
                                 wxString::FromUTF8("Run?\n\n" + *frame->last_installer),
                                 wxYES_NO | wxNO_DEFAULT | wxICON_WARNING));
  EXPECT_TRUE(sandbox.spoken().empty());

  install("wine");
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

// What keeps the folder from being opened is told in a box: no opener, a failing one, a folder
// that cannot be made.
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

  // So does an output folder that is a link to nothing, which is not made.
  fs::remove_all(sandbox.host("Output"));
  fs::create_symlink(sandbox.host("unplugged"), sandbox.host("Output"));
  wxTEST_DIALOG(press_button("Open output folder"),
                ExpectMessageBox("Open output folder failed", wxOK,
                                 wxString::FromUTF8("Could not create the folder " + sandbox.win("Output") + ": " +
                                                    sandbox.win("Output") + " is a link to " + sandbox.win("unplugged") +
                                                    ", which does not exist.")));
  EXPECT_FALSE(fs::exists(sandbox.host("unplugged")));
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

// A project that validates with warnings only: the two files it names are not there.
Project warned_project() {
  Project project;
  project.files = {FileEntry{.source = "C:\\missing\\App.exe"}};
  return project;
}

TEST_F(OutputsTest, GenerateValidatesThenWritesTheScriptToTheChosenFile) {
  frame->project = warned_project();
  frame->_load();
  frame->build_log->ChangeValue("Compiling...\n");
  frame->dirty = false;
  const fs::path target = sandbox.host("scripts") / "my setup.iss";
  fs::create_directories(target.parent_path());

  wxTEST_DIALOG(testing::press('G', wxMOD_CONTROL),
                ExpectMessageBox(WARNED_CAPTION, wxOK, std::nullopt, wxOK | wxICON_WARNING),
                ExpectGenerateDialog(target));
  const std::string script = testing::read_file(target);
  EXPECT_TRUE(script.starts_with(BOM)) << script;
  EXPECT_TRUE(is_generated_script(script)) << script;
  EXPECT_NE(script.find("Source: \"C:\\missing\\App.exe\""), std::string::npos) << script;
  EXPECT_EQ(script.find('\r'), std::string::npos);
  EXPECT_EQ(frame->generated_iss, from_host(target));
  // The log is added to, not cleared; that is no edit of the project.
  EXPECT_EQ(frame->build_log->GetValue().utf8_string(),
            "Compiling...\nGenerated: " + from_host(target) + "\n");
  EXPECT_FALSE(frame->dirty);
  EXPECT_EQ(sandbox.spoken(), (std::vector<std::string>{WARNED_SPOKEN, "Generated."}));
  EXPECT_TRUE(frame->last_build_source.empty());

  // The Build page's button does the same.
  fs::remove(target);
  wxTEST_DIALOG(press_button("Generate ISS"), ExpectMessageBox(WARNED_CAPTION, wxOK),
                ExpectGenerateDialog(target));
  EXPECT_TRUE(fs::exists(target));
}

// A name typed with another extension is written as ".iss" beside it; when a script of that
// name is there already, the dialog asked about the typed name only, so it is asked again.
TEST_F(OutputsTest, GenerateGivesTheNameTheScriptsExtensionAndAsksBeforeReplacingThatFile) {
  frame->project = warned_project();
  frame->_load();
  const fs::path typed = sandbox.host("out") / "setup.txt";
  const fs::path written = sandbox.host("out") / "setup.iss";
  fs::create_directories(typed.parent_path());
  wxTEST_DIALOG(choose(frame->ID_GENERATE), ExpectMessageBox(WARNED_CAPTION, wxOK),
                ExpectGenerateDialog(typed));
  EXPECT_FALSE(fs::exists(typed));
  EXPECT_TRUE(is_generated_script(testing::read_file(written)));
  EXPECT_EQ(frame->generated_iss, from_host(written));

  testing::write_file(written, "; my own script\n");
  frame->generated_iss.reset();
  const wxString log = frame->build_log->GetValue();
  sandbox.clear_spoken();
  const wxString question = "setup.iss already exists.\nDo you want to replace it?";
  wxTEST_DIALOG(choose(frame->ID_GENERATE), ExpectMessageBox(WARNED_CAPTION, wxOK),
                ExpectGenerateDialog(typed),
                ExpectMessageBox("Replace file", wxNO, question,
                                 wxYES_NO | wxNO_DEFAULT | wxICON_WARNING));
  EXPECT_EQ(testing::read_file(written), "; my own script\n");
  EXPECT_FALSE(frame->generated_iss);
  EXPECT_EQ(frame->build_log->GetValue(), log);
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{WARNED_SPOKEN});

  wxTEST_DIALOG(choose(frame->ID_GENERATE), ExpectMessageBox(WARNED_CAPTION, wxOK),
                ExpectGenerateDialog(typed), ExpectMessageBox("Replace file", wxYES, question));
  EXPECT_TRUE(is_generated_script(testing::read_file(written)));
  EXPECT_EQ(frame->generated_iss, from_host(written));
}

TEST_F(OutputsTest, GenerateStopsAtValidationErrorsACancelledDialogAndARunningBuild) {
  // An error: the box lists it, and no dialog follows.
  frame->app_name->SetValue("");
  wxTEST_DIALOG(choose(frame->ID_GENERATE),
                ExpectMessageBox("Validation: 1 errors, 3 warnings", wxOK, std::nullopt,
                                 wxOK | wxICON_ERROR));
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"1 errors. 3 warnings."});

  frame->project = warned_project();
  frame->_load();
  frame->build_log->ChangeValue("");
  wxTEST_DIALOG(choose(frame->ID_GENERATE), ExpectMessageBox(WARNED_CAPTION, wxOK),
                ExpectGenerateDialog(std::nullopt));
  EXPECT_FALSE(frame->generated_iss);
  EXPECT_TRUE(frame->build_log->IsEmpty());

  // The command refuses by itself too.
  EXPECT_EQ(spoken_during_a_build(&MainFrame::on_generate),
            std::vector<std::string>{"A build is running."});
}

// The relative paths of a portable project name files beside the project file, wherever the
// script goes.
TEST_F(OutputsTest, GenerateTakesAPortableProjectsPathsBesideTheProjectFile) {
  testing::write_file(sandbox.host("bin") / "App.exe", "MZ");
  Project project;
  project.files = {FileEntry{.source = "bin\\App.exe"}};
  project.paths_relative_to_project = true;
  frame->project = project;
  frame->project_path = sandbox.win("project.json");
  frame->_load();
  const fs::path target = sandbox.host("elsewhere") / "setup.iss";
  fs::create_directories(target.parent_path());
  // Validation finds the file beside the project too: one warning fewer than for a missing one.
  wxTEST_DIALOG(choose(frame->ID_GENERATE),
                ExpectMessageBox("Validation: 0 errors, 2 warnings", wxOK),
                ExpectGenerateDialog(target));
  const std::string script = testing::read_file(target);
  EXPECT_NE(script.find("Source: \"" + sandbox.win("bin\\App.exe") + "\""), std::string::npos)
      << script;
}

// The next compile writes its script where the script was generated, over it without a question
// (the program wrote it), and the compiler is given that script.
TEST_F(OutputsTest, AGeneratedScriptIsWhereTheNextCompileWrites) {
  const fs::path compiler = sandbox.host("compiler");
  // It writes its setup program into the folder it is told, as a compiler does (this test's
  // search path holds only the stand-ins of the desktop's programs).
  testing::write_file(compiler, "#!/bin/sh\necho \"$@\" > \"" + (sandbox.host("args")).string() +
                                    "\"\necho fine\n"
                                    R"(for a in "$@"; do case "$a" in /OZ:*) out=${a#/OZ:};; esac; done)"
                                    "\n[ -n \"$out\" ] || exit 9"
                                    "\nprintf MZ > \"$(printf '%s' \"$out\" | /usr/bin/tr '\\\\' /)/setup.exe\"\n");
  fs::permissions(compiler, fs::perms::owner_all);
  frame->project = warned_project();
  frame->_load();
  frame->iscc->SetValue(wxString::FromUTF8(from_host(compiler)));
  const fs::path target = sandbox.host("scripts") / "setup.iss";
  fs::create_directories(target.parent_path());
  wxTEST_DIALOG(choose(frame->ID_GENERATE), ExpectMessageBox(WARNED_CAPTION, wxOK),
                ExpectGenerateDialog(target));

  choose(frame->ID_COMPILE);  // no box may open
  ASSERT_TRUE(testing::wait_until([&] { return !frame->build_running; }));
  EXPECT_EQ(testing::read_file(target), BOM + frame->last_build_source);
  EXPECT_NE(testing::read_file(sandbox.host("args")).find("setup.iss"), std::string::npos);
  EXPECT_EQ(frame->generated_iss, from_host(target));
}

// Notes the text of the next message box and answers OK.
class NoteMessage : public wxExpectModalBase<wxMessageDialog, NoteMessage> {
 public:
  explicit NoteMessage(wxString& text) : text_(&text) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    *text_ = dialog->GetMessage();
    return wxID_OK;
  }

 private:
  wxString* text_;
};

class CleanTest : public OutputsTest {
 protected:
  void SetUp() override {
    OutputsTest::SetUp();
    frame->project_path = sandbox.win("project.json");
    frame->output_name->SetValue("MySetup");
  }

  const fs::path script_ = sandbox.host("installer.iss");
  const fs::path installer_ = sandbox.host("Output") / "MySetup.exe";
  const std::string generated_ = std::string(BOM) + "; Generated by Vellumark 1.0\n[Setup]\n";
};

// The script and the installer the pages name, listed and deleted once confirmed; nothing else.
TEST_F(CleanTest, CleanConfirmsThenDeletesTheGeneratedScriptAndTheInstaller) {
  testing::write_file(script_, generated_);
  testing::write_file(installer_, "MZ");
  testing::write_file(sandbox.host("Output") / "notes.txt", "mine");
  const wxString question = wxString::FromUTF8("Delete these generated files?\n\n" +
                                               from_host(script_) + "\n" + from_host(installer_));
  wxTEST_DIALOG(choose(frame->ID_CLEAN_OUTPUT),
                ExpectMessageBox("Clean generated files", wxNO, question,
                                 wxYES_NO | wxNO_DEFAULT | wxICON_WARNING));
  EXPECT_TRUE(fs::exists(script_));
  EXPECT_TRUE(fs::exists(installer_));
  EXPECT_TRUE(sandbox.spoken().empty());

  wxTEST_DIALOG(choose(frame->ID_CLEAN_OUTPUT),
                ExpectMessageBox("Clean generated files", wxYES, question));
  EXPECT_FALSE(fs::exists(script_));
  EXPECT_FALSE(fs::exists(installer_));
  EXPECT_EQ(testing::read_file(sandbox.host("Output") / "notes.txt"), "mine");
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Generated files deleted."});

  // Nothing left; an installer of an earlier output name is not the pages' one.
  testing::write_file(sandbox.host("Output") / "OldSetup.exe", "MZ");
  sandbox.clear_spoken();
  choose(frame->ID_CLEAN_OUTPUT);  // no box may open
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"No generated files found."});
  EXPECT_TRUE(fs::exists(sandbox.host("Output") / "OldSetup.exe"));
}

// A script the program did not write (an imported one) is the user's work: it is neither
// listed nor deleted, and the boxes say it was left alone.
TEST_F(CleanTest, CleanLeavesAScriptTheProgramDidNotWrite) {
  const fs::path own = sandbox.host("imported.iss");
  testing::write_file(own, "[Setup]\nAppName=Mine\n");
  frame->generated_iss = from_host(own);
  testing::write_file(installer_, "MZ");
  const std::string left = "\n\nLeft alone, not written by Vellumark:\n" + from_host(own);
  wxTEST_DIALOG(choose(frame->ID_CLEAN_OUTPUT),
                ExpectMessageBox("Clean generated files", wxYES,
                                 wxString::FromUTF8("Delete these generated files?\n\n" +
                                                    from_host(installer_) + left)));
  EXPECT_FALSE(fs::exists(installer_));
  EXPECT_EQ(testing::read_file(own), "[Setup]\nAppName=Mine\n");
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Generated files deleted."});

  sandbox.clear_spoken();
  wxTEST_DIALOG(choose(frame->ID_CLEAN_OUTPUT),
                ExpectMessageBox("Clean generated files", wxOK,
                                 wxString::FromUTF8("No generated files found." + left),
                                 wxOK | wxICON_INFORMATION));
  EXPECT_TRUE(fs::exists(own));
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"No generated files found."});
}

TEST_F(CleanTest, CleanGoesOnPastAFailedDeletionAndListsIt) {
  testing::write_file(script_, generated_);
  // A folder that holds a file stands where the installer would be: it cannot be deleted.
  testing::write_file(installer_ / "inside.txt", "x");
  wxTEST_DIALOG(choose(frame->ID_CLEAN_OUTPUT), ExpectMessageBox("Clean generated files", wxYES),
                ExpectMessageBox("Clean failed", wxOK, std::nullopt, wxOK | wxICON_ERROR));
  EXPECT_FALSE(fs::exists(script_));
  EXPECT_TRUE(fs::exists(installer_ / "inside.txt"));

  // The box names the file that stayed, then why.
  testing::write_file(script_, generated_);
  wxString failure;
  wxTEST_DIALOG(choose(frame->ID_CLEAN_OUTPUT), ExpectMessageBox("Clean generated files", wxYES),
                NoteMessage(failure));
  EXPECT_TRUE(failure.utf8_string().starts_with(from_host(installer_) + ": ")) << failure;
  EXPECT_EQ(failure.Find('\n'), wxNOT_FOUND) << failure;
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>(2, "Clean completed with errors."));

  EXPECT_EQ(spoken_during_a_build(&MainFrame::on_clean_output),
            std::vector<std::string>{"A build is running."});
}

// Every message about a file these commands cannot use says the system's own reason, never a
// reason of the program's guessing ("no installer", "not written by Vellumark") nor an unexpected
// error: here a folder on the way that is a link to itself, which the system cannot look into.
TEST_F(CleanTest, AFileTheSystemCannotLookAtIsToldWithTheSystemsReason) {
  fs::create_symlink("loop", sandbox.host("loop"));
  const std::string loop = sandbox.win("loop");
  const std::string reason = ": Too many levels of symbolic links";
  const auto says = [](const std::string& text) { return wxString::FromUTF8(text); };

  frame->last_installer = loop + "\\setup.exe";
  wxTEST_DIALOG(press_button("Run installer"), ExpectMessageBox("Run installer", wxYES),
                ExpectMessageBox("Run installer failed", wxOK, says("Could not start " + loop + "\\setup.exe" + reason)));

  // A script that is no file: not the user's script, nor one the program wrote.
  testing::make_socket(script_);
  testing::write_file(installer_, "MZ");
  wxTEST_DIALOG(choose(frame->ID_CLEAN_OUTPUT),
                ExpectMessageBox("Clean generated files", wxNO,
                                 says("Delete these generated files?\n\n" + from_host(installer_) +
                                      "\n\nLeft alone, as it could not be read:\nCould not read " +
                                      from_host(script_) + ": it is a socket, not a file.")));

  frame->output_dir->SetValue(wxString::FromUTF8(loop + "\\Output"));
  const std::string resolving = "Could not resolve " + loop + "\\Output" + reason;
  wxTEST_DIALOG(choose(frame->ID_CLEAN_OUTPUT),
                ExpectMessageBox("Clean failed", wxOK, says(resolving), wxOK | wxICON_ERROR));
  install("xdg-open");
  wxTEST_DIALOG(frame->on_open_output(*std::make_unique<wxCommandEvent>()),
                ExpectMessageBox("Open output folder failed", wxOK, says(resolving)));

  // A script written where a file cannot go: told, not an unexpected error.
  frame->project = warned_project();
  frame->_load();
  wxTEST_DIALOG(choose(frame->ID_GENERATE), ExpectMessageBox(WARNED_CAPTION, wxOK), ExpectGenerateDialog(script_),
                ExpectMessageBox("Generate failed", wxOK,
                                 says("Could not write " + from_host(script_) + ": it is a socket, not a file."),
                                 wxOK | wxICON_ERROR));
  EXPECT_EQ(sandbox.spoken().back(), "Generate failed.");
  EXPECT_EQ(sandbox.log().find("Unhandled exception"), std::string::npos);
}

}  // namespace
}  // namespace vellumark
