// Construction of the main window, the start-up action that gives it its first project, the
// shared loading of a project file, and the first step once the window is shown.
#include "app/main_frame.h"

#include <wx/wizard.h>

#include "checks/build_plan.h"
#include "model/app_info.h"
#include "model/diagnostics.h"
#include "model/project_paths.h"
#include "platform/win_path.h"
#include "ui/accessibility.h"
#include "ui/message_box.h"
#include "ui/text_size.h"
#include "ui/window_placement.h"
#include "ui/wizard.h"

namespace vellumark {

namespace {

std::optional<std::string> optional_path(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  return text;
}

}  // namespace

MainFrame::MainFrame(const MainFrameArgs& args)
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(APP_TITLE)),
      interface_mode(args.startup_mode),
      config_path(optional_path(args.config_path)) {
  // The window name only: the window is heard by its title, which names the project.
  SetName("Vellumark main window");
  _build_menu();
  _build_ui();
  status = set_name(new StatusBar(this), "Application status");
  SetStatusBar(status);
  set_status("Ready.");
  autosave_timer = std::make_unique<wxTimer>(this);
  Bind(wxEVT_TIMER, &MainFrame::on_autosave, this, autosave_timer->GetId());
  autosave_timer->Start(60000);
  _apply_startup_action(args.startup_action, args.startup_path, args.startup_template);
  _apply_interface_mode(args.startup_mode, false);
  // Its designed size at the user's text size, as far as the screen allows.
  SetSize(scaled_to_text(this, wxSize(1120, 760)));
  place_on_screen(this);
  // Once shown and active: the window is announced first, then the category list.
  focus_once_active(this, [this] { _ready(); });
}

MainFrame::~MainFrame() {
  // A build worker may outlive the window: it must reach it no more, and its compiler ends.
  _release_build();
}

void MainFrame::_apply_startup_action(const std::string& action, const std::string& path,
                                      const std::optional<std::string>& template_name) {
  _clear_build_output();
  if (action == "open" && !path.empty()) {
    if (!_load_project_file(path)) {
      project = Project();
      project_path.reset();
    }
  } else if (action == "wizard") {
    if (_run_wizard()) return;
    // Cancelled: a blank project, as if none had been asked for.
    project = Project();
    project_path.reset();
  } else if (action == "template" && template_name && !template_name->empty()) {
    project = Project::from_template(*template_name);
    project_path.reset();
  } else {
    project = Project();
    project_path.reset();
  }
  _load();
}

bool MainFrame::_run_wizard() {
  // Gone as soon as it closes: a wizard left for later destruction hands the window back to the
  // screen reader twice, and the window is announced twice.
  ProjectWizard wizard(this, std::make_shared<Project>());
  const bool finished = wizard.RunWizard(wizard.first_page());
  if (finished) {
    project = *wizard.build_project();
    project_path.reset();
    generated_iss.reset();
    _clear_build_output();
    _load();
    // The wizard's answers exist nowhere else yet, however the wizard was started.
    dirty = true;
    _title();
  }
  return finished;
}

bool MainFrame::_load_project_file(const std::string& path, bool remember, bool adopt_path) {
  try {
    // Every route that opens a file comes here: a file that is not there is an error to tell,
    // never a blank project under its name that a save would put over the user's work. The
    // digest is of the very bytes read: a change made a moment later is one to ask about.
    // Work that another running window still writes (its autosave) is that window's: opened
    // here too, either would overwrite the other's.
    const auto own = autosaves_written.find(path);
    if ((own == autosaves_written.end() || !own->second.mark) && in_use_by_a_program(path))
      throw OsError("Could not open " + path + ": " + AUTOSAVE_IN_USE);
    std::string read_digest;
    Project loaded = Project::load(path, Project::WhenMissing::Fail, &read_digest);
    if (loaded.paths_relative_to_project)
      loaded = resolve_project_paths(loaded, WinPath::parse(path).parent().str());
    project = std::move(loaded);
    if (adopt_path) {
      project_path = path;
      project_file_seen.emplace(path, read_digest);
    }
    generated_iss.reset();
    last_installer.reset();
    _clear_build_output();
    if (remember && adopt_path) _remember_recent(path);
    _load();
    dirty = false;
    _title();
    if (adopt_path) _remove_abandoned_builds();
    return true;
  } catch (...) {
    log_error_with_trace("Could not open project " + path);
    message_box(wxString::FromUTF8(error_text()), "Open failed", wxOK | wxICON_ERROR);
    speaker.say("Open failed.");
    return false;
  }
}

void MainFrame::_remove_abandoned_builds() noexcept {
  if (!project_path) return;
  try {
    remove_abandoned_build_folders(create_build_plan(project, *project_path).output_dir());
  } catch (...) {
    // Housekeeping: a plan that cannot be made now fails again, and is told, at the next build.
  }
}

void MainFrame::_ready() {
  // Rows made anew: a screen reader that reads late what the window's construction did to the
  // list finds those rows gone, and so meets the list first as the window's focus, after the
  // window itself.
  const int row = _selected_category_index();
  _list_categories();
  const auto visible = _visible_categories();
  if (row > 0 && static_cast<size_t>(row) < visible.size()) _select_category(visible[row]);
  category_list->SetFocus();
  speaker.say("Ready.");
}

void MainFrame::set_status(const wxString& text) {
  if (status) status->SetStatusText(text);
}

}  // namespace vellumark
