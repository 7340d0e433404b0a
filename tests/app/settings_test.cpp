// Interface modes, the preferences write and the window's recent-projects rule.
#include <gtest/gtest.h>
#include <wx/menu.h>

#include <filesystem>

#include "app_fixture.h"
#include "model/storage.h"
#include "platform/host_fs.h"

namespace vellumark {
namespace {

using nlohmann::ordered_json;

// The fixture works on the frame and sandbox that the shared main-frame base provides; SetUp
// deletes the settings file and clears the spoken messages, so every test starts with no
// preferences on disk and nothing said.
class SettingsTest : public testing::SharedMainFrameTest {
 protected:
  void SetUp() override {
    // std::filesystem::remove returns false rather than throwing when the file is absent, so a
    // test that never wrote the file is fine here.
    std::filesystem::remove(settings_host());
    sandbox->clear_spoken();
  }
  // The helpers that touch the file directly go through to_host, while settings() hands the
  // sandbox's own path to read_json.
  std::filesystem::path settings_host() const { return to_host(sandbox->settings_path()); }
  ordered_json settings() const { return read_json(sandbox->settings_path()); }
  void write_settings(const std::string& text) { testing::write_file(settings_host(), text); }
  // Row texts are returned in list order as UTF-8 strings, so whole category lists can be compared
  // with string vectors.
  std::vector<std::string> rows() const {
    std::vector<std::string> texts;
    for (long row = 0; row < frame->category_list->GetItemCount(); ++row)
      texts.push_back(frame->category_list->GetItemText(row).utf8_string());
    return texts;
  }
  bool radio_checked(int id) const { return frame->GetMenuBar()->IsChecked(id); }
};

TEST_F(SettingsTest, AModeListsItsCategoriesShowsTheFirstAndIsRemembered) {
  // The lowercase "advanced" and the empty text both end in Basic, so a mode name must match
  // exactly; Basic shows 6 categories and Advanced 15.
  const struct {
    const char* asked;
    const char* mode;
    size_t rows;
  } cases[] = {{"Advanced", "Advanced", 15}, {"Basic", "Basic", 6}, {"advanced", "Basic", 6},
               {"", "Basic", 6}};
  for (const auto& c : cases) {
    // Selecting "Build" first makes the reset to the first row visible on each pass.
    frame->_select_category("Build");
    frame->_apply_interface_mode(c.asked, false);
    EXPECT_EQ(frame->interface_mode, c.mode) << c.asked;
    EXPECT_EQ(rows().size(), c.rows) << c.asked;
    EXPECT_EQ(frame->_selected_category_index(), 0) << c.asked;
    EXPECT_EQ(frame->category_list->GetFocusedItem(), 0) << c.asked;
    EXPECT_EQ(frame->book->GetSelection(), 0) << c.asked;
    EXPECT_TRUE(radio_checked(c.mode == std::string("Basic") ? frame->ID_BASIC : frame->ID_ADVANCED));
    // The file began absent and no project was remembered, so it holds only the mode and an empty
    // recent list.
    EXPECT_EQ(settings(), (ordered_json{{"mode", c.mode}, {"recent_projects", ordered_json::array()}}));
  }
  // The mode leaves the keyboard focus where it is.
  frame->app_name->SetFocus();
  frame->_apply_interface_mode("Advanced", false);
  EXPECT_EQ(wxWindow::FindFocus(), frame->app_name);
  frame->_apply_interface_mode("Basic", false);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Project", "Appearance", "Files", "Shortcuts",
                                              "Build", "Signing"}));
  // The direct calls with false announced nothing; the menu choices in the next test do.
  EXPECT_TRUE(sandbox->spoken().empty());
}

TEST_F(SettingsTest, ChoosingAModeFromTheViewMenuAppliesItInFullEvenWhenItIsActive) {
  frame->_apply_interface_mode("Advanced", false);
  std::vector<wxWindow*> pages;
  for (size_t i = 0; i < frame->book->GetPageCount(); ++i) pages.push_back(frame->book->GetPage(i));
  // Registry is not among the six Basic rows, so it can only be selected here because Advanced is
  // active; it is page 7.
  ASSERT_TRUE(frame->_select_category("Registry"));
  EXPECT_EQ(frame->book->GetSelection(), 7);

  // The first choice repeats the active mode and Basic is chosen twice, so a choice still resets
  // the page, writes the file and speaks when nothing changes.
  for (int id : {frame->ID_ADVANCED, frame->ID_BASIC, frame->ID_BASIC}) {
    // Deleting the file before each choice shows that every choice writes it again.
    std::filesystem::remove(settings_host());
    // A wxEVT_MENU event carrying the item id reaches the frame's handler as a real menu click
    // would.
    wxCommandEvent choose(wxEVT_MENU, id);
    frame->ProcessWindowEvent(choose);
    EXPECT_EQ(frame->_selected_category_index(), 0);
    EXPECT_EQ(frame->book->GetSelection(), 0);
    EXPECT_TRUE(std::filesystem::exists(settings_host()));
  }
  EXPECT_EQ(sandbox->spoken(),
            (std::vector<std::string>{"Advanced mode.", "Basic mode.", "Basic mode."}));
  // Modes only change the list: the same fifteen pages are there.
  ASSERT_EQ(frame->book->GetPageCount(), pages.size());
  // Pointer equality shows the pages are neither rebuilt nor reordered by a mode change.
  for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(frame->book->GetPage(i), pages[i]);
}

TEST_F(SettingsTest, ThePreferencesKeepTheRecentListAsFoundAndDropOtherKeys) {
  // The recent list holds a number and an empty string to show it is written back exactly as
  // found, while "window" is dropped.
  write_settings(R"({"window": {"x": 1}, "recent_projects": ["a.json", 5, ""], "mode": "Basic"})");
  frame->_apply_interface_mode("Advanced", false);
  // The preferences are written with two-space indents and a final newline, mode first.
  EXPECT_EQ(testing::read_file(settings_host()),
            "{\n  \"mode\": \"Advanced\",\n  \"recent_projects\": [\n    \"a.json\",\n    5,\n"
            "    \"\"\n  ]\n}\n");
}

TEST_F(SettingsTest, AFileThatIsNotAJsonObjectIsNeverOverwritten) {
  const std::string preferences_failed =
      "ERROR root: Could not save preferences to " + sandbox->settings_path() + "\n";
  const std::string recent_failed =
      "ERROR root: Could not update recent projects in " + sandbox->settings_path() + "\n";
  // One input is valid JSON but an array and the other does not parse; both are left byte for
  // byte.
  for (const char* text : {"[1, 2]", "{ broken"}) {
    write_settings(text);
    // Only the log written after this point is searched, so messages from the earlier pass do not
    // count for this one.
    const size_t log_before = sandbox->log().size();
    frame->_apply_interface_mode("Advanced", false);
    frame->_remember_recent(sandbox->win("a.json"));
    const std::string log = sandbox->log().substr(log_before);
    EXPECT_EQ(testing::read_file(settings_host()), text);
    EXPECT_NE(log.find(preferences_failed), std::string::npos) << text;
    EXPECT_NE(log.find(recent_failed), std::string::npos) << text;
  }
  EXPECT_EQ(frame->interface_mode, "Advanced");  // the window goes on with the mode in memory

  // A recent list that is not a list cannot take a path: the file stays as it is.
  write_settings(R"({"recent_projects": 7})");
  // The file parses as an object but its recent_projects is a number.
  frame->_remember_recent(sandbox->win("a.json"));
  EXPECT_EQ(testing::read_file(settings_host()), R"({"recent_projects": 7})");
  EXPECT_NE(sandbox->log().rfind(recent_failed), std::string::npos);
}

// Applying Basic first sets the mode in memory; the file written next says Advanced, and the
// result shows the in-memory mode replaces it.
TEST_F(SettingsTest, RememberingPutsThePathFirstOnceAndKeepsTenAndEveryOtherKey) {
  frame->_apply_interface_mode("Basic", false);
  write_settings(R"({"mode": "Advanced", "recent_projects": [3], "window": "kept"})");
  // Worked through: after p9 the list is p9 to p1 then 3, ten entries; p10 pushes 3 off the end
  // and p11 pushes p1 off.
  for (int i = 1; i <= 11; ++i) frame->_remember_recent("Z:\\p" + std::to_string(i) + ".json");
  // p5 is already present, so it moves to the front instead of being added, and the list stays at
  // ten.
  frame->_remember_recent("Z:\\p5.json");
  frame->_remember_recent("Z:\\P5.json");  // the same project, in one place
  const ordered_json expected = {
      {"mode", "Basic"},
      {"recent_projects",
       {"Z:\\P5.json", "Z:\\p11.json", "Z:\\p10.json", "Z:\\p9.json", "Z:\\p8.json",
        "Z:\\p7.json", "Z:\\p6.json", "Z:\\p4.json", "Z:\\p3.json", "Z:\\p2.json"}},
      {"window", "kept"}};
  EXPECT_EQ(settings(), expected);

  std::filesystem::remove(settings_host());
  // With no file, remembering creates one with the mode and a one-entry list.
  frame->_remember_recent("Z:\\first.json");
  EXPECT_EQ(settings(), (ordered_json{{"mode", "Basic"}, {"recent_projects", {"Z:\\first.json"}}}));
  // An entry that is not text never equals a path and stays.
  write_settings(R"({"recent_projects": [3, "Z:\\first.json"]})");
  // Only text entries are compared with the path, so the number 3 stays and ends up after the
  // moved path.
  frame->_remember_recent("Z:\\first.json");
  EXPECT_EQ(settings()["recent_projects"], (ordered_json{"Z:\\first.json", 3}));
}

TEST(SettingsWithoutFileTest, WithoutASettingsPathNothingIsWrittenAndModesStillWork) {
  testing::AppSandbox sandbox;
  // The frame is built with no config path at all, unlike the fixture's shared frame.
  MainFrame* frame = new MainFrame({.config_path = std::nullopt});
  testing::show_active(frame);
  wxCommandEvent advanced(wxEVT_MENU, frame->ID_ADVANCED);
  frame->ProcessWindowEvent(advanced);
  frame->_remember_recent(sandbox.win("a.json"));
  EXPECT_EQ(frame->interface_mode, "Advanced");
  // "Ready." is spoken on showing and "Advanced mode." for the menu choice.
  EXPECT_EQ(sandbox.spoken(), (std::vector<std::string>{"Ready.", "Advanced mode."}));
  EXPECT_FALSE(path_exists(sandbox.settings_path()));
  testing::close_main_frame(frame);
}

TEST(SettingsWithoutFileTest, AFolderThatCannotBeMadeIsLogged) {
  testing::AppSandbox sandbox;
  // A plain file named "file" stands where the settings folder would be, so that folder cannot be
  // created.
  testing::write_file(sandbox.host("file"), "x");
  const std::string unreachable = sandbox.win("file\\settings.json");
  MainFrame* frame = testing::open_main_frame(sandbox, {.config_path = unreachable});
  frame->_remember_recent(sandbox.win("a.json"));
  // Both failures are looked up in the log gathered since the sandbox was made.
  const std::string log = sandbox.log();
  EXPECT_NE(log.find("ERROR root: Could not save preferences to " + unreachable + "\n"),
            std::string::npos);
  EXPECT_NE(log.find("ERROR root: Could not update recent projects in " + unreachable + "\n"),
            std::string::npos);
  testing::close_main_frame(frame);
}

}  // namespace
}  // namespace vellumark
