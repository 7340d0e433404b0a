// Files found as the compiler finds them on a system that tells letter case apart: each name
// along a path matched whatever its case, the entry spelt as the name first, else the first the
// folder lists; the others noted; nothing where nothing is; the system's reason where it cannot
// tell.
#include "platform/file_lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "platform/errors.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using testing::TempDir;

TEST(SameNameAnyCase, AsWindowsComparesNames) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"Defaults.iss", "defaults.ISS", true}, {"a.iss", "a.is", false}, {"a.iss", "b.iss", false},
      {"\xC3\x84rger.txt", "\xC3\xA4RGER.TXT", true},        // Ärger, äRGER
      {"stra\xC3\x9F" "e", "STRASSE", false},                 // a sharp s is no two letters
      {"\xCE\xA3\xCE\xBF", "\xCF\x83\xCE\x9F", true},         // Σο, σΟ
      {"a\xFF", "A\xFF", false}, {"a\xFF", "a\xFF", true},   // bytes that are no text match only so
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_name_any_case(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(same_name_any_case(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

TEST(PathFinder, FindsEachNameWhateverItsCase) {
  TempDir tmp;
  testing::write_file(tmp.host() / "inc/defaults.iss", "d");
  testing::write_file(tmp.host() / "Setup.iss", "s");
  PathFinder finder;
  const struct {
    std::string asked;
    std::string found;  // empty: nothing there
  } cases[] = {
      {tmp.win("inc\\defaults.iss"), tmp.win("inc\\defaults.iss")},
      {tmp.win("INC\\Defaults.ISS"), tmp.win("inc\\defaults.iss")},
      {tmp.win("Inc"), tmp.win("inc")},
      {tmp.win("setup.iss"), tmp.win("Setup.iss")},
      {tmp.win("inc\\..\\SETUP.iss"), tmp.win("Setup.iss")},
      {tmp.win("inc\\missing.iss"), ""},
      {tmp.win("Setup.iss\\inside"), ""},  // a file where a folder should be
      {"C:\\Windows\\win.ini", ""},         // a drive the host lacks
      {tmp.win("a") + std::string(1, '\0'), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    const auto found = finder.find(c.asked);
    EXPECT_EQ(found ? found->path : "", c.found);
  }
  // A name relative to a folder found already.
  const auto relative = finder.find_in(tmp.win(), "INC\\DEFAULTS.iss");
  ASSERT_TRUE(relative);
  EXPECT_EQ(relative->path, tmp.win("inc\\defaults.iss"));
  EXPECT_TRUE(relative->alike.empty());
}

// Where a folder holds several entries that a name matches, the one spelt as the name is taken,
// else the first the folder lists, as wine takes it; the others are noted, for the names below
// the folder given only.
TEST(PathFinder, NamesThatMatchSeveralEntries) {
  TempDir tmp;
  for (const char* name : {"lib/aa.iss", "lib/AA.iss", "lib/Aa.iss", "LIB/x.iss", "Lib/x.iss"})
    testing::write_file(tmp.host() / name, name);
  PathFinder finder;
  const auto exact = finder.find_in(tmp.win(), "lib\\AA.iss");
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->path, tmp.win("lib\\AA.iss"));
  EXPECT_THAT(exact->alike, UnorderedElementsAre(tmp.win("LIB"), tmp.win("Lib"),
                                                 tmp.win("lib\\aa.iss"), tmp.win("lib\\Aa.iss")));
  // Spelt as none of them: the first the folder lists.
  std::string first;
  for (const auto& entry : fs::directory_iterator(tmp.host() / "lib"))
    if (first.empty()) first = entry.path().filename().string();
  const auto listed = finder.find_in(tmp.win("lib"), "aA.iss");
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->path, tmp.win("lib\\" + first));
  EXPECT_EQ(listed->alike.size(), 2u);
  // The folder given is taken as it is: its own spelling has no others noted.
  EXPECT_THAT(finder.find_in(tmp.win("lib"), "AA.iss")->alike,
              UnorderedElementsAre(tmp.win("lib\\aa.iss"), tmp.win("lib\\Aa.iss")));
}

// A link to nothing is nothing; a link loop, or a folder this user may not search, is something
// the system cannot tell, and it says why.
TEST(PathFinder, WhereTheSystemCannotTellItsReasonIsGiven) {
  TempDir tmp;
  fs::create_symlink("nowhere.iss", tmp.host() / "dangling.iss");
  fs::create_symlink("loop.iss", tmp.host() / "loop.iss");
  PathFinder finder;
  EXPECT_FALSE(finder.find(tmp.win("dangling.iss")));
  EXPECT_FALSE(finder.find(tmp.win("DANGLING.iss")));
  try {
    finder.find(tmp.win("Loop.iss"));
    ADD_FAILURE() << "a link loop was found";
  } catch (const OsError& error) {
    EXPECT_STREQ(error.what(), ("Could not look at " + tmp.win("Loop.iss") +
                                ": Too many levels of symbolic links")
                                   .c_str());
  }

  // The superuser searches any folder, so the lookup is made by a child that has given that up.
  testing::write_file(tmp.host() / "locked/inside.iss", "x");
  fs::permissions(tmp.host(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
  fs::permissions(tmp.host() / "locked", fs::perms::owner_all);
  // What the child says comes back as the message of what it throws.
  const std::string said = testing::failure_in_child([&] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      throw std::runtime_error("no unprivileged user");
    if (PathFinder().find(tmp.win("locked\\inside.iss"))) throw std::runtime_error("found");
  });
  fs::permissions(tmp.host() / "locked", fs::perms::all, fs::perm_options::add);
  if (said == "no unprivileged user") GTEST_SKIP() << "no unprivileged user to look as";
  EXPECT_EQ(said, "Could not look at " + tmp.win("locked\\inside.iss") + ": Permission denied");
}

}  // namespace
}  // namespace vellumark
