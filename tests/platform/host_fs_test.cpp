#include "platform/file_io.h"
#include "platform/host_fs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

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

// Only what the system says is not there counts as nothing; where it cannot tell, a file may
// be there, and the caller must not take the path for an empty one.
TEST(HostFs, NothingAtTellsAPathThatHoldsNothingFromOneTheSystemCannotTellAbout) {
  TempDir tmp;
  testing::write_file(tmp.host() / "f.txt", "hello");
  fs::create_directories(tmp.host() / "locked");
  testing::write_file(tmp.host() / "locked" / "inside.txt", "hidden");
  fs::create_symlink("gone.txt", tmp.host() / "dangling");
  fs::create_symlink("loop", tmp.host() / "loop");
  const struct {
    std::string path;
    std::string outcome;  // "nothing", "something" or the error
  } cases[] = {
      {tmp.win("missing.txt"), "nothing"},
      {tmp.win("missing\\deeper.txt"), "nothing"},
      {tmp.win("f.txt\\inside.txt"), "nothing"},  // a file is no folder
      {tmp.win("dangling"), "nothing"},
      {"C:\\Windows", "nothing"},
      {tmp.win("f.txt") + std::string(1, '\0'), "nothing"},
      {tmp.win("f.txt"), "something"},
      {tmp.win(), "something"},
      {tmp.win("loop"), "Could not look at " + tmp.win("loop") + ": Too many levels of symbolic links"},
      {tmp.win("loop\\a.json"),
       "Could not look at " + tmp.win("loop\\a.json") + ": Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    std::string outcome;
    try {
      outcome = nothing_at(c.path) ? "nothing" : "something";
      EXPECT_EQ(file_stamp(c.path).has_value(), outcome == "something") << c.path;
    } catch (const OsError& e) {
      outcome = e.what();
    }
    EXPECT_EQ(outcome, c.outcome) << c.path;
  }
  // A folder the user may not search hides what is in it (root searches every folder).
  fs::permissions(tmp.host(), fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(tmp.host() / "locked", fs::perms::owner_all);
  EXPECT_EQ(testing::failure_in_child([&] {
              if (setgid(65534) != 0 || setuid(65534) != 0) throw std::runtime_error("no user");
              nothing_at(tmp.win("locked\\inside.txt"));
            }),
            "Could not look at " + tmp.win("locked\\inside.txt") + ": Permission denied");
}

TEST(HostFs, AStampTellsAnotherVersionOfAFile) {
  TempDir tmp;
  const std::string path = tmp.win("f.txt");
  testing::write_file(tmp.host() / "f.txt", "hello");
  const auto first = file_stamp(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(file_stamp(path), first);
  EXPECT_EQ(first->size, 5u);
  // Written again in place with as many bytes, at another time.
  fs::last_write_time(tmp.host() / "f.txt", fs::last_write_time(tmp.host() / "f.txt") - std::chrono::seconds(5));
  const auto touched = file_stamp(path);
  EXPECT_NE(touched, first);
  // Replaced in one step by another file with the same bytes and time.
  testing::write_file(tmp.host() / "g.txt", "hello");
  fs::last_write_time(tmp.host() / "g.txt", fs::last_write_time(tmp.host() / "f.txt"));
  fs::rename(tmp.host() / "g.txt", tmp.host() / "f.txt");
  EXPECT_NE(file_stamp(path), touched);
}

// A Linux name may hold a backslash; a Windows path reads one as a separator, so the program
// would name another file (or a folder it then makes): such a name is refused.
TEST(HostPaths, AHostNameHoldingABackslashIsRefused) {
  try {
    from_host("/home/u/my\\project.json");
    ADD_FAILURE() << "no error";
  } catch (const InvalidValueError& e) {
    EXPECT_EQ(std::string(e.what()),
              "The name \"my\\project.json\" in /home/u holds a backslash, which a Windows path "
              "reads as a separator: this program cannot name it. Rename it to use it here.");
  }
  EXPECT_THROW(from_host("/home/a\\b/project.json"), InvalidValueError);
  EXPECT_EQ(from_host("/home/u/my project.json"), "Z:\\home\\u\\my project.json");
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
