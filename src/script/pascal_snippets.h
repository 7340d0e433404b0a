#pragma once
// Reusable Inno Setup Pascal Script snippets for the Advanced page.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellumark {

/// Snippet name and text, in the order the Advanced page lists them. Each text is whole lines,
/// each ended by LF. The first five are whole event routines; the last three are statements
/// meant to go inside a routine of the user's.
extern const std::vector<std::pair<std::string, std::string>> PASCAL_SNIPPETS;

/// A new list of the snippet names in table order.
std::vector<std::string> snippet_names();

/// The text stored under exactly `name` (letter case and blanks included); MissingKeyError
/// naming it otherwise.
const std::string& get_snippet(std::string_view name);

}  // namespace vellumark
