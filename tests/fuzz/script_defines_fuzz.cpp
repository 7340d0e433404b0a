// Any line must go through the #define grammar, and what it reads as a #define must read the
// same once written out again. Any two texts must merge as a project's defines and its custom
// script text: one line per name in the block, and no #define line left in the custom text but
// those that must keep their place (inside a conditional block, after another directive or a
// #define that stays, or giving a name again).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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
  // A name defined more than once keeps every definition in place, and a #define that stays
  // holds those after it.
  const std::vector<std::string> custom = split_lines(merged.custom_text);
  std::multiset<std::string> defined;
  for (const std::string& line : custom)
    if (const auto define = parse_define(line)) defined.insert(to_lower(define->name));
  DirectivePlace place;
  for (const std::string& line : custom) {
    const auto define = parse_define(line);
    if (!place.fixed() && define && defined.count(to_lower(define->name)) == 1) std::abort();
    place.step(line);
    if (define) place.hold();
  }
  return 0;
}
