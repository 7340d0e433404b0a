// Any line must go through the #define grammar, and what it reads as a #define must read the
// same once written out again. Any two texts must merge as a project's defines and its custom
// script text: one line per name in the block, and no #define line left in the custom text but
// those that must keep their place (inside a conditional block, or after another directive).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "script/script_defines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  using namespace vellumark;

  if (const auto define = parse_define(bytes)) {
    if (define->name.empty()) std::abort();
    const std::set<std::string> scopes = {"", "public", "protected", "private"};
    if (!scopes.contains(define->scope)) std::abort();
    const auto again = parse_define(format_define(define->scope, define->name, define->value));
    if (!again || *again != *define) std::abort();
  }

  const std::size_t half = size / 2;
  const EffectiveDefines merged = effective_defines(bytes.substr(0, half), bytes.substr(half));
  if (merged.block != trim(merged.block) || merged.custom_text != trim(merged.custom_text))
    std::abort();
  std::set<std::string> names;
  for (const std::string& line : split_lines(merged.block))
    if (const auto define = parse_define(line); define && !names.insert(to_lower(define->name)).second)
      std::abort();
  DirectivePlace place;
  for (const std::string& line : split_lines(merged.custom_text)) {
    if (!place.fixed() && parse_define(line)) std::abort();
    place.step(line);
  }
  return 0;
}
