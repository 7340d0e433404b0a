#include "app/app.h"

#include <spdlog/spdlog.h>

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_frame.h"
#include "app/recovery_dialog.h"
#include "app/startup_dialog.h"
#include "model/diagnostics.h"
#include "model/runtime_paths.h"
#include "model/settings.h"
#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "platform/use_mark.h"
#include "platform/win_path.h"
#include "ui/accessibility.h"
#include "ui/message_box.h"
#include "ui/window_placement.h"

namespace vellumark {

namespace {

// An autosave file that may be offered, and the project file it belongs to (none: untitled).
struct Candidate {
  std::string autosave;
  std::optional<std::string> project;
};

// The untitled autosave, then one per recent project, in that order; only non-empty files that
// no running window still writes (that work is not left behind: it is that window's).
std::vector<Candidate> autosave_candidates(const std::string& config_dir,
                                           const std::vector<std::string>& recent) {
  std::vector<Candidate> candidates{{autosave_path(config_dir), std::nullopt}};
  for (const auto& project : recent)
    candidates.push_back({autosave_path(config_dir, project), project});
  std::vector<Candidate> found;
  for (auto& candidate : candidates)
    if (is_regular_file(candidate.autosave) && file_size(candidate.autosave) > 0 &&
        !in_use_by_a_program(candidate.autosave))
      found.push_back(std::move(candidate));
  return found;
}

// Deletes the autosave files, asking first; a file that cannot be deleted is reported with the
// reason, and so is one that a running window has started to write again since it was listed.
void offer_deletion(const std::vector<Candidate>& candidates) {
  if (message_box("Delete all listed autosave files? This prevents the recovery dialog from "
                  "appearing again for this autosaved work.",
                  "Delete autosave files", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) != wxYES)
    return;
  std::vector<std::string> failed;
  for (const auto& candidate : candidates) {
    try {
      if (!remove_unless_in_use(candidate.autosave))
        failed.push_back("Could not remove " + candidate.autosave + ": " + AUTOSAVE_IN_USE);
    } catch (const OsError& error) {
      log_error_with_trace("Could not delete autosave " + candidate.autosave);
      failed.push_back(error.what());
    }
  }
  if (!failed.empty())
    message_box(wxString::FromUTF8("Some autosave files could not be deleted:\n\n" +
                                   join(failed, "\n")),
                "Autosave deletion incomplete", wxOK | wxICON_WARNING);
}

MainFrame* show_main_frame(wxApp& app, MainFrame* frame, const std::string& log_path) {
  frame->log_path = log_path;
  frame->Show();
  app.SetTopWindow(frame);
  return frame;
}

}  // namespace

bool App::OnInit() {
  try {
    return start_up(*this) != nullptr;
  } catch (...) {
    // Logged (and shown once the error box exists); the program then ends without a window.
    hook(std::current_exception());
    return false;
  }
}

bool App::OnExceptionInMainLoop() {
  hook(std::current_exception());
  return true;
}

MainFrame* start_up(wxApp& app) {
  // The toolkit's own dialogs (progress, wizard, text views) are announced as dialogs too.
  mark_every_dialog_as_dialog();
  place_every_dialog_on_screen();
  speak_field_names_on_focus();
  const RuntimePaths runtime = get_runtime_paths();
  const std::string& config_dir = runtime.data_dir;
  const std::string& config_path = runtime.settings_file;
  const std::string log_path = configure_logging(runtime.logs_dir);
  spdlog::info("Storage mode: {}; data directory: {}", runtime.portable ? "portable" : "roaming",
               config_dir);
  install_exception_hook([](const std::string& text) {
    message_box(wxString::FromUTF8(text), "Unexpected error", wxOK | wxICON_ERROR);
  });

  const nlohmann::ordered_json settings = read_settings(config_path);
  std::vector<std::string> recent = recent_projects(settings, config_path);
  const std::string mode = settings_mode(settings);

  MainFrame* frame = nullptr;
  try {
    const std::vector<Candidate> candidates = autosave_candidates(config_dir, recent);
    if (!candidates.empty()) {
      std::vector<std::pair<std::string, std::string>> entries;
      for (const auto& candidate : candidates)
        entries.emplace_back(
            candidate.project ? WinPath::parse(*candidate.project).name() : "Untitled project",
            candidate.autosave);
      std::optional<Candidate> chosen;
      bool discard = false;
      {
        RecoveryDialog dialog(nullptr, entries);
        if (dialog.ShowModal() == wxID_OK)
          chosen = candidates.at(static_cast<size_t>(dialog.selected_index));
        else
          discard = dialog.discard_requested;
      }
      if (chosen) {
        frame = new MainFrame({.startup_mode = mode,
                               .startup_action = "open",
                               .startup_path = chosen->autosave,
                               .startup_template = std::nullopt,
                               .config_path = config_path});
        // Only work that really came back belongs to the project: after a failed open the
        // window holds a blank project, which must not be saved over the user's file.
        if (frame->project_path) frame->_adopt_recovered_work(chosen->autosave, chosen->project);
        return show_main_frame(app, frame, log_path);
      }
      if (discard) {
        offer_deletion(candidates);
        // A deleted autosave may itself be a recent project (a recovery opens it as one).
        recent = normalize_recent_projects(recent);
      }
    }

    StartupDialog dialog(nullptr, recent, mode, config_path);
    if (dialog.ShowModal() != wxID_OK) return nullptr;
    frame = new MainFrame({.startup_mode = dialog.get_mode(),
                           .startup_action = dialog.action,
                           .startup_path = dialog.selected_path,
                           .startup_template = dialog.selected_template,
                           .config_path = config_path});
    return show_main_frame(app, frame, log_path);
  } catch (...) {
    if (frame) frame->Destroy();
    throw;
  }
}

}  // namespace vellumark
