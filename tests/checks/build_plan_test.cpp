/*
 * Tests create_build_plan, which turns a project, an optional project-file path and an optional
 * generated-script path into a BuildPlan of script path, output folder, installer path and build
 * profile. The table test feeds Windows-style paths and shows how relative, rooted and parent
 * parts are collapsed. The other two tests cover the current folder when no project file is given,
 * and a symbolic link on the host. Every call also checks that the project it was given is left
 * unchanged.
 */
#include "checks/build_plan.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/host_fs.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

// name labels the case in SCOPED_TRACE, the next four fields are inputs, and iss, out and
// installer are the expected plan paths.
struct PlanCase {
  const char* name;
  const char* project_path;
  const char* generated_iss;
  const char* output_dir;
  const char* base_name;
  const char* iss;
  const char* out;
  const char* installer;
};

// Drives other than the host's are not on this machine, so these paths are only collapsed.
TEST(CreateBuildPlan, PathsBesideProjectAndScript) {
  // For "relative script", build\app.iss is joined to the project's folder C:\Work\App, and Output
  // is then placed beside that script. The "parent output folder" case gives forward slashes but
  // expects backslashes back.
  const PlanCase cases[] = {
      {"defaults", R"(C:\Work\App\app.json)", "", "Output", "setup", R"(C:\Work\App\installer.iss)",
       R"(C:\Work\App\Output)", R"(C:\Work\App\Output\setup.exe)"},
      {"output beside the script", R"(C:\Work\App\app.json)", R"(D:\Build\app.iss)", "Output",
       "setup", R"(D:\Build\app.iss)", R"(D:\Build\Output)", R"(D:\Build\Output\setup.exe)"},
      {"relative script", R"(C:\Work\App\app.json)", R"(build\app.iss)", "Output", "setup",
       R"(C:\Work\App\build\app.iss)", R"(C:\Work\App\build\Output)",
       R"(C:\Work\App\build\Output\setup.exe)"},
      {"rooted script keeps the project's drive", R"(C:\Work\App\app.json)", R"(\tmp\a.iss)",
       "", "setup", R"(C:\tmp\a.iss)", R"(C:\tmp\Output)", R"(C:\tmp\Output\setup.exe)"},
      {"absolute output folder", R"(C:\Work\App\app.json)", "", R"(E:\Out)", "setup",
       R"(C:\Work\App\installer.iss)", R"(E:\Out)", R"(E:\Out\setup.exe)"},
      {"parent output folder", "C:/Work/App/app.json", "", R"(..\dist)", "setup",
       R"(C:\Work\App\installer.iss)", R"(C:\Work\dist)", R"(C:\Work\dist\setup.exe)"},
      {".exe always appended", R"(C:\Work\App\app.json)", "", "Output", "setup.exe",
       R"(C:\Work\App\installer.iss)", R"(C:\Work\App\Output)",
       R"(C:\Work\App\Output\setup.exe.exe)"},
      {"empty base name", R"(C:\Work\App\app.json)", "", "Output", "",
       R"(C:\Work\App\installer.iss)", R"(C:\Work\App\Output)", R"(C:\Work\App\Output\.exe)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Project p;
    p.output_dir = c.output_dir;
    p.output_base_filename = c.base_name;
    p.build_profile = "Custom";
    // The copy is kept so the check below can show the project was only read.
    const Project before = p;
    const BuildPlan plan = create_build_plan(p, c.project_path, c.generated_iss);
    // The plan's fourth field echoes the project's build_profile unchanged.
    EXPECT_EQ(plan, BuildPlan(c.iss, c.out, c.installer, "Custom"));
    EXPECT_EQ(p, before);
  }
}

TEST(CreateBuildPlan, WithoutProjectFileUsesTheCurrentFolder) {
  // Passing the folder through resolve_path puts the expected strings in the form the plan's paths
  // take.
  const std::string cwd = resolve_path(current_directory());
  // A default project gives "Output", "setup" and the "Release" profile.
  const BuildPlan plan = create_build_plan(Project{});
  EXPECT_EQ(plan, BuildPlan(cwd + "\\installer.iss", cwd + "\\Output",
                            cwd + "\\Output\\setup.exe", "Release"));
  // A project file named without a folder lies in the current folder too.
  EXPECT_EQ(create_build_plan(Project{}, "app.json"), plan);
}

TEST(CreateBuildPlan, FollowsLinksOnTheHost) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.host() / "real");
  // On hosts where no directory link can be made, the test is skipped rather than failed.
  if (!testing::make_directory_link(dir.host() / "real", dir.host() / "link"))
    GTEST_SKIP() << "no symbolic links here";
  // The expected paths name the real folder, so the plan must resolve the link and not keep "link"
  // in its paths.
  const std::string real = resolve_path(dir.win("real"));
  const BuildPlan plan = create_build_plan(Project{}, dir.win("link\\app.json"));
  EXPECT_EQ(plan.iss_path(), real + "\\installer.iss");
  EXPECT_EQ(plan.output_dir(), real + "\\Output");
  EXPECT_EQ(plan.installer_path(), real + "\\Output\\setup.exe");
}

}  // namespace
}  // namespace vellumark
