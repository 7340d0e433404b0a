// Where the project lives and how its paths are stored: the absolute view of the project's
// paths, duplicate, make portable, resolve paths and opening a backup.
#include <gtest/gtest.h>
#include <wx/testing.h>

#include "app_fixture.h"

namespace vellumark {
namespace {

using testing::MainFrameTest;

// Relative paths name files beside the project file, and only while the project says its
// paths are stored that way; the edited project itself is never changed.
TEST_F(MainFrameTest, TheAbsoluteViewResolvesRelativePathsAgainstTheProjectsFolderOnly) {
  Project& project = frame->project;
  project.main_executable = "bin\\app.exe";
  project.license_file = "..\\shared\\licence.txt";
  project.setup_icon_file = "Z:\\elsewhere\\app.ico";
  project.output_dir = "{src}\\Output";
  project.files.push_back({.source = "bin\\*"});
  project.shortcuts.push_back({.icon_filename = "art\\app.ico"});
  project.languages.front().info_before_file = "docs\\before.txt";
  const Project edited = project;

  const struct {
    bool relative_flag;
    std::optional<std::string> project_path;
    bool resolved;
  } cases[] = {
      {true, sandbox.win("app\\app.json"), true},
      {false, sandbox.win("app\\app.json"), false},  // paths are as the user typed them
      {true, std::nullopt, false},                    // untitled: there is no folder to go by
  };
  for (const auto& c : cases) {
    project.paths_relative_to_project = c.relative_flag;
    frame->project_path = c.project_path;
    const Project absolute = frame->_project_with_absolute_paths();
    Project expected = project;
    if (c.resolved) {
      expected.main_executable = sandbox.win("app\\bin\\app.exe");
      expected.license_file = sandbox.win("shared\\licence.txt");
      expected.files.front().source = sandbox.win("app\\bin\\*");
      expected.shortcuts.front().icon_filename = sandbox.win("app\\art\\app.ico");
      expected.languages.front().info_before_file = sandbox.win("app\\docs\\before.txt");
    }
    EXPECT_EQ(absolute, expected) << c.relative_flag << " " << c.project_path.has_value();
    Project unchanged = edited;
    unchanged.paths_relative_to_project = c.relative_flag;
    EXPECT_EQ(project, unchanged);
  }
}

}  // namespace
}  // namespace vellumark
