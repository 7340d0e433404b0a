// The project file commands: new, template, wizard, open, close project, save, save as.
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>

#include "app/main_frame.h"
#include "app/save_path.h"
#include "app/startup_dialog.h"
#include "model/diagnostics.h"
#include "model/project_paths.h"
#include "model/settings.h"
#include "model/storage.h"
#include "platform/file_io.h"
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
  if (dialog.ShowModal() != wxID_OK) return;
  const std::optional<std::string> path = path_from_chooser(dialog.GetPath());
  if (path && _load_project_file(*path)) speaker.say("Opened.");
}

void MainFrame::on_close_project(wxCommandEvent&) {
  if (!_discard()) return;
  _clear_autosave();

  // The same list the start-up dialog offers at start-up, from the same rule; without a settings
  // file the mode in use.
  std::vector<std::string> recent;
  std::string mode = interface_mode;
  if (config_path) {
    const nlohmann::ordered_json settings = read_settings(*config_path, interface_mode);
    recent = recent_projects(settings, *config_path);
    mode = settings_mode(settings, interface_mode);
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

void MainFrame::_note_project_file(const std::string& path) {
  project_file_seen.reset();
  try {
    if (!nothing_at(path)) project_file_seen.emplace(path, file_digest(path));
  } catch (...) {
    // Unknown: the next save asks nothing, and reports what stops it.
  }
}

bool MainFrame::_may_overwrite_project_file(const std::string& path) {
  if (!project_file_seen || !WinPath::parse(project_file_seen->first).same_as(WinPath::parse(path)))
    return true;
  try {
    // Gone since: saving puts the work back, and replaces nothing.
    if (nothing_at(path) || file_digest(path) == project_file_seen->second) return true;
  } catch (...) {
    return true;  // the save reports what keeps it from the file
  }
  const std::string name = WinPath::parse(path).name();
  wxMessageDialog question(
      nullptr,
      wxString::FromUTF8(name + " changed on disk since you opened or last saved it, perhaps in "
                                "another window of this program.\n\nOverwrite it with the "
                                "project shown here? Cancel keeps your changes unsaved; Save As "
                                "can save them under another name."),
      "File changed on disk", wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_WARNING);
  // Cancel is the safe answer, and Escape gives it on every system.
  question.SetOKLabel("&Overwrite");
  return show_message_dialog(question, "File changed on disk") == wxID_OK;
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
  if (!_may_overwrite_project_file(path)) return false;
  try {
    _collect();
    const std::string written = _write_project(path);
    if (adopt_path) {
      _adopt_project_path(path);
      project_file_seen.emplace(path, written);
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

std::string MainFrame::_write_project(const std::string& path) {
  // Relative paths name files beside the current project file; they are made relative to the
  // folder of the file being written, so that opening it names the same files.
  if (project.paths_relative_to_project)
    return make_project_portable(_project_with_absolute_paths(), WinPath::parse(path).parent().str())
        .save(path);
  return project.save(path);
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
