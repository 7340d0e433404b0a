/*
 * These tests cover the list of recent projects and the mode kept in the settings JSON.
 * normalize_recent_projects cleans a list of paths, recent_projects reads the offered list from
 * settings, and recent_with puts one path first. remember_recent_project, forget_recent_project
 * and save_mode write the settings file, which read_json and read_settings read back. Paths are
 * built with TempDir, where win gives the Windows spelling and host gives the real location.
 */
#include "model/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "model/storage.h"
#include "platform/errors.h"
#include "platform/win_path.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using testing::TempDir;

// A path survives only if something exists there, so the files are made first; a folder counts as
// well.
TEST(RecentProjects, DropsBlanksMissingFilesAndRepeatsKeepingFirstAppearance) {
  TempDir tmp;
  for (const char* name : {"Work/App/app.json", "b.json", "c.json"})
    testing::write_file(tmp.host() / name, "{}");
  std::string forward = tmp.win("Work/App/app.json");
  for (auto& c : forward)
    if (c == '\\') c = '/';
  std::string upper = tmp.win("WORK\\APP\\APP.JSON");

  // Traced, the expected result takes forward (normalized), c.json, the ".." spelling, b.json
  // without its trailing separator, and Work. It drops the blank, gone.json, the upper-case
  // repeat, the NUL name and the second c.json.
  const std::vector<std::string> paths = {
      "",
      forward,               // kept in normal form
      tmp.win("gone.json"),  // deleted: dropped
      tmp.win("c.json"),
      upper,                                    // repeat of the first, other case
      tmp.win("Work\\App\\..\\App\\app.json"),  // ".." is not collapsed: another key
      tmp.win("b.json") + "\\",
      tmp.win("Work"),  // a folder exists too
      tmp.win("c.json") + std::string(1, '\0') + "x",  // no file has such a name
      tmp.win("c.json"),
  };
  const std::vector<std::string> before = paths;
  EXPECT_EQ(normalize_recent_projects(paths),
            (std::vector<std::string>{tmp.win("Work\\App\\app.json"), tmp.win("c.json"),
                                      tmp.win("Work\\App\\..\\App\\app.json"), tmp.win("b.json"),
                                      tmp.win("Work")}));
  // The argument is taken by const reference or copied, so the caller's vector is left as it was.
  EXPECT_EQ(paths, before);
  EXPECT_TRUE(normalize_recent_projects(std::vector<std::string>{}).empty());
}

TEST(RecentProjects, CutsTheListToItsLimit) {
  TempDir tmp;
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "p" + std::to_string(i) + ".json";
    testing::write_file(tmp.host() / name, "{}");
    paths.push_back(tmp.win(name));
  }
  const auto ten = normalize_recent_projects(paths);
  EXPECT_EQ(ten, std::vector<std::string>(paths.begin(), paths.begin() + RECENT_LIMIT));
  // An explicit limit overrides RECENT_LIMIT, and a limit of 0 gives an empty list rather than an
  // error.
  EXPECT_EQ(normalize_recent_projects(paths, 3).size(), 3u);
  EXPECT_TRUE(normalize_recent_projects(paths, 0).empty());
}

// A hand-edited list: what is not a path is left out, the paths that are there are offered.
TEST(RecentProjects, TheOfferedListTakesThePathsOfWhateverTheFileHolds) {
  TempDir tmp;
  testing::write_file(tmp.host() / "a.json", "{}");
  const std::string a = tmp.win("a.json");
  // Only string entries of an array count, and each must still exist. A bare string or a number
  // gives nothing, as does a missing key.
  const struct {
    Json recent;
    std::vector<std::string> offered;
  } cases[] = {
      {Json{nullptr, false, 0, "", a}, {a}},
      {Json{a, 5, Json::object({{"x", 1}})}, {a}},
      {Json(a), {}},
      {Json(7), {}},
      {Json::array(), {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(recent_projects(Json{{"recent_projects", c.recent}}, tmp.win("settings.json")),
              c.offered)
        << c.recent.dump();
  EXPECT_TRUE(recent_projects(Json::object(), tmp.win("settings.json")).empty());
}

// Writing, showing and forgetting go by one key: one project takes one place whatever its
// spellings, and the list never holds more than its limit.
TEST(RecentProjects, WritingPutsThePathFirstOncePerProjectAndKeepsTheLimit) {
  // Entries are matched by a key that ignores case and separators. The new spelling replaces the
  // old one, and repeats already present collapse to their first place. Entries that are not text
  // keep their order behind the new path.
  const struct {
    const char* what;
    Json before;
    std::string path;
    Json after;
  } cases[] = {
      {"first", Json::array(), "Z:\\a.json", {"Z:\\a.json"}},
      {"again", {"Z:\\a.json", "Z:\\b.json"}, "Z:\\b.json", {"Z:\\b.json", "Z:\\a.json"}},
      {"other case", {"Z:\\a.json", "Z:\\B.json"}, "z:\\b.JSON", {"z:\\b.JSON", "Z:\\a.json"}},
      {"other separators", {"Z:/data/a.json"}, "Z:\\data\\a.json", {"Z:\\data\\a.json"}},
      {"repeats already there", {"Z:\\a.json", "Z:\\b.json", "z:\\A.JSON", "Z:\\b.json"},
       "Z:\\c.json", {"Z:\\c.json", "Z:\\a.json", "Z:\\b.json"}},
      {"not text stays", {3, "Z:\\a.json", nullptr}, "Z:\\a.json", {"Z:\\a.json", 3, nullptr}},
  };
  for (const auto& c : cases) EXPECT_EQ(recent_with(c.before, c.path), c.after) << c.what;

  Json recent = Json::array();
  // Twelve writes leave p12 first down to p3 last. Ten entries remain, which is what RECENT_LIMIT
  // must equal here.
  for (int i = 1; i <= 12; ++i) recent = recent_with(recent, "Z:\\p" + std::to_string(i) + ".json");
  ASSERT_EQ(recent.size(), RECENT_LIMIT);
  EXPECT_EQ(recent.front(), "Z:\\p12.json");
  EXPECT_EQ(recent.back(), "Z:\\p3.json");
  // A list that is not an array is refused with an exception and not quietly replaced.
  EXPECT_THROW(recent_with(Json(7), "Z:\\a.json"), BadArgumentError);
}

TEST(RecentProjects, EveryRouteThroughTheFileKeepsOnePlacePerProject) {
  TempDir tmp;
  const std::string settings = tmp.win("data\\settings.json");
  for (const char* name : {"a.json", "b.json"}) testing::write_file(tmp.host() / name, "{}");
  const std::string a = tmp.win("a.json");
  const std::string b = tmp.win("b.json");
  // Another spelling of the same file on any system: drive letter and separators.
  std::string a_other = a;
  a_other[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(a[0])));
  std::replace(a_other.begin(), a_other.end(), '\\', '/');

  remember_recent_project(settings, a, "Advanced");
  remember_recent_project(settings, b, "Advanced");
  remember_recent_project(settings, a_other, "Basic");
  // The file keeps a_other exactly as given, while recent_projects returns its normalized form.
  // The mode is the one from the last call.
  EXPECT_EQ(read_json(settings),
            (Json{{"mode", "Basic"}, {"recent_projects", {a_other, b}}}));
  EXPECT_EQ(recent_projects(read_settings(settings), settings),
            (std::vector<std::string>{normalize_win_path(a_other), b}));

  // Forgetting a removes the a_other entry because both spellings share one key.
  forget_recent_project(settings, a);
  EXPECT_EQ(read_json(settings)["recent_projects"], Json{b});

  // The mode is written with the list kept as found; other keys go.
  atomic_write_json(settings, {{"window", 1}, {"recent_projects", {b, 5}}});
  // save_mode rewrites the file with only mode and recent_projects. It drops window and leaves the
  // list, the 5 included, unnormalized.
  save_mode(settings, "Advanced");
  EXPECT_EQ(read_json(settings), (Json{{"mode", "Advanced"}, {"recent_projects", {b, 5}}}));
  EXPECT_EQ(settings_mode(read_settings(settings)), "Advanced");
  // A mode that is not a string falls back to the default passed in.
  EXPECT_EQ(settings_mode(Json{{"mode", 5}}, "Advanced"), "Advanced");
  // A missing file gives the defaults with the given mode and an empty list.
  EXPECT_EQ(read_settings(tmp.win("none.json"), "Advanced"),
            (Json{{"mode", "Advanced"}, {"recent_projects", Json::array()}}));
}

}  // namespace
}  // namespace vellumark
