// The transfer between the page controls and the project: what _load shows, what _collect
// stores, the round trip over real scripts, choice values the lists do not hold, the retry
// numbers, the compiler proposal, and which control edits which field.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "app_fixture.h"
#include "platform/host_fs.h"
#include "platform/iscc.h"
#include "platform/text.h"
#include "script/iss_importer.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

class TransferTest : public testing::SharedMainFrameTest {
 protected:
  void SetUp() override { compilers_nowhere(); }
  void TearDown() override {
    env.clear();
    testing::pump_events();  // what a test's edits posted arrives now, not in the next test
    frame->project = Project();
    frame->_load();
  }

  // The compiler is looked for only where the test puts one: on the search path `path_dir`,
  // or in the wine prefix `wine_prefix`.
  void compilers_nowhere(const fs::path& path_dir = {}, const fs::path& wine_prefix = {}) {
    env.clear();
    env.push_back(std::make_unique<testing::ScopedEnv>(
        "PATH", path_dir.empty() ? (empty.host() / "bin").string() : path_dir.string()));
    env.push_back(std::make_unique<testing::ScopedEnv>("ProgramFiles(x86)", std::nullopt));
    env.push_back(std::make_unique<testing::ScopedEnv>("ProgramFiles", std::nullopt));
    env.push_back(std::make_unique<testing::ScopedEnv>(
        "WINEPREFIX", wine_prefix.empty() ? empty.host().string() : wine_prefix.string()));
  }

  // Shows `project` in the pages and collects it back, as a save does.
  Project round_trip(const Project& project) {
    frame->project = project;
    frame->_load();
    testing::pump_events();
    EXPECT_FALSE(frame->dirty) << "the loaded project counts as changed";
    frame->_collect();
    return frame->project;
  }

  // The fields where `actual` and `expected` differ, with both values.
  static std::string differences(const Project& actual, const Project& expected) {
    const auto a = actual.to_dict(), e = expected.to_dict();
    std::string out;
    for (const auto& [key, value] : e.items())
      if (a[key] != value) out += key + ": " + a[key].dump() + " instead of " + value.dump() + "\n";
    return out;
  }

  // What a round trip must give back for `project`: the text rows stripped, a drop-down value
  // that is one of its items in the item's spelling, the compiler the proposal when the project
  // names none; every other field as it was.
  Project expected_after_round_trip(Project project) {
    for (const auto& field : Project::fields()) {
      wxWindow* control = frame->_control_of_field(field.name);
      auto* member = std::get_if<std::string Project::*>(&field.member);
      if (!control || !member) continue;
      std::string& value = project.*(*member);
      auto* drop_down = dynamic_cast<wxChoice*>(control);
      if (drop_down && !dynamic_cast<wxComboBox*>(control)) {
        const int item = drop_down->FindString(wxString::FromUTF8(value));
        if (!value.empty() && item != wxNOT_FOUND)
          value = drop_down->GetString(static_cast<unsigned>(item)).utf8_string();
      } else {
        value = trim(value);
      }
    }
    if (project.iscc_path.empty()) project.iscc_path = find_iscc();
    return project;
  }

  testing::TempDir empty;
  std::vector<std::unique_ptr<testing::ScopedEnv>> env;
};

// Every row's field and control, in one table: the lookup the validation cursor uses to reach
// the control of an issue's field.
TEST_F(TransferTest, EachFieldHasItsControlAndTheOthersHaveNone) {
  MainFrame* f = frame;
  const std::pair<const char*, wxWindow*> rows[] = {
      {"app_name", f->app_name}, {"app_version", f->app_version}, {"app_id", f->app_id},
      {"project_notes", f->project_notes}, {"publisher", f->publisher},
      {"publisher_url", f->publisher_url}, {"support_url", f->support_url},
      {"default_dir", f->default_dir}, {"default_group", f->default_group},
      {"main_executable", f->main_exe}, {"architectures_allowed", f->arch_allowed},
      {"architectures_install_mode", f->arch_mode}, {"min_version", f->min_version},
      {"setup_icon_file", f->setup_icon}, {"wizard_image_file", f->wizard_image},
      {"wizard_small_image_file", f->wizard_small}, {"license_file", f->license_file},
      {"info_before_file", f->info_before}, {"info_after_file", f->info_after},
      {"installer_launch_sound", f->installer_launch_sound},
      {"installer_complete_sound", f->installer_complete_sound}, {"iscc_path", f->iscc},
      {"output_dir", f->output_dir}, {"output_base_filename", f->output_name},
      {"compression_threads", f->compression_threads}, {"preprocessor_defines", f->defines},
      {"script_defines", f->script_defines}, {"sign_tool_name", f->sign_name},
      {"sign_command", f->sign_command}, {"custom_setup_directives", f->custom_setup},
      {"custom_iss_sections", f->custom_sections}, {"code_section", f->code_section},
      {"privileges", f->privileges}, {"wizard_style", f->wizard_style},
      {"disable_program_group_page", f->disable_group}, {"build_profile", f->profile},
      {"compression", f->compression}, {"uninstallable", f->uninstallable},
      {"close_applications", f->close_apps}, {"restart_applications", f->restart_apps},
      {"disable_ready_page", f->disable_ready}, {"allow_no_icons", f->allow_no_icons},
      {"solid_compression", f->solid}, {"disk_spanning", f->disk_spanning},
      {"use_setup_ldr", f->use_setup_ldr}, {"verbose_build", f->verbose},
      {"sign_enabled", f->sign_enabled}, {"signed_uninstaller", f->sign_uninstaller},
      {"sign_retry_count", f->sign_retries}, {"sign_retry_delay", f->sign_delay},
  };
  std::set<std::string> carried;
  for (const auto& [field, control] : rows) {
    ASSERT_NE(control, nullptr) << field;
    EXPECT_EQ(frame->_control_of_field(field), control) << field;
    carried.insert(field);
  }
  EXPECT_EQ(carried.size(), 50u);
  for (const auto name : field_names<Project>())
    if (!carried.contains(std::string(name))) {
      EXPECT_EQ(frame->_control_of_field(name), nullptr) << name;
    }
  EXPECT_EQ(frame->_control_of_field("no_such_field"), nullptr);
}

TEST_F(TransferTest, TheDefaultProjectComesBackWhole) {
  const Project project;
  const Project back = round_trip(project);
  EXPECT_EQ(differences(back, project), "");
  EXPECT_EQ(frame->app_name->GetValue(), "My Application");
  EXPECT_EQ(frame->arch_allowed->GetValue(), "x64compatible");
  EXPECT_EQ(frame->profile->GetStringSelection(), "Release");
  EXPECT_EQ(frame->sign_retries->GetValue(), "2");
  EXPECT_TRUE(frame->solid->GetValue());
}

// Every carried field away from its default, in non-ASCII text where it is text; the fields no
// control carries and the entry lists pass through untouched.
TEST_F(TransferTest, AProjectUsingEveryFieldComesBackWhole) {
  Project project;
  int n = 0;
  for (const auto& field : Project::fields()) {
    ++n;
    visit_field(project, field, [&](auto& value) {
      using T = std::decay_t<decltype(value)>;
      if constexpr (std::is_same_v<T, bool>) value = !value;
      else if constexpr (std::is_same_v<T, std::int64_t>) value = -40 + n;
      else if constexpr (std::is_same_v<T, std::string>)
        value = "Grüße ñ 日本 " + std::string(field.name) + " {app}\\x";
    });
  }
  project.architectures_allowed = "arm64 x64os";
  project.architectures_install_mode = "x64compatible win64";
  project.script_defines = "#define Größe \"näh\"\n#define private Zähler 3";
  project.code_section = "procedure A;\nbegin\n  // ü\nend;";
  project.custom_setup_directives = "Ünïcode=yes\nDisableWelcomePage=no";
  project.privileges = "lowest";
  project.wizard_style = "classic";
  project.disable_program_group_page = "no";
  project.build_profile = "Signed Release";
  project.compression = "bzip";
  project.files = {FileEntry{.source = "ä.exe"}, FileEntry{.source = "b"}};
  project.languages.clear();
  project.preserved_section_lines["Messages"] = {"Wörd=1"};

  const Project back = round_trip(project);
  EXPECT_EQ(differences(back, project), "");
  EXPECT_EQ(frame->app_name->GetValue(), wxString::FromUTF8(project.app_name));
}

TEST_F(TransferTest, TextIsShownAsItIsAndCollectedStripped) {
  Project project;
  project.app_name = "  Spaced  ";
  project.code_section = "\n\nbegin\nend;\n\n";
  project.script_defines = "#define A 1\n";
  project.min_version = "\t6.1sp1 ";
  frame->project = project;
  frame->_load();
  EXPECT_EQ(frame->app_name->GetValue(), "  Spaced  ");
  EXPECT_EQ(frame->code_section->GetValue(), "\n\nbegin\nend;\n\n");
  EXPECT_EQ(frame->min_version->GetValue(), "\t6.1sp1 ");
  frame->_collect();
  EXPECT_EQ(frame->project.app_name, "Spaced");
  EXPECT_EQ(frame->project.code_section, "begin\nend;");
  EXPECT_EQ(frame->project.script_defines, "#define A 1");
  EXPECT_EQ(frame->project.min_version, "6.1sp1");
}

// A choice value the list does not hold stays the project's value: shown as an extra item,
// selected, collected unchanged, and gone again with the next project. The list's own values
// are matched without regard to case and come back in the list's spelling.
TEST_F(TransferTest, ChoiceValuesTheListDoesNotHoldAreKept) {
  const struct {
    std::string Project::*field;
    wxChoice* MainFrame::*control;
    const char* value;
    const char* collected;
    unsigned items;  // the list's own
  } cases[] = {
      {&Project::compression, &MainFrame::compression, "lzma2/ultra64", "lzma2/ultra64", 4},
      {&Project::compression, &MainFrame::compression, "zip/9", "zip/9", 4},
      {&Project::privileges, &MainFrame::privileges, "none", "none", 2},
      {&Project::disable_program_group_page, &MainFrame::disable_group, "true", "true", 3},
      {&Project::wizard_style, &MainFrame::wizard_style, "modern dynamic", "modern dynamic", 2},
      {&Project::build_profile, &MainFrame::profile, "Nightly", "Nightly", 3},
      {&Project::wizard_style, &MainFrame::wizard_style, "Classic", "classic", 2},
      {&Project::privileges, &MainFrame::privileges, "", "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    wxChoice* choice = frame->*c.control;
    Project project;
    project.*c.field = c.value;
    frame->project = project;
    frame->_load();
    const bool own = std::string(c.collected) != c.value || !*c.value;
    EXPECT_EQ(choice->GetCount(), c.items + (own ? 0 : 1));
    EXPECT_EQ(choice->GetStringSelection(), wxString::FromUTF8(c.collected));
    frame->_collect();
    EXPECT_EQ(frame->project.*c.field, c.collected);

    // The next project takes the extra item away.
    frame->project = Project();
    frame->_load();
    EXPECT_EQ(choice->GetCount(), c.items);
    EXPECT_EQ(choice->GetStringSelection(), wxString::FromUTF8(Project().*c.field));
  }
  testing::pump_events();
  EXPECT_FALSE(frame->dirty);
}

// The two retry numbers are read together: the first text that is no whole number ends the
// reading, silently; the other rows are collected all the same.
TEST_F(TransferTest, RetryNumbersAreReadUntilTheFirstThatIsNoNumber) {
  const struct {
    const char* count;
    const char* delay;
    std::int64_t stored_count;
    std::int64_t stored_delay;
  } cases[] = {
      {"abc", "900", 2, 500}, {"3", "x", 3, 500}, {" 7 ", "\t250\n", 7, 250},
      {"-1", "+40", -1, 40},  {"", "100", 2, 500}, {"1.5", "1", 2, 500},
  };
  for (const auto& c : cases) {
    frame->project = Project();
    frame->_load();
    frame->sign_retries->ChangeValue(c.count);
    frame->sign_delay->ChangeValue(c.delay);
    frame->app_name->ChangeValue("Collected");
    frame->_collect();
    EXPECT_EQ(frame->project.sign_retry_count, c.stored_count) << c.count << " / " << c.delay;
    EXPECT_EQ(frame->project.sign_retry_delay, c.stored_delay) << c.count << " / " << c.delay;
    EXPECT_EQ(frame->project.app_name, "Collected");
  }
}

TEST_F(TransferTest, TheCompilerFieldProposesACompilerWhenTheProjectNamesNone) {
  testing::TempDir machine;
  const fs::path wine = machine.host() / "wine";
  const fs::path on_path = machine.host() / "bin";
  const fs::path in_wine = wine / "drive_c" / "Program Files (x86)" / "Inno Setup 6" / "ISCC.exe";
  testing::write_file(in_wine, "");
  testing::write_file(on_path / "ISCC.exe", "");
  const struct {
    const char* what;
    fs::path path_dir, prefix;
    std::string shown;
  } cases[] = {
      {"none anywhere", {}, {}, ""},
      {"inside wine, as a Windows path", {}, wine, from_host(in_wine)},
      {"the search path first", on_path, wine, from_host(on_path / "ISCC.exe")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    compilers_nowhere(c.path_dir, c.prefix);
    frame->project = Project();
    frame->dirty = true;
    frame->_load();
    testing::pump_events();
    EXPECT_EQ(frame->iscc->GetValue(), wxString::FromUTF8(c.shown));
    EXPECT_FALSE(frame->dirty);
    EXPECT_EQ(frame->project.iscc_path, "");  // until collected
    frame->_collect();
    EXPECT_EQ(frame->project.iscc_path, c.shown);
  }

  // A project's own compiler is shown as it is, found or not.
  Project project;
  project.iscc_path = "C:\\Missing\\ISCC.exe";
  frame->project = project;
  frame->_load();
  EXPECT_EQ(frame->iscc->GetValue(), "C:\\Missing\\ISCC.exe");
}

// Loading redraws the entry lists but changes none, and marks nothing; the multi-value and
// #define editors fill without telling the window either.
TEST_F(TransferTest, LoadingMarksNothingAndLeavesTheEntryListsAlone) {
  Project project;
  project.architectures_allowed = "x86compatible arm64 custom";
  project.architectures_install_mode = "";
  project.script_defines = "#define A \"1\"\n#define B 2\nnot a define";
  project.run = {RunEntry{.filename = "a.exe"}, RunEntry{.filename = "b.exe"}};
  frame->project = project;
  frame->dirty = true;
  frame->_load();
  testing::pump_events();
  EXPECT_FALSE(frame->dirty);
  EXPECT_EQ(frame->GetTitle(), "Untitled - Vellumark 1.0");
  EXPECT_EQ(frame->arch_allowed->custom->GetValue(), "custom");
  EXPECT_EQ(frame->script_defines->entries().size(), 3u);
  ASSERT_EQ(frame->run_list->GetItemCount(), 2);  // the lists show the project loaded
  EXPECT_EQ(frame->run_list->GetItemText(1), "b.exe");
  frame->_collect();
  EXPECT_EQ(frame->project.run, project.run);
  EXPECT_EQ(frame->project.languages, project.languages);
}

// The multi-value and #define editors show a value in their own order and spelling; what they
// show goes into the project only once the user changed it there, so an expression or a
// definition the editor cannot express survives opening and saving.
TEST_F(TransferTest, AnEditorGivesBackTheProjectsTextUntilTheUserChangesIt) {
  Project project;
  project.architectures_install_mode = "x64compatible or arm64";
  project.script_defines =
      "#define Get(URL) Local[0] = URL\n#define A \"1\"\n  #define A \"2\"\n#define   B 3";
  frame->project = project;
  frame->_load();
  EXPECT_EQ(frame->arch_mode->GetValue(), "x64compatible arm64 or");  // as the editor shows it
  frame->_collect();
  frame->_collect();  // again, as autosave then save do
  EXPECT_EQ(frame->project.architectures_install_mode, project.architectures_install_mode);
  EXPECT_EQ(frame->project.script_defines, project.script_defines);

  // Changed by the user: the editor's value is the project's.
  frame->_select_category("Project");
  frame->arch_mode->checks->SetFocus();
  frame->arch_mode->checks->Select(0);
  testing::press(WXK_SPACE);  // unticks x64compatible
  EXPECT_TRUE(frame->dirty);
  frame->script_defines->list->Select(0);
  frame->script_defines->_on_remove();
  testing::pump_events();
  frame->_collect();
  EXPECT_EQ(frame->project.architectures_install_mode, "arm64 or");
  EXPECT_EQ(frame->project.script_defines, frame->script_defines->GetValue());
  EXPECT_EQ(frame->project.script_defines.find("Get"), std::string::npos);
}

// Values longer than their fields edit (an imported AppName of 99,999 letters, a Code line of
// two megabytes) come back whole from the pages and the project file, after the user's keys in
// them and in another field: each such field is read-only and keeps its value.
TEST_F(TransferTest, ValuesTooLongForTheirFieldsComeBackWholeThroughEditsAndASave) {
  std::string line;
  while (line.size() < 2'000'000) line += "Result := Result + IntToStr(I); ";
  line = trim(line);
  std::string accented;
  for (int i = 0; i < 40000; ++i) accented += "\xc3\xa9";
  Project project;
  project.app_name = std::string(99999, 'x');
  project.min_version = accented;
  project.architectures_allowed = "x64compatible " + std::string(70000, 'y');
  project.project_notes = "Notes\n" + line;
  project.code_section = "begin\n" + line + "\nend;";
  frame->project = project;
  frame->_load();
  const std::pair<const char*, wxWindow*> keeping[] = {
      {"app_name", frame->app_name}, {"min_version", frame->min_version},
      {"architectures_allowed", frame->arch_allowed->custom},
      {"project_notes", frame->project_notes}, {"code_section", frame->code_section}};
  for (const auto& [field, control] : keeping)
    EXPECT_FALSE(dynamic_cast<wxTextEntry*>(control)->IsEditable()) << field;

  frame->_focus_on_page(frame->app_name);
  frame->app_name->SetInsertionPointEnd();
  testing::press(WXK_BACK);
  testing::press('z');
  frame->_focus_on_page(frame->publisher);
  frame->publisher->SetInsertionPointEnd();
  testing::press('q');
  EXPECT_TRUE(frame->dirty) << "the key in the publisher field did not arrive";

  const std::string path = sandbox->win("long values.json");
  ASSERT_TRUE(frame->_save_project_file(path, false));
  const Project saved = Project::load(path);
  EXPECT_EQ(saved.publisher, project.publisher + "q");
  for (const auto& [field, control] : keeping) {
    const auto& info = *find_field<Project>(field);
    const auto member = std::get<std::string Project::*>(info.member);
    // Compared whole, told by their sizes: a failure would print megabytes.
    EXPECT_TRUE(saved.*member == project.*member)
        << field << " is " << (saved.*member).size() << " bytes, not " << (project.*member).size();
  }
}

// Every real script imported, shown, collected, saved and opened again gives back what the
// import made of it: nothing the script said is lost on the way through the pages.
TEST_F(TransferTest, EveryRealScriptSurvivesThePagesAndTheProjectFile) {
  const auto shared = testing::shared_dir();
  if (!shared || !fs::is_directory(*shared / "corpus" / "iss"))
    GTEST_SKIP() << "the shared corpus of real scripts is not here";
  int count = 0;
  for (const auto& item : fs::directory_iterator(*shared / "corpus" / "iss")) {
    if (item.path().extension() != ".iss") continue;
    ++count;
    SCOPED_TRACE(item.path().filename().string());
    const Project imported = import_iss(from_host(item.path())).first;
    round_trip(imported);
    const std::string file = sandbox->win("corpus.json");
    frame->project.save(file);
    EXPECT_EQ(differences(Project::load(file), expected_after_round_trip(imported)), "");
  }
  EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace vellumark
