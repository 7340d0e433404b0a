#include "platform/file_io.h"
#include "platform/host_fs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/errors.h"
#include "platform/win_path.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(HostPaths, DriveZIsTheHostRoot) {
  EXPECT_EQ(to_host("Z:\\home\\u\\a.txt"), fs::path("/home/u/a.txt"));
  EXPECT_EQ(to_host("z:/"), fs::path("/"));
  EXPECT_EQ(to_host("sub\\a.txt"), fs::path("sub/a.txt"));
  EXPECT_EQ(from_host("/home/u/a.txt"), "Z:\\home\\u\\a.txt");
  EXPECT_EQ(from_host("/"), "Z:\\");
  EXPECT_EQ(from_host("sub/a.txt"), "sub\\a.txt");
  EXPECT_THROW(to_host("C:\\Work\\a.txt"), OsError);
  EXPECT_THROW(to_host("\\\\server\\share\\a"), OsError);
  EXPECT_TRUE(on_host("Z:\\x"));
  EXPECT_FALSE(on_host("C:\\x"));
}

TEST(HostFs, QueriesAndFolders) {
  TempDir tmp;
  testing::write_file(tmp.host() / "f.txt", "hello");
  EXPECT_TRUE(path_exists(tmp.win("f.txt")));
  EXPECT_TRUE(is_regular_file(tmp.win("f.txt")));
  EXPECT_FALSE(is_directory(tmp.win("f.txt")));
  EXPECT_TRUE(is_directory(tmp.win()));
  EXPECT_FALSE(path_exists(tmp.win("missing")));
  EXPECT_FALSE(path_exists("C:\\Windows"));  // drives other than Z: do not exist here
  EXPECT_EQ(read_regular_file(tmp.win("f.txt")), "hello");
  EXPECT_EQ(file_size(tmp.win("f.txt")), 5u);

  create_directories(tmp.win("a\\b\\c"));
  EXPECT_TRUE(fs::is_directory(tmp.host() / "a/b/c"));
  create_directories(tmp.win("a\\b\\c"));  // existing is fine
  EXPECT_THROW(create_directories(tmp.win("f.txt\\x")), OsError);
  EXPECT_THROW(create_directories(tmp.win("f.txt")), OsError);
  EXPECT_THROW(create_directories("C:\\Work"), OsError);

  copy_file(tmp.win("f.txt"), tmp.win("g.txt"));
  EXPECT_EQ(list_directory(tmp.win()), (std::vector<std::string>{"a", "f.txt", "g.txt"}));
  EXPECT_TRUE(remove_file(tmp.win("g.txt")));
  EXPECT_FALSE(remove_file(tmp.win("g.txt")));
  EXPECT_THROW(read_regular_file(tmp.win("missing")), OsError);
  EXPECT_THROW(read_regular_file(tmp.win("a")), OsError);
}

TEST(HostFs, AnAppendingFileAddsAtTheEndOfWhatIsThere) {
  TempDir tmp;
  testing::write_file(tmp.host() / "a.log", "earlier\n");
  {
    AppendingFile file(tmp.win("a.log"));
    file.append("one\n");
    file.append("");
    file.append("two\n");
  }
  EXPECT_EQ(testing::read_file(tmp.host() / "a.log"), "earlier\none\ntwo\n");
  AppendingFile made(tmp.win("new.log"));
  EXPECT_EQ(testing::read_file(tmp.host() / "new.log"), "");
  EXPECT_THROW(AppendingFile(tmp.win("missing\\x.log")), OsError);
}

TEST(HostFs, ResolveFollowsLinksOfTheExistingPartAndKeepsTheRest) {
  TempDir tmp;
  fs::create_directories(tmp.host() / "real/sub");
  fs::create_directory_symlink(tmp.host() / "real", tmp.host() / "link");
  const std::string real = from_host(fs::canonical(tmp.host() / "real"));
  EXPECT_EQ(resolve_path(tmp.win("link\\sub\\New\\..\\File.txt")), real + "\\sub\\File.txt");
  EXPECT_EQ(resolve_path(tmp.win("link\\.\\Missing\\x.json")), real + "\\Missing\\x.json");
  // Drives the host lacks are only normalised.
  EXPECT_EQ(resolve_path("C:\\Work\\App\\..\\App\\app.json"), "C:\\Work\\App\\app.json");

  const fs::path old = fs::current_path();
  fs::current_path(tmp.host() / "link");
  EXPECT_EQ(resolve_path("sub\\a.json"), real + "\\sub\\a.json");
  EXPECT_EQ(resolve_path(""), real);
  EXPECT_EQ(current_directory(), from_host(fs::current_path()));
  fs::current_path(old);
}

// The output folder of a build, named in a sticky folder that everyone may write, may be a link
// another user made to a folder of this user's. What the program itself resolves keeps such a
// link as written, and what goes through it, making folders or removing a file (Clean), is
// refused, so that nothing of the victim's folder is touched; the user's own link is gone
// through as ever.
TEST(HostFs, AFolderLinkAnotherUserMadeWhereOthersMayWriteIsNotGoneThrough) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a link to another user";
  TempDir tmp;
  fs::create_directories(tmp.host() / "victim");
  fs::create_directories(tmp.host() / "shared");
  fs::permissions(tmp.host() / "shared", fs::perms(01777));
  constexpr uid_t kOtherUser = 65534;
  for (const uid_t owner : {kOtherUser, geteuid()}) {
    const bool foreign = owner != geteuid();
    SCOPED_TRACE(foreign ? "another user's link" : "the user's own link");
    const fs::path link = tmp.host() / "shared" / (foreign ? "Output" : "Own output");
    fs::create_directory_symlink(tmp.host() / "victim", link);
    ASSERT_EQ(lchown(link.c_str(), owner, owner), 0);
    testing::write_file(tmp.host() / "victim" / "setup.exe", "the victim's");
    const std::string named = from_host(link);
    const std::string refusal = ": " + from_host(link) +
                                " is a link made by another user in a folder others may write, which this program does not follow.";

    EXPECT_EQ(resolve_path(named + "\\setup.exe"),
              from_host(foreign ? fs::canonical(tmp.host() / "shared") / link.filename() / "setup.exe"
                                : fs::canonical(tmp.host() / "victim") / "setup.exe"));
    if (foreign) {
      try {
        create_directories(named + "\\made");
        ADD_FAILURE() << "made through the link";
      } catch (const OsError& e) {
        EXPECT_EQ(std::string(e.what()), "Could not create the folder " + named + "\\made" + refusal);
      }
      try {
        remove_file(named + "\\setup.exe");
        ADD_FAILURE() << "removed through the link";
      } catch (const OsError& e) {
        EXPECT_EQ(std::string(e.what()), "Could not remove " + named + "\\setup.exe" + refusal);
      }
      EXPECT_FALSE(fs::exists(tmp.host() / "victim" / "made"));
      EXPECT_EQ(testing::read_file(tmp.host() / "victim" / "setup.exe"), "the victim's");
    } else {
      create_directories(named + "\\made");
      EXPECT_TRUE(remove_file(named + "\\setup.exe"));
      EXPECT_TRUE(fs::is_directory(tmp.host() / "victim" / "made"));
      EXPECT_FALSE(fs::exists(tmp.host() / "victim" / "setup.exe"));
    }
  }
}

// A NUL character ends a path for the operating system, so a path holding one would silently
// name a shorter path: it names no file at all.
TEST(HostFs, APathHoldingANulCharacterNamesNoFile) {
  TempDir tmp;
  testing::write_file(tmp.host() / "f.txt", "hello");
  using namespace std::string_literals;
  const std::string file_then_more = tmp.win("f.txt") + "\0more"s;
  const std::string folder_then_more = tmp.win() + "\0more"s;
  EXPECT_FALSE(path_exists(file_then_more));
  EXPECT_FALSE(is_regular_file(file_then_more));
  EXPECT_FALSE(path_exists(folder_then_more));
  EXPECT_FALSE(is_directory(folder_then_more));
  EXPECT_THROW(to_host(file_then_more), InvalidValueError);
  EXPECT_THROW(read_regular_file(file_then_more), InvalidValueError);
  EXPECT_THROW(resolve_path(file_then_more), InvalidValueError);
  EXPECT_THROW(resolve_path("C:\\Work\0x\\a.txt"s), InvalidValueError);
  EXPECT_THROW(create_directories(folder_then_more), InvalidValueError);
  EXPECT_EQ(list_directory(tmp.win()), std::vector<std::string>{"f.txt"});
}

TEST(HostFs, ExecutableHomeAndEnvironment) {
  EXPECT_TRUE(is_regular_file(executable_path()));
  EXPECT_TRUE(WinPath::parse(home_directory()).is_absolute());
  ::setenv("VELLUMARK_TEST_VAR", "x y", 1);
  EXPECT_EQ(get_env("VELLUMARK_TEST_VAR"), "x y");
  ::unsetenv("VELLUMARK_TEST_VAR");
  EXPECT_FALSE(get_env("VELLUMARK_TEST_VAR").has_value());
}

}  // namespace
}  // namespace vellumark
