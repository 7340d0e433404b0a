/*
 * Moves a cursor over the stored issues: reset copies a list and clears the selection, while
 * first, next and previous clamp the index at both ends instead of wrapping.
 */
#include "checks/validation_navigator.h"

#include <algorithm>

namespace vellumark {

void ValidationNavigator::reset(const std::vector<ValidationIssue>& new_issues) {
  issues = new_issues;
  index = -1;
}

std::optional<ValidationIssue> ValidationNavigator::first() {
  if (issues.empty()) return std::nullopt;
  index = 0;
  return issues[0];
}

std::optional<ValidationIssue> ValidationNavigator::next() {
  if (issues.empty()) return std::nullopt;
  const int last = static_cast<int>(issues.size()) - 1;
  // With 5 issues, index 4 stays at 4; from -1 it becomes 0.
  index = index < 0 ? 0 : std::min(index + 1, last);
  return issues[static_cast<std::size_t>(index)];
}

std::optional<ValidationIssue> ValidationNavigator::previous() {
  if (issues.empty()) return std::nullopt;
  // From -1, max(-2, 0) selects the first issue, just as from 0.
  index = std::max(index - 1, 0);
  return issues[static_cast<std::size_t>(index)];
}

std::string ValidationNavigator::position() const {
  if (index < 0 || issues.empty()) return "No validation issue selected.";
  return "Issue " + std::to_string(index + 1) + " of " + std::to_string(issues.size()) + ".";
}

}  // namespace vellumark
