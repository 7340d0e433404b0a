// What a build leaves behind, and the commands around it: the script generated to a file of the
// user's choice, the installer of the last good build started, the output folder opened, the
// build log saved, and the generated files cleaned away.
#include <wx/filedlg.h>
#include <wx/textctrl.h>

#include <optional>

#include "app/main_frame.h"
#include "checks/build_plan.h"
#include "app/save_path.h"
#include "model/diagnostics.h"
#include "model/project_paths.h"
#include "model/storage.h"
#include "platform/file_io.h"
#include "platform/host_fs.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/win_path.h"
#include "script/generated_script.h"
#include "script/iss_generator.h"
#include "ui/message_box.h"

namespace vellumark {

namespace {

// The paths of the output commands: the project as the pages show it, with no build profile.
BuildPlan output_plan(MainFrame& frame) {
  frame._collect();
  return create_build_plan(frame.project, frame.project_path.value_or(""),
                           frame.generated_iss.value_or(""));
}

// The paragraph that names a script the clean leaves in place.
std::string left_alone(const std::string& script) {
  return "\n\nLeft alone, not written by Vellumark:\n" + script;
}

}  // namespace

std::optional<bool> script_written_by_this_program(const std::string& path) {
  if (look_at(path).kind == PathLook::Kind::nothing) return std::nullopt;
  return is_generated_script(read_regular_file(path));
}

void MainFrame::on_generate(wxCommandEvent&) {
  if (build_running) {
    speaker.say("A build is running.");
    return;
  }
  if (!on_validate()) return;
  wxFileDialog dialog(this, "Generate ISS", wxEmptyString, "installer.iss",
                      "Inno Setup script (*.iss)|*.iss", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  name_native_dialog(&dialog, "Generate ISS");
  if (dialog.ShowModal() != wxID_OK) return;
  // The dialog asked about the name as typed; a script of the name ending in ".iss" is asked
  // about again.
  const std::optional<std::string> chosen = path_from_chooser(dialog.GetPath());
  if (!chosen) return;
  const std::optional<std::string> target = save_path_with_extension(*chosen, ".iss");
  if (!target) return;
  // A script that cannot be written says why, as a save does.
  try {
    // Relative paths the pages show name files beside the project file, as in a compile.
    const Project absolute = normalize_installed_run_targets(_project_with_absolute_paths());
    const std::string script =
        generate(make_project_portable(absolute, WinPath::parse(*target).parent().str()));
    atomic_write_text(*target, script, TextEncoding::Utf8Sig);
  } catch (const OsError& error) {
    message_box(wxString::FromUTF8(error.what()), "Generate failed", wxOK | wxICON_ERROR);
    speaker.say("Generate failed.");
    return;
  }
  generated_iss = *target;
  build_log->AppendText(wxString::FromUTF8("Generated: " + *target + "\n"));
  speaker.say("Generated.");
}

void MainFrame::on_run(wxCommandEvent&) {
  // One the system cannot look at is started, and its start says why it fails.
  if (!last_installer || look_at(*last_installer).kind == PathLook::Kind::nothing) {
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
  // No program to open folders with, or a folder that cannot be found or made (a link to nothing
  // stands for it, say), is a plain answer with its reason, not a fault.
  try {
    const BuildPlan plan = output_plan(*this);
    create_directories(plan.output_dir());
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
  name_native_dialog(&dialog, "Save build log");
  if (dialog.ShowModal() != wxID_OK) return;
  const std::optional<std::string> path = path_from_chooser(dialog.GetPath());
  if (!path) return;
  // The name as chosen: the dialog asked about replacing exactly this file.
  try {
    atomic_write_text(*path, text, TextEncoding::Utf8);
  } catch (...) {
    message_box(wxString::FromUTF8(error_text()), "Save failed", wxOK | wxICON_ERROR);
    return;
  }
  speaker.say("Build log saved.");
}

void MainFrame::on_clean_output(wxCommandEvent&) {
  if (build_running) {
    speaker.say("A build is running.");
    return;
  }
  std::optional<BuildPlan> found_plan;
  try {
    found_plan.emplace(output_plan(*this));
  } catch (const OsError& error) {
    message_box(wxString::FromUTF8(error.what()), "Clean failed", wxOK | wxICON_ERROR);
    speaker.say("Clean failed.");
    return;
  }
  const BuildPlan& plan = *found_plan;
  // The program's own leftovers, the folders of builds that were killed, go without a question.
  remove_abandoned_build_folders(plan.output_dir());
  // A script the program did not write (an imported one, say) is the user's own work: it stays.
  std::vector<std::string> targets;
  std::string kept;
  try {
    if (const std::optional<bool> ours = script_written_by_this_program(plan.iss_path())) {
      if (*ours)
        targets.push_back(plan.iss_path());
      else
        kept = left_alone(plan.iss_path());
    }
  } catch (const OsError& error) {
    kept = "\n\nLeft alone, as it could not be read:\n" + std::string(error.what());
  }
  // Missing as far as the system can tell; one it cannot look at is listed, and its removal says
  // why it fails.
  if (look_at(plan.installer_path()).kind != PathLook::Kind::nothing) targets.push_back(plan.installer_path());
  if (targets.empty()) {
    if (!kept.empty())
      message_box(wxString::FromUTF8("No generated files found." + kept), "Clean generated files",
                  wxOK | wxICON_INFORMATION);
    speaker.say("No generated files found.");
    return;
  }
  if (message_box(wxString::FromUTF8("Delete these generated files?\n\n" + join(targets, "\n") +
                                     kept),
                  "Clean generated files", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) != wxYES)
    return;
  std::vector<std::string> failures;
  for (const std::string& target : targets) {
    try {
      remove_file(target);
    } catch (...) {
      failures.push_back(target + ": " + error_text());
    }
  }
  if (!failures.empty()) {
    message_box(wxString::FromUTF8(join(failures, "\n")), "Clean failed", wxOK | wxICON_ERROR);
    speaker.say("Clean completed with errors.");
    return;
  }
  speaker.say("Generated files deleted.");
}

}  // namespace vellumark
