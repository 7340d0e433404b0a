// Where the project lives and how its paths are stored: duplicate, make portable, resolve
// paths, and opening a backup as a new project.
#include <wx/filedlg.h>

#include "app/main_frame.h"
#include "app/save_path.h"
#include "model/project_paths.h"
#include "platform/win_path.h"
#include "ui/message_box.h"

namespace vellumark {

namespace {

// Rewrites the project's paths against the project file's folder with `convert`; the pages
// show the result, which counts as unsaved.
void rewrite_paths(MainFrame& frame, Project (*convert)(const Project&, const std::string&),
                   const char* spoken) {
  frame._collect();
  if (!frame.project_path) {
    message_box("Save the project first.", "Project path required", wxOK | wxICON_INFORMATION);
    return;
  }
  frame.project = convert(frame.project, WinPath::parse(*frame.project_path).parent().str());
  frame._load();
  frame.dirty = true;
  frame._title();
  frame.speaker.say(spoken);
}

Project resolved_for_good(const Project& project, const std::string& base) {
  Project resolved = resolve_project_paths(project, base);
  resolved.paths_relative_to_project = false;
  return resolved;
}

}  // namespace

Project MainFrame::_project_with_absolute_paths() const {
  if (!project_path) return project;
  return resolve_project_paths(project, WinPath::parse(*project_path).parent().str());
}

void MainFrame::on_duplicate_project(wxCommandEvent&) {
  if (build_running) {
    speaker.say("Wait for the build to finish.");
    return;
  }
  _collect();
  const std::optional<std::string> path =
      ask_save_path(this, "Duplicate project", PROJECT_WILDCARD, ".json");
  if (path && _save_project_file(*path)) speaker.say("Project duplicated.");
}

void MainFrame::on_make_portable(wxCommandEvent&) {
  rewrite_paths(*this, make_project_portable, "Project paths made portable.");
}

void MainFrame::on_resolve_paths(wxCommandEvent&) {
  rewrite_paths(*this, resolved_for_good, "Project paths resolved.");
}

void MainFrame::on_restore_backup(wxCommandEvent&) {
  // Refused without a word while a build runs.
  if (build_running || !_discard()) return;
  wxFileDialog dialog(this, "Open project backup", wxEmptyString, wxEmptyString,
                      "Vellumark backups (*.bak)|*.bak|All files|*.*",
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  name_native_dialog(&dialog, "Open project backup");
  if (dialog.ShowModal() != wxID_OK) return;
  const std::optional<std::string> path = path_from_chooser(dialog.GetPath());
  if (!path || !_load_project_file(*path, false, false)) return;
  // A new, untitled project: saving it asks for a name, and never replaces a file unasked.
  project_path.reset();
  dirty = true;
  _title();
  speaker.say("Backup opened. Save it as a project.");
}

}  // namespace vellumark
