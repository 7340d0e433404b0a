// Files found as the compiler finds them on Windows, whose names match whatever their letter
// case: the system finds them, and the path found spells each name as its folder does.
#include <gtest/gtest.h>

#include "platform/file_lookup.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

using testing::TempDir;

TEST(WindowsPathFinder, NamesInAnyCaseAreFoundAsTheirFoldersSpellThem) {
  TempDir tmp;
  testing::write_file(tmp.host() / "inc" / "Defaults.iss", "d");
  PathFinder finder;
  const auto found = finder.find_in(tmp.win(), "INC\\defaults.ISS");
  ASSERT_TRUE(found);
  EXPECT_TRUE(same_name_any_case(found->path, tmp.win("inc\\Defaults.iss"))) << found->path;
  EXPECT_EQ(found->path.substr(found->path.size() - 16), "inc\\Defaults.iss");
  EXPECT_TRUE(found->alike.empty());
  EXPECT_FALSE(finder.find(tmp.win("inc\\missing.iss")));
  EXPECT_FALSE(finder.find(tmp.win("inc\\Defaults.iss\\inside")));
}

}  // namespace
}  // namespace vellumark
