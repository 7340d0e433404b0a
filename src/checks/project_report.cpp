/*
 * Assembles the preflight report: it runs a full validation, sorts pointers to the resulting
 * issues into errors and warnings, and totals the preserved imported lines. It then builds the
 * identity and count lines and adds an Errors block and a Warnings block, each only when
 * non-empty, before joining with LF.
 */
#include "checks/project_report.h"

#include <vector>

#include "checks/validation.h"
#include "platform/text.h"

namespace vellumark {
namespace {

void append_block(std::vector<std::string>& lines, const char* heading,
                  const std::vector<const ValidationIssue*>& issues) {
  // No heading or blank line is written for a severity with no issues.
  if (issues.empty()) return;
  // The empty line separates the block from the validation summary or from the previous block.
  lines.emplace_back();
  lines.emplace_back(heading);
  for (const ValidationIssue* issue : issues) {
    lines.push_back("- " + issue->category() + ": " + issue->message());
  }
}

}  // namespace

std::string build_project_report(const Project& p) {
  const std::vector<ValidationIssue> issues = validate_project(p, true);
  // These are pointers into `issues`, which stays alive until the report is joined.
  std::vector<const ValidationIssue*> errors;
  std::vector<const ValidationIssue*> warnings;
  for (const ValidationIssue& issue : issues) {
    if (issue.severity() == ISSUE_SEVERITY_ERROR) errors.push_back(&issue);
    // An issue of any other severity lands in neither list and is not reported.
    if (issue.severity() == ISSUE_SEVERITY_WARNING) warnings.push_back(&issue);
  }

  std::size_t preserved = 0;
  for (const auto& [section, section_lines] : p.preserved_section_lines) {
    // Sections of 3 and 4 lines give a total of 7.
    preserved += section_lines.size();
  }
  const auto count = [](std::size_t n) { return std::to_string(n); };

  std::vector<std::string> lines = {
      "Application: " + p.app_name,
      "Version: " + p.app_version,
      "Publisher: " + (p.publisher.empty() ? std::string("Not specified") : p.publisher),
      "Installation folder: " + p.default_dir,
      "Installation scope: " + p.privileges,
      "Architectures: " + p.architectures_allowed,
      "",
      "Project contents:",
      "Files entries: " + count(p.files.size()),
      "Shortcut entries: " + count(p.shortcuts.size()),
      "Registry entries: " + count(p.registry.size()),
      "Run entries: " + count(p.run.size()),
      "Components: " + count(p.components.size()),
      "Tasks: " + count(p.tasks.size()),
      "Languages: " + count(p.languages.size()),
      "Preserved imported lines: " + count(preserved),
      std::string("Project notes: ") + (trim(p.project_notes).empty() ? "None" : "Present"),
      "",
      "Validation: " + count(errors.size()) + " errors and " + count(warnings.size()) +
          " warnings.",
  };
  append_block(lines, "Errors:", errors);
  append_block(lines, "Warnings:", warnings);
  return join(lines, "\n");
}

}  // namespace vellumark
