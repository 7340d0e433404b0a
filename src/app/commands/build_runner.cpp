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
#include "model/diagnostics.h"
#include "platform/win_path.h"
#include "ui/accessibility.h"
#include "ui/message_box.h"

namespace vellumark {

namespace {

const wxString COMPILING_MESSAGE = "Inno Setup is compiling the installer...";
const wxString BUILD_FAILED = "Build failed. The build log and Compiler errors tree remain "
                              "available on the Build page.";
const wxString NAVIGATE_ERRORS = " Press F8 for the first error or F9 for the next error.";
/// The failure text of a build the user cancelled: its log ends with "Error: " and this.
const std::string CANCELLED = "The build was cancelled.";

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
  if (build_progress) {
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
        auto* dialog = new wxGenericProgressDialog(
            "Compiling installer", COMPILING_MESSAGE, 100, this,
            wxPD_APP_MODAL | wxPD_ELAPSED_TIME | wxPD_SMOOTH | wxPD_CAN_ABORT);
        set_name(dialog, "Compilation progress");
        build_progress_dialog = dialog;
        dialog->Pulse();
      }
      build_progress_timer->Start(120);
    } else {
      build_progress_timer->Stop();
      if (wxGenericProgressDialog* dialog = build_progress_dialog.get()) {
        build_progress_dialog = nullptr;
        dialog->Destroy();
      }
    }
    const auto build_page = pages.find("Build");
    if (build_page != pages.end())
      build_page->second->Layout();
    else
      Layout();
  }
  if (wxMenuBar* bar = GetMenuBar())
    for (int id : {ID_COMPILE, ID_GENERATE, ID_RUN, ID_CLEAN_OUTPUT}) bar->Enable(id, !running);
  for (const char* text : {"Compile", "Generate ISS", "Run installer"})
    if (const auto button = build_action_buttons.find(text); button != build_action_buttons.end())
      button->second->Enable(!running);
  if (category_list) category_list->Enable(!running);
  if (book) book->Enable(!running);
  set_status(running ? "Build running." : "Ready.");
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
                                std::vector<std::string> command_line, BuildPlan plan) {
  int exit_code = -1;
  std::string error;
  try {
    if (!channel->cancel) {
      const auto process =
          Process::start(command_line, WinPath::parse(plan.iss_path()).parent().str());
      channel->process = process;
      // A cancel that came while the compiler was starting found nothing to end.
      if (channel->cancel && !process->has_exited()) process->terminate();
      exit_code = process->read_until_exit([&channel](const std::string& line) {
        channel->post([line](MainFrame& frame) { frame._append_build_log(line); });
      });
    }
  } catch (...) {
    log_error_with_trace("Compiler process failed");
    error = error_text();
  }
  // A compiler that ended on its own before the cancel took effect keeps its outcome.
  if (error.empty() && channel->cancel && exit_code != 0) error = CANCELLED;
  channel->process = std::shared_ptr<Process>();
  channel->post([exit_code, plan = std::move(plan), error](MainFrame& frame) {
    frame._compile_done(exit_code, plan, error);
  });
}

void MainFrame::_append_build_log(const std::string& text) {
  if (is_closing || !build_log || build_log->IsBeingDeleted()) return;
  build_log->AppendText(wxString::FromUTF8(error_on_a_line_of_its_own(text)));
}

void MainFrame::_compile_done(int exit_code, const BuildPlan& plan,
                              const std::string& error_text) {
  if (is_closing || IsBeingDeleted() || wxTheApp->IsScheduledForDestruction(this)) return;
  _set_build_running(false);
  // The focus goes into the log or the error tree, which are on the Build page.
  const auto show_failure = [this](const wxString& message) {
    _refresh_build_errors();
    message_box(message, "Build failed", wxOK | wxICON_ERROR, this);
    _focus_on_page(build_errors.empty() ? static_cast<wxWindow*>(build_log) : build_error_tree);
  };
  // The compiler's last piece may lack a line feed (its quiet success output always does): the
  // closing line still starts a line of its own, where a screen reader reads it as one.
  const auto close_log = [this](const wxString& line) {
    const long end = build_log->GetLastPosition();
    build_log->AppendText(end > 0 && build_log->GetRange(end - 1, end) != "\n" ? "\n" + line
                                                                                : line);
  };
  if (!error_text.empty()) {
    close_log(wxString::FromUTF8("Error: " + error_text + "\n"));
    show_failure(BUILD_FAILED);
  } else if (exit_code == 0) {
    last_installer = plan.installer_path();
    close_log("Build succeeded.\n");
    speaker.say("Build succeeded.");
  } else {
    close_log(wxString::Format("Build failed. Exit code %d.\n", exit_code));
    show_failure(BUILD_FAILED + NAVIGATE_ERRORS);
  }
  build_project.reset();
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
  if (build_progress_timer) build_progress_timer->Stop();
  // Gone now, while this window is whole: the dialog enables the windows it disabled.
  delete build_progress_dialog.get();
}

}  // namespace vellumark
