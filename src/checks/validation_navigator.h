#pragma once
// A keyboard cursor over the issues of the last validation: first, next and previous, with no
// wrap-around, and a spoken-position text.
#include <optional>
#include <string>
#include <vector>

#include "checks/validation.h"

namespace vellumark {

/// Cursor over a list of issues. `index` is -1 (nothing selected) or a position in `issues`;
/// the methods keep it so.
struct ValidationNavigator {
  explicit ValidationNavigator(std::vector<ValidationIssue> issues = {})
      : issues(std::move(issues)) {}

  /// The issues walked, in validation order.
  std::vector<ValidationIssue> issues;
  /// The selected issue, counted from 0; -1 when none is selected.
  int index = -1;

  /// Takes a copy of `issues` and selects nothing.
  void reset(const std::vector<ValidationIssue>& new_issues);
  /// Selects and returns the first issue; nothing (index unchanged) when there are none.
  std::optional<ValidationIssue> first();
  /// One issue forward, staying on the last; from nothing selected, the first.
  std::optional<ValidationIssue> next();
  /// One issue back, staying on the first; from nothing selected, the first.
  std::optional<ValidationIssue> previous();
  /// "Issue 2 of 5." or "No validation issue selected.".
  std::string position() const;
};

}  // namespace vellumark
