// The report list on Windows: the native list view, which a screen reader reads as it is.
#include "ui/report_list.h"

#include <algorithm>

namespace vellumark {

long ReportList::insert_item_utf8(long index, std::vector<std::string> cells) {
  if (index < 0 || index > GetItemCount()) index = GetItemCount();
  const long row = InsertItem(index, cells.empty() ? wxString() : wxString::FromUTF8(cells[0]));
  for (size_t k = 1; k < cells.size(); ++k)
    SetItem(row, static_cast<int>(k), wxString::FromUTF8(cells[k]));
  return row;
}

bool ReportList::set_cell_utf8(long index, int col, std::string text) {
  return SetItem(index, col, wxString::FromUTF8(text));
}

bool ReportList::cell_is(long index, int col, std::string_view text) const {
  return valid_row(index) && valid_column(col) && GetItemText(index, col).utf8_string() == text;
}

void ReportList::on_focus(wxFocusEvent& event) {
  // The list view takes the focus onto its current row without selecting it, and a row that is
  // not selected is one that Enter does not open and the screen reader calls "not selected". A
  // list reached without a selection selects its current row, the first when it has none.
  if (GetItemCount() > 0 && GetFirstSelected() < 0) {
    const long row = std::max(GetFocusedItem(), 0L);
    Select(row);
    Focus(row);
  }
  event.Skip();
}

}  // namespace vellumark
