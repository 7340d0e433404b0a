#include "ui/text_size.h"

#include <wx/control.h>
#include <wx/window.h>

#include <algorithm>

namespace vellumark {

wxSize scaled_to_text(const wxWindow* window, const wxSize& pixels) {
  return {pixels.x < 0 ? pixels.x : scaled_to_text(window, pixels.x),
          pixels.y < 0 ? pixels.y : scaled_to_text(window, pixels.y)};
}

wxSize text_cells(const wxWindow* window, int columns, int lines) {
  return {columns * window->GetCharWidth(), lines * window->GetCharHeight()};
}

int field_least_width(const wxControl* control) {
  const int least = control->GetSizeFromTextSize(text_cells(control, FIELD_LEAST_COLUMNS, 0).x).x;
  return std::max(least, control->GetMinSize().x);
}

int text_lines_height(const wxWindow* field, int lines) {
  return lines * field->GetCharHeight() + 12;
}

int list_rows_height(const wxWindow* list, int rows) {
  // A row is a line of text with the cell's padding above and below; the list's frame around.
  return rows * (list->GetCharHeight() + 8) + 6;
}

}  // namespace vellumark
