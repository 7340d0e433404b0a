// Any bytes must import without an exception or a crash, and the result must keep the
// importer's promises: a summary, stored lines without line breaks, and a project that
// generates a script.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/text.h"
#include "script/iss_generator.h"
#include "script/iss_importer.h"

namespace {

bool has_line_break(std::string_view text) {
  return vellumark::split_lines(text).size() > 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto [project, report] = vellumark::import_iss_bytes(bytes);
  if (!report.summary().starts_with("Import completed.\nMapped ")) std::abort();
  if (!project.custom_setup_directives.empty() && !project.custom_setup_directives.ends_with('\n'))
    std::abort();
  if (!project.script_defines.empty() && !project.script_defines.ends_with('\n')) std::abort();
  for (const auto& [section, lines] : project.preserved_section_lines)
    for (const auto& line : lines)
      if (line.empty() || has_line_break(line)) std::abort();
  for (const auto& text : {project.app_name, project.code_section, project.custom_iss_sections})
    if (!vellumark::is_valid_utf8(text)) std::abort();
  if (!vellumark::generate(project).ends_with('\n')) std::abort();
  return 0;
}
