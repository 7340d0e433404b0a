// The window title, the unsaved-changes prompt every project-dropping command passes, and the
// window's close request.
#include "app/main_frame.h"
#include "model/app_info.h"
#include "platform/win_path.h"
#include "ui/message_box.h"

namespace vellumark {

bool MainFrame::_discard() {
  if (build_running) {
    speaker.say("A build is running.");
    return false;
  }
  if (!dirty) return true;
  const int answer = message_box("Save changes?", wxString::FromUTF8(APP_TITLE),
                                 wxYES_NO | wxCANCEL | wxICON_QUESTION);
  if (answer == wxCANCEL) return false;
  if (answer == wxYES) {
    wxCommandEvent no_event;
    on_save(no_event);
    // A cancelled Save As or a failed save leaves the changes unsaved: then nothing is dropped.
    return !dirty;
  }
  return true;
}

void MainFrame::_title() {
  const std::string name = project_path ? WinPath::parse(*project_path).name() : "Untitled";
  SetTitle(wxString::FromUTF8(name + " - " + APP_TITLE));
}

namespace {

// Keeps the window open when the request allows it; a request that cannot be refused (the
// session ending) closes the window all the same.
bool refuse(wxCloseEvent& event) {
  if (!event.CanVeto()) return false;
  event.Veto();
  return true;
}

}  // namespace

void MainFrame::on_close(wxCloseEvent& event) {
  if (build_running) {
    if (message_box("A build is running. Cancel the build and exit?", "Build in progress",
                    wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) != wxYES &&
        refuse(event))
      return;
    is_closing = true;
    _stop_compiler();
  }
  if (_discard() || is_closing || !refuse(event)) {
    autosave_timer->Stop();
    event.Skip();
  }
}

}  // namespace vellumark
