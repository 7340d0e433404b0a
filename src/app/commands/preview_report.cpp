// Two read-only views of the project before a build: the script it generates, and the
// preflight report with the build settings.
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app/main_frame.h"
#include "checks/build_profiles.h"
#include "checks/project_report.h"
#include "script/iss_generator.h"
#include "ui/accessibility.h"
#include "ui/fitted_dialog.h"
#include "ui/message_box.h"
#include "ui/text_field.h"
#include "ui/text_size.h"

namespace vellumark {

namespace {

// A modal dialog over `parent` holding `text` in one read-only text control and an OK button,
// `size` at the standard text size. The caret starts at the beginning, where a screen reader
// begins to read.
struct TextView {
  wxDialog* dialog;
  wxTextCtrl* text;
};

TextView make_text_view(wxWindow* parent, const wxString& title, const wxSize& size,
                        const wxString& dialog_name, const std::string& text, long text_style,
                        const wxString& text_name) {
  auto* dialog = set_name(new wxDialog(parent, wxID_ANY, title), dialog_name);
  mark_as_dialog(dialog);
  auto* control = set_name(new wxTextCtrl(dialog, wxID_ANY, wxString::FromUTF8(text),
                                          wxDefaultPosition, wxDefaultSize, text_style),
                           text_name);
  control->SetInsertionPoint(0);
  control->ShowPosition(0);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(control, 1, wxEXPAND | wxALL, 8);
  sizer->Add(dialog->CreateButtonSizer(wxOK), 0, wxEXPAND | wxALL, 8);
  dialog->SetSizer(sizer);
  fit_dialog_to(dialog, scaled_to_text(dialog, size));
  ensure_accessible_names(dialog);
  return {dialog, control};
}

const char* yes_or_no(bool value) { return value ? "Yes" : "No"; }

}  // namespace

void MainFrame::on_preview(wxCommandEvent&) {
  _collect();
  // The script for the project as it stands in memory: no profile, no path conversion, no
  // validation; those belong to generate and compile.
  const TextView view = make_text_view(this, "ISS preview", wxSize(900, 650), "ISS preview dialog",
                                       generate(project), SCRIPT_VIEW_STYLE,
                                       "Generated ISS preview");
  view.dialog->ShowModal();
  view.dialog->Destroy();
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
  const std::string shown = shown_message(wxString::FromUTF8(report)).utf8_string();
  const TextView view = make_text_view(this, "Project preflight report", wxSize(760, 620),
                                       "Project preflight report", shown,
                                       wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP,
                                       "Project preflight report text");
  focus_on_opening(view.text);
  view.dialog->ShowModal();
  view.dialog->Destroy();
  speaker.say(_spoken_counts(validate_project()));
}

}  // namespace vellumark
