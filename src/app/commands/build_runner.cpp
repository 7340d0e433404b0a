// The build runner: the compiler on a worker thread, its output streamed into the build log, its
// outcome handed back to the window, and the window's building state meanwhile.
//
// The worker shares nothing with the window but a BuildChannel. Output lines and the outcome
// reach the GUI thread as calls queued on the window in posting order, so every line is in the
// log before the outcome is handled; once the window is gone the channel queues nothing.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <thread>

#include "app/main_frame.h"
#include "checks/build_errors.h"
#include "model/diagnostics.h"
#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/program_lookup.h"
#include "platform/text.h"
#include "platform/win_path.h"
#include "ui/accessibility.h"
#include "ui/message_box.h"

namespace vellumark {

namespace {

const wxString COMPILING_MESSAGE = "Inno Setup is compiling the installer...";
const wxString BUILD_FAILED = "Build failed. The build log and Compiler errors tree remain "
                              "available on the Build page.";
const wxString NAVIGATE_ERRORS = " Press F8 for the first error or F9 for the next error.";

/// The one program (.exe) in `folder`, or none when it holds none or several.
std::optional<std::string> only_program_in(const std::string& folder) {
  std::optional<std::string> found;
  for (const std::string& name : list_directory(folder)) {
    if (!is_windows_program(name)) continue;
    if (found) return std::nullopt;
    found = WinPath::parse(folder).join(name).str();
  }
  return found;
}

/// The setup program a compile that exited with 0 left in `output_folder`, proved whole, or
/// why there is none (OsError). A compiler that is not `quiet` reports its success and names the
/// setup program in its last lines, written once it was whole. A quiet one reports nothing, and
/// its setup program is the plan's, or the one program it wrote when the script names its setup
/// program itself (a custom OutputBaseFilename): the folder is the build's own, so what is in it
/// this build wrote, and what could make its exit code 0 a lie, its wine session ending under
/// it, the process module turns into no exit code.
std::string proven_setup_program(bool quiet, const std::string& last_lines, const BuildPlan& plan,
                                 const std::string& output_folder) {
  std::string setup;
  if (quiet) {
    setup = WinPath::parse(output_folder).join(WinPath::parse(plan.installer_path()).name()).str();
    if (!is_regular_file(setup))
      if (const std::optional<std::string> only = only_program_in(output_folder)) setup = *only;
  } else {
    const std::optional<std::string> named = reported_setup_program(last_lines);
    if (!named)
      throw OsError("The compiler ended without reporting a successful compile; the output "
                    "folder was left as it was.");
    if (!WinPath::parse(*named).parent().same_as(WinPath::parse(output_folder)))
      throw OsError("The compiler named its setup program " + *named +
                    " outside the build's own folder " + output_folder + ".");
    setup = *named;
  }
  if (!is_regular_file(setup))
    throw OsError("The compiler ended without writing its setup program " +
                  WinPath::parse(setup).name() + "; the output folder was left as it was.");
  return setup;
}

}  // namespace

void BuildChannel::post(std::function<void(MainFrame&)> call) {
  std::lock_guard lock(mutex_);
  // A call queued on the window is deleted unrun when the window is destroyed, so only a call
  // queued after the window let go could reach a dead window: the lock keeps detach from
  // passing a post under way.
  if (frame_) frame_->CallAfter([frame = frame_, call = std::move(call)] { call(*frame); });
}

void BuildChannel::detach() {
  std::lock_guard lock(mutex_);
  frame_ = nullptr;
}

void MainFrame::_set_build_running(bool running) {
  build_running = running;
  if (wxMenuBar* bar = GetMenuBar())
    for (int id : {ID_COMPILE, ID_GENERATE, ID_RUN, ID_CLEAN_OUTPUT}) bar->Enable(id, !running);
  for (const char* text : {"Compile", "Generate ISS", "Run installer"})
    if (const auto button = build_action_buttons.find(text); button != build_action_buttons.end())
      button->second->Enable(!running);
  if (category_list) category_list->Enable(!running);
  if (book) book->Enable(!running);
  set_status(running ? "Build running." : "Ready.");
  if (!build_progress) return;
  build_progress_label->Show(running);
  build_progress->Show(running);
  build_progress->SetRange(100);
  build_progress->SetValue(0);
  if (running) {
    build_progress->Pulse();
    if (!build_progress_dialog) {
      // Application-modal like the rest of the build state, but with Cancel, which does
      // what Escape does: a compiler or sign tool that never ends must not hold the window
      // for good.
      const wxString title = "Compiling installer";
      auto* dialog = new wxGenericProgressDialog(
          title, COMPILING_MESSAGE, 100, this,
          wxPD_APP_MODAL | wxPD_ELAPSED_TIME | wxPD_SMOOTH | wxPD_CAN_ABORT);
      set_name(dialog, title);
      build_progress_dialog = dialog;
      dialog->Pulse();
    }
    build_progress_timer->Start(120);
  } else {
    build_progress_timer->Stop();
    if (wxGenericProgressDialog* dialog = build_progress_dialog.get()) {
      build_progress_dialog = nullptr;
      // Hidden at once, which gives the windows it disabled back, with the controls above
      // enabled already: destroyed only later, it would leave them disabled meanwhile, where
      // no focus can be given back.
      dialog->Hide();
      dialog->Destroy();
    }
  }
  const auto build_page = pages.find("Build");
  if (build_page != pages.end())
    build_page->second->Layout();
  else
    Layout();
}

void MainFrame::_on_build_progress_timer(wxTimerEvent&) {
  if (!build_running || !build_progress) {
    build_progress_timer->Stop();
    return;
  }
  // Pulsing the dialog lets the toolkit run timers again, this one included.
  if (_pulsing) return;
  _pulsing = true;
  build_progress->Pulse();
  if (wxGenericProgressDialog* dialog = build_progress_dialog.get()) {
    // A pulse answers false once the user chose Cancel, every time after that too.
    if (!dialog->Pulse(COMPILING_MESSAGE) && !build_cancel_event) _stop_compiler();
  }
  _pulsing = false;
}

void MainFrame::_compile_worker(std::shared_ptr<BuildChannel> channel,
                                std::vector<std::string> command_line, bool quiet,
                                BuildPlan plan, std::string output_folder) {
  BuildOutcome outcome;
  std::shared_ptr<StagingFolder> output;
  try {
    if (!channel->cancel) {
      // What killed builds left goes first, off the window's thread.
      remove_abandoned_build_folders(WinPath::parse(output_folder).parent().str());
      output = std::make_shared<StagingFolder>(output_folder);
      channel->output = output;
    }
    // Asked again: a window that went meanwhile found no folder to discard.
    if (!channel->cancel) {
      const auto process =
          Process::start(command_line, WinPath::parse(plan.iss_path()).parent().str());
      channel->process = process;
      // A cancel that came while the compiler was starting found nothing to end.
      if (channel->cancel && !process->has_exited()) process->terminate();
      // A successful compile names its setup program in its last lines that are not blank.
      std::string last_lines[2];
      outcome.exit_code = process->read_until_exit([&](const std::string& line) {
        if (!trim_view(line).empty()) {
          last_lines[0] = std::move(last_lines[1]);
          last_lines[1] = line;
        }
        channel->post([line](MainFrame& frame) { frame._append_build_log(line); });
      });
      if (outcome.exit_code == 0) {
        const std::string setup =
            proven_setup_program(quiet, last_lines[0] + last_lines[1], plan, output_folder);
        const std::string name = WinPath::parse(setup).name();
        for (const std::string& placed : output->publish())
          if (iequals(WinPath::parse(placed).name(), name)) outcome.installer = placed;
      }
    }
  } catch (...) {
    log_error_with_trace("Compiler process failed");
    outcome.error = error_text();
  }
  // A cancel that came too late to stop the compiler still ends the build as cancelled, unless
  // its setup program was already put in its place: that build is done, and is told as such.
  if (channel->cancel && !outcome.installer)
    outcome = {.exit_code = outcome.exit_code, .cancelled = true};
  // Gone before the outcome is told, whatever it is: published, there is nothing left of it.
  if (output) output->discard();
  channel->output = std::shared_ptr<StagingFolder>();
  channel->process = std::shared_ptr<Process>();
  channel->post([outcome = std::move(outcome)](MainFrame& frame) { frame._compile_done(outcome); });
}

void MainFrame::_append_build_log(const std::string& text) {
  if (is_closing || !build_log || build_log->IsBeingDeleted()) return;
  build_log->AppendText(wxString::FromUTF8(error_on_a_line_of_its_own(text)));
}

void MainFrame::_compile_done(const BuildOutcome& outcome) {
  if (is_closing || IsBeingDeleted() || wxTheApp->IsScheduledForDestruction(this)) return;
  _set_build_running(false);
  // The compiler's last piece may lack a line feed (its quiet success output always does): the
  // closing line still starts a line of its own, where a screen reader reads it as one.
  const auto close_log = [this](const wxString& line) {
    const long end = build_log->GetLastPosition();
    build_log->AppendText(end > 0 && build_log->GetRange(end - 1, end) != "\n" ? "\n" + line
                                                                                : line);
  };
  // A failure shows the errors, in the log or the error tree, both on the Build page; any other
  // end gives the focus back where it was, and leaves the tree with no error: the exit code
  // alone decides, and the errors of an earlier build went with its log.
  const auto show_failure = [this](const wxString& message) -> wxWindow* {
    _refresh_build_errors();
    message_box(message, "Build failed", wxOK | wxICON_ERROR, this);
    return build_errors.empty() ? static_cast<wxWindow*>(build_log) : build_error_tree;
  };
  wxWindow* focus = build_focus.get();
  if (outcome.cancelled) {
    close_log("Build cancelled.\n");
    _show_build_errors({});
    speaker.say("Build cancelled.");
  } else if (!outcome.error.empty()) {
    close_log(wxString::FromUTF8("Error: " + outcome.error + "\n"));
    focus = show_failure(BUILD_FAILED);
  } else if (outcome.installer) {
    last_installer = outcome.installer;
    close_log("Build succeeded.\n");
    _show_build_errors({});
    speaker.say("Build succeeded.");
  } else {
    close_log(wxString::Format("Build failed. Exit code %d.\n", outcome.exit_code));
    focus = show_failure(BUILD_FAILED + NAVIGATE_ERRORS);
  }
  build_focus = nullptr;

  // The error tree is entered on its first error, selected, which is then read with the tree.
  if (focus == build_error_tree && !build_error_tree_items.empty()) {
    build_error_tree->SelectItem(build_error_tree_items.front());
    build_error_tree->EnsureVisible(build_error_tree_items.front());
  }
  if (!focus || !focus->IsEnabled() || !focus->IsShown()) focus = category_list;
  _focus_on_page(focus);
}

void MainFrame::_stop_compiler() {
  build_cancel_event = true;
  // Read once: the worker may clear it at any moment, and only this one is ended.
  const std::shared_ptr<Process> compiler = build_process.load();
  if (compiler && !compiler->has_exited()) {
    try {
      compiler->terminate();
    } catch (...) {
      log_error_with_trace("Could not terminate compiler process");
    }
  }
}

void MainFrame::_release_build() {
  build_channel->detach();
  if (build_running) _stop_compiler();
  // The compiler has gone: nothing writes into the build's folder now. The worker would remove
  // it too, later, but this program may end first.
  if (const std::shared_ptr<StagingFolder> output = build_channel->output.load()) output->discard();
  if (build_progress_timer) build_progress_timer->Stop();
  // Gone now, while this window is whole: the dialog enables the windows it disabled.
  delete build_progress_dialog.get();
}

}  // namespace vellumark
