#pragma once
// Project validation: what is wrong with a project, as errors (which stop generation and
// builds) and warnings, each tied to the editor page that edits the value.
#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

namespace vellumark {

/// One finding of the validator. A value: fields are fixed at construction; usable as a key of
/// ordered and unordered containers.
class ValidationIssue {
 public:
  ValidationIssue(std::string severity, std::string category, std::string field,
                  std::string message)
      : severity_(std::move(severity)),
        category_(std::move(category)),
        field_(std::move(field)),
        message_(std::move(message)) {}

  /// "Error" or "Warning".
  const std::string& severity() const { return severity_; }
  /// Name of the editor page that edits the value ("Project", "Files", ...).
  const std::string& category() const { return category_; }
  /// The project field ("app_name") or entry ("files[3]", "Shortcuts[2].tasks") concerned.
  const std::string& field() const { return field_; }
  /// The sentence shown to the user.
  const std::string& message() const { return message_; }

  /// "Severity: Category: Message" (the field is not shown).
  std::string display() const;

  friend bool operator==(const ValidationIssue&, const ValidationIssue&) = default;
  friend auto operator<=>(const ValidationIssue&, const ValidationIssue&) = default;

 private:
  std::string severity_;
  std::string category_;
  std::string field_;
  std::string message_;
};

inline constexpr std::string_view ISSUE_SEVERITY_ERROR = "Error";
inline constexpr std::string_view ISSUE_SEVERITY_WARNING = "Warning";

/// Every issue of `project`, in rule order (no sorting, no merging of equal issues); an empty
/// list means nothing is wrong. With `check_files` false the file-system existence rules are
/// skipped. Never changes the project; reads the file system only to test existence.
std::vector<ValidationIssue> validate_project(const Project& project, bool check_files = true);

}  // namespace vellumark

template <>
struct std::hash<vellumark::ValidationIssue> {
  std::size_t operator()(const vellumark::ValidationIssue& issue) const noexcept;
};
