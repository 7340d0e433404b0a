#pragma once
// What a script import did: the sections it mapped into the project, the sections and lines it
// kept verbatim as advanced content, and the warnings it raised. The importer only appends.
#include <string>
#include <vector>

namespace vellumark {

struct ImportReport {
  /// Name of every recognised section header, as written (trimmed), once per occurrence.
  std::vector<std::string> mapped_sections;
  /// Name of every unrecognised section header, once per occurrence, and the section name once
  /// more for every entry line kept verbatim.
  std::vector<std::string> preserved_sections;
  /// Warning sentences in the order raised; duplicates stay.
  std::vector<std::string> warnings;

  /// The report as text for the user: counts of distinct section names (case-sensitive), the
  /// distinct names sorted by character code, then every warning in order. Lines are joined
  /// with LF, with none after the last.
  std::string summary() const;
};

}  // namespace vellumark
