// What the platforms share of the report list. Each platform's list is in a file of its own:
// report_list_gtk.cpp (a data view over the list's own rows) and report_list_windows.cpp (the
// native list view).
#include "ui/report_list.h"

namespace vellumark {

bool ReportList::valid_row(long index) const { return index >= 0 && index < GetItemCount(); }

bool ReportList::valid_column(int col) const { return col >= 0 && col < column_count(); }

}  // namespace vellumark
