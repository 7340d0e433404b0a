// Saving and backups on Windows, where a writer holds its temporary file by opening it sharing
// nothing: the next save removes only its own file's temporaries that nobody holds, saves at
// once leave whole files and nothing behind, a file's attributes are kept, and long names and
// paths save.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "model/model.h"
#include "platform/errors.h"
#include "platform/host_fs.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::temporary_files;

Project named(const std::string& name, int entries = 0) {
  Project p;
  p.app_name = name;
  for (int i = 0; i < entries; ++i)
    p.files.push_back(FileEntry{.source = "C:\\Dev\\" + name + "-" + std::to_string(i) + ".dll"});
  return p;
}

TEST(WindowsStorage, ASaveRemovesOnlyItsFilesTemporariesThatNobodyHolds) {
  TempDir tmp;
  const std::string path = tmp.win("app.json");
  named("First").save(path);
  // What killed writers leave (the project's and its backup's), and files of others.
  const std::vector<std::string> abandoned = {"app.json.0123456789abcdef.tmp",
                                              "app.json.bak.fedcba9876543210.tmp"};
  // (Names that differ only in the letters' case are one file here.)
  const std::vector<std::string> foreign = {"notes.txt.0123456789abcdef.tmp", "app.json.tmp",
                                            "xapp.json.0123456789abcdef.tmp",
                                            "app.json.0123456789abcdeg.tmp"};
  for (const auto& name : abandoned) testing::write_file(tmp.host() / name, "left");
  for (const auto& name : foreign) testing::write_file(tmp.host() / name, "theirs");
  // A writer still at work holds its file.
  const std::string held_name = "app.json.1111111111111111.tmp";
  const HANDLE held = CreateFileW((tmp.host() / held_name).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  named("Second").save(path);
  std::vector<std::string> expected = foreign;
  expected.push_back(held_name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(temporary_files(tmp.host()), expected);

  CloseHandle(held);
  named("Third").save(path);
  expected.erase(std::find(expected.begin(), expected.end(), held_name));
  EXPECT_EQ(temporary_files(tmp.host()), expected);
  for (const auto& name : foreign) EXPECT_EQ(testing::read_file(tmp.host() / name), "theirs") << name;
  EXPECT_EQ(Project::load(path).app_name, "Third");
  EXPECT_EQ(Project::load(path + ".bak").app_name, "Second");
}

// Two saves of one project at once, many times over: a save may fail while another is under
// way, but only with the system's reason, and the project and its backup stay whole; no
// temporary file stays behind.
TEST(WindowsStorage, TwoSavesAtOnceLeaveWholeFilesAndNothingBehind) {
  TempDir tmp;
  const std::string path = tmp.win("shared.json");
  const std::vector<Project> versions = {named("Zero", 100), named("One", 100), named("Two", 100)};
  versions[0].save(path);
  versions[0].save(path);
  constexpr int kSaves = 300;
  std::vector<int> failed(2, 0);
  std::vector<std::string> unexpected(2);
  const auto writer = [&](std::size_t slot) {
    for (int i = 0; i < kSaves; ++i) {
      try {
        versions[1 + (i + slot) % 2].save(path);
      } catch (const OsError& e) {
        ++failed[slot];
        if (std::string(e.what()).rfind("Could not ", 0) != 0) unexpected[slot] = e.what();
      } catch (const std::exception& e) {
        unexpected[slot] = e.what();
      }
    }
  };
  std::thread first(writer, 0), second(writer, 1);
  first.join();
  second.join();
  for (const auto& message : unexpected) EXPECT_EQ(message, "");
  RecordProperty("failed_saves", std::to_string(failed[0] + failed[1]));
  for (const std::string& file : {path, path + ".bak"}) {
    const Project loaded = Project::load(file);
    EXPECT_NE(std::find(versions.begin(), versions.end(), loaded), versions.end()) << file;
  }
  EXPECT_EQ(temporary_files(tmp.host()), std::vector<std::string>{});
  versions[0].save(path);
  EXPECT_EQ(temporary_files(tmp.host()), std::vector<std::string>{});
  EXPECT_EQ(Project::load(path), versions[0]);
}

DWORD kept_attributes(const fs::path& path) {
  return GetFileAttributesW(path.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
}

// A save keeps the hidden and system attributes of the file it replaces, and its backup has
// them too; a read-only file is refused, and neither it nor its backup changes.
TEST(WindowsStorage, ASaveKeepsTheFilesAttributesAndRefusesAReadOnlyFile) {
  TempDir tmp;
  const struct {
    const char* name;
    DWORD attributes;
  } cases[] = {
      {"hidden.json", FILE_ATTRIBUTE_HIDDEN},
      {"system.json", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    named("Zero").save(tmp.win(c.name));
    ASSERT_TRUE(SetFileAttributesW((tmp.host() / c.name).c_str(), c.attributes));
    named("One").save(tmp.win(c.name));
    named("Two").save(tmp.win(c.name));
    EXPECT_EQ(kept_attributes(tmp.host() / c.name), c.attributes);
    EXPECT_EQ(kept_attributes(tmp.host() / (std::string(c.name) + ".bak")), c.attributes);
    EXPECT_EQ(Project::load(tmp.win(c.name)).app_name, "Two");
    EXPECT_EQ(Project::load(tmp.win(c.name) + ".bak").app_name, "One");
  }

  const std::string read_only = tmp.win("read-only.json");
  named("Kept").save(read_only);
  testing::write_file(tmp.host() / "read-only.json.bak", "earlier backup");
  const std::string bytes = testing::read_file(tmp.host() / "read-only.json");
  ASSERT_TRUE(SetFileAttributesW((tmp.host() / "read-only.json").c_str(), FILE_ATTRIBUTE_READONLY));
  try {
    named("New").save(read_only);
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const OsError& e) {
    EXPECT_EQ(std::string(e.what()), "Could not write " + read_only + ": the file is read-only, so nothing was written.");
  }
  EXPECT_EQ(testing::read_file(tmp.host() / "read-only.json"), bytes);
  EXPECT_EQ(testing::read_file(tmp.host() / "read-only.json.bak"), "earlier backup");
  EXPECT_EQ(temporary_files(tmp.host()), std::vector<std::string>{});
  for (const auto& item : fs::directory_iterator(tmp.host()))
    SetFileAttributesW(item.path().c_str(), FILE_ATTRIBUTE_NORMAL);  // so that the folder can go
}

// Names as long as the system takes (255 characters) save again and again with a backup of
// their own, and so does a file whose path is longer than the usual limit of 260 characters.
TEST(WindowsStorage, LongNamesAndPathsBeyondTheUsualLimitAreSavedAgain) {
  TempDir tmp;
  const std::string deep = std::string(100, 'd') + "\\" + std::string(100, 'e');
  fs::create_directories(to_host(tmp.win(deep)));
  const std::vector<std::string> names = {
      std::string(246, 'n') + ".json",   // the longest with a ".bak" of its own
      std::string(250, 'n') + ".json",
      std::string(249, 'n') + "m.json",  // alike but for its last letter
      deep + "\\" + std::string(100, 'p') + ".json",
  };
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string path = tmp.win(names[i]);
    SCOPED_TRACE(std::to_string(path.size()) + " characters: " + path);
    for (const char* version : {" zero", " one", " two"}) named(std::to_string(i) + version).save(path);
    EXPECT_EQ(Project::load(path).app_name, std::to_string(i) + " two");
    EXPECT_EQ(Project::load(backup_path(path)).app_name, std::to_string(i) + " one");
  }
  EXPECT_EQ(temporary_files(tmp.host()), std::vector<std::string>{});
}

}  // namespace
}  // namespace vellumark
