// The files a script includes, found on the disk as the compiler finds them: names whatever their
// letter case, the system's own reason for a file the import could not read, and includes that
// would take the import ever longer, which end in moments or at a stated limit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/host_fs.h"
#include "script/included_files.h"
#include "script/iss_importer.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using testing::TempDir;

const std::string COUNTS =
    " The line counts as changing every preprocessor name, and the parts of the script before and "
    "after it stay on their sides of it.";

// The report's warnings of an import of the script `text`, written as `name` in `dir`.
std::vector<std::string> warnings_of(const TempDir& dir, const std::string& name,
                                     const std::string& text) {
  testing::write_file(dir.host() / name, text);
  return import_iss(dir.win(name)).second.warnings;
}

TEST(IncludedFilesOnDisk, NamesMatchWhateverTheirLetterCase) {
  TempDir dir;
  testing::write_file(dir.host() / "inc/product.iss", "#include \"Defaults.iss\"\n");
  testing::write_file(dir.host() / "inc/defaults.iss", "#define DataDir \"{app}\\records\"\n");
  testing::write_file(dir.host() / "Defaults.iss", "#define Channel \"stable\"\n");
  const std::string script = "[Dirs]\n#include \"INC\\Product.iss\"\n";
  const ClassifiedScript lines(script);
  {
    const IncludedFiles files(lines, dir.win("setup.iss"), included_files_on_disk());
    const Inclusion& product = *files.at(1);
    ASSERT_TRUE(product.all_read());
    EXPECT_EQ(product.file->path, dir.win("inc\\product.iss"));
    EXPECT_EQ(product.file->at(0)->file->path, dir.win("inc\\defaults.iss"));
    EXPECT_TRUE(files.notes().empty());
  }
  // Two files whose names differ only by case: the one the compiler reads is read, and named.
  testing::write_file(dir.host() / "inc/DEFAULTS.iss", "#define DataDir \"{app}\\other\"\n");
  std::string first;
  for (const auto& entry : fs::directory_iterator(dir.host() / "inc"))
    if (first.empty() && entry.path().filename() != "product.iss") first = entry.path().filename();
  const IncludedFiles files(lines, dir.win("setup.iss"), included_files_on_disk());
  const std::string read = dir.win("inc\\" + first);
  const std::string other = dir.win(first == "defaults.iss" ? "inc\\DEFAULTS.iss" : "inc\\defaults.iss");
  EXPECT_EQ(files.at(1)->file->at(0)->file->path, read);
  EXPECT_THAT(files.notes(),
              ::testing::ElementsAre("\"#include \"Defaults.iss\"\" in " + dir.win("inc\\product.iss") +
                                     " names " + read + " and " + other +
                                     ", which differ only by letter case; the import read " + read +
                                     ", the one the compiler reads."));
}

// A file not read is said with the system's reason: a link loop and a folder this user may not
// search are no missing files. A place the system cannot search is passed over, as the compiler
// passes it over, and the file in the next place is read.
TEST(IncludedFilesOnDisk, TheSystemsOwnReasonForAFileNotRead) {
  TempDir dir;
  fs::create_symlink("loop.iss", dir.host() / "loop.iss");
  fs::create_directory(dir.host() / "folder.iss");
  ASSERT_EQ(mkfifo((dir.host() / "pipe.iss").c_str(), 0600), 0);
  const std::string tail = "; the import does not know the compiler's include path.";
  const struct {
    const char* line;
    std::string sentence;
  } cases[] = {
      {"#include \"loop.iss\"",
       "The import did not read the file of \"#include \"loop.iss\"\": could not look at " +
           dir.win("loop.iss") + ": Too many levels of symbolic links" + tail + COUNTS},
      {"#include \"pipe.iss\"",
       "The import did not read the file of \"#include \"pipe.iss\"\": could not read " +
           dir.win("pipe.iss") + ": it is a named pipe, not a file." + COUNTS},
      {"#include \"missing.iss\"",
       "The import did not read the file of \"#include \"missing.iss\"\": there is no such file in " +
           dir.win() + ", and the import does not know the compiler's include path." + COUNTS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_THAT(warnings_of(dir, "setup.iss", std::string("[Dirs]\n") + c.line + "\n"),
                Contains(c.sentence));
  }
  testing::write_file(dir.host() / "sub/a.iss", "#include \"b.iss\"\n");
  fs::create_symlink("b.iss", dir.host() / "sub/b.iss");
  testing::write_file(dir.host() / "b.iss", "#define Which \"outer\"\n");
  const ClassifiedScript lines("#include \"sub\\a.iss\"\n");
  const IncludedFiles files(lines, dir.win("setup.iss"), included_files_on_disk());
  ASSERT_TRUE(files.at(0)->all_read());
  EXPECT_EQ(files.at(0)->file->at(0)->file->path, dir.win("b.iss"));
}

TEST(IncludedFilesOnDisk, AFolderThisUserMayNotSearch) {
  TempDir dir;
  testing::write_file(dir.host() / "locked/inside.iss", "#define A 1\n");
  fs::permissions(dir.host(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
  fs::permissions(dir.host() / "locked", fs::perms::owner_all);
  const std::string script = dir.win("setup.iss");
  // The superuser searches any folder, so the import is made by a child that has given that up;
  // its report comes back as the message of what it throws.
  const std::string said = testing::failure_in_child([&] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      throw std::runtime_error("no unprivileged user");
    const auto [project, report] =
        import_iss_bytes("[Dirs]\n#include \"locked\\inside.iss\"\n", script, included_files_on_disk());
    throw std::runtime_error(report.summary());
  });
  fs::permissions(dir.host() / "locked", fs::perms::all, fs::perm_options::add);
  if (said == "no unprivileged user") GTEST_SKIP() << "no unprivileged user to import as";
  EXPECT_THAT(said, HasSubstr("The import did not read the file of \"#include \"locked\\inside.iss\"\": "
                              "could not look at " + dir.win("locked\\inside.iss") +
                              ": Permission denied; the import does not know the compiler's include "
                              "path."));
}

// Ends the test program when `work` has not returned within `limit`: an import that takes ever
// longer fails the suite instead of holding it. Only a watchdog: the benchmark holds the figures.
template <class Work>
void within(std::chrono::seconds limit, const std::string& what, Work&& work) {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (done.wait_for(lock, limit, [&] { return finished; })) return;
    std::fprintf(stderr, "%s did not end within %lld seconds\n", what.c_str(),
                 static_cast<long long>(limit.count()));
    std::_Exit(1);
  });
  work();
  {
    std::lock_guard lock(mutex);
    finished = true;
  }
  done.notify_one();
  watchdog.join();
}

// Includes that made the import take minutes: it ends, or stops at its stated limit.
TEST(IncludedFilesOnDisk, IncludesThatBlowUpEndInMoments) {
  TempDir dir;
  const std::string head = "[Setup]\nAppName=Hostile\nAppVersion=1\nDefaultDirName={autopf}\\Hostile\n[Files]\n";
  const auto lines = [](const std::string& line, int times) {
    std::string text;
    for (int k = 0; k < times; ++k) text += line;
    return text;
  };
  // Just under 15 MiB, the files included below.
  std::string entries;
  std::string defines;
  for (int k = 0; entries.size() < (15u << 20) - 64; ++k)
    entries += "Source: \"bin\\file" + std::to_string(k) + ".dll\"; DestDir: \"{app}\\bin\"\n";
  for (int k = 0; defines.size() < (15u << 20) - 64; ++k)
    defines += "#define Name" + std::to_string(k) + " \"value\"\n";
  testing::write_file(dir.host() / "entries.iss", entries);
  testing::write_file(dir.host() / "defines.iss", defines);
  testing::write_file(dir.host() / "twelve.iss", "#define A 1\n");
  for (int f = 0; f < 256; ++f) {
    std::string others;
    for (int g = 0; g < 256; ++g)
      if (g != f) others += "#include \"f" + std::to_string(g) + ".iss\"\n";
    testing::write_file(dir.host() / ("f" + std::to_string(f) + ".iss"), others);
  }
  const struct {
    const char* name;
    std::string script;
    const char* refused;  // the limit's message, or nullptr: the import ends
  } cases[] = {
      {"a 15 MiB file included 10,000 times", head + lines("#include \"entries.iss\"\n", 10000)},
      {"a 100,000-line script including a 12-byte file", head + lines("#include \"twelve.iss\"\n", 100000)},
      {"256 files each including the other 255", head + [] {
         std::string all;
         for (int f = 0; f < 256; ++f) all += "#include \"f" + std::to_string(f) + ".iss\"\n";
         return all;
       }()},
      {"a 15 MiB file of #defines included 10,000 times",
       head + lines("#include \"defines.iss\"\n", 10000),
       "The script and the files it includes use preprocessor names in more places than the "
       "import follows (4 million, each #include line counting the names its file uses): the "
       "import stopped there."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::write_file(dir.host() / "setup.iss", c.script);
    within(std::chrono::seconds(30), c.name, [&] {
      try {
        const auto [project, report] = import_iss(dir.win("setup.iss"));
        EXPECT_EQ(c.refused, nullptr) << "the import ended";
      } catch (const InvalidValueError& error) {
        EXPECT_STREQ(error.what(), c.refused);
      }
    });
  }
}

}  // namespace
}  // namespace vellumark
