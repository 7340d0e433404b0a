// Marks of files that running programs are still working on: held together by every program that
// works on the file, they keep it from being taken for one left behind, and go with their holders.
#include "platform/use_mark.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include "platform/errors.h"
#include "platform/host_fs.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

TEST(UseMark, AFileIsRemovedOnlyOnceNoHolderIsLeftAndItsMarkGoesWithIt) {
  testing::TempDir tmp;
  const std::string file = tmp.win("work.autosave.json");
  testing::write_file(tmp.host() / "work.autosave.json", "unsaved work");
  EXPECT_FALSE(in_use_by_a_program(file));
  EXPECT_FALSE(fs::exists(tmp.host() / "work.autosave.json.lock"));  // looking makes nothing

  std::optional<UseMark> first(std::in_place, file);
  std::optional<UseMark> second(std::in_place, file);  // two windows of one project
  EXPECT_TRUE(in_use_by_a_program(file));
  EXPECT_FALSE(remove_unless_in_use(file));
  first.reset();
  EXPECT_TRUE(in_use_by_a_program(file));
  EXPECT_FALSE(remove_unless_in_use(file));
  EXPECT_EQ(testing::read_file(tmp.host() / "work.autosave.json"), "unsaved work");
  second.reset();
  EXPECT_FALSE(in_use_by_a_program(file));
  EXPECT_TRUE(remove_unless_in_use(file));
  EXPECT_TRUE(fs::is_empty(tmp.host()));
  EXPECT_TRUE(remove_unless_in_use(file));  // nothing there: nothing to keep

  // A file that cannot be removed says why.
  fs::create_directories(tmp.host() / "work.autosave.json" / "inside");
  try {
    remove_unless_in_use(file);
    ADD_FAILURE() << "a folder with something in it was removed";
  } catch (const OsError& error) {
    // The system's own words, which differ from one system to another.
    const std::string said = error.what();
    EXPECT_TRUE(said.starts_with("Could not remove " + file + ": ") && said.size() > file.size() + 19) << said;
  }
}

#ifndef _WIN32
// A program killed holds nothing: its work is then left behind, for recovery or removal.
TEST(UseMark, AKilledProgramHoldsNothing) {
  testing::TempDir tmp;
  const std::string file = tmp.win("work.autosave.json");
  testing::write_file(tmp.host() / "work.autosave.json", "unsaved work");
  testing::ProgramInChild program([&](const std::function<void()>& holding) {
    const UseMark mark(file);
    holding();
    for (;;) pause();
  });
  ASSERT_TRUE(program.arrived());
  EXPECT_TRUE(in_use_by_a_program(file));
  EXPECT_FALSE(remove_unless_in_use(file));
  program.end(SIGKILL);
  EXPECT_FALSE(in_use_by_a_program(file));
  EXPECT_TRUE(remove_unless_in_use(file));
}
#endif

}  // namespace
}  // namespace vellumark
