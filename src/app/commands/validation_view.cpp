// The validation summary: every issue of the project in one box, its counts spoken. Generate ISS
// goes on only when it finds no error.
#include <algorithm>

#include "app/main_frame.h"
#include "checks/validation.h"
#include "platform/text.h"
#include "ui/message_box.h"

namespace vellumark {

std::vector<ValidationIssue> MainFrame::validate_project() {
  _collect();
  return vellumark::validate_project(project, /*check_files=*/true);
}

bool MainFrame::on_validate() {
  const std::vector<ValidationIssue> issues = validate_project();
  if (issues.empty()) {
    message_box("No problems found.", "Validation", wxOK | wxICON_INFORMATION);
    speaker.say("No problems found.");
    return true;
  }
  std::vector<std::string> lines;
  for (const ValidationIssue& issue : issues) lines.push_back(issue.display());
  const auto errors = std::count_if(issues.begin(), issues.end(), [](const ValidationIssue& i) {
    return i.severity() == SEVERITY_ERROR;
  });
  const auto warnings = static_cast<std::ptrdiff_t>(issues.size()) - errors;
  message_box(wxString::FromUTF8(join(lines, "\n")),
              wxString::FromUTF8("Validation: " + std::to_string(errors) + " errors, " +
                                 std::to_string(warnings) + " warnings"),
              wxOK | (errors ? wxICON_ERROR : wxICON_WARNING));
  speaker.say(std::to_string(errors) + " errors. " + std::to_string(warnings) + " warnings.");
  return errors == 0;
}

}  // namespace vellumark
