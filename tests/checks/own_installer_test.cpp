// Vellumark's own installer project (packaging/vellumark-setup.json), kept in the program's
// format: it must load, pass validation and make the setup program of this version.
#include <gtest/gtest.h>

#include "checks/validation.h"
#include "model/app_info.h"
#include "model/model.h"
#include "platform/host_fs.h"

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

}  // namespace
}  // namespace vellumark
