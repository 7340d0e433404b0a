// What a build leaves behind, and the commands around it: the script generated to a file of the
// user's choice, the installer of the last good build started, the output folder opened, the
// build log saved, and the generated files cleaned away.
#include <wx/filedlg.h>
#include <wx/textctrl.h>

#include "app/main_frame.h"
#include "checks/build_plan.h"
#include "model/diagnostics.h"
#include "model/storage.h"
#include "platform/host_fs.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "ui/message_box.h"

namespace vellumark {

namespace {

// The paths of the output commands: the project as the pages show it, with no build profile.
BuildPlan output_plan(MainFrame& frame) {
  frame._collect();
  return create_build_plan(frame.project, frame.project_path.value_or(""),
                           frame.generated_iss.value_or(""));
}

}  // namespace

void MainFrame::on_run(wxCommandEvent&) {
  if (!last_installer || !path_exists(*last_installer)) {
    speaker.say("No installer.");
    return;
  }
  if (message_box(wxString::FromUTF8("Run?\n\n" + *last_installer), "Run installer",
                  wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) != wxYES)
    return;
  // A desktop without the means to start it (no wine, say) is a plain answer, not a fault.
  try {
    start_setup_program(*last_installer);
  } catch (const OsError& error) {
    message_box(wxString::FromUTF8(error.what()), "Run installer failed", wxOK | wxICON_ERROR);
    return;
  }
  speaker.say("Started.");
}

void MainFrame::on_open_output(wxCommandEvent&) {
  const BuildPlan plan = output_plan(*this);
  create_directories(plan.output_dir());
  // No program to open folders with is a plain answer, not a fault.
  try {
    shell_open(plan.output_dir());
  } catch (const OsError& error) {
    message_box(wxString::FromUTF8(error.what()), "Open output folder failed",
                wxOK | wxICON_ERROR);
  }
}

void MainFrame::on_save_build_log(wxCommandEvent&) {
  const std::string text = build_log ? build_log->GetValue().utf8_string() : std::string();
  if (trim_view(text).empty()) {
    speaker.say("Build log is empty.");
    return;
  }
  wxFileDialog dialog(this, "Save build log", wxEmptyString, wxEmptyString,
                      "Text files (*.txt)|*.txt|All files|*.*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  name_native_dialog(&dialog, "Save build log dialog");
  if (dialog.ShowModal() != wxID_OK) return;
  // The name as chosen: the dialog asked about replacing exactly this file.
  try {
    atomic_write_text(path_from_chooser(dialog.GetPath()), text, TextEncoding::Utf8);
  } catch (...) {
    message_box(wxString::FromUTF8(error_text()), "Save failed", wxOK | wxICON_ERROR);
    return;
  }
  speaker.say("Build log saved.");
}

}  // namespace vellumark
