// A folder of the program's own inside a target folder: its files take their places there all
// together or not at all, and the folder itself never stays.
#include "platform/staging_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <set>

#ifndef _WIN32
#include <dlfcn.h>
#include <stdio.h>
#endif

#include "platform/errors.h"
#include "platform/host_fs.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

// Moves between host paths that fail with the system error `error` while an object of this kind
// lives: for faults that no state of the file system gives at the right moment, such as a file
// that moved in and cannot move back, or for a file system that cannot move without replacing
// (EINVAL). Every move fails when no moves are named.
class FailingMoves {
 public:
  using Move = std::pair<std::string, std::string>;  // from, to

  explicit FailingMoves(std::set<Move> moves, int error = EACCES) {
    std::lock_guard lock(mutex_);
    moves_ = std::move(moves);
    error_ = error;
  }
  ~FailingMoves() {
    std::lock_guard lock(mutex_);
    error_ = 0;
  }
  FailingMoves(const FailingMoves&) = delete;
  FailingMoves& operator=(const FailingMoves&) = delete;

  // The error the move fails with, or 0.
  static int error(const char* from, const char* to) {
    std::lock_guard lock(mutex_);
    return moves_.empty() || moves_.contains({from, to}) ? error_ : 0;
  }

 private:
  static inline std::mutex mutex_;
  static inline std::set<Move> moves_;
  static inline int error_ = 0;
};

}  // namespace
}  // namespace vellumark

#ifndef _WIN32
// Every move of the program goes through here in this test program.
extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to,
                         unsigned flags) noexcept {
  using Rename = int (*)(int, const char*, int, const char*, unsigned);
  static const auto system_rename = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat2"));
  if (const int error = vellumark::FailingMoves::error(from, to)) {
    errno = error;
    return -1;
  }
  return system_rename(from_folder, from, to_folder, to, flags);
}
#endif

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using Names = std::vector<std::string>;

// The names in a folder and below it, as paths relative to it, with the content of each file;
// the staging folder `skipped` and what it holds left out.
std::vector<std::pair<std::string, std::string>> contents(const fs::path& folder,
                                                          const std::string& skipped = "") {
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).generic_string();
    if (!skipped.empty() && (name == skipped || name.starts_with(skipped + "/"))) continue;
    found.emplace_back(name, entry.is_regular_file() ? testing::read_file(entry.path()) : "(folder)");
  }
  std::sort(found.begin(), found.end());
  return found;
}

class StagingFolderTest : public ::testing::Test {
 protected:
  // The staging folder's files: a setup program and its disk files.
  void stage(const StagingFolder& staging) const {
    for (const char* name : {"setup.exe", "setup-1.bin", "setup-2.bin"})
      testing::write_file(to_host(staging.path()) / name, std::string("new ") + name);
  }
  // The target folder as an earlier build left it, with a file of the user's beside.
  void earlier() const {
    testing::write_file(target() / "setup.exe", "earlier setup.exe");
    testing::write_file(target() / "setup-1.bin", "earlier setup-1.bin");
    testing::write_file(target() / "readme.txt", "the user's");
  }
  fs::path target() const { return tmp.host() / "Output"; }

  TempDir tmp;
};

TEST_F(StagingFolderTest, ItsFilesTakeTheirPlacesAndTheFolderGoes) {
  StagingFolder staging(tmp.win("Output\\.build-1"));  // the target folder is made with it
  EXPECT_EQ(staging.target(), tmp.win("Output"));
  ASSERT_TRUE(is_directory(staging.path()));
  stage(staging);
  earlier();
  EXPECT_EQ(staging.publish(), (Names{tmp.win("Output\\setup-1.bin"), tmp.win("Output\\setup-2.bin"),
                                      tmp.win("Output\\setup.exe")}));
  const std::vector<std::pair<std::string, std::string>> published = {
      {"readme.txt", "the user's"},
      {"setup-1.bin", "new setup-1.bin"},
      {"setup-2.bin", "new setup-2.bin"},
      {"setup.exe", "new setup.exe"}};
  EXPECT_EQ(contents(target()), published);

  // Published once: nothing more happens.
  EXPECT_THROW(staging.publish(), OsError);
  EXPECT_TRUE(staging.discard());
  EXPECT_EQ(contents(target()), published);
}

// Whatever stands in the place of one file and is not a file (a folder of the user's, say)
// stops them all: the target folder stays as it was, and the staged files go with the folder.
TEST_F(StagingFolderTest, AFolderInThePlaceOfOneFileStopsThemAll) {
  StagingFolder staging(tmp.win("Output\\.build-1"));
  stage(staging);
  earlier();
  testing::write_file(target() / "setup-2.bin" / "kept.txt", "the user's too");
  const auto before = contents(target(), ".build-1");
  try {
    staging.publish();
    ADD_FAILURE() << "published over a folder";
  } catch (const OsError& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr(tmp.win("Output\\setup-2.bin")));
  }
  EXPECT_EQ(contents(target(), ".build-1"), before);
  EXPECT_TRUE(staging.discard());
  EXPECT_EQ(contents(target()), before);  // its own folder gone with what it held
  EXPECT_THROW(staging.publish(), OsError);
}

// Discarded, or destroyed unpublished, it leaves nothing; a folder that is there already is
// never taken for one's own.
TEST_F(StagingFolderTest, DiscardedOrDroppedItLeavesNothingAndTakesNoFolderThatIsThere) {
  earlier();
  const auto before = contents(target());
  {
    StagingFolder staging(tmp.win("Output\\.build-1"));
    stage(staging);
  }
  EXPECT_EQ(contents(target()), before);
  StagingFolder staging(tmp.win("Output\\.build-2"));
  stage(staging);
  EXPECT_TRUE(staging.discard());
  EXPECT_EQ(contents(target()), before);
  EXPECT_THROW(staging.publish(), OsError);

  testing::write_file(target() / "taken" / "kept.txt", "the user's");
  EXPECT_THROW(StagingFolder(tmp.win("Output\\taken")), OsError);
  EXPECT_EQ(testing::read_file(target() / "taken" / "kept.txt"), "the user's");

  const std::string name = unique_folder_name(".build-");
  EXPECT_TRUE(name.starts_with(".build-")) << name;
  EXPECT_EQ(name.size(), 7u + 16u) << name;
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 7), std::string::npos) << name;
  EXPECT_NE(unique_folder_name(".build-"), name);
}

#ifndef _WIN32
// A file that took its place and cannot go back stands in the way of the earlier file it
// replaced: that one, the only copy of what was there, is kept out of reach of the discard,
// and the failure says where it is.
TEST_F(StagingFolderTest, AnEarlierFileThatCannotGoBackIsKeptAndNamed) {
  StagingFolder staging(tmp.win("Output\\.build-1"));
  stage(staging);
  earlier();
  const std::string kept = tmp.win("Output\\.build-1\\.former\\setup-1.bin");
  try {
    const fs::path staged = to_host(staging.path());
    const FailingMoves failing({{(staged / "setup.exe").string(), (target() / "setup.exe").string()},  // moved last
                                {(target() / "setup-1.bin").string(), (staged / "setup-1.bin").string()}});
    staging.publish();
    ADD_FAILURE() << "published with a failing move";
  } catch (const OsError& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr("setup.exe"));
    EXPECT_THAT(error.what(), ::testing::EndsWith(" The file that was there before could not go back and is kept as " +
                                                  kept + "."));
  }
  EXPECT_TRUE(staging.discard());
  EXPECT_EQ(contents(target()), (std::vector<std::pair<std::string, std::string>>{
                                    {".build-1", "(folder)"},
                                    {".build-1/.former", "(folder)"},
                                    {".build-1/.former/setup-1.bin", "earlier setup-1.bin"},
                                    {"readme.txt", "the user's"},
                                    {"setup-1.bin", "new setup-1.bin"},
                                    {"setup.exe", "earlier setup.exe"}}));
  EXPECT_THROW(staging.publish(), OsError);
}
#endif

// The moves that put the files in their places never replace what bears the name already,
// file or folder: it stays as it was, and so does what was to take its name. So too on a file
// system that cannot move without replacing (Linux), where a file gets a second name instead.
TEST(RenamePath, NeverReplacesWhatIsThere) {
  const auto moves = [] {
    TempDir tmp;
    testing::write_file(tmp.host() / "new.txt", "new");
    testing::write_file(tmp.host() / "file.txt", "there");
    testing::write_file(tmp.host() / "folder" / "kept.txt", "kept");
    for (const char* taken : {"file.txt", "folder"}) {
      try {
        rename_path(tmp.win("new.txt"), tmp.win(taken));
        ADD_FAILURE() << "moved over " << taken;
      } catch (const OsError& error) {
        EXPECT_EQ(std::string(error.what()), "Could not move " + tmp.win("new.txt") + " to " + tmp.win(taken) +
                                                 ": something of that name is there already");
      }
    }
    EXPECT_EQ(contents(tmp.host()), (std::vector<std::pair<std::string, std::string>>{
                                        {"file.txt", "there"},
                                        {"folder", "(folder)"},
                                        {"folder/kept.txt", "kept"},
                                        {"new.txt", "new"}}));
    rename_path(tmp.win("new.txt"), tmp.win("moved.txt"));
    rename_path(tmp.win("folder"), tmp.win("moved"));
    EXPECT_EQ(contents(tmp.host()), (std::vector<std::pair<std::string, std::string>>{
                                        {"file.txt", "there"},
                                        {"moved", "(folder)"},
                                        {"moved.txt", "new"},
                                        {"moved/kept.txt", "kept"}}));
    EXPECT_THROW(rename_path(tmp.win("missing"), tmp.win("other")), OsError);
  };
  moves();
#ifndef _WIN32
  const FailingMoves cannot_keep_the_target({}, EINVAL);
  moves();
#endif
}

#ifdef _WIN32
// On Windows a file in use cannot be moved: when one of the earlier files cannot make way, the
// ones already in place go back, and the earlier ones with them.
TEST_F(StagingFolderTest, AnEarlierFileInUsePutsEverythingBack) {
  StagingFolder staging(tmp.win("Output\\.build-1"));
  stage(staging);
  earlier();
  const auto before = contents(target(), ".build-1");
  {
    std::ifstream in_use(target() / "setup.exe");  // moved last: the others move before it
    ASSERT_TRUE(in_use);
    EXPECT_THROW(staging.publish(), OsError);
    EXPECT_EQ(contents(target(), ".build-1"), before);
  }
  EXPECT_EQ(staging.publish().size(), 3u);  // once it is free
  EXPECT_EQ(testing::read_file(target() / "setup.exe"), "new setup.exe");
}
#endif

}  // namespace
}  // namespace vellumark
