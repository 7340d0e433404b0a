#include "platform/file_lookup.h"

#include <unicode/uchar.h>

#include "platform/text.h"

namespace vellumark {

namespace {

// A character as Windows compares names: its upper case, for the characters of the basic plane,
// whose table Windows keeps; others as they are.
char32_t name_upper(char32_t c) {
  return c <= 0xFFFF ? static_cast<char32_t>(u_toupper(static_cast<UChar32>(c))) : c;
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

bool same_name_any_case(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (is_ascii(a) && is_ascii(b)) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
      if (ascii_upper(a[k]) != ascii_upper(b[k])) return false;
    return true;
  }
  if (!is_valid_utf8(a) || !is_valid_utf8(b)) return false;
  const std::u32string x = decode_utf8(a);
  const std::u32string y = decode_utf8(b);
  if (x.size() != y.size()) return false;
  for (std::size_t k = 0; k < x.size(); ++k)
    if (name_upper(x[k]) != name_upper(y[k])) return false;
  return true;
}

std::optional<FoundPath> find_path(std::string_view win_path) { return PathFinder().find(win_path); }

}  // namespace vellumark
