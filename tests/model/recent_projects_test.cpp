/*
 * Tests normalize_recent_projects, which cleans a list of recently opened project paths. It drops
 * blank, missing and unresolvable entries, turns each kept path into backslash form, removes
 * repeats that differ only in case while keeping the first one, and cuts the list to a limit. One
 * overload takes strings; another takes the JSON value read from settings.
 */
#include "model/recent_projects.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/errors.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(RecentProjects, DropsBlanksMissingFilesAndRepeatsKeepingFirstAppearance) {
  TempDir tmp;
  for (const char* name : {"Work/App/app.json", "b.json", "c.json"})
    testing::write_file(tmp.host() / name, "{}");
  std::string forward = tmp.win("Work/App/app.json");
  for (auto& c : forward)
    if (c == '\\') c = '/';
  std::string upper = tmp.win("WORK\\APP\\APP.JSON");

  // Expected result: the forward-slash path comes back with backslashes, the trailing backslash
  // after b.json is removed, the folder is kept because it exists, and the path containing ".."
  // survives as its own entry.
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
  // The input vector is taken by value or const reference and is not reordered or changed.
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
  // Without a limit argument the list is cut to its first 10 entries, in the order given.
  const auto ten = normalize_recent_projects(paths);
  EXPECT_EQ(ten, std::vector<std::string>(paths.begin(), paths.begin() + 10));
  EXPECT_EQ(normalize_recent_projects(paths, 3).size(), 3u);
  EXPECT_TRUE(normalize_recent_projects(paths, 0).empty());
}

TEST(RecentProjects, SettingsValueSkipsBlankElementsAndRefusesOthers) {
  TempDir tmp;
  testing::write_file(tmp.host() / "a.json", "{}");
  // null, false, 0 and "" count as blank and are skipped; any other non-string element, or a value
  // that is not an array, raises BadArgumentError.
  const nlohmann::ordered_json value = {nullptr, false, 0, "", tmp.win("a.json")};
  EXPECT_EQ(normalize_recent_projects(value), std::vector<std::string>{tmp.win("a.json")});
  EXPECT_THROW(normalize_recent_projects(nlohmann::ordered_json{tmp.win("a.json"), 5}),
               BadArgumentError);
  EXPECT_THROW(normalize_recent_projects(nlohmann::ordered_json("a.json")), BadArgumentError);
}

}  // namespace
}  // namespace vellumark
