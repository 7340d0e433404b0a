// A folder of the program's own inside a target folder: its files take their places there all
// together or not at all, and the folder itself never stays.
#include "platform/staging_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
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

// Looks, at each move while an object of this kind lives, whether each of some names still names
// a file: for what is true between two moves, which no look before or after the moves sees.
class LookAtEachMove {
 public:
  explicit LookAtEachMove(std::vector<std::filesystem::path> names) {
    std::lock_guard lock(mutex_);
    names_ = std::move(names);
    missing_.clear();
  }
  ~LookAtEachMove() {
    std::lock_guard lock(mutex_);
    names_.clear();
  }
  LookAtEachMove(const LookAtEachMove&) = delete;
  LookAtEachMove& operator=(const LookAtEachMove&) = delete;

  static void look() {
    std::lock_guard lock(mutex_);
    for (const auto& name : names_) {
      std::error_code error;
      if (!std::filesystem::is_regular_file(name, error)) missing_.push_back(name.filename().string());
    }
  }
  // The names found naming no file, once each time.
  std::vector<std::string> missing() const {
    std::lock_guard lock(mutex_);
    return missing_;
  }

 private:
  static inline std::mutex mutex_;
  static inline std::vector<std::filesystem::path> names_;
  static inline std::vector<std::string> missing_;
};

}  // namespace
}  // namespace vellumark

#ifndef _WIN32
// Every move of the program goes through here in this test program.
extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to,
                         unsigned flags) noexcept {
  using Rename = int (*)(int, const char*, int, const char*, unsigned);
  static const auto system_rename = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat2"));
  vellumark::LookAtEachMove::look();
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
    const fs::path former = staged / ".former";
    const FailingMoves failing({{(staged / "setup.exe").string(), (target() / "setup.exe").string()},  // moved last
                                {(former / "setup-1.bin").string(), (target() / "setup-1.bin").string()}});
    staging.publish();
    ADD_FAILURE() << "published with a failing move";
  } catch (const OsError& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr("setup.exe"));
    EXPECT_THAT(error.what(), ::testing::EndsWith(" The file that was there before could not go back and is kept as " +
                                                  kept + "."));
  }
  EXPECT_TRUE(staging.discard());
  // Marked as kept for the user, also once this program has gone: the clearing of abandoned
  // folders leaves it, until the user has taken the file.
  remove_abandoned_staging_folders(tmp.win("Output"), ".build-");
  EXPECT_EQ(contents(target()), (std::vector<std::pair<std::string, std::string>>{
                                    {".build-1", "(folder)"},
                                    {".build-1/.former", "(folder)"},
                                    {".build-1/.former/setup-1.bin", "earlier setup-1.bin"},
                                    {".build-1/.kept", ""},
                                    {"readme.txt", "the user's"},
                                    {"setup-1.bin", "new setup-1.bin"},
                                    {"setup.exe", "earlier setup.exe"}}));
  EXPECT_THROW(staging.publish(), OsError);
  fs::remove(to_host(kept));
  remove_abandoned_staging_folders(tmp.win("Output"), ".build-");
  EXPECT_FALSE(fs::exists(target() / ".build-1"));
}
#endif

#ifndef _WIN32
// An earlier file's name never lacks a file: each new file takes its place in one step, whether
// they all take their places or a failure puts the earlier ones back.
TEST_F(StagingFolderTest, AnEarlierFilesNameNeverLacksAFile) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "a move fails" : "all move");
    StagingFolder staging(tmp.win("Output\\.build-1"));
    stage(staging);
    earlier();
    const fs::path staged = to_host(staging.path());
    std::optional<FailingMoves> failing;
    if (fails) failing.emplace(std::set<FailingMoves::Move>{{(staged / "setup.exe").string(), (target() / "setup.exe").string()}});
    const LookAtEachMove looking({target() / "setup.exe", target() / "setup-1.bin"});
    if (fails) {
      EXPECT_THROW(staging.publish(), OsError);
    } else {
      staging.publish();
    }
    EXPECT_EQ(looking.missing(), std::vector<std::string>{});
    EXPECT_EQ(testing::read_file(target() / "setup.exe"), fails ? "earlier setup.exe" : "new setup.exe");
    EXPECT_EQ(testing::read_file(target() / "setup-1.bin"), fails ? "earlier setup-1.bin" : "new setup-1.bin");
    staging.discard();
    fs::remove_all(target());
  }
}
#endif

// A file in the way that may not be written (read-only, as a project file that may not be written
// is not saved over) stops them all, and the message says so; a file that may be written is
// replaced by one no more open than it was.
TEST_F(StagingFolderTest, AReadOnlyFileInTheWayStopsThemAllAndTheOthersKeepTheirPermissions) {
  StagingFolder staging(tmp.win("Output\\.build-1"));
  stage(staging);
  earlier();
  fs::permissions(target() / "setup-1.bin", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const auto before = contents(target(), ".build-1");
  try {
    staging.publish();
    ADD_FAILURE() << "published over a read-only file";
  } catch (const OsError& error) {
    EXPECT_EQ(std::string(error.what()), "Could not put setup-1.bin into " + tmp.win("Output") + ": " +
                                             tmp.win("Output\\setup-1.bin") + " is read-only, so it was left as it was.");
  }
  EXPECT_EQ(contents(target(), ".build-1"), before);

  fs::permissions(target() / "setup-1.bin", fs::perms::owner_read | fs::perms::owner_write);
#ifndef _WIN32
  fs::permissions(target() / "setup.exe", fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
#endif
  EXPECT_EQ(staging.publish().size(), 3u);
  EXPECT_EQ(testing::read_file(target() / "setup-1.bin"), "new setup-1.bin");
#ifndef _WIN32
  const auto mode = [&](const char* name) { return fs::status(target() / name).permissions(); };
  EXPECT_EQ(mode("setup-1.bin"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(mode("setup.exe"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
#endif
}

#ifndef _WIN32
// An output folder that is a link to nothing is named as such, not as a file that exists.
TEST_F(StagingFolderTest, AnOutputFolderThatIsALinkToNothingIsNamedSo) {
  fs::create_symlink(tmp.host() / "unplugged", tmp.host() / "Output");
  try {
    StagingFolder staging(tmp.win("Output\\.build-1"));
    ADD_FAILURE() << "made through a link to nothing";
  } catch (const OsError& error) {
    EXPECT_EQ(std::string(error.what()), "Could not create the folder " + tmp.win("Output") + ": " + tmp.win("Output") +
                                             " is a link to " + tmp.win("unplugged") + ", which does not exist.");
  }
  EXPECT_FALSE(fs::exists(tmp.host() / "unplugged"));
}
#endif

// A folder whose program ended without removing it (killed, say) is removed by the next clearing
// of the target folder, with the earlier files a publish cut short had moved aside, but never one
// in use, a link, another file or folder, nor the earlier files a failed publish told the user it
// kept, while there are any.
TEST_F(StagingFolderTest, OnlyTheFoldersOfEndedProgramsAreCleared) {
  StagingFolder in_use(tmp.win("Output\\.build-in use"));
  stage(in_use);
  // Left as a killed program leaves them: a mark nobody holds, or none (killed before marking).
  testing::write_file(target() / ".build-abandoned" / ".owner", "");
  testing::write_file(target() / ".build-abandoned" / "setup.exe", "half a setup");
  testing::write_file(target() / ".build-unmarked" / "setup.exe", "half a setup");
  testing::write_file(target() / ".build-kept" / ".owner", "");
  testing::write_file(target() / ".build-kept" / "setup.exe", "half a setup");
  testing::write_file(target() / ".build-kept" / ".kept", "");
  testing::write_file(target() / ".build-kept" / ".former" / "setup.exe", "the user's only copy");
  // Killed while publishing: the earlier file moved aside (its name holds the new one), or not yet.
  testing::write_file(target() / ".build-moved aside" / ".owner", "");
  testing::write_file(target() / ".build-moved aside" / ".former" / "setup.exe", "an earlier setup.exe");
  fs::create_directories(target() / ".build-moved none" / ".former");
  // Kept for the user, who has taken the files since.
  testing::write_file(target() / ".build-taken" / ".kept", "");
  fs::create_directories(target() / ".build-taken" / ".former");
  testing::write_file(target() / ".build-" / "kept.txt", "the user's");
  testing::write_file(target() / ".build-file", "the user's");
  testing::write_file(target() / "other" / ".owner", "the user's");
  testing::write_file(tmp.host() / "linked" / "kept.txt", "the user's");
  const bool linked = testing::make_directory_link(tmp.host() / "linked", target() / ".build-link");
#ifndef _WIN32
  // A program killed while its folder is in use.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t killed = fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {
    StagingFolder folder(tmp.win("Output\\.build-killed"));
    [[maybe_unused]] const ssize_t n = write(ready[1], "s", 1);
    for (;;) pause();
  }
  char made = 0;
  ASSERT_EQ(read(ready[0], &made, 1), 1);
  close(ready[0]);
  close(ready[1]);
  remove_abandoned_staging_folders(tmp.win("Output"), ".build-");
  EXPECT_TRUE(fs::exists(target() / ".build-killed")) << "removed while its program runs";
  kill(killed, SIGKILL);
  waitpid(killed, nullptr, 0);
#endif

  remove_abandoned_staging_folders(tmp.win("Output"), ".build-");
  // The folder in use as it was (its mark, held, is not to be read on Windows).
  EXPECT_EQ(testing::read_file(target() / ".build-in use" / "setup.exe"), "new setup.exe");
  std::vector<std::pair<std::string, std::string>> left = {
      {".build-", "(folder)"},
      {".build-/kept.txt", "the user's"},
      {".build-file", "the user's"},
      {".build-kept", "(folder)"},
      {".build-kept/.former", "(folder)"},
      {".build-kept/.former/setup.exe", "the user's only copy"},
      {".build-kept/.kept", ""},
      {"other", "(folder)"},
      {"other/.owner", "the user's"},
  };
  EXPECT_EQ(fs::is_symlink(target() / ".build-link"), linked);
  EXPECT_EQ(testing::read_file(tmp.host() / "linked" / "kept.txt"), "the user's");
  fs::remove(target() / ".build-link");
  EXPECT_EQ(contents(target(), ".build-in use"), left);

  in_use.discard();
  remove_abandoned_staging_folders(tmp.win("Output"), ".build-");
  EXPECT_FALSE(fs::exists(target() / ".build-in use"));
  EXPECT_TRUE(fs::exists(target() / ".build-kept" / ".former" / "setup.exe"));
}

// Only this user's folders are taken for abandoned ones: in an output folder that every user may
// write (mode 1777), another user's folder of a staging folder's name, its mark free, stays with
// what it holds.
TEST_F(StagingFolderTest, AnotherUsersFolderIsNeverTaken) {
#ifdef _WIN32
  GTEST_SKIP() << "making a folder of another user takes an account of another user";
#else
  if (geteuid() != 0) GTEST_SKIP() << "making a folder of another user takes the superuser";
  fs::create_directories(target());
  fs::permissions(target(), fs::perms::all | fs::perms::sticky_bit);
  const uid_t other = 65534;  // nobody
  for (const char* name : {".owner", "setup.exe"})
    testing::write_file(target() / ".build-planted" / name, "another user's");
  for (const fs::path& path : {target() / ".build-planted", target() / ".build-planted" / ".owner",
                               target() / ".build-planted" / "setup.exe"}) {
    ASSERT_EQ(chown(path.c_str(), other, other), 0);
    fs::permissions(path, fs::perms::all);
  }
  testing::write_file(target() / ".build-mine" / ".owner", "");
  remove_abandoned_staging_folders(tmp.win("Output"), ".build-");
  EXPECT_EQ(contents(target()), (std::vector<std::pair<std::string, std::string>>{
                                    {".build-planted", "(folder)"},
                                    {".build-planted/.owner", "another user's"},
                                    {".build-planted/setup.exe", "another user's"}}));
#endif
}

// A folder where files can be added but never removed (append-only) would keep whatever the
// work wrote into a staging folder made there: none is made, and the message is the one a save
// gives such a folder.
TEST_F(StagingFolderTest, AFolderItCouldNotPublishIntoIsRefusedBeforeTheWork) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no folders that keep what is added";
#else
  testing::write_file(target() / "setup.exe", "earlier setup.exe");
  const testing::AppendOnlyFolder append_only(target());
  if (!append_only.made()) GTEST_SKIP() << "this user or file system cannot make a folder append-only";
  const auto before = contents(target());
  try {
    StagingFolder staging(tmp.win("Output\\.build-2"));
    ADD_FAILURE() << "made in an append-only folder";
  } catch (const OsError& error) {
    EXPECT_EQ(std::string(error.what()), "Could not write into " + tmp.win("Output") + ": the folder " +
                                             tmp.win("Output") + " lets files be added but not removed, so "
                                             "nothing was written.");
  }
  EXPECT_EQ(contents(target()), before);
#endif
}

#ifndef _WIN32
// Killed at any moment while it publishes, a program leaves a folder that the next clearing
// removes whole, the earlier files it had moved aside included, and a target folder holding a
// whole setup program. So too on a file system that can neither exchange two names nor give a
// file a second name (exFAT), where the earlier file is copied aside before the new one takes
// its place.
TEST_F(StagingFolderTest, AProgramKilledWhilePublishingLeavesNothingAfterTheNextClearing) {
  const auto rounds_on = [](const fs::path& target, const std::string& file_system) {
    SCOPED_TRACE(file_system);
    const std::string win_target = from_host(target);
    // A version of the setup program: its number, then as many bytes as copying it aside takes a
    // while for.
    const auto version = [](unsigned number) {
      return "version " + std::to_string(number) + ":" + std::string(256 << 10, static_cast<char>('a' + number % 26));
    };
    std::mt19937 random(std::random_device{}());
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
      testing::ProgramInChild program([&](const std::function<void()>& publishing) {
        for (unsigned number = 0;; ++number) {
          StagingFolder staging(win_target + "\\.build-" + std::to_string(getpid()) + "-" + std::to_string(number));
          testing::write_file(to_host(staging.path()) / "setup.exe", version(number));
          testing::write_file(to_host(staging.path()) / "setup-1.bin", version(number));
          staging.publish();
          if (number == 0) publishing();
        }
      });
      ASSERT_TRUE(program.arrived());
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
      program.end(SIGKILL);
    }
    remove_abandoned_staging_folders(win_target, ".build-");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(target)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (Names{"setup-1.bin", "setup.exe"})) << left.size() - 2 << " of " << kRounds << " left";
    const std::string setup = testing::read_file(target / "setup.exe");
    const std::string number = setup.substr(0, setup.find(':')).substr(std::string("version ").size());
    EXPECT_EQ(setup, version(static_cast<unsigned>(std::stoul(number)))) << "setup.exe is not whole";
  };
  rounds_on(target(), "the temporary folder's");
  testing::MountedImage exfat(testing::MountedImage::Kind::exfat);
  if (!exfat.mounted()) GTEST_SKIP() << "no exFAT file system to try: " << exfat.why_not();
  rounds_on(exfat.host() / "Output", "exFAT");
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
