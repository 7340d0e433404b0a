// Two read-only views of the project before a build: the script it generates, and the
// preflight report with the build settings.
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "app/main_frame.h"
#include "app/text_view.h"
#include "checks/build_profiles.h"
#include "checks/project_report.h"
#include "script/iss_generator.h"
#include "ui/accessibility.h"
#include "ui/message_box.h"
#include "ui/text_field.h"

namespace vellumark {

namespace {

const char* yes_or_no(bool value) { return value ? "Yes" : "No"; }

}  // namespace

void MainFrame::on_preview(wxCommandEvent&) {
  _collect();
  // The script for the project as it stands in memory: no profile, no path conversion, no
  // validation; those belong to generate and compile.
  const TextView view = make_text_view(this, "ISS preview", wxSize(900, 650),
                                       wxString::FromUTF8(generate(project)), SCRIPT_VIEW_STYLE,
                                       "Generated ISS preview");
  // Opened on the script, which is what there is to read.
  focus_on_opening(view.text);
  show_text_view(view);
}

void MainFrame::on_project_report(wxCommandEvent&) {
  _collect();
  // The report checks files on disk: relative paths are taken beside the project file.
  std::string report = build_project_report(_project_with_absolute_paths());
  // The project's own settings, not what its profile imposes at compile time.
  const BuildProfileSummary profile = summarize_profile(project);
  report += "\n\nBuild profile:\nName: " + profile.name();
  report += "\nCompression: " + profile.compression();
  report += std::string("\nSolid compression: ") + yes_or_no(profile.solid());
  report += std::string("\nSigning: ") + yes_or_no(profile.signing());
  report += std::string("\nVerbose compiler output: ") + yes_or_no(profile.verbose());

  // Over-long lines are cut as a message box cuts them: the report repeats values (an
  // application name of 100,000 letters) that a wrapping edit control under wine lays out in
  // time growing with the square of their length.
  const wxString shown = shown_message(wxString::FromUTF8(report));
  const TextView view = make_text_view(this, "Project preflight report", wxSize(760, 620), shown,
                                       wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP,
                                       "Project preflight report text");
  focus_on_opening(view.text);
  show_text_view(view);
  speaker.say(_spoken_counts(validate_project()));
}

}  // namespace vellumark
