/*
 * Converts a project's developer-side paths between absolute form and a form relative to a base
 * folder, and rewrites [Run] program files to where [Files] entries install them. The public
 * functions resolve the base once, copy the project and pass each path through convert_paths with
 * _relative or _absolute. Empty values and values holding "{" pass through every step unchanged.
 */
#include "model/project_paths.h"

#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "platform/win_path.h"

namespace vellumark {

namespace {

// A value holding "{" is an Inno Setup constant expression, not a developer-side path.
bool is_constant(const std::string& value) { return value.find('{') != std::string::npos; }

// Drops every trailing backslash or slash, so "C:\Out\\" becomes "C:\Out"; a text of separators
// only becomes empty.
std::string strip_trailing_separators(std::string text) {
  while (!text.empty() && (text.back() == '\\' || text.back() == '/')) text.pop_back();
  return text;
}

// Passes every converted path of `project` through `convert`, in the documented order.
template <class Convert>
void convert_paths(Project& project, Convert&& convert) {
  for (const auto name : PATH_FIELDS)
    set_field(project, name, FieldValue{convert(std::get<std::string>(get_field(project, name)))});
  for (auto& entry : project.files) entry.source = convert(entry.source);
  for (auto& entry : project.shortcuts) entry.icon_filename = convert(entry.icon_filename);
  for (auto& entry : project.languages) {
    entry.license_file = convert(entry.license_file);
    entry.info_before_file = convert(entry.info_before_file);
    entry.info_after_file = convert(entry.info_after_file);
  }
}

}  // namespace

std::string _relative(const std::string& value, const std::string& base) {
  // This check comes before WinPath::parse, so constant expressions are never parsed as paths.
  if (value.empty() || is_constant(value)) return value;
  const WinPath path = WinPath::parse(value);
  if (!path.is_absolute()) return value;
  const WinPath base_path = WinPath::parse(base);
  // A path outside the base stays absolute: with base C:\Proj, C:\Proj\img\a.bmp gives img\a.bmp,
  // while C:\Other\a.bmp is kept.
  if (!path.starts_with(base_path)) return value;
  const auto rest = path.parts_after(base_path);
  return rest.empty() ? "." : join(rest, "\\");
}

std::string _absolute(const std::string& value, const std::string& base) {
  if (value.empty() || is_constant(value)) return value;
  const WinPath path = WinPath::parse(value);
  if (path.is_absolute()) return path.str();
  return resolve_path(WinPath::parse(base).join(path).str());
}

std::string _installed_target_for_source(const std::string& filename,
                                         const std::vector<FileEntry>& files) {
  if (filename.empty() || is_constant(filename)) return filename;
  WinPath target;
  // A filename that cannot be resolved or parsed is returned as given instead of failing the whole
  // normalisation.
  try {
    target = WinPath::parse(resolve_path(filename));
  } catch (const OsError&) {
    return filename;
  } catch (const InvalidValueError&) {
    return filename;
  }
  if (!target.is_absolute()) return filename;

  // The first entry that covers the target wins; later entries are not consulted.
  for (const auto& entry : files) {
    const std::string source_text = trim(entry.source);
    if (source_text.empty() || is_constant(source_text)) continue;
    // A source ending in * or ? counts as a folder pattern: its last character and the separators
    // before it go, so C:\Build\* becomes the folder C:\Build.
    const bool wildcard = source_text.back() == '*' || source_text.back() == '?';
    const std::string folder_text =
        wildcard ? strip_trailing_separators(source_text.substr(0, source_text.size() - 1))
                 : source_text;
    WinPath source;
    try {
      source = WinPath::parse(resolve_path(folder_text));
    } catch (const OsError&) {
      continue;
    } catch (const InvalidValueError&) {
      continue;
    }
    std::vector<std::string> relative;
    if (wildcard) {
      // A folder pattern covers every path at or below its folder: C:\Build\bin\a.exe under
      // C:\Build leaves bin\a.exe.
      if (!target.starts_with(source)) continue;
      relative = target.parts_after(source);
    } else {
      if (!target.same_as(source)) continue;
      relative = {target.name()};
    }
    const std::string destination = strip_trailing_separators(entry.destination);
    const std::string relative_text = join(relative, "\\");
    // Destination {app} with bin\a.exe gives {app}\bin\a.exe; a target equal to the folder itself
    // gives the destination alone.
    return relative_text.empty() ? destination : destination + "\\" + relative_text;
  }
  return filename;
}

Project make_project_portable(const Project& project, const std::string& base_dir) {
  const std::string base = resolve_path(base_dir);
  Project copy = project;
  convert_paths(copy, [&](const std::string& value) { return _relative(value, base); });
  copy.paths_relative_to_project = true;
  return copy;
}

Project resolve_project_paths(const Project& project, const std::string& base_dir) {
  if (!project.paths_relative_to_project) return project;
  const std::string base = resolve_path(base_dir);
  Project copy = project;
  convert_paths(copy, [&](const std::string& value) { return _absolute(value, base); });
  return copy;
}

Project normalize_installed_run_targets(const Project& project) {
  Project copy = project;
  for (auto& entry : copy.run)
    entry.filename = _installed_target_for_source(entry.filename, copy.files);
  return copy;
}

}  // namespace vellumark
