// Vellumark's own installer project (packaging/vellumark-setup.json), kept in the program's
// format: it must load, pass validation and make the setup program of this version.
#include <gtest/gtest.h>

#include "checks/validation.h"
#include "model/app_info.h"
#include "model/model.h"
#include "platform/host_fs.h"
#include "script/iss_generator.h"

namespace vellumark {
namespace {

TEST(OwnInstaller, ProjectLoadsValidatesAndNamesThisVersion) {
  const Project project = Project::load(from_host(VELLUMARK_OWN_INSTALLER_PROJECT));
  EXPECT_EQ(validate_project(project, /*check_files=*/false), std::vector<ValidationIssue>{});
  EXPECT_EQ(project.app_name, APP_NAME);
  EXPECT_EQ(project.app_version, APP_VERSION);
  EXPECT_EQ(project.output_base_filename, "Vellumark-" + APP_VERSION + "-setup");
  EXPECT_TRUE(project.paths_relative_to_project);
  ASSERT_EQ(project.files.size(), 1u);
  EXPECT_EQ(project.files[0].source, project.main_executable);
}

// The Start menu folder page of the setup program offers a folder only the shortcuts written into
// {group} use; the program's own shortcut goes to {autoprograms}, so the page must not be shown.
TEST(OwnInstaller, AsksForNoStartMenuFolderItDoesNotUse) {
  const Project project = Project::load(from_host(VELLUMARK_OWN_INSTALLER_PROJECT));
  const std::string script = generate(project);
  ASSERT_NE(script.find("\n[Icons]\n"), std::string::npos) << script;
  EXPECT_EQ(script.find("{group}"), std::string::npos) << script;
  EXPECT_NE(script.find("\nDisableProgramGroupPage=yes\n"), std::string::npos) << script;
  EXPECT_EQ(script.find("AllowNoIcons=yes"), std::string::npos) << script;
}

}  // namespace
}  // namespace vellumark
