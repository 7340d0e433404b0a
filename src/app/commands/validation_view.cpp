// The validation view: every issue of the project in one summary box with its counts spoken,
// and the issue cursor that walks the issues one at a time to the page and control that edit
// each value.
#include <algorithm>

#include "app/main_frame.h"
#include "platform/text.h"
#include "ui/accessibility.h"
#include "ui/message_box.h"

namespace vellumark {

std::ptrdiff_t error_count(const std::vector<ValidationIssue>& issues) {
  return std::count_if(issues.begin(), issues.end(), [](const ValidationIssue& issue) {
    return issue.severity() == ISSUE_SEVERITY_ERROR;
  });
}

std::string issues_text(const std::vector<ValidationIssue>& issues) {
  std::vector<std::string> lines;
  for (const ValidationIssue& issue : issues) lines.push_back(issue.display());
  return join(lines, "\n");
}

namespace {

template <class Names>
bool listed(const Names& names, std::string_view name) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// True when `window` is `ancestor` or lies inside it.
bool inside(wxWindow* window, const wxWindow* ancestor) {
  for (; window; window = window->GetParent())
    if (window == ancestor) return true;
  return false;
}

}  // namespace

std::string MainFrame::_spoken_counts(const std::vector<ValidationIssue>& issues) {
  const std::ptrdiff_t errors = error_count(issues);
  const auto warnings = static_cast<std::ptrdiff_t>(issues.size()) - errors;
  return std::to_string(errors) + " errors. " + std::to_string(warnings) + " warnings.";
}

std::vector<ValidationIssue> MainFrame::validate_project() {
  _collect();
  // Paths the project keeps relative name files beside its project file, wherever the program
  // runs from.
  return vellumark::validate_project(_project_with_absolute_paths(), /*check_files=*/true);
}

void MainFrame::on_validate(wxCommandEvent&) { on_validate(); }

bool MainFrame::on_validate() {
  const std::vector<ValidationIssue> issues = validate_project();
  if (issues.empty()) {
    message_box("No problems found.", "Validation", wxOK | wxICON_INFORMATION);
    speaker.say("No problems found.");
    return true;
  }
  const std::ptrdiff_t errors = error_count(issues);
  const auto warnings = static_cast<std::ptrdiff_t>(issues.size()) - errors;
  message_box(wxString::FromUTF8(issues_text(issues)),
              wxString::FromUTF8("Validation: " + std::to_string(errors) + " errors, " +
                                 std::to_string(warnings) + " warnings"),
              wxOK | (errors ? wxICON_ERROR : wxICON_WARNING));
  speaker.say(_spoken_counts(issues));
  return errors == 0;
}

void MainFrame::_refresh_validation_issues() {
  _collect();
  validation_nav.reset(validate_project());
}

void MainFrame::on_first_validation(wxCommandEvent&) {
  _refresh_validation_issues();
  _open_validation_issue(validation_nav.first());
}

void MainFrame::on_next_validation(wxCommandEvent&) {
  // The list stays the one the walk began with, even after a fix: only the first-issue
  // command validates again.
  if (validation_nav.issues.empty()) _refresh_validation_issues();
  _open_validation_issue(validation_nav.next());
}

void MainFrame::on_previous_validation(wxCommandEvent&) {
  if (validation_nav.issues.empty()) _refresh_validation_issues();
  _open_validation_issue(validation_nav.previous());
}

void MainFrame::_open_validation_issue(const std::optional<ValidationIssue>& issue) {
  if (!issue) {
    speaker.say("No validation issues.");
    return;
  }
  const std::string& category = issue->category();
  if (listed(ALL_CATEGORIES, category) && listed(_visible_categories(), category)) {
    _select_category(category);
    // After this event, when the page change has been handled.
    CallAfter([this, page = book->GetCurrentPage(), field = issue->field()] {
      _focus_issue_field(page, field);
    });
  }
  const std::string position = validation_nav.position();
  set_status(wxString::FromUTF8(position + " " + issue->display()));
  speaker.say(position + " " + issue->severity() + ". " + issue->message());
}

void MainFrame::_focus_issue_field(wxWindow* page, const std::string& field) {
  // An entry is named by its list and number from 1: "files[3]", "Shortcuts[2].tasks".
  const std::string list = to_lower(field.substr(0, field.find_first_of("[.")));
  for (const EntryList& entry_list : ENTRY_LISTS) {
    if (entry_list.project_list != list) continue;
    ReportList* control = this->*entry_list.control;
    if (!inside(control, page) || !control->IsShownOnScreen()) break;
    const auto open = field.find('[');
    const auto number =
        open == std::string::npos
            ? std::nullopt
            : parse_whole_number(field.substr(open + 1, field.find(']', open) - open - 1));
    if (number && *number >= 1 && *number <= control->GetItemCount()) {
      const long row = static_cast<long>(*number - 1);
      control->Select(row);
      control->Focus(row);
      control->EnsureVisible(row);
    }
    _focus_on_page(control);
    return;
  }
  wxWindow* control = _control_of_field(field);
  if (control && inside(control, page) && control->IsShownOnScreen() && control->IsEnabled())
    _focus_on_page(control);
  else
    focus_first_child(page);
}

}  // namespace vellumark
