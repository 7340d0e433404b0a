// The periodic autosave: while the project has unsaved changes, the window writes it once a
// minute to its autosave file in the data folder, so that work survives a crash or a forced
// close. The autosave never touches the project file, its path, the title, `dirty` or the
// recent list; the start-up sequence offers the file for recovery. Windows that edit one
// project share its autosave file: each removes only what it wrote itself.
#include "app/main_frame.h"
#include "model/diagnostics.h"
#include "model/runtime_paths.h"
#include "platform/file_io.h"
#include "platform/host_fs.h"
#include "platform/win_path.h"

namespace vellumark {

std::string MainFrame::_autosave_path() { return _autosave_path_of(project_path); }

std::string MainFrame::_autosave_path_of(const std::optional<std::string>& project_file) {
  const std::string data_dir =
      config_path ? WinPath::parse(*config_path).parent().str() : current_directory();
  return autosave_path(data_dir, project_file);
}

void MainFrame::on_autosave(wxTimerEvent&) {
  if (!dirty || build_running) return;
  try {
    _collect();
    // Relative paths stay relative, now to the autosave's own folder, so that recovering it
    // names the same files.
    const std::string path = _autosave_path();
    WrittenAutosave& written = autosaves_written[path];
    // Marked before it is written: no other program may take it for work left behind.
    if (!written.mark) {
      try {
        written.mark.emplace(path);
      } catch (...) {
        log_error_with_trace("Could not mark autosave " + path + " as in use");
      }
    }
    written.digest = _write_project(path);
    set_status("Autosaved.");
  } catch (...) {
    log_error_with_trace("Autosave failed: " + error_text());
    set_status("Autosave failed; see diagnostic log.");
  }
}

void MainFrame::_clear_autosave() { _clear_autosave_of(project_path); }

void MainFrame::_clear_autosave_of(const std::optional<std::string>& project_file) {
  try {
    const std::string path = _autosave_path_of(project_file);
    auto written = autosaves_written.find(path);
    // Another window's, or one a crash left for recovery: not this window's to remove.
    if (written == autosaves_written.end()) return;
    const std::string digest = written->second.digest;
    // Its mark let go first: another window's hold on it is what keeps it then.
    autosaves_written.erase(written);
    // Written over since by another window editing the same project, or still written by one:
    // its work stays.
    if (!nothing_at(path) && file_digest(path) == digest) remove_unless_in_use(path);
  } catch (...) {
    // Computing the path again may fail too; that error is the caller's.
    log_error_with_trace("Could not remove autosave " + _autosave_path_of(project_file));
  }
}

void MainFrame::_adopt_recovered_work(const std::string& autosave,
                                     const std::optional<std::string>& project_file) {
  // As the autosave was when the open read it; its work is this window's now, and marked so.
  if (project_file_seen && project_file_seen->first == autosave) {
    WrittenAutosave& written = autosaves_written[autosave];
    written.digest = project_file_seen->second;
    try {
      written.mark.emplace(autosave);
    } catch (...) {
      log_error_with_trace("Could not mark autosave " + autosave + " as in use");
    }
  }
  project_path = project_file;
  project_file_seen.reset();
  if (project_file) _note_project_file(*project_file);
  dirty = true;
  _title();
  _remove_abandoned_builds();
}

}  // namespace vellumark
