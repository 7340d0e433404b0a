#pragma once
// The program's report-style list: rows of text cells in columns, single or multiple
// selection, optional column header and optional check boxes, with the calls and events of
// wxListCtrl/wxListView (report mode).
//
// On Windows it is wxListView itself: the native list view is accessible. On GTK, wxListCtrl is
// drawn by wxWidgets and a screen reader sees no rows at all, so there the list is a
// wxDataViewCtrl (a GtkTreeView) over a virtual model of the list's own rows that speaks
// wxListCtrl's language: rows, cells and check states reach AT-SPI, and the wxEVT_LIST_* events
// below are sent as wxListCtrl sends them. The view knows a row by its number alone, so adding,
// removing or changing one row costs the same in a list of ten rows or of a hundred thousand.
//
// Styles: wxLC_REPORT (always report mode), wxLC_SINGLE_SEL, wxLC_NO_HEADER.
// Events (wxListEvent, GetIndex() is the row):
//   wxEVT_LIST_ITEM_SELECTED / wxEVT_LIST_ITEM_DESELECTED  the selected row changed, by the user
//                                                          or by Select();
//   wxEVT_LIST_ITEM_ACTIVATED                              Enter or double click on a row;
//   wxEVT_LIST_ITEM_CHECKED / wxEVT_LIST_ITEM_UNCHECKED    a check box changed, by the user or
//                                                          by CheckItem() (as the native list
//                                                          view does);
//   wxEVT_LIST_KEY_DOWN                                    a key went down (GetKeyCode()),
//                                                          after the list's own wxEVT_KEY_DOWN
//                                                          handlers, when they skip the event.
// Column indexes count text columns only; the check boxes are not a column. On GTK the check
// boxes can be switched on at any time (EnableCheckBoxes always succeeds); Space or a click
// toggles the focused row's box unless a wxEVT_KEY_DOWN handler consumes the key.
//
// Filling many rows: between Freeze() and Thaw() the row calls (InsertItem, SetItem, DeleteItem,
// DeleteAllItems, CheckItem) change only the list's data; Thaw() shows them all in one go, and a
// screen reader reads the new rows from then on. Each row told to the view on its own costs GTK
// and the accessible some work of their own, so thousands of rows need this. Once rows changed
// while frozen, no row counts as selected or focused until Thaw (the view starts afresh then,
// without a selection); Select, Focus and EnsureVisible show the changes made so far before they
// act.
//
// Rows and cells can also be given and compared as UTF-8 (insert_item_utf8, set_cell_utf8,
// cell_is): on GTK the list keeps its texts so, and makes a wxString only for the cells the view
// or the caller reads.
//
// Each platform's list lives in a file of its own, report_list_gtk.cpp and
// report_list_windows.cpp; report_list.cpp holds what they share.
#include <wx/listctrl.h>

#include <string>
#include <string_view>
#include <vector>

#ifdef __WXGTK__
#include <wx/dataview.h>
#endif

namespace vellumark {

#ifdef __WXGTK__

class ReportList : public wxDataViewCtrl {
 public:
  ReportList(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = wxLC_REPORT,
             const wxString& name = wxASCII_STR(wxListCtrlNameStr));

  // Columns.
  long InsertColumn(long col, const wxString& heading, int format = wxLIST_FORMAT_LEFT,
                    int width = wxLIST_AUTOSIZE);
  long AppendColumn(const wxString& heading, int format = wxLIST_FORMAT_LEFT,
                    int width = wxLIST_AUTOSIZE);
  /// The number of text columns (wxListCtrl::GetColumnCount; see the note at the end).
  int column_count() const;
  bool SetColumnWidth(int col, int width);
  int GetColumnWidth(int col) const;

  // Rows and cells.
  int GetItemCount() const;
  long InsertItem(long index, const wxString& label);
  bool SetItem(long index, int col, const wxString& label, int image = -1);
  bool SetItemText(long index, const wxString& label);
  wxString GetItemText(long index, int col = 0) const;
  /// InsertItem with the texts of the row's cells, column by column, as UTF-8; cells past the
  /// given ones are empty.
  long insert_item_utf8(long index, std::vector<std::string> cells);
  /// SetItem with UTF-8 text.
  bool set_cell_utf8(long index, int col, std::string text);
  /// Whether the cell exists and holds exactly this UTF-8 text.
  bool cell_is(long index, int col, std::string_view text) const;
  bool DeleteItem(long index);
  bool DeleteAllItems();

  // Selection and focus (wxListView's calls).
  void Select(long index, bool on = true);
  void Focus(long index);
  long GetFocusedItem() const;
  long GetFirstSelected() const;
  long GetNextSelected(long index) const;
  bool IsSelected(long index) const;
  int GetSelectedItemCount() const;
  long GetNextItem(long index, int geometry = wxLIST_NEXT_ALL,
                   int state = wxLIST_STATE_DONTCARE) const;
  bool EnsureVisible(long index);

  // The view's item of a row and back (wxDataViewListCtrl's calls), for the view's own calls
  // such as GetItemRect; -1 for an item that is no row.
  wxDataViewItem RowToItem(int row) const;
  int ItemToRow(const wxDataViewItem& item) const;

  // Check boxes.
  bool EnableCheckBoxes(bool enable = true);
  bool HasCheckBoxes() const;
  bool IsItemChecked(long index) const;
  void CheckItem(long index, bool check);

 private:
  class Rows;  // the virtual model over rows_

  // wxDataViewCtrl's own column count includes the check-box column and must stay what it is
  // for wxWidgets itself; callers use column_count().
  using wxDataViewCtrl::GetColumnCount;

  void DoThaw() override;

  bool valid_row(long index) const;
  bool valid_column(int col) const;
  std::vector<long> selected_rows() const;
  /// Tells the view that row `index` was inserted, or deleted.
  void tell_view(long index, bool inserted);
  void row_changed(long index);
  void show_pending_rows();
  void send_list_event(wxEventType type, long index, int key_code = 0);
  void sync_selection();
  void set_cursor_row(long index);
  /// Selects exactly `rows`, without news of it (the caller is quiet_).
  void select_only(const std::vector<long>& rows);
  void ensure_cursor();
  void on_selection_changed(wxDataViewEvent& event);
  void on_activated(wxDataViewEvent& event);
  void on_value_changed(wxDataViewEvent& event);
  void on_key_down(wxKeyEvent& event);

  Rows* rows_ = nullptr;                // owned by the view through its reference count
  std::vector<unsigned> text_columns_;  // text column index -> model column
  std::vector<wxDataViewColumn*> text_views_;
  wxDataViewColumn* check_view_ = nullptr;  // hidden while the list has no check boxes
  long selected_ = -1;                  // the row the last selection event reported
  bool checking_ = false;               // inside CheckItem: the change is ours
  bool quiet_ = false;                  // moving the cursor: selection changes are not news
  bool rows_pending_ = false;           // rows changed while frozen, not yet shown by the view
};

#else

class ReportList : public wxListView {
 public:
  ReportList(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = wxLC_REPORT,
             const wxString& name = wxASCII_STR(wxListCtrlNameStr))
      : wxListView(parent, id, pos, size, style | wxLC_REPORT, wxDefaultValidator, name) {
    Bind(wxEVT_SET_FOCUS, &ReportList::on_focus, this);
  }
  int column_count() const { return wxListView::GetColumnCount(); }
  /// InsertItem with the texts of the row's cells, column by column, as UTF-8; cells past the
  /// given ones are empty.
  long insert_item_utf8(long index, std::vector<std::string> cells);
  /// SetItem with UTF-8 text.
  bool set_cell_utf8(long index, int col, std::string text);
  /// Whether the cell exists and holds exactly this UTF-8 text.
  bool cell_is(long index, int col, std::string_view text) const;

 private:
  using wxListView::GetColumnCount;  // one spelling on every platform: column_count()
  bool valid_row(long index) const;
  bool valid_column(int col) const;
  void on_focus(wxFocusEvent& event);
};

#endif

}  // namespace vellumark
