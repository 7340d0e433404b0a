#pragma once
// Compiler output read back into error records, so a failed build can list and navigate its
// errors down to the script line.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

/// One error line of a build log. A value: fields are fixed at construction.
class BuildError {
 public:
  BuildError(std::optional<int> line, std::string message, std::string raw)
      : line_(line), message_(std::move(message)), raw_(std::move(raw)) {}

  /// Script line number named by the error, or nothing.
  const std::optional<int>& line() const { return line_; }
  /// The error text, trimmed.
  const std::string& message() const { return message_; }
  /// The log line exactly as split off, untrimmed.
  const std::string& raw() const { return raw_; }

  bool operator==(const BuildError&) const = default;

 private:
  std::optional<int> line_;
  std::string message_;
  std::string raw_;
};

/// The error-line patterns, tried in this order; the first that matches a line decides.
/// All are case-insensitive; groups `line` (ASCII digits), `message` and, where the compiler
/// names the script, `file`. A line is first tested against all of them at once, and goes to
/// them one by one only when that matches; so that the one test stays possible, no pattern
/// refers to a group (no back reference, condition on a group or call of one): with such a
/// pattern every line is tried pattern by pattern.
inline constexpr std::array<std::string_view, 5> PATTERNS = {
    // The compiler names the script with a drive letter; its colon must not end the path. A
    // drive is a letter, a colon and a path separator: "in X: Type mismatch: a" names a file X.
    R"(Error on line (?P<line>[0-9]+)(?: in (?P<file>(?:[A-Za-z]:[\\/])?.*?))?:\s*(?P<message>.*))",
    // The preprocessor reports each #include as "Line N: Including file: path": progress.
    R"(Line (?P<line>[0-9]+):(?!\s*Including file:)\s*(?P<message>.*))",
    R"(\((?P<line>[0-9]+)\)\s*:\s*(?P<message>.*))",
    R"(^Error:\s*(?P<message>.*))",
    // Errors about the whole script ("Required [Setup] section directive ...") have no line.
    // The compiler writes them at the start of a line, or, with /Qp, right after its progress
    // text with no line end in between ("PreprocessingError in Z:\a.iss: ..."). Elsewhere in a
    // line the words belong to other output, such as a tool's "Warning: error in x.cfg: ...".
    R"(^(?:Preprocessing)?Error in (?P<file>(?:[A-Za-z]:[\\/])?.*?):\s*(?P<message>.*))",
};

/// Every error line of a build log, in log order. Lines are independent (a message continued
/// on the next line is not joined); a line number too large for an int is left out. Accepts
/// any text, invalid UTF-8 included (read with replacement characters); never throws.
std::vector<BuildError> parse_build_errors(std::string_view output);

/// A line of compiler output as the build log shows it: an error the compiler wrote right after
/// its progress text starts a line of its own. With /Qp the compiler writes its progress to
/// standard output as a status that a console rewrites in place ("\rPreprocessing", with no
/// line end) and its errors to standard error; both come through one pipe, so the two arrive
/// as one line, "PreprocessingError on line 34 in ...". The line is split before "Error"
/// when all that precedes it on the line is such a status (words, digits, blanks, dots, "%"),
/// so that a path or a message that holds the word is left alone. The errors parsed from the
/// log are the same either way.
std::string error_on_a_line_of_its_own(std::string_view line);

/// The script an error names, as the compiler wrote it: "Error on line 4 in Z:\t\a.iss: ..."
/// names Z:\t\a.iss. An error in an #include'd file names that file, and its line is a line of
/// that file. Nothing when the error names no file.
std::optional<std::string> build_error_file(const BuildError& error);

/// The setup program a successful compile names: the path on the line after the compiler's own
/// "Successful compile (1.2 sec). Resulting Setup program filename is:", when these two are the
/// last lines of the output (blank lines aside), as the compiler writes them last. Nothing
/// otherwise: for a failed compile, one whose output was disabled, or a quiet one (/Q, /Qp), which
/// reports no success at all.
std::optional<std::string> reported_setup_program(std::string_view output);

}  // namespace vellumark
