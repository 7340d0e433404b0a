// Projects the validator lets through really compile with the real Inno Setup compiler, and
// the setup program lands where the build plan says.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "checks/build_plan.h"
#include "checks/build_profiles.h"
#include "checks/validation.h"
#include "platform/host_fs.h"
#include "script/iss_generator.h"
#include "support/iss_compile.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

using testing::TempDir;

// Fails on the first issue of severity "Error" from validate_project, then compiles the generated
// script in a fresh temporary directory and checks the build plan against it: its script path must
// resolve to that installer.iss and its installer path must name a regular file.
void expect_accepted_and_compiled(const Project& p) {
  for (const ValidationIssue& issue : validate_project(p)) {
    // ASSERT in this void helper returns from the helper only, so the calling test goes on to its
    // next case.
    ASSERT_NE(issue.severity(), "Error") << issue.display();
  }
  TempDir dir;
  const std::string script = generate(p);
  const auto result = testing::compile_script_text(dir, script, "installer.iss");
  ASSERT_EQ(result.exit_code, 0) << result.output << "\n--- script ---\n" << script;
  // The plan is built as if the project were saved as project.json beside installer.iss, so its
  // script path can be compared with the one just compiled.
  const BuildPlan plan = create_build_plan(p, dir.win("project.json"));
  EXPECT_EQ(plan.iss_path(), resolve_path(dir.win("installer.iss")));
  EXPECT_TRUE(is_regular_file(plan.installer_path())) << plan.installer_path() << "\n"
                                                      << result.output;
}

TEST(AcceptedProjectsCompile, DefaultProject) {
  VELLUMARK_REQUIRE_ISCC();
  expect_accepted_and_compiled(Project{});
}

TEST(AcceptedProjectsCompile, ProjectUnderEachProfile) {
  VELLUMARK_REQUIRE_ISCC();
  TempDir files;
  // Writes the sources the file entries point at.
  for (const char* name : {"bin/App.exe", "bin/lib/x.dll", "docs/readme.txt"}) {
    testing::write_file(files.host() / name, std::string("content of ") + name);
  }
  Project p;
  p.app_name = "Checked App";
  p.app_version = "2.0.1-beta+7";
  p.script_defines = "#define Channel \"beta\"\n; release channel\n#define public Build 7";
  p.custom_iss_sections = "#define Legacy \"x;y\"";
  p.main_executable = files.win("bin\\App.exe");
  p.output_base_filename = "checked-setup";
  p.tasks = {TaskEntry{.name = "Docs", .description = "Install the manual"}};
  // The entries below name the component and task in a case other than declared ("MAIN", "DOCS"),
  // and the readme also names "desktopicon", which the project does not declare; the helper still
  // requires no validation error for them.
  p.components = {NameDescriptionEntry{.name = "main", .description = "Program", .flags = "fixed"}};
  p.files = {
      FileEntry{.source = files.win("bin\\App.exe"), .components = "main"},
      FileEntry{.source = files.win("bin") + "\\*", .destination = "{app}\\bin",
                .flags = "ignoreversion recursesubdirs", .components = "MAIN", .recursive = true},
      FileEntry{.source = files.win("docs\\readme.txt"), .tasks = "docs desktopicon"},
  };
  p.shortcuts = {ShortcutEntry{.name = "{group}\\Checked App", .filename = "{app}\\App.exe",
                               .tasks = "DOCS"}};
  for (const char* profile : {"Release", "Debug"}) {
    // Names the profile in any failure inside this iteration.
    SCOPED_TRACE(profile);
    const Project profiled = apply_profile(p, profile);
    expect_accepted_and_compiled(profiled);
  }
}

TEST(AcceptedProjectsCompile, Templates) {
  VELLUMARK_REQUIRE_ISCC();
  for (const char* name : {"Portable app", "Mixed 32 and 64-bit app"}) {
    SCOPED_TRACE(name);
    expect_accepted_and_compiled(Project::from_template(name));
  }
}

}  // namespace
}  // namespace vellumark
