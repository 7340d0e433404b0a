// Writes the installer script of a project file as the program's Generate ISS command does:
// the project's relative paths taken from the project file's folder, validated, [Run] programs
// mapped to their installed places, paths in the script relative to the script's folder, UTF-8
// with a byte-order mark. Builds Vellumark's own installer.
//   make_setup_script PROJECT.json SCRIPT.iss
#include <exception>
#include <iostream>

#include "checks/validation.h"
#include "model/model.h"
#include "model/project_paths.h"
#include "model/storage.h"
#include "platform/host_fs.h"
#include "platform/win_path.h"
#include "script/iss_generator.h"

int main(int argc, char** argv) {
  using namespace vellumark;
  if (argc != 3) {
    std::cerr << "usage: make_setup_script PROJECT.json SCRIPT.iss\n";
    return 2;
  }
  try {
    const std::string project_path = resolve_path(argv[1]);
    const std::string script_path = resolve_path(argv[2]);
    Project project = Project::load(project_path, Project::WhenMissing::Fail);
    if (project.paths_relative_to_project)
      project = resolve_project_paths(project, WinPath::parse(project_path).parent().str());
    bool failed = false;
    for (const auto& issue : validate_project(project)) {
      std::cerr << issue.display() << "\n";
      failed = failed || issue.severity() == ISSUE_SEVERITY_ERROR;
    }
    if (failed) return 1;
    const Project installed = normalize_installed_run_targets(project);
    const std::string script =
        generate(make_project_portable(installed, WinPath::parse(script_path).parent().str()));
    atomic_write_text(script_path, script, TextEncoding::Utf8Sig);
    std::cout << script_path << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "make_setup_script: " << e.what() << "\n";
    return 1;
  }
}
