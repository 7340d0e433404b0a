// The compile command: the edited project, with its build profile applied, checked, written as
// a script and handed to the compiler on a worker thread (commands/build_runner.cpp).
#include <wx/textctrl.h>

#include <thread>

#include "app/main_frame.h"
#include "checks/build_profiles.h"
#include "checks/validation.h"
#include "model/diagnostics.h"
#include "model/project_paths.h"
#include "model/storage.h"
#include "platform/host_fs.h"
#include "platform/iscc.h"
#include "platform/text.h"
#include "platform/win_path.h"
#include "script/generated_script.h"
#include "script/iss_generator.h"
#include "ui/message_box.h"

namespace vellumark {

namespace {

bool signs(const Project& build) { return build.sign_enabled && !build.sign_command.empty(); }

}  // namespace

bool quiet_compile(const Project& build) { return !build.verbose_build || signs(build); }

std::vector<std::string> compiler_command_line(const Project& build, const BuildPlan& plan,
                                               const std::string& output_folder) {
  std::string compiler = build.iscc_path;
  std::replace(compiler.begin(), compiler.end(), '/', '\\');
  std::vector<std::string> args{compiler};
  if (quiet_compile(build)) args.push_back("/Qp");
  for (const std::string& token : split_tokens(build.preprocessor_defines))
    args.push_back("/D" + token);
  if (signs(build))
    args.push_back("/S" + build.sign_tool_name + "=" + iscc_escape_quotes(build.sign_command));
  args.push_back("/O" + output_folder);
  args.push_back(plan.iss_path());
  return args;
}

namespace {

/// The start of the name of a build's own folder, in the output folder while the build runs.
constexpr std::string_view BUILD_FOLDER_PREFIX = ".vellumark-build-";

/// The first /D token that holds a double quote, which no command line brings to the compiler
/// whole; none when there is none.
std::optional<std::string> define_with_quote(const std::string& defines) {
  for (const std::string& token : split_tokens(defines))
    if (iscc_define_has_quote(token)) return token;
  return std::nullopt;
}

}  // namespace

void remove_abandoned_build_folders(const std::string& output_dir) noexcept {
  remove_abandoned_staging_folders(output_dir, BUILD_FOLDER_PREFIX);
}

void MainFrame::on_compile(wxCommandEvent&) {
  if (build_running) {
    speaker.say("A build is already running.");
    return;
  }
  // What the build must read or write before the compiler runs (the paths of its plan, its
  // script) and cannot is told with the system's reason, as a save tells it.
  try {
    _collect();
    // Relative paths the pages show name files beside the project file, not in the current folder.
    Project build = apply_profile(_project_with_absolute_paths(), project.build_profile);

    const std::vector<ValidationIssue> issues = vellumark::validate_project(build, true);
    const std::ptrdiff_t errors = error_count(issues);
    if (errors > 0) {
      message_box(wxString::FromUTF8(issues_text(issues)),
                  wxString::Format("Validation: %ld errors", static_cast<long>(errors)),
                  wxOK | wxICON_ERROR);
      speaker.say(std::to_string(errors) + " validation errors.");
      return;
    }
    // Checked before anything is written: ISCC reads no escaped quote inside an argument.
    if (const auto token = define_with_quote(build.preprocessor_defines)) {
      message_box(wxString::FromUTF8("The compiler /D define " + *token +
                                     " holds a double quote (\"), which the compiler cannot "
                                     "receive. Remove the quotes and compile again."),
                  "Invalid compiler define", wxOK | wxICON_ERROR);
      speaker.say("Invalid compiler define.");
      return;
    }

    const BuildPlan plan = create_build_plan(build, project_path.value_or(""),
                                             generated_iss.value_or(""));
    generated_iss = plan.iss_path();
    build = normalize_installed_run_targets(build);
    const std::string script_folder = WinPath::parse(plan.iss_path()).parent().str();
    std::string script = generate(make_project_portable(build, script_folder));

    // A script the program did not write (an imported one, for instance) is the user's own work,
    // which the generated text does not reproduce: it is replaced only when the user agrees.
    if (script_written_by_this_program(plan.iss_path()) == false) {
      const int answer = message_box(
          wxString::FromUTF8(plan.iss_path() +
                             "\n\nThis script was not written by Vellumark. Replace it with the "
                             "generated script? Choose No to keep it; Generate ISS writes the "
                             "script to another file, which the next compile uses."),
          "Replace script", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
      if (answer != wxYES) {
        speaker.say("Compile cancelled.");
        return;
      }
    }
    last_build_source = std::move(script);
    atomic_write_text(plan.iss_path(), last_build_source, TextEncoding::Utf8Sig);
    // Missing as far as the system can tell; one it cannot look at fails to start, and says why.
    if (build.iscc_path.empty() || look_at(build.iscc_path).kind == PathLook::Kind::nothing) {
      message_box("Choose a valid ISCC.exe.", "Compiler not found", wxOK | wxICON_WARNING);
      speaker.say("Compiler not found.");
      return;
    }
    // The compiler writes into a folder of the build's own beside the output: its setup program
    // takes the place of the last good one only once the build has proved it whole.
    const std::string output_folder =
        WinPath::parse(plan.output_dir()).join(unique_folder_name(BUILD_FOLDER_PREFIX)).str();
    std::vector<std::string> command_line = compiler_command_line(build, plan, output_folder);
    build_cancel_event = false;
    build_focus = FindFocus();
    build_log->Clear();
    build_log->AppendText("Compiling...\n");
    // The errors of the last build went with its log.
    _show_build_errors({});
    _set_build_running(true);
    speaker.say("Compiling.");
    try {
      std::thread(&MainFrame::_compile_worker, build_channel, std::move(command_line),
                  quiet_compile(build), plan, output_folder)
          .detach();
    } catch (...) {
      // No worker means no outcome would ever come: the build ends here.
      log_error_with_trace("Compiler process failed");
      _compile_done({.error = error_text()});
    }
  } catch (const OsError& error) {
    message_box(wxString::FromUTF8(error.what()), "Build failed", wxOK | wxICON_ERROR);
    speaker.say("Build failed.");
  }
}

}  // namespace vellumark
