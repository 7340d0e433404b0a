// Outside material into the editor: an Inno Setup script imported as a new project, and an
// application folder added to the current project.
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "app/main_frame.h"
#include "app/text_view.h"
#include "model/diagnostics.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "platform/win_path.h"
#include "script/iss_importer.h"
#include "ui/accessibility.h"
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

// How long an import may take before it shows its progress: no longer than a moment of an
// unanswering window.
constexpr std::chrono::milliseconds IMPORT_SHOWS_PROGRESS_AFTER{300};

// Imports the script at `path` off the window's thread: the window answers meanwhile, and an
// import that takes more than a moment shows its progress in a dialog whose Cancel ends it
// (ImportCancelled).
std::pair<Project, ImportReport> import_answering(wxWindow* parent, const std::string& path) {
  ImportStop stop{false};
  auto job = std::async(std::launch::async, [&stop, path] { return import_iss(path, &stop); });
  if (job.wait_for(IMPORT_SHOWS_PROGRESS_AFTER) != std::future_status::ready) {
    const wxString title = "Importing script";
    const wxString message = "Reading the script and the files it includes...";
    wxGenericProgressDialog progress(title, message, 100, parent,
                                     wxPD_APP_MODAL | wxPD_ELAPSED_TIME | wxPD_CAN_ABORT);
    set_name(&progress, title);
    // A pulse lets the window draw and answer; it answers false once Cancel was chosen.
    while (job.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
      if (!progress.Pulse(message)) stop = true;
    // Hidden before it goes, which gives the window below back enabled, where the focus can
    // return.
    progress.Hide();
  }
  return job.get();
}

// The most lines of a report that a box shows. A native box lays out its whole text in time that
// grows faster than its lines (measured on GTK: 400 lines 0.8 s, 1,000 lines 3 s, 10,000 lines
// two and a half minutes); a longer report, which a script of many lines kept as written gives,
// is shown in a text view, whose lines a screen reader reads one by one.
constexpr std::size_t REPORT_BOX_LINES = 40;
// The most lines of a report a text view shows: 10,000 lines take it half a second, 100,000 four
// and a half.
constexpr std::size_t REPORT_VIEW_LINES = 5000;

void show_import_report(wxWindow* parent, const std::string& summary) {
  const std::vector<std::string_view> lines = split_line_views(summary);
  if (lines.size() <= REPORT_BOX_LINES) {
    message_box(wxString::FromUTF8(summary), "Import report", wxOK | wxICON_INFORMATION);
    return;
  }
  std::string shown;
  for (std::size_t k = 0; k < lines.size() && k < REPORT_VIEW_LINES; ++k) {
    shown += lines[k];
    shown += '\n';
  }
  if (lines.size() > REPORT_VIEW_LINES)
    shown += "\u2026 and " + std::to_string(lines.size() - REPORT_VIEW_LINES) +
             " more lines of the report, not shown.";
  // Over-long lines are cut as a box cuts them.
  const TextView view = make_text_view(parent, "Import report", wxSize(760, 620),
                                       shown_message(wxString::FromUTF8(trim_right(shown))),
                                       wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP,
                                       "Import report text");
  focus_on_opening(view.text);
  show_text_view(view);
}

}  // namespace

void MainFrame::on_import_iss(wxCommandEvent&) {
  const wxWeakRef<wxWindow> focus = FindFocus();
  if (!_discard()) return;
  wxFileDialog dialog(this, "Import Inno Setup script", wxEmptyString, wxEmptyString,
                      "Inno Setup script (*.iss)|*.iss", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  name_native_dialog(&dialog, "Import Inno Setup script");
  if (dialog.ShowModal() != wxID_OK) return;
  const std::optional<std::string> chosen = path_from_chooser(dialog.GetPath());
  if (!chosen) return;
  const std::string& path = *chosen;
  try {
    auto [imported, report] = import_answering(this, path);
    project = std::move(imported);
    project_path.reset();
    // A compile writes its script here, beside what the project came from.
    generated_iss = path;
    interface_mode = "Advanced";
    _load();
    _apply_interface_mode("Advanced", false);
    dirty = true;
    show_import_report(this, report.summary());
    speaker.say("ISS imported.");
  } catch (const ImportCancelled&) {
    set_status("Import cancelled.");
    speaker.say("Import cancelled.");
    // Back where the command was given, as after a box.
    _focus_on_page(focus && focus->IsShown() && focus->IsEnabled() ? focus.get() : category_list);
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
