// Script import and folder import through the real window: the dialogs as the commands show
// them, the project they leave, what is spoken, and every real script of the shared corpus.
#include <gtest/gtest.h>
#include <wx/dirdlg.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "app/save_path.h"
#include "app_fixture.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "script/iss_importer.h"
#include "ui/message_box.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace vellumark {
namespace {

using testing::ExpectCommandFileDialog;
using testing::ExpectFileDialog;
using testing::ExpectMessageBox;

// Expects the folder dialog of the folder import and answers it: chooses the folder at the
// host path `folder`, or cancels when there is none.
class ExpectFolderDialog : public wxExpectModalBase<wxDirDialog, ExpectFolderDialog> {
 public:
  explicit ExpectFolderDialog(std::optional<std::filesystem::path> folder)
      : folder_(std::move(folder)) {}

 protected:
  int OnInvoked(wxDirDialog* dialog) const override {
    EXPECT_EQ(dialog->GetMessage(), "Choose application folder");
    EXPECT_EQ(dialog->GetName(), "Choose application folder");
    EXPECT_EQ(testing::accessible_name(dialog), "Choose application folder");
    EXPECT_TRUE(dynamic_cast<MainFrame*>(dialog->GetParent()));
    if (!folder_) return wxID_CANCEL;
#ifdef __WXGTK__
    // The chooser takes the folder in the background; accepting then reads it as a user's OK.
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog->GetHandle());
    gtk_file_chooser_set_current_folder(chooser, folder_->c_str());
    testing::wait_until([&] {
      gchar* chosen = gtk_file_chooser_get_filename(chooser);
      const bool ready = chosen && folder_->string() == chosen;
      g_free(chosen);
      return ready;
    });
    dialog->GTKOnAccept();
#else
    dialog->SetPath(folder_->string());
#endif
    return wxID_OK;
  }

 private:
  std::optional<std::filesystem::path> folder_;
};

// Expects the script import's file dialog as the command shows it (scripts only, no preset
// folder or file, no name of its own: it is heard by its title) and answers it.
class ExpectScriptDialog : public ExpectFileDialog {
 public:
  using ExpectFileDialog::ExpectFileDialog;

 protected:
  int OnInvoked(wxFileDialog* dialog) const override {
    EXPECT_EQ(dialog->GetMessage(), "Import Inno Setup script");
    EXPECT_EQ(dialog->GetWildcard(), "Inno Setup script (*.iss)|*.iss");
    EXPECT_EQ(dialog->GetWindowStyle() & (wxFD_OPEN | wxFD_SAVE | wxFD_FILE_MUST_EXIST),
              wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    EXPECT_EQ(dialog->GetDirectory(), "");
    EXPECT_EQ(dialog->GetFilename(), "");
    EXPECT_TRUE(dynamic_cast<MainFrame*>(dialog->GetParent()));
    return ExpectFileDialog::OnInvoked(dialog);
  }
};

std::string file_text(const std::filesystem::path& path) { return testing::read_file(path); }

// The fields in which two projects differ, with both values, as the project file writes them.
// With `as_pages_give_back`, the texts of `expected` count as the pages hand texts back: without
// white space at their ends, and a choice value in the letter case of the list's item (Inno
// Setup reads these values without regard to case).
std::string differences(const Project& actual, const Project& expected,
                        bool as_pages_give_back = false) {
  static const std::set<std::string> choices = {"privileges", "wizard_style",
                                                "disable_program_group_page", "build_profile",
                                                "compression"};
  nlohmann::ordered_json a = actual.to_dict(), e = expected.to_dict();
  std::string out;
  for (auto [key, value] : e.items()) {
    if (as_pages_give_back && value.is_string()) {
      value = trim(value.get<std::string>());
      if (choices.contains(key) && iequals(a[key].get<std::string>(), value.get<std::string>()))
        value = a[key];
    }
    if (a[key] != value) out += key + ": " + a[key].dump() + " instead of " + value.dump() + "\n";
  }
  return out;
}

// ---- Script import ----

class ImportTest : public testing::MainFrameTest {
 protected:
  // Imports the script at host path `script` through the menu item, answering the report box.
  void import(const std::filesystem::path& script, const std::string& summary) {
    wxTEST_DIALOG(testing::choose(frame, frame->ID_IMPORT_ISS),
                  ExpectScriptDialog(script.string()),
                  ExpectMessageBox("Import report", wxOK, wxString::FromUTF8(summary),
                                   wxOK | wxICON_INFORMATION));
  }
};

TEST_F(ImportTest, AScriptBecomesAnUntitledChangedProjectInAdvancedModeWithoutAnAnnouncement) {
  const auto script = sandbox.host("demo.iss");
  testing::write_file(script, "[Setup]\nAppName=Demo\nAppVersion=2.0\n[Files]\nSource: a.exe\n");
  const std::string summary = import_iss(sandbox.win("demo.iss")).second.summary();
  frame->dirty = false;
  sandbox.clear_spoken();
  import(script, summary);

  EXPECT_EQ(frame->project.app_name, "Demo");
  ASSERT_EQ(frame->project.files.size(), 1u);
  EXPECT_EQ(frame->files_list->GetItemText(0), "a.exe");
  EXPECT_FALSE(frame->project_path);
  EXPECT_EQ(frame->generated_iss, sandbox.win("demo.iss"));
  EXPECT_TRUE(frame->dirty);
  EXPECT_EQ(frame->GetTitle(), "Untitled - Vellumark 1.0");
  EXPECT_EQ(frame->interface_mode, "Advanced");
  EXPECT_EQ(frame->category_list->GetItemCount(), 15);
  EXPECT_EQ(frame->book->GetSelection(), 0);
  EXPECT_TRUE(frame->GetMenuBar()->IsChecked(frame->ID_ADVANCED));
  EXPECT_EQ(nlohmann::json::parse(file_text(to_host(sandbox.settings_path())))["mode"], "Advanced");
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"ISS imported."});
}

// A value of a megabyte, which a warning of the report repeats, reaches the project whole; the
// report's box shows that line only as far as a box shows one, so that showing it costs what
// showing any report costs.
TEST_F(ImportTest, AReportRepeatingAMegabyteValueShowsItOnlyAsFarAsABoxShowsALine) {
  const std::string name(1 << 20, 'N');
  const auto script = sandbox.host("long.iss");
  testing::write_file(script, "[Setup]\nAppName=" + name + "\nAppVersion=2.0\n");
  const std::string summary = import_iss(sandbox.win("long.iss")).second.summary();
  ASSERT_NE(summary.find(name), std::string::npos) << "the report no longer repeats the name";
  const wxString shown = shown_message(wxString::FromUTF8(summary));
  EXPECT_LT(shown.length(), summary.size() - name.size() + MESSAGE_LINE_LIMIT + 1);
  EXPECT_NE(shown.find(wxString::FromUTF8(name.substr(0, MESSAGE_LINE_LIMIT / 2))), wxString::npos);
  wxTEST_DIALOG(testing::choose(frame, frame->ID_IMPORT_ISS), ExpectScriptDialog(script.string()),
                ExpectMessageBox("Import report", wxOK, shown, wxOK | wxICON_INFORMATION));
  EXPECT_EQ(frame->project.app_name, name);
}

TEST_F(ImportTest, CancellingThePromptOrTheDialogLeavesEverythingAsItWas) {
  frame->project.app_name = "Unsaved work";
  frame->dirty = true;
  sandbox.clear_spoken();
  wxTEST_DIALOG(testing::choose(frame, frame->ID_IMPORT_ISS),
                ExpectMessageBox("Vellumark 1.0", wxCANCEL, "Save changes?"));
  wxTEST_DIALOG(testing::choose(frame, frame->ID_IMPORT_ISS),
                ExpectMessageBox("Vellumark 1.0", wxNO, "Save changes?"),
                ExpectScriptDialog(std::nullopt));
  EXPECT_EQ(frame->project.app_name, "Unsaved work");
  EXPECT_TRUE(frame->dirty);
  EXPECT_EQ(frame->interface_mode, "Basic");
  EXPECT_FALSE(frame->generated_iss);
  EXPECT_TRUE(sandbox.spoken().empty());
}

TEST_F(ImportTest, AScriptThatCannotBeReadShowsItsErrorAndKeepsThePreviousProject) {
  const std::string project_file = testing::write_project(sandbox.win("kept.json"));
  ASSERT_TRUE(frame->_load_project_file(project_file));
  frame->project.app_name = "Previous";
  // A folder whose name looks like a script: the chooser lets it through, reading fails.
  std::filesystem::create_directories(sandbox.host("folder.iss"));
  std::string error;
  try {
    import_iss(sandbox.win("folder.iss"));
  } catch (const std::exception& e) {
    error = e.what();
  }
  ASSERT_FALSE(error.empty());
  sandbox.clear_spoken();
  wxTEST_DIALOG(testing::choose(frame, frame->ID_IMPORT_ISS),
                ExpectScriptDialog(sandbox.host("folder.iss").string()),
                ExpectMessageBox("Import failed", wxOK, wxString::FromUTF8(error),
                                 wxOK | wxICON_ERROR));
  EXPECT_EQ(frame->project.app_name, "Previous");
  EXPECT_EQ(frame->project_path, project_file);
  EXPECT_FALSE(frame->dirty);
  EXPECT_EQ(frame->interface_mode, "Basic");
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Import failed."});
  // Nothing is written to the diagnostic log.
  EXPECT_EQ(sandbox.log().find("folder.iss"), std::string::npos) << sandbox.log();
}

// A report longer than a box shows in a moment is shown in a text view heard as the report,
// each line there to be read; of a very long one, as many lines as a view shows in a moment.
TEST_F(ImportTest, ALongReportIsShownInATextView) {
  // Each part of [Files] after one kept as written is kept too, and said so.
  std::string script = "[Setup]\nAppName=Many\nAppVersion=1\n[Files]\n#ifdef X\nSource: a\n#endif\n";
  for (int k = 0; k < 6000; ++k) script += "[Files]\nSource: b" + std::to_string(k) + "\n";
  testing::write_file(sandbox.host("many.iss"), script);
  const std::string summary = import_iss(sandbox.win("many.iss")).second.summary();
  const std::vector<std::string> lines = split_lines(summary);
  ASSERT_GT(lines.size(), 6000u);
  struct Seen {
    wxString title, name, text_name, text;
  } seen;
  // Reads the view as the command makes it, and closes it as its OK button does.
  class ExpectReportView : public wxExpectModalBase<wxDialog, ExpectReportView> {
   public:
    explicit ExpectReportView(Seen& seen) : seen_(seen) {}

   protected:
    int OnInvoked(wxDialog* dialog) const override {
      seen_.title = dialog->GetTitle();
      seen_.name = testing::accessible_name(dialog);
      for (wxWindow* child : dialog->GetChildren())
        if (auto* text = dynamic_cast<wxTextCtrl*>(child)) {
          seen_.text_name = testing::accessible_name(text);
          seen_.text = text->GetValue();
        }
      return wxID_OK;
    }

   private:
    Seen& seen_;
  };
  wxTEST_DIALOG(testing::choose(frame, frame->ID_IMPORT_ISS),
                ExpectScriptDialog(sandbox.host("many.iss").string()), ExpectReportView(seen));
  EXPECT_EQ(seen.title, "Import report");
  EXPECT_EQ(seen.name, "Import report");
  EXPECT_EQ(seen.text_name, "Import report text");
  std::string shown;
  for (std::size_t k = 0; k < 5000; ++k) shown += lines[k] + "\n";
  shown += "\u2026 and " + std::to_string(lines.size() - 5000) + " more lines of the report, not shown.";
  EXPECT_EQ(seen.text.utf8_string(), shown);
  EXPECT_EQ(frame->project.app_name, "Many");
}

// An import that takes more than a moment runs while the window goes on answering (its timers
// fire), shows its progress in a dialog heard by its title, and Cancel there ends it, leaving the
// project as it was.
TEST_F(ImportTest, ALongImportShowsItsProgressAndCancelEndsIt) {
  // Four files of 15 MiB of #defines: reading them takes seconds, many times a moment.
  std::string script = "[Setup]\nAppName=Long\nAppVersion=1\n[Files]\n";
  for (int f = 0; f < 4; ++f) {
    std::string defines;
    const std::string prefix = "#define N" + std::to_string(f) + "_";
    for (int k = 0; defines.size() < (15u << 20) - 64; ++k)
      defines += prefix + std::to_string(k) + " \"value\"\n";
    const std::string name = "defines" + std::to_string(f) + ".iss";
    testing::write_file(sandbox.host(name), defines);
    script += "#include \"" + name + "\"\n";
  }
  testing::write_file(sandbox.host("long.iss"), script);
  frame->project.app_name = "Previous";
  frame->dirty = false;
  sandbox.clear_spoken();

  int fired = 0;
  wxString heard;
  wxTimer watcher;
  watcher.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ++fired;
    for (wxWindow* window : wxTopLevelWindows) {
      auto* progress = dynamic_cast<wxGenericProgressDialog*>(window);
      if (!progress || !progress->IsShown() || !heard.empty()) continue;
      heard = testing::accessible_name(progress);
      wxWindow* cancel = progress->FindWindow(wxID_CANCEL);
      ASSERT_TRUE(cancel);
      wxCommandEvent pressed(wxEVT_BUTTON, wxID_CANCEL);
      pressed.SetEventObject(cancel);
      cancel->ProcessWindowEvent(pressed);
    }
  });
  watcher.Start(20);
  wxTEST_DIALOG(testing::choose(frame, frame->ID_IMPORT_ISS),
                ExpectScriptDialog(sandbox.host("long.iss").string()));
  watcher.Stop();
  EXPECT_GT(fired, 0);
  EXPECT_EQ(heard, "Importing script");
  EXPECT_EQ(frame->project.app_name, "Previous");
  EXPECT_FALSE(frame->dirty);
  EXPECT_EQ(frame->interface_mode, "Basic");
  EXPECT_EQ(frame->status->GetStatusText(), "Import cancelled.");
  EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"Import cancelled."});
}

// Every real script imports through the window into the project the importer makes of it,
// and the pages hand it back unchanged.
TEST_F(ImportTest, EveryRealScriptImportsThroughTheWindow) {
  const auto corpus = testing::corpus_scripts();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus of real scripts is not here";
  for (const auto& script : corpus) {
    SCOPED_TRACE(script.filename().string());
    const std::string win_path = from_host(script);
    auto [expected, report] = import_iss(win_path);
    frame->dirty = false;
    sandbox.clear_spoken();
    import(script, report.summary());
    EXPECT_EQ(differences(frame->project, expected), "");
    EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"ISS imported."});
    frame->_collect();
    EXPECT_EQ(differences(frame->project, expected, /*as_pages_give_back=*/true), "")
        << "the pages changed the import";
    // Saved as a project, closed and opened again, it is the same project.
    const auto saved = sandbox.host("imported.json");
    std::filesystem::remove(saved);
    wxTEST_DIALOG(testing::press('S', wxMOD_CONTROL),
                  ExpectCommandFileDialog("Save project", "Save project", PROJECT_WILDCARD,
                                          wxFD_SAVE | wxFD_OVERWRITE_PROMPT, saved));
    ASSERT_FALSE(frame->dirty);
    frame->project = Project();
    frame->_load();
    wxTEST_DIALOG(testing::press('O', wxMOD_CONTROL),
                  ExpectCommandFileDialog("Open project", "Open project", PROJECT_WILDCARD,
                                          wxFD_OPEN | wxFD_FILE_MUST_EXIST, saved));
    EXPECT_EQ(frame->GetTitle(), "imported.json - Vellumark 1.0");
    EXPECT_EQ(differences(frame->project, expected, /*as_pages_give_back=*/true), "")
        << "saving and opening changed the import";
  }
}

// ---- Folder import ----

class FolderImportTest : public testing::MainFrameTest {
 protected:
  // A folder of the sandbox holding the files `names` (paths below it).
  std::filesystem::path folder(const std::string& name, const std::vector<std::string>& names) {
    const auto root = sandbox.host(name);
    std::filesystem::create_directories(root);
    for (const std::string& file : names) testing::write_file(root / file, "x");
    return root;
  }
  void import(const std::optional<std::filesystem::path>& chosen) {
    wxTEST_DIALOG(testing::choose(frame, frame->ID_BULK_IMPORT), ExpectFolderDialog(chosen));
  }
};

TEST_F(FolderImportTest, TheMainProgramIsTheFirstExecutableDirectlyInsideThatIsNoSetupProgram) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::string main_executable;  // empty: left as it was
  };
  const Case cases[] = {
      {"setup, application and uninstaller", {"setup.exe", "MyApp.exe", "unins000.exe"},
       "MyApp.exe"},
      {"only setup programs", {"updater.exe", "setup.exe"}, "setup.exe"},
      {"letter case", {"Zed.exe", "b.EXE", "UPDATE.EXE", "a.txt"}, "b.EXE"},
      {"no executable directly inside", {"readme.txt", "bin/tool.exe"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame->main_exe->SetValue("C:\\Before\\before.exe");
    const auto chosen = folder(c.name, c.files);
    if (c.files.back() == "bin/tool.exe") std::filesystem::create_directories(chosen / "dir.exe");
    import(chosen);
    EXPECT_EQ(frame->project.main_executable,
              c.main_executable.empty() ? "C:\\Before\\before.exe"
                                        : from_host(chosen / c.main_executable));
  }
}

TEST_F(FolderImportTest, EachFolderAddsARecursiveEntryAndNamesAnUnnamedApplication) {
  struct Case {
    std::string app_name;
    bool renamed;
  };
  for (const Case& c : {Case{"My Application", true}, Case{"", true}, Case{"Kept Name", false}}) {
    SCOPED_TRACE(c.app_name);
    frame->project = Project();
    frame->project.app_name = c.app_name;
    frame->_load();
    sandbox.clear_spoken();
    const auto acme = folder("Acme Tool", {"acme.exe"});
    const auto second = folder("Second", {"lib/second.exe"});
    import(acme);
    import(second);

    const FileEntry expected_first{.source = from_host(acme),
                                   .destination = "{app}",
                                   .flags = "ignoreversion",
                                   .recursive = true};
    FileEntry expected_second = expected_first;
    expected_second.source = from_host(second);
    EXPECT_EQ(frame->project.files, (std::vector<FileEntry>{expected_first, expected_second}));
    EXPECT_EQ(frame->files_list->GetItemCount(), 2);
    // The second folder holds no executable of its own: the first one's stays.
    EXPECT_EQ(frame->project.main_executable, from_host(acme / "acme.exe"));
    Project defaults;
    EXPECT_EQ(frame->project.app_name, c.renamed ? "Acme Tool" : c.app_name);
    EXPECT_EQ(frame->project.default_dir,
              c.renamed ? "{autopf}\\Acme Tool" : defaults.default_dir);
    EXPECT_EQ(frame->project.default_group, c.renamed ? "Acme Tool" : defaults.default_group);
    EXPECT_TRUE(frame->dirty);
    EXPECT_EQ(sandbox.spoken(), (std::vector<std::string>{"Folder imported.", "Folder imported."}));
  }
}

TEST_F(FolderImportTest, ASecondFolderWithAProgramTakesOverTheMainExecutable) {
  import(folder("one", {"one.exe"}));
  const auto two = folder("two", {"two.exe"});
  import(two);
  EXPECT_EQ(frame->project.main_executable, from_host(two / "two.exe"));
  EXPECT_EQ(frame->project.app_name, "one");
}

TEST_F(FolderImportTest, ANameTypedIntoTheProjectPageIsKept) {
  frame->app_name->SetValue("Typed Name");
  import(folder("Acme Tool", {"acme.exe"}));
  EXPECT_EQ(frame->project.app_name, "Typed Name");
  EXPECT_EQ(frame->app_name->GetValue(), "Typed Name");
  EXPECT_EQ(frame->project.default_dir, Project().default_dir);
}

TEST_F(FolderImportTest, CancellingTheDialogChangesNothing) {
  frame->dirty = false;
  sandbox.clear_spoken();
  const Project before = frame->project;
  import(std::nullopt);
  EXPECT_EQ(frame->project, before);
  EXPECT_FALSE(frame->dirty);
  EXPECT_TRUE(sandbox.spoken().empty());
}

}  // namespace
}  // namespace vellumark
