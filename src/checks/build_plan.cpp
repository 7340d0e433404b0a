/*
 * Works out a build's script, output folder and setup program from the project file's folder, the
 * last generated script and the project's output settings, then resolves each one. For example, a
 * project at C:\p\a.json with no script and no output folder gives C:\p\installer.iss, C:\p\Output
 * and C:\p\Output\<base name>.exe.
 */
#include "checks/build_plan.h"

#include "platform/host_fs.h"
#include "platform/win_path.h"

namespace vellumark {

BuildPlan create_build_plan(const Project& project, std::string_view project_path,
                            std::string_view generated_iss) {
  // With no project file, relative paths hang off the current folder.
  const WinPath base = project_path.empty() ? WinPath::parse(current_directory())
                                            : WinPath::parse(project_path).parent();

  WinPath script = generated_iss.empty() ? base.join("installer.iss")
                                         : WinPath::parse(generated_iss);
  // A relative script path counts from the project's folder.
  if (!script.is_absolute()) script = base.join(script);

  WinPath output = WinPath::parse(project.output_dir.empty() ? "Output" : project.output_dir);
  // A relative output folder counts from the script's folder, which may differ from the project's.
  if (!output.is_absolute()) output = script.parent().join(output);

  const WinPath installer = output.join(project.output_base_filename + ".exe");

  std::string iss_path = resolve_path(script.str());
  std::string output_dir = resolve_path(output.str());
  std::string installer_path = resolve_path(installer.str());
  return BuildPlan(std::move(iss_path), std::move(output_dir), std::move(installer_path),
                   project.build_profile);
}

}  // namespace vellumark
