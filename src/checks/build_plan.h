#pragma once
// Where a build puts its files: the script, the output folder and the setup program.
#include <string>
#include <string_view>

#include "model/model.h"

namespace vellumark {

/// Paths of one build, all absolute and resolved Windows paths. A value: fields are fixed at
/// construction.
class BuildPlan {
 public:
  BuildPlan(std::string iss_path, std::string output_dir, std::string installer_path,
            std::string profile)
      : iss_path_(std::move(iss_path)),
        output_dir_(std::move(output_dir)),
        installer_path_(std::move(installer_path)),
        profile_(std::move(profile)) {}

  /// The script to write and compile.
  const std::string& iss_path() const { return iss_path_; }
  /// The folder the compiler writes the setup program into.
  const std::string& output_dir() const { return output_dir_; }
  /// The setup program: `output_dir` joined with `output_base_filename` + ".exe".
  const std::string& installer_path() const { return installer_path_; }
  /// The project's `build_profile`, unchanged.
  const std::string& profile() const { return profile_; }

  friend bool operator==(const BuildPlan&, const BuildPlan&) = default;

 private:
  std::string iss_path_;
  std::string output_dir_;
  std::string installer_path_;
  std::string profile_;
};

/// The plan for building `project`. `project_path` (the project file) and `generated_iss` (the
/// script generated or imported last) may be empty for none. Without a script the script is
/// "installer.iss" beside the project file (or in the current folder); a relative output folder
/// lies beside the script. Only computes paths; throws OsError when resolving fails.
BuildPlan create_build_plan(const Project& project, std::string_view project_path = {},
                            std::string_view generated_iss = {});

}  // namespace vellumark
