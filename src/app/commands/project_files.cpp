// The project file commands: new, template, wizard, open, close project, save, save as.
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>

#include "app/app.h"
#include "app/main_frame.h"
#include "app/save_path.h"
#include "app/startup_dialog.h"
#include "model/diagnostics.h"
#include "model/project_paths.h"
#include "model/storage.h"
#include "platform/host_fs.h"
#include "platform/win_path.h"
#include "ui/message_box.h"

namespace vellumark {

namespace {

bool same_folder(const std::string& a, const std::string& b) {
  return WinPath::parse(a).parent().collapsed().same_as(WinPath::parse(b).parent().collapsed());
}

}  // namespace

void MainFrame::on_new(wxCommandEvent&) {
  if (!_discard()) return;
  project = Project();
  project_path.reset();
  generated_iss.reset();
  last_installer.reset();
  _clear_build_output();
  _load();
  speaker.say("New project.");
}

void MainFrame::on_template(wxCommandEvent&) {
  const auto dialog = template_chooser(this, "Choose a starting template:", "New project");
  // The template comes first: the unsaved-changes question only follows a confirmed choice.
  if (dialog->ShowModal() != wxID_OK || !_discard()) return;
  project = Project::from_template(TEMPLATES.at(static_cast<size_t>(dialog->GetSelection())));
  project_path.reset();
  generated_iss.reset();
  _clear_build_output();
  _load();
  speaker.say("Template loaded.");
}

void MainFrame::on_project_wizard(wxCommandEvent&) {
  if (!_discard()) return;
  if (_run_wizard()) {
    speaker.say("Wizard complete.");
    // Where the wizard's last message says it goes, whatever had it before, once the wizard's
    // window has handed the focus back.
    CallAfter([this] { category_list->SetFocus(); });
  }
}

void MainFrame::on_open(wxCommandEvent&) {
  if (build_running) {
    speaker.say("Wait for the build to finish.");
    return;
  }
  if (!_discard()) return;
  wxFileDialog dialog(this, "Open project", wxEmptyString, wxEmptyString, PROJECT_WILDCARD,
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  name_native_dialog(&dialog, "Open project");
  if (dialog.ShowModal() == wxID_OK && _load_project_file(path_from_chooser(dialog.GetPath())))
    speaker.say("Opened.");
}

void MainFrame::on_close_project(wxCommandEvent&) {
  if (!_discard()) return;
  _clear_autosave();

  std::vector<std::string> recent;
  std::string mode = interface_mode;
  try {
    if (config_path && path_exists(*config_path)) {
      const nlohmann::ordered_json settings =
          read_json(*config_path, nlohmann::ordered_json::object());
      // The same list the start-up dialog offers at start-up, from the same rule.
      recent = recent_projects(settings, *config_path);
      const auto found = settings.find("mode");
      if (found != settings.end() && found->is_string()) mode = found->get<std::string>();
    }
  } catch (...) {
    log_error_with_trace("Could not read settings while closing project");
  }

  project = Project();
  project_path.reset();
  generated_iss.reset();
  last_installer.reset();
  _clear_build_output();
  dirty = false;
  _load();
  _title();

  std::optional<StartupDialog> dialog(std::in_place, this, recent, mode, config_path.value_or(""));
  if (dialog->ShowModal() == wxID_OK) {
    const std::string action = dialog->action;
    const std::string path = dialog->selected_path;
    const std::string template_name = dialog->selected_template;
    const std::string chosen_mode = dialog->get_mode();
    dialog.reset();
    _apply_startup_action(action, path, template_name);
    _apply_interface_mode(chosen_mode, false);
    _title();
  } else {
    dialog.reset();
  }
  CallAfter([this] { category_list->SetFocus(); });
}

void MainFrame::on_save(wxCommandEvent& event) {
  if (!project_path) {
    on_save_as(event);
    return;
  }
  _save(*project_path);
}

void MainFrame::on_save_as(wxCommandEvent&) {
  const std::optional<std::string> path =
      ask_save_path(this, "Save project", PROJECT_WILDCARD, ".json");
  if (!path) return;
  const std::optional<std::string> previous = project_path;
  _adopt_project_path(*path);
  // The work now lives in the new file: the autosave of the name it had before would only
  // offer it again at the next start.
  if (_save(*path)) _clear_autosave_of(previous);
}

bool MainFrame::_save(const std::string& path) { return _save_project_file(path, true); }

bool MainFrame::_save_project_file(const std::string& path, bool adopt_path, bool clear_autosave) {
  try {
    _collect();
    _write_project(path);
    if (adopt_path) {
      _adopt_project_path(path);
      _remember_recent(path);
    }
    dirty = false;
    if (clear_autosave) _clear_autosave();
    _title();
    speaker.say("Saved.");
    return true;
  } catch (...) {
    log_error_with_trace("Could not save project " + path);
    message_box(wxString::FromUTF8(error_text()), "Save failed", wxOK | wxICON_ERROR);
    speaker.say("Save failed.");
    return false;
  }
}

void MainFrame::_write_project(const std::string& path) {
  // Relative paths name files beside the current project file; they are made relative to the
  // folder of the file being written, so that opening it names the same files.
  if (project.paths_relative_to_project)
    make_project_portable(_project_with_absolute_paths(), WinPath::parse(path).parent().str())
        .save(path);
  else
    project.save(path);
}

void MainFrame::_adopt_project_path(const std::string& path) {
  if (project_path && !same_folder(*project_path, path)) {
    _collect();
    Project absolute = _project_with_absolute_paths();
    if (absolute != project) {
      // Reloaded while the former path still stands, so that the title stays as it was.
      const bool unsaved = dirty;
      project = std::move(absolute);
      _load();
      dirty = unsaved;
    }
  }
  project_path = path;
}

}  // namespace vellumark
