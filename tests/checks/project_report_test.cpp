/*
 * Tests build_project_report, which renders a Project as plain text. The report has identity
 * lines, then a count for each entry list, then a validation line and then the Errors and Warnings
 * blocks. Cases start from a default Project, or from quiet_project, which draws no issue at all.
 * They then compare the whole report, its head or its tail.
 */
#include "checks/project_report.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace vellumark {
namespace {

// The default Project draws the same three warnings, in the same order, that validate_project
// gives it. Its publisher prints as "Not specified". The next test shows that a blank publisher is
// printed as stored.
TEST(BuildProjectReport, DefaultProject) {
  const std::string expected =
      "Application: My Application\n"
      "Version: 1.0.0\n"
      "Publisher: Not specified\n"
      "Installation folder: {autopf}\\My Application\n"
      "Installation scope: admin\n"
      "Architectures: x64compatible\n"
      "\n"
      "Project contents:\n"
      "Files entries: 0\n"
      "Shortcut entries: 0\n"
      "Registry entries: 0\n"
      "Run entries: 0\n"
      "Components: 0\n"
      "Tasks: 0\n"
      "Languages: 1\n"
      "Preserved imported lines: 0\n"
      "Project notes: None\n"
      "\n"
      "Validation: 0 errors and 3 warnings.\n"
      "\n"
      "Warnings:\n"
      "- Files: No application files have been added.\n"
      "- Shortcuts: Desktop shortcut is enabled, but no main executable is set.\n"
      "- Run: Launch-after-install is enabled, but no main executable is set.";
  // The whole text is compared, so a change in line order, wording or the absent final newline
  // fails here.
  EXPECT_EQ(build_project_report(Project{}), expected);
}

// A project that draws no issue at all (the one file is a constant path, never tested).
Project quiet_project() {
  Project p;
  // A source starting with the {src} constant is not looked up on disk. So this one entry silences
  // the no-files warning without adding an existence warning.
  p.files = {FileEntry{.source = "{src}\\app.exe"}};
  // Turning off both options removes the two warnings about a missing main executable.
  p.create_desktop_shortcut = false;
  p.launch_after_install = false;
  return p;
}

// Values are printed as stored, not trimmed or replaced, and every entry list is counted by its
// size.
TEST(BuildProjectReport, ValuesAsStoredAndCounts) {
  Project p = quiet_project();
  p.app_name = " Spaced ";
  p.publisher = "  ";
  p.architectures_allowed = "";
  p.shortcuts.resize(2);
  p.registry.resize(3);
  p.run.resize(4);
  // uninstall_run does not feed "Run entries", so nine of them leave that count at 4.
  p.uninstall_run.resize(9);  // not counted
  p.components.resize(5);
  p.tasks.resize(6);
  p.languages.clear();
  // Preserved lines are summed over all sections: 3 + 0 + 4 gives 7.
  p.preserved_section_lines.set("Dirs", {"a", "b", "c"});
  p.preserved_section_lines.set("INI", {});
  p.preserved_section_lines.set("Messages", {"d", "e", "f", "g"});
  p.project_notes = "Remember the icon.";
  const std::string report = build_project_report(p);
  const std::string expected_head =
      "Application:  Spaced \n"
      "Version: 1.0.0\n"
      "Publisher:   \n"
      "Installation folder: {autopf}\\My Application\n"
      "Installation scope: admin\n"
      "Architectures: \n"
      "\n"
      "Project contents:\n"
      "Files entries: 1\n"
      "Shortcut entries: 2\n"
      "Registry entries: 3\n"
      "Run entries: 4\n"
      "Components: 5\n"
      "Tasks: 6\n"
      "Languages: 0\n"
      "Preserved imported lines: 7\n"
      "Project notes: Present\n"
      "\n"
      "Validation: ";
  // Only the head up to "Validation: " is compared, because the issues this project draws do not
  // matter here.
  EXPECT_EQ(report.substr(0, expected_head.size()), expected_head);
}

TEST(BuildProjectReport, IssueBlocks) {
  struct Case {
    const char* name;
    void (*change)(Project&);
    const char* tail;  // the report from its validation line on
  };
  // Notes made only of whitespace count as None. With no issue the report ends at the validation
  // line and has no block headings.
  const Case cases[] = {
      {"no issue, blank notes", [](Project& p) { p.project_notes = " \n\t\r\n"; },
       "Project notes: None\n\nValidation: 0 errors and 0 warnings."},
      {"errors only",
       [](Project& p) {
         p.app_name = "";
         p.app_id = "";
       },
       "Validation: 2 errors and 0 warnings.\n\nErrors:\n"
       "- Project: Application name is required.\n- Project: Application ID is required."},
      {"errors before warnings",
       [](Project& p) {
         // The Errors block comes first, and an empty line separates it from the Warnings block.
         p.output_dir = "..";
         p.app_version = "";
       },
       "Validation: 1 errors and 1 warnings.\n\nErrors:\n"
       "- Project: Application version is required.\n\nWarnings:\n"
       "- Build: The output folder points at the project directory or its parent."},
      {"existence rules take part",
       [](Project& p) { p.files[0].source = "Q:\\nowhere\\app.exe"; },
       "Validation: 0 errors and 1 warnings.\n\nWarnings:\n"
       "- Files: Source does not exist: Q:\\nowhere\\app.exe"},
  };
  // ends_with lets each case state only its tail. The full report is streamed on failure. The
  // existence case shows that the report validates with disk checks on.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Project p = quiet_project();
    c.change(p);
    const std::string report = build_project_report(p);
    EXPECT_TRUE(ends_with(report, c.tail)) << report;
  }
}

}  // namespace
}  // namespace vellumark
