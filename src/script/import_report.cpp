#include "script/import_report.h"

#include <set>

#include "platform/text.h"

namespace vellumark {

namespace {

// A heading and one "- " line per item, in the container's order; nothing when it is empty.
template <class Items>
void append_block(std::vector<std::string>& lines, const char* heading, const Items& items) {
  if (items.empty()) return;
  lines.emplace_back();
  lines.emplace_back(heading);
  for (const auto& item : items) lines.push_back("- " + item);
}

}  // namespace

std::string ImportReport::summary() const {
  // std::set orders std::string by unsigned byte value, which for UTF-8 is code point order.
  const std::set<std::string> mapped(mapped_sections.begin(), mapped_sections.end());
  const std::set<std::string> preserved(preserved_sections.begin(), preserved_sections.end());

  std::vector<std::string> lines{
      "Import completed.",
      "Mapped " + std::to_string(mapped.size()) + " section types.",
      "Preserved " + std::to_string(preserved.size()) + " section types.",
  };
  append_block(lines, "Mapped sections:", mapped);
  append_block(lines, "Preserved as advanced content:", preserved);
  append_block(lines, "Warnings:", warnings);
  return join(lines, "\n");
}

}  // namespace vellumark
