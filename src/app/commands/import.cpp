// Outside material into the editor: an Inno Setup script imported as a new project, and an
// application folder added to the current project.
#include <wx/dirdlg.h>
#include <wx/filedlg.h>

#include <algorithm>

#include "app/main_frame.h"
#include "model/diagnostics.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "platform/win_path.h"
#include "script/iss_importer.h"
#include "ui/message_box.h"

namespace vellumark {

namespace {

// The application name of a new project: a folder import names such a project after the folder.
constexpr std::string_view DEFAULT_APP_NAME = "My Application";

// Setup programs, updaters and uninstallers a folder often holds beside the application.
constexpr std::string_view NOT_THE_MAIN_PROGRAM[] = {"unins000.exe", "update.exe", "setup.exe",
                                                     "updater.exe"};

// The programs directly inside `folder` (not in its subfolders), in the order of their paths
// compared without regard to case.
std::vector<std::string> executables_in(const std::string& folder) {
  std::vector<std::string> found;
  const WinPath base = WinPath::parse(folder);
  for (const std::string& name : list_directory(folder)) {
    const std::string path = base.join(name).str();
    if (ends_with(to_lower(name), ".exe") && is_regular_file(path)) found.push_back(path);
  }
  std::stable_sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
    return to_lower(a) < to_lower(b);
  });
  return found;
}

// The first of `executables` that is not a setup program or updater; the first of all when
// every one is.
std::string main_program(const std::vector<std::string>& executables) {
  for (const std::string& path : executables) {
    const std::string name = to_lower(WinPath::parse(path).name());
    if (std::find(std::begin(NOT_THE_MAIN_PROGRAM), std::end(NOT_THE_MAIN_PROGRAM), name) ==
        std::end(NOT_THE_MAIN_PROGRAM))
      return path;
  }
  return executables.front();
}

}  // namespace

void MainFrame::on_import_iss(wxCommandEvent&) {
  if (!_discard()) return;
  wxFileDialog dialog(this, "Import Inno Setup script", wxEmptyString, wxEmptyString,
                      "Inno Setup script (*.iss)|*.iss", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  name_native_dialog(&dialog, "Import Inno Setup script");
  if (dialog.ShowModal() != wxID_OK) return;
  const std::optional<std::string> chosen = path_from_chooser(dialog.GetPath());
  if (!chosen) return;
  const std::string& path = *chosen;
  try {
    auto [imported, report] = import_iss(path);
    project = std::move(imported);
    project_path.reset();
    // A compile writes its script here, beside what the project came from.
    generated_iss = path;
    interface_mode = "Advanced";
    _load();
    _apply_interface_mode("Advanced", false);
    dirty = true;
    message_box(wxString::FromUTF8(report.summary()), "Import report", wxOK | wxICON_INFORMATION);
    speaker.say("ISS imported.");
  } catch (...) {
    message_box(wxString::FromUTF8(error_text()), "Import failed", wxOK | wxICON_ERROR);
    speaker.say("Import failed.");
  }
}

void MainFrame::on_bulk_import(wxCommandEvent&) {
  // What the pages show now must survive the reload below, and the name test sees the name
  // as the page shows it.
  _collect();
  wxDirDialog dialog(this, "Choose application folder");
  name_native_dialog(&dialog, "Choose application folder");
  if (dialog.ShowModal() != wxID_OK) return;
  const std::optional<std::string> chosen = path_from_chooser(dialog.GetPath());
  if (!chosen) return;
  const std::string& folder = *chosen;

  const std::vector<std::string> executables = executables_in(folder);
  project.files.push_back(FileEntry{.source = folder,
                                    .destination = "{app}",
                                    .flags = "ignoreversion",
                                    .recursive = true});
  if (!executables.empty()) project.main_executable = main_program(executables);
  if (project.app_name.empty() || project.app_name == DEFAULT_APP_NAME) {
    const std::string name = WinPath::parse(folder).name();
    project.app_name = name;
    project.default_dir = "{autopf}\\" + name;
    project.default_group = name;
  }
  _load();
  dirty = true;
  speaker.say("Folder imported.");
}

}  // namespace vellumark
