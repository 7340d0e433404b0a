/*
 * Tests ValidationNavigator, a cursor over its own copy of a list of validation issues. Its index
 * is -1 while nothing is selected. first, next and previous return the chosen issue or nothing,
 * and they stop at both ends instead of wrapping. position() renders the selection one-based. walk
 * drives a string of steps and records what each step selects.
 */
#include "checks/validation_navigator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumark {
namespace {

std::vector<ValidationIssue> three_issues() {
  return {ValidationIssue("Error", "Project", "app_name", "one"),
          ValidationIssue("Warning", "Files", "files", "two"),
          ValidationIssue("Warning", "Run", "launch_after_install", "three")};
}

// The messages the steps select, "-" for none.
std::string walk(ValidationNavigator& nav, const std::string& steps) {
  std::string seen;
  for (char step : steps) {
    // 'f' calls first and 'n' calls next. Any other character calls previous.
    auto issue = step == 'f' ? nav.first() : step == 'n' ? nav.next() : nav.previous();
    // Results are joined by single spaces, with "-" for an empty step, so "fnp" on an empty
    // navigator gives "- - -".
    seen += (seen.empty() ? "" : " ") + (issue ? issue->message() : std::string("-"));
  }
  return seen;
}

TEST(ValidationNavigator, EmptyCursorSelectsNothing) {
  ValidationNavigator nav;
  EXPECT_EQ(walk(nav, "fnp"), "- - -");
  EXPECT_EQ(nav.index, -1);
  EXPECT_EQ(nav.position(), "No validation issue selected.");
}

TEST(ValidationNavigator, StepsStopAtBothEnds) {
  struct Case {
    const char* steps;
    const char* selected;
    const char* position;
  };
  // next on the last issue and previous on the first keep the selection, so "nnnn" repeats
  // "three". first jumps back from any place.
  const Case cases[] = {
      {"n", "one", "Issue 1 of 3."},
      {"p", "one", "Issue 1 of 3."},  // from nothing selected, previous selects the first
      {"nnnn", "one two three three", "Issue 3 of 3."},
      {"nnnnppp", "one two three three two one one", "Issue 1 of 3."},
      {"nnf", "one two one", "Issue 1 of 3."},
      {"fpn", "one one two", "Issue 2 of 3."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    ValidationNavigator nav;
    nav.reset(three_issues());
    EXPECT_EQ(nav.position(), "No validation issue selected.");
    EXPECT_EQ(walk(nav, c.steps), c.selected);
    EXPECT_EQ(nav.position(), c.position);
  }
}

TEST(ValidationNavigator, ResetCopiesTheListAndClearsTheSelection) {
  std::vector<ValidationIssue> issues = three_issues();
  ValidationNavigator nav(issues);
  EXPECT_EQ(nav.index, -1);
  nav.reset(issues);
  // The push after reset does not reach the navigator, which still walks three issues, so reset
  // kept its own copy.
  issues.push_back(ValidationIssue("Error", "Build", "output_dir", "four"));
  EXPECT_EQ(walk(nav, "nn"), "one two");
  EXPECT_EQ(nav.position(), "Issue 2 of 3.");

  // Resetting to an empty list clears the selection, and next then has nothing to return.
  nav.reset({});
  EXPECT_EQ(nav.index, -1);
  EXPECT_EQ(nav.position(), "No validation issue selected.");
  EXPECT_EQ(walk(nav, "n"), "-");
}

}  // namespace
}  // namespace vellumark
