#include "ui/text_field.h"

#include <wx/toplevel.h>

#include <string>

#include "ui/message_box.h"

namespace vellumark {

namespace {

// How much of a long line the notice shows, in characters.
constexpr std::size_t SHOWN_BEGINNING = 80;

// A line of a field's text: [begin, end) in the string's own units, which are code points on
// GTK and UTF-16 units on Windows; both are measured here without asking which.
struct Line {
  std::size_t begin, end;
  std::size_t bytes = 0;       ///< its length in UTF-8
  std::size_t characters = 0;  ///< its code points
};

bool is_low_surrogate(wxUniChar::value_type unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::size_t utf8_bytes(wxUniChar::value_type unit) {
  if (unit < 0x80) return 1;
  if (unit < 0x800) return 2;
  if (unit >= 0xD800 && unit <= 0xDBFF) return 4;  // the pair's bytes, its second half none
  if (is_low_surrogate(unit)) return 0;
  if (unit < 0x10000) return 3;
  return 4;
}

std::vector<Line> lines_of(const wxString& value, bool multiline) {
  std::vector<Line> lines{{0, 0}};
  std::size_t index = 0;
  for (const wxUniChar c : value) {
    const auto unit = c.GetValue();
    if (multiline && unit == '\n') {
      lines.back().end = index;
      lines.push_back({index + 1, index + 1});
    } else {
      lines.back().bytes += utf8_bytes(unit);
      if (!is_low_surrogate(unit)) ++lines.back().characters;
    }
    ++index;
  }
  lines.back().end = index;
  return lines;
}

// The first SHOWN_BEGINNING characters of `line`, never half a surrogate pair.
wxString beginning(const wxString& value, const Line& line) {
  std::size_t end = line.begin, characters = 0;
  while (end < line.end && characters < SHOWN_BEGINNING) {
    ++end;
    if (end < line.end && is_low_surrogate(value[end].GetValue())) ++end;
    ++characters;
  }
  return value.substr(line.begin, end - line.begin) + wxString::FromUTF8("\u2026");
}

// 1234567 as "1,234,567".
wxString grouped(std::size_t number) {
  std::string digits = std::to_string(number);
  for (auto at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

}  // namespace

std::optional<std::size_t> line_too_long(const wxString& text, bool multiline) {
  const std::size_t limit = longest_editable_line(multiline);
  if (text.length() * 4 <= limit) return std::nullopt;
  std::optional<std::size_t> longest;
  for (const Line& line : lines_of(text, multiline))
    if (line.bytes > limit && (!longest || line.characters > *longest)) longest = line.characters;
  return longest;
}

void tell_text_refused(wxWindow* field, std::size_t characters) {
  // Not from inside the toolkit's own handling of the insertion: a modal box there would run
  // a loop of its own in the middle of it.
  field->CallAfter([field, characters] {
    message_box("The text was not inserted: a line of this field would be " + grouped(characters) +
                    " characters long, more than the field can edit. The field is as it was.",
                "Text not inserted", wxOK | wxICON_WARNING, wxGetTopLevelParent(field));
  });
}

std::optional<wxString> notice_for_long_value(const wxString& value, bool multiline) {
  const std::size_t limit = longest_editable_line(multiline);
  // Most values are far shorter than any limit, even counted in the longest encoding.
  if (value.length() * 4 <= limit) return std::nullopt;
  const std::vector<Line> lines = lines_of(value, multiline);
  bool too_long = false;
  for (const Line& line : lines) too_long = too_long || line.bytes > limit;
  if (!too_long) return std::nullopt;
  if (!multiline)
    return "[Kept unchanged: " + grouped(lines.front().characters) +
           " characters, too long to edit here] " + beginning(value, lines.front());
  wxString shown = "[Kept unchanged, read-only: a line is too long to edit here]";
  for (const Line& line : lines) {
    shown += "\n";
    if (line.bytes > limit)
      shown += beginning(value, line) + " [" + grouped(line.characters) + " characters]";
    else
      shown += value.substr(line.begin, line.end - line.begin);
  }
  return shown;
}

TextField::TextField(wxWindow* parent, const wxString& value, long style)
    // Wrapping at words only: GTK's default wrapping breaks a run of letters with no blank in
    // it in time that grows with the square of its length, which froze the window for minutes
    // over a single word of 100,000 letters (a hidden page lays its fields out a few pixels
    // wide). A longer word scrolls sideways instead. Windows wraps at words whatever is asked.
    : KeepsLongValues(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                      (style & wxTE_MULTILINE) && !(style & (wxTE_DONTWRAP | wxTE_CHARWRAP))
                          ? style | wxTE_WORDWRAP
                          : style) {
  ChangeValue(value);
  refuse_lines_too_long(this, (style & wxTE_MULTILINE) != 0);
}

ChoiceField::ChoiceField(wxWindow* parent, const wxString& value,
                         const std::vector<wxString>& choices)
    : KeepsLongValues(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                      static_cast<int>(choices.size()), choices.data()) {
  // As long as the toolkit allows: a Windows combo box cuts a value set into it at 30,000
  // characters otherwise (its edit control's default limit), and refuses typing there.
  SetMaxLength(0);
  ChangeValue(value);
  refuse_lines_too_long(this, false);
}

}  // namespace vellumark
