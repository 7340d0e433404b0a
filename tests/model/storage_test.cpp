#include "model/storage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/errors.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using testing::TempDir;

using testing::temporary_files;

TEST(AtomicWrite, CreatesMissingFoldersAndReplacesWholeContent) {
  TempDir tmp;
  const std::string target = tmp.win("one\\two\\three\\out.txt");
  atomic_write_text(target, "a much longer first content\n");
  atomic_write_text(target, "short\n");
  const fs::path host = tmp.host() / "one/two/three/out.txt";
  EXPECT_EQ(testing::read_file(host), "short\n");
  EXPECT_TRUE(temporary_files(host.parent_path()).empty());
}

TEST(AtomicWrite, WritesLineEndsAsGivenAndTheByteOrderMarkOnlyWhenAsked) {
  TempDir tmp;
  struct Case {
    std::string text;
    TextEncoding encoding;
    std::string bytes;
  } cases[] = {
      {"a\r\nb\n", TextEncoding::Utf8, "a\r\nb\n"},
      {"a\nb\n", TextEncoding::Utf8, "a\nb\n"},
      {"; s\xC3\xA9t\n", TextEncoding::Utf8Sig, "\xEF\xBB\xBF; s\xC3\xA9t\n"},
      {"", TextEncoding::Utf8Sig, "\xEF\xBB\xBF"},
  };
  for (const auto& c : cases) {
    atomic_write_text(tmp.win("f.iss"), c.text, c.encoding);
    EXPECT_EQ(testing::read_file(tmp.host() / "f.iss"), c.bytes);
  }
}

TEST(AtomicWrite, JsonLayoutIsExact) {
  EXPECT_EQ(format_json(Json::object()), "{}\n");
  Json data = Json::object();
  data["name"] = "caf\xC3\xA9 \"q\" back\\slash a/b";
  data["controls"] = std::string("t\tn\nr\rb\bf\f") + '\x01' + '\x1f' + "\x7f";
  data["list"] = Json::array();
  data["map"] = Json::object();
  data["nested"] = {{"z", true}, {"a", nullptr}, {"n", {1, -2}}};
  data["count"] = 500;
  const std::string expected =
      "{\n"
      "  \"name\": \"caf\xC3\xA9 \\\"q\\\" back\\\\slash a/b\",\n"
      "  \"controls\": \"t\\tn\\nr\\rb\\bf\\f\\u0001\\u001f\x7f\",\n"
      "  \"list\": [],\n"
      "  \"map\": {},\n"
      "  \"nested\": {\n"
      "    \"z\": true,\n"
      "    \"a\": null,\n"
      "    \"n\": [\n"
      "      1,\n"
      "      -2\n"
      "    ]\n"
      "  },\n"
      "  \"count\": 500\n"
      "}\n";
  EXPECT_EQ(format_json(data), expected);

  TempDir tmp;
  atomic_write_json(tmp.win("settings.json"), data);
  EXPECT_EQ(testing::read_file(tmp.host() / "settings.json"), expected);
}

TEST(AtomicWrite, FailuresLeaveTheTargetAsItWasAndNoTemporaryFile) {
  TempDir tmp;
  // Rename onto a folder.
  fs::create_directories(tmp.host() / "target.json" / "inside");
  EXPECT_THROW(atomic_write_text(tmp.win("target.json"), "new"), OsError);
  EXPECT_TRUE(fs::is_directory(tmp.host() / "target.json" / "inside"));
  EXPECT_TRUE(temporary_files(tmp.host()).empty());

  // A file stands where a folder is needed.
  testing::write_file(tmp.host() / "blocker", "x");
  EXPECT_THROW(atomic_write_text(tmp.win("blocker\\sub\\f.txt"), "new"), OsError);
  EXPECT_EQ(testing::read_file(tmp.host() / "blocker"), "x");

  // Text that is not UTF-8 is refused before anything is written.
  EXPECT_THROW(atomic_write_text(tmp.win("bad.txt"), "\xC3("), ConversionError);
  EXPECT_FALSE(fs::exists(tmp.host() / "bad.txt"));

  // A name holding a NUL character would reach the system cut short, as another file.
  EXPECT_THROW(atomic_write_text(tmp.win("bad.txt") + std::string(1, '\0') + "x", "new"),
               InvalidValueError);
  EXPECT_FALSE(fs::exists(tmp.host() / "bad.txt"));
  EXPECT_TRUE(temporary_files(tmp.host()).empty());
}

TEST(AtomicWrite, ReadOnlyFolderRefusesTheWriteAndKeepsTheOldFile) {
  TempDir tmp;
  const fs::path folder = tmp.host() / "locked";
  testing::write_file(folder / "settings.json", "old");
  fs::permissions(tmp.host(),
                  fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  const std::string target = tmp.win("locked\\settings.json");

  // The superuser writes anywhere, so the write is tried by a child that has given that up.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    try {
      atomic_write_text(target, "new");
    } catch (const OsError& e) {
      _exit(std::string(e.what()).find("Permission denied") != std::string::npos ? 0 : 4);
    } catch (...) {
      _exit(3);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no unprivileged user to write as";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write succeeded; 3, 4: another error";
  EXPECT_EQ(testing::read_file(folder / "settings.json"), "old");
  EXPECT_TRUE(temporary_files(folder).empty());
}

// Writers that stop half-way through their content, for good, as a writer does when it is killed
// there; none outlives the test, whatever fails.
class StoppedWriters {
 public:
  ~StoppedWriters() {
    while (!started_.empty()) kill_one(started_.back());
  }
  // A writer of the file at `path`, once it has begun to write; `backup`, when given, is where
  // it keeps the file's earlier content.
  pid_t start(const std::string& path, const std::optional<std::string>& backup = std::nullopt) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    const pid_t writer = fork();
    if (writer == 0) {
      atomic_write_pieces(
          path,
          [&](const TextSink& sink) {
            sink("{\n  \"half\": ");
            [[maybe_unused]] const ssize_t n = write(ready[1], "w", 1);
            for (;;) pause();
          },
          [&] { return backup; });
      _exit(1);
    }
    started_.push_back(writer);
    char written = 0;
    EXPECT_EQ(read(ready[0], &written, 1), 1);
    close(ready[0]);
    close(ready[1]);
    return writer;
  }
  // Kills the writer, once: its number may then come to another process.
  void kill_one(pid_t writer) {
    started_.erase(std::find(started_.begin(), started_.end(), writer));
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
  }

 private:
  std::vector<pid_t> started_;
};

// A writer that is killed before its rename leaves its temporary file; the next write of that
// file removes it, but never one a living writer still fills, nor any file named otherwise: the
// temporary files of other files (the backup's among them) and the user's own files alike, nor
// another user's file of a temporary file's name.
TEST(AtomicWrite, TheNextWriteRemovesTheTemporaryFilesOfItsKilledWritersOnly) {
  TempDir tmp;
  const std::string project = tmp.win("app.json");
  StoppedWriters writers;
  std::vector<std::string> foreign = {
      "notes.tmp", "app.json.tmp", "app.json.0123456789ABCDEF.tmp", "app.json.0123456789abcdeg.tmp",
      ".0123456789abcdef.tmp", "notes.txt.0123456789abcdef.tmp", "app.json.bak.0123456789abcdef.tmp",
      "xapp.json.0123456789abcdef.tmp", "pp.json.0123456789abcdef.tmp", "app.json.0123456789abcdef0.tmp"};
  for (const auto& name : foreign) testing::write_file(tmp.host() / name, "theirs");
  // Only the superuser can make a file of another user's (here: nobody's).
  if (geteuid() == 0) {
    foreign.push_back("app.json.fedcba9876543210.tmp");
    testing::write_file(tmp.host() / foreign.back(), "theirs");
    ASSERT_EQ(chown((tmp.host() / foreign.back()).c_str(), 65534, 65534), 0);
  }

  // The second writer's start passes the first one's file: still in use, it stays.
  const pid_t writing = writers.start(project);
  writers.kill_one(writers.start(project));
  ASSERT_EQ(temporary_files(tmp.host()).size(), foreign.size() + 2);

  // Another file's write leaves them all; the file's own takes the killed writer's only.
  atomic_write_json(tmp.win("settings.json"), Json{{"mode", "Basic"}});
  EXPECT_EQ(temporary_files(tmp.host()).size(), foreign.size() + 2);
  atomic_write_text(project, "{\"first\": 1}\n");
  std::vector<std::string> left = temporary_files(tmp.host());
  EXPECT_EQ(left.size(), foreign.size() + 1);
  for (const auto& name : foreign) EXPECT_NE(std::find(left.begin(), left.end(), name), left.end()) << name;

  writers.kill_one(writing);
  atomic_write_text(project, "{}\n");
  left = temporary_files(tmp.host());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = foreign;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  for (const auto& name : foreign) EXPECT_EQ(testing::read_file(tmp.host() / name), "theirs") << name;
  EXPECT_EQ(testing::read_file(tmp.host() / "app.json"), "{}\n");
  EXPECT_EQ(testing::read_file(tmp.host() / "settings.json"), "{\n  \"mode\": \"Basic\"\n}\n");
}

// The temporary files of a name too long to be followed by the usual ending have names of
// their own: two such names alike at their start do not take each other's.
TEST(AtomicWrite, TheTemporaryFilesOfLongNamesAlikeAtTheirStartAreEachTheirOwn) {
  TempDir tmp;
  const std::string first = tmp.win(std::string(250, 'n') + ".json");
  const std::string second = tmp.win(std::string(249, 'n') + "m.json");
  {
    StoppedWriters writers;
    writers.kill_one(writers.start(first));
    writers.kill_one(writers.start(second));
  }
  ASSERT_EQ(temporary_files(tmp.host()).size(), 2u);
  atomic_write_text(first, "{}\n");
  EXPECT_EQ(temporary_files(tmp.host()).size(), 1u);
  atomic_write_text(second, "{}\n");
  EXPECT_TRUE(temporary_files(tmp.host()).empty());
}

// A write that fails says which file could not be written, never the name of its temporary file
// or backup, and takes away the folders it made.
TEST(AtomicWrite, AFailureNamesTheFileAndLeavesNoFolderItMade) {
  TempDir tmp;
  testing::write_file(tmp.host() / "twice.json", std::string(100, 'x'));
  fs::create_hard_link(tmp.host() / "twice.json", tmp.host() / "other name");
  // Files may grow to four bytes, in the child that writes; a write beyond fails.
  const auto small_files = [] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit size{4, 4};
    setrlimit(RLIMIT_FSIZE, &size);
  };
  const std::string too_long = tmp.win("made\\deeper\\" + std::string(256, 'x'));
  const std::string folder_too_long = tmp.win("made too\\" + std::string(256, 'x'));
  const std::string too_large = tmp.win("also made\\deeper\\f.json");
  const struct {
    std::function<void()> write;
    std::string message;
  } cases[] = {
      {[&] { atomic_write_text(too_long, "{}\n"); }, "Could not write " + too_long + ": File name too long"},
      {[&] { atomic_write_text(folder_too_long + "\\f.json", "{}\n"); },
       "Could not write " + folder_too_long + "\\f.json: the folder " + folder_too_long +
           " cannot be made: File name too long"},
      {[&] {
         small_files();
         atomic_write_text(too_large, "0123456789");
       },
       "Could not write " + too_large + ": File too large"},
      {[&] {
         small_files();
         keep_backup(tmp.win("twice.json"), tmp.win("twice.json.bak"));
       },
       "Could not keep a backup of " + tmp.win("twice.json") + ": File too large"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::failure_in_child(c.write), c.message);
  EXPECT_FALSE(fs::exists(tmp.host() / "made"));
  EXPECT_FALSE(fs::exists(tmp.host() / "made too"));
  EXPECT_FALSE(fs::exists(tmp.host() / "also made"));
  EXPECT_FALSE(fs::exists(tmp.host() / "twice.json.bak"));
  EXPECT_TRUE(temporary_files(tmp.host()).empty());
}

TEST(Backup, KeepsTheBytesAndTimeOfTheFileThatWasThereAndNothingElseWritesIntoThem) {
  TempDir tmp;
  const auto then = fs::file_time_type::clock::now() - std::chrono::hours(48);
  // A plain file, one with a second name, and a link: whatever is later written through the
  // other name or the link's target never reaches the backup.
  testing::write_file(tmp.host() / "plain.json", "plain");
  testing::write_file(tmp.host() / "shared.json", "shared");
  fs::create_hard_link(tmp.host() / "shared.json", tmp.host() / "other-name");
  testing::write_file(tmp.host() / "target.json", "target");
  fs::create_symlink(tmp.host() / "target.json", tmp.host() / "link.json");
  // The backup that was there is replaced whole, never written into: its other name keeps it.
  testing::write_file(tmp.host() / "plain.json.bak", "older and longer");
  fs::create_hard_link(tmp.host() / "plain.json.bak", tmp.host() / "earlier");
  for (const char* name : {"plain.json", "shared.json", "target.json"})
    fs::last_write_time(tmp.host() / name, then);

  for (const char* name : {"plain.json", "shared.json", "link.json"})
    keep_backup(tmp.win(name), tmp.win(std::string(name) + ".bak"));
  testing::write_file(tmp.host() / "other-name", "changed");
  testing::write_file(tmp.host() / "target.json", "changed");
  // The file itself is replaced whole, as a save does.
  testing::write_file(tmp.host() / "new", "new");
  fs::rename(tmp.host() / "new", tmp.host() / "plain.json");

  for (const auto& [backup, bytes] : {std::pair{"plain.json.bak", "plain"},
                                      std::pair{"shared.json.bak", "shared"},
                                      std::pair{"link.json.bak", "target"}}) {
    SCOPED_TRACE(backup);
    EXPECT_EQ(testing::read_file(tmp.host() / backup), bytes);
    EXPECT_EQ(fs::last_write_time(tmp.host() / backup), then);
    EXPECT_FALSE(fs::is_symlink(tmp.host() / backup));
  }
  EXPECT_EQ(testing::read_file(tmp.host() / "earlier"), "older and longer");
  EXPECT_THROW(keep_backup(tmp.win("missing"), tmp.win("missing.bak")), OsError);
  EXPECT_FALSE(fs::exists(tmp.host() / "missing.bak"));
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.host()), fs::directory_iterator()), 9);
  EXPECT_TRUE(temporary_files(tmp.host()).empty());
}

// A save that fails, or is cut short for good, leaves the earlier backup as it was: a version of
// its own beside the file, never a second name of the file itself. The next save clears up
// after it and keeps the file's content as the backup.
TEST(Backup, ASaveThatFailsOrIsKilledLeavesTheEarlierBackupAsItWas) {
  TempDir tmp;
  const std::string file = tmp.win("app.json");
  const std::string backup = tmp.win("app.json.bak");
  const fs::path host = tmp.host() / "app.json";
  const fs::path host_backup = tmp.host() / "app.json.bak";
  const auto backup_of = [&]() -> std::optional<std::string> { return backup; };
  const auto write = [&](const std::string& text) {
    atomic_write_pieces(file, [&](const TextSink& sink) { sink(text); }, backup_of);
  };
  const struct {
    const char* how;
    std::function<void()> cut_short;
  } cases[] = {
      {"the disk is full",
       [&] {
         // Files may grow to four bytes in the child that writes, as on a full disk.
         EXPECT_THAT(testing::failure_in_child([&] {
                       signal(SIGXFSZ, SIG_IGN);
                       const rlimit size{4, 4};
                       setrlimit(RLIMIT_FSIZE, &size);
                       write("0123456789");
                     }),
                     ::testing::EndsWith("File too large"));
       }},
      {"the writer is killed",
       [&] {
         StoppedWriters writers;
         writers.kill_one(writers.start(file, backup));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    testing::write_file(host, "current");
    testing::write_file(host_backup, "earlier");
    c.cut_short();
    EXPECT_EQ(testing::read_file(host), "current");
    EXPECT_EQ(testing::read_file(host_backup), "earlier");
    EXPECT_FALSE(fs::equivalent(host, host_backup));

    write("next");
    EXPECT_EQ(testing::read_file(host), "next");
    EXPECT_EQ(testing::read_file(host_backup), "current");
    EXPECT_TRUE(temporary_files(tmp.host()).empty());
  }
}

// In a folder where files can be added but not removed nor renamed (append-only), a write could
// put its temporary files there and never take them away, nor put them in place: it is refused
// before anything is made there, and says why. Should a temporary file not go after all, the
// failure says so.
TEST(AtomicWrite, AFolderThatLetsFilesBeAddedButNotRemovedIsRefusedAndKeepsNothing) {
  TempDir tmp;
  const fs::path folder = tmp.host() / "kept";
  testing::write_file(folder / "app.json", "current");
  testing::write_file(folder / "app.json.bak", "earlier");
  const testing::AppendOnlyFolder append_only(folder);
  if (!append_only.made()) GTEST_SKIP() << "this user or file system cannot make a folder append-only";

  const std::string file = tmp.win("kept\\app.json");
  const std::string says = ": the folder " + tmp.win("kept") + " lets files be added but not removed, so nothing was written.";
  const struct {
    std::function<void()> write;
    std::string message;
  } cases[] = {
      {[&] {
         atomic_write_pieces(file, [](const TextSink& sink) { sink("new"); },
                             [&]() -> std::optional<std::string> { return file + ".bak"; });
       },
       "Could not write " + file + says},
      {[&] { atomic_write_text(tmp.win("kept\\new.json"), "new"); },
       "Could not write " + tmp.win("kept\\new.json") + says},
      {[&] { keep_backup(file, file + ".bak"); }, "Could not keep a backup of " + file + says},
  };
  for (const auto& c : cases) {
    try {
      c.write();
      ADD_FAILURE() << "written: " << c.message;
    } catch (const OsError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  const auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"app.json", "app.json.bak"}));
  EXPECT_EQ(testing::read_file(folder / "app.json"), "current");
  EXPECT_EQ(testing::read_file(folder / "app.json.bak"), "earlier");

  // A folder that comes to keep what is added while a write is under way, which then fails (a
  // full disk): the temporary file that cannot go is named, with the reason, and the next write
  // takes it away once it can.
  append_only.set(false);
  const std::string message = testing::failure_in_child([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit size{4, 4};
    setrlimit(RLIMIT_FSIZE, &size);
    atomic_write_pieces(file, [&](const TextSink& sink) {
      append_only.set(true);
      sink("0123456789");
    });
  });
  append_only.set(false);
  std::vector<std::string> left = temporary_files(folder);
  ASSERT_EQ(left.size(), 1u) << message;
  EXPECT_EQ(message, "Could not write " + file + ": File too large. Its temporary file " + tmp.win("kept\\" + left[0]) +
                         " could not be removed: Operation not permitted.");
  atomic_write_text(file, "next");
  EXPECT_EQ(names(), (std::vector<std::string>{"app.json", "app.json.bak"}));
  EXPECT_EQ(testing::read_file(folder / "app.json"), "next");
}

TEST(ReadJson, MissingFileGivesACopyOfTheDefaultAndCreatesNothing) {
  TempDir tmp;
  const Json defaults = {{"mode", "Basic"}, {"recent_projects", Json::array()}};
  Json read = read_json(tmp.win("none\\settings.json"), defaults);
  EXPECT_EQ(read, defaults);
  read["recent_projects"].push_back("x");
  EXPECT_TRUE(defaults["recent_projects"].empty());
  EXPECT_EQ(read_json(tmp.win("settings.json")), Json::object());
  EXPECT_FALSE(fs::exists(tmp.host() / "none"));
}

TEST(ReadJson, KeepsFileOrderAndTheLastOfRepeatedKeys) {
  TempDir tmp;
  testing::write_file(tmp.host() / "a.json", R"({"b": 1, "a": 2, "b": 3, "t": "\u00e9"})");
  const Json read = read_json(tmp.win("a.json"));
  EXPECT_EQ(read.dump(), "{\"b\":3,\"a\":2,\"t\":\"\xC3\xA9\"}");
}

TEST(ReadJson, RefusesWhatIsNotAJsonObject) {
  TempDir tmp;
  struct Case {
    const char* name;
    std::string bytes;
  } conversion_cases[] = {
      {"empty", ""},
      {"bom", "\xEF\xBB\xBF{}"},
      {"latin1", "{\"a\": \"caf\xE9\"}"},
      {"broken", "{\"a\": }"},
      {"deep", std::string(100000, '[') + std::string(100000, ']')},
      {"deep-object",
       [] {
         std::string s;
         for (int i = 0; i < 5000; ++i) s += "{\"k\":";
         return s + "1" + std::string(5000, '}');
       }()},
  };
  for (const auto& c : conversion_cases) {
    testing::write_file(tmp.host() / c.name, c.bytes);
    EXPECT_THROW(read_json(tmp.win(c.name)), ConversionError) << c.name;
  }

  // The message names the path in its normal form, whatever separators it was given with.
  std::string forward = tmp.win("top.json");
  std::replace(forward.begin(), forward.end(), '\\', '/');
  for (const char* top : {"[]", "\"text\"", "3", "null", "true"}) {
    testing::write_file(tmp.host() / "top.json", top);
    try {
      read_json(forward);
      ADD_FAILURE() << top;
    } catch (const InvalidValueError& e) {
      EXPECT_EQ(std::string(e.what()), tmp.win("top.json") + " does not contain a JSON object.");
    }
  }

  fs::create_directories(tmp.host() / "folder.json");
  EXPECT_THROW(read_json(tmp.win("folder.json")), OsError);

  // A path where the system cannot tell whether a file is there is no missing file: the file
  // may be there, and a default in its place could be written over it.
  fs::create_symlink("loop.json", tmp.host() / "loop.json");
  EXPECT_THROW(read_json(tmp.win("loop.json"), Json{{"mode", "Basic"}}), OsError);
  EXPECT_THROW(read_json(tmp.win("loop.json\\settings.json")), OsError);

  // Nothing exists at a path holding a NUL character, though the part before it does.
  testing::write_file(tmp.host() / "cut.json", "[]");
  EXPECT_EQ(read_json(tmp.win("cut.json") + std::string(1, '\0') + "x"), Json::object());
}

TEST(ReadJson, AcceptsNestingUpToTheLimit) {
  TempDir tmp;
  std::string text = "{\"k\":";
  for (int i = 1; i < MAX_JSON_DEPTH; ++i) text += "[";
  text += std::string(MAX_JSON_DEPTH - 1, ']') + "}";
  testing::write_file(tmp.host() / "deep.json", text);
  EXPECT_NO_THROW(read_json(tmp.win("deep.json")));
}

}  // namespace
}  // namespace vellumark
