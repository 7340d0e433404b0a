#include "script/import_report.h"

#include <set>

#include "platform/text.h"

namespace vellumark {

namespace {

// std::set orders std::string by unsigned byte value, which for UTF-8 is code point order.
void append_block(std::vector<std::string>& lines, const char* heading,
                  const std::set<std::string>& names) {
  if (names.empty()) return;
  lines.emplace_back();
  lines.emplace_back(heading);
  for (const auto& name : names) lines.push_back("- " + name);
}

}  // namespace

std::string ImportReport::summary() const {
  const std::set<std::string> mapped(mapped_sections.begin(), mapped_sections.end());
  const std::set<std::string> preserved(preserved_sections.begin(), preserved_sections.end());

  std::vector<std::string> lines{
      "Import completed.",
      "Mapped " + std::to_string(mapped.size()) + " section types.",
      "Preserved " + std::to_string(preserved.size()) + " section types.",
  };
  append_block(lines, "Mapped sections:", mapped);
  append_block(lines, "Preserved as advanced content:", preserved);
  if (!warnings.empty()) {
    lines.emplace_back();
    lines.emplace_back("Warnings:");
    for (const auto& warning : warnings) lines.push_back("- " + warning);
  }
  return join(lines, "\n");
}

}  // namespace vellumark
