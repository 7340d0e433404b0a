#pragma once
// Conversion of a project's developer-side paths between absolute form and a form relative to
// a base folder, and mapping of [Run] program files to the place the installer puts them.
// Every operation returns a new project and leaves the one given unchanged.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

namespace vellumark {

/// The Project fields holding developer-side paths, in the order they are converted. Besides
/// them: FileEntry.source, ShortcutEntry.icon_filename and the licence and information files
/// of each LanguageEntry.
inline constexpr std::array<std::string_view, 10> PATH_FIELDS = {
    "main_executable",         "setup_icon_file", "wizard_image_file",
    "wizard_small_image_file", "license_file",    "info_before_file",
    "info_after_file",         "output_dir",      "installer_launch_sound",
    "installer_complete_sound"};

/// A copy whose absolute paths below `base_dir` (resolved) are relative to it, with
/// `paths_relative_to_project` set. Paths elsewhere and Inno Setup constants stay as they are.
/// Throws OsError when `base_dir` cannot be resolved.
Project make_project_portable(const Project& project, const std::string& base_dir);

/// A copy whose relative paths are made absolute against `base_dir` (resolved), when the
/// project's `paths_relative_to_project` is set; otherwise an unchanged copy. The flag itself
/// is left as it was. Throws OsError when a path cannot be resolved.
Project resolve_project_paths(const Project& project, const std::string& base_dir);

/// A copy in which each [Run] program file that one of the project's [Files] entries installs
/// is replaced by its installed location ({app}\...). [UninstallRun] is never changed.
Project normalize_installed_run_targets(const Project& project);

// Steps of the conversions, exposed for their own tests. `base` is a resolved folder.

/// `value` relative to `base` when it is an absolute path at or below it ("." for the base
/// itself); otherwise `value` unchanged.
std::string _relative(const std::string& value, const std::string& base);
/// `value` made absolute against `base` and resolved; an absolute value is only normalised.
std::string _absolute(const std::string& value, const std::string& base);
/// The installed location of `filename` by the first [Files] entry that covers it, or
/// `filename` unchanged.
std::string _installed_target_for_source(const std::string& filename,
                                         const std::vector<FileEntry>& files);

}  // namespace vellumark
