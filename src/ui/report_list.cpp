#include "ui/report_list.h"

#include "ui/accessibility.h"

#ifdef __WXGTK__

#include <gtk/gtk.h>

namespace vellumark {

namespace {

long data_view_style(long list_style) {
  long style = (list_style & wxLC_SINGLE_SEL) ? wxDV_SINGLE : wxDV_MULTIPLE;
  if (list_style & wxLC_NO_HEADER) style |= wxDV_NO_HEADER;
  return style;
}

wxAlignment alignment(int format) {
  switch (format) {
    case wxLIST_FORMAT_RIGHT: return wxALIGN_RIGHT;
    case wxLIST_FORMAT_CENTRE: return wxALIGN_CENTRE;
    default: return wxALIGN_LEFT;
  }
}

// wxListCtrl's automatic widths become the data view's default width.
int column_width(int width) { return width < 0 ? wxCOL_WIDTH_DEFAULT : width; }

}  // namespace

ReportList::ReportList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       long style, const wxString& name)
    : wxDataViewListCtrl(parent, id, pos, size, data_view_style(style)) {
  SetName(name);
  // The check boxes live in model column 0, shown at position 0 and hidden until asked for.
  // wxGTK reports value changes with the view column at the model column's index, so the two
  // must agree for the check-box column.
  check_column_ = static_cast<int>(add_store_column("bool", wxVariant(false)));
  check_view_ = new wxDataViewColumn(
      wxString(), new wxDataViewToggleRenderer("bool", wxDATAVIEW_CELL_ACTIVATABLE),
      static_cast<unsigned>(check_column_), wxDVC_TOGGLE_DEFAULT_WIDTH, wxALIGN_CENTER, 0);
  wxDataViewCtrl::AppendColumn(check_view_);
  check_view_->SetHidden(true);
  Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, &ReportList::on_selection_changed, this);
  Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &ReportList::on_activated, this);
  Bind(wxEVT_DATAVIEW_ITEM_VALUE_CHANGED, &ReportList::on_value_changed, this);
  Bind(wxEVT_KEY_DOWN, &ReportList::on_key_down, this);
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    ensure_cursor();
    event.Skip();
  });
}

bool ReportList::valid_row(long index) const { return index >= 0 && index < GetItemCount(); }

bool ReportList::valid_column(int col) const {
  return col >= 0 && col < static_cast<int>(text_columns_.size());
}

unsigned ReportList::add_store_column(const wxString& variant_type, const wxVariant& initial) {
  wxDataViewListStore* store = GetStore();
  const unsigned model_column = static_cast<unsigned>(store->m_cols.size());
  store->AppendColumn(variant_type);
  // Rows that exist already get a cell for the new column.
  for (wxDataViewListStoreLine* line : store->m_data) line->m_values.push_back(initial);
  return model_column;
}

long ReportList::InsertColumn(long col, const wxString& heading, int format, int width) {
  if (col < 0 || col > static_cast<long>(text_columns_.size())) col = text_columns_.size();
  const unsigned model_column = add_store_column("string", wxVariant(wxString()));
  auto* view = new wxDataViewColumn(heading, new wxDataViewTextRenderer("string"), model_column,
                                    column_width(width), alignment(format),
                                    wxDATAVIEW_COL_RESIZABLE);
  const unsigned position = static_cast<unsigned>(col) + 1;  // after the check boxes
  wxDataViewCtrl::InsertColumn(position, view);
  text_columns_.insert(text_columns_.begin() + col, model_column);
  text_views_.insert(text_views_.begin() + col, view);
  no_header_tab_stops(this);
  return col;
}

long ReportList::AppendColumn(const wxString& heading, int format, int width) {
  return InsertColumn(static_cast<long>(text_columns_.size()), heading, format, width);
}

int ReportList::column_count() const { return static_cast<int>(text_columns_.size()); }

bool ReportList::SetColumnWidth(int col, int width) {
  if (!valid_column(col)) return false;
  text_views_[col]->SetWidth(column_width(width));
  return true;
}

int ReportList::GetColumnWidth(int col) const {
  if (!valid_column(col)) return 0;
  // The width set by the program or by the user's drag; GTK's laid-out width is 0 before the
  // first layout and stretches the last column to the list's edge.
  const int fixed = gtk_tree_view_column_get_fixed_width(
      GTK_TREE_VIEW_COLUMN(text_views_[col]->GetGtkHandle()));
  return fixed > 0 ? fixed : text_views_[col]->GetWidth();
}

int ReportList::GetItemCount() const { return wxDataViewListCtrl::GetItemCount(); }

long ReportList::InsertItem(long index, const wxString& label) {
  if (index < 0 || index > GetItemCount()) index = GetItemCount();
  wxDataViewListStore* store = GetStore();
  wxVector<wxVariant> values;
  for (size_t c = 0; c < store->m_cols.size(); ++c)
    values.push_back(static_cast<int>(c) == check_column_ ? wxVariant(false)
                                                          : wxVariant(wxString()));
  if (!text_columns_.empty()) values[text_columns_[0]] = wxVariant(label);
  if (IsFrozen()) {
    auto* line = new wxDataViewListStoreLine;
    line->m_values = values;
    store->m_data.insert(store->m_data.begin() + index, line);
    rows_pending_ = true;
    return index;
  }
  wxDataViewListCtrl::InsertItem(static_cast<unsigned>(index), values);
  // Rows below an insertion move down; the selection moves with them without an event.
  selected_ = GetFirstSelected();
  ensure_cursor();
  return index;
}

bool ReportList::SetItem(long index, int col, const wxString& label, int) {
  if (!valid_row(index) || !valid_column(col)) return false;
  if (IsFrozen()) {
    GetStore()->SetValueByRow(wxVariant(label), static_cast<unsigned>(index), text_columns_[col]);
    rows_pending_ = true;
    return true;
  }
  SetTextValue(label, static_cast<unsigned>(index), text_columns_[col]);
  row_changed(index);
  return true;
}

bool ReportList::SetItemText(long index, const wxString& label) { return SetItem(index, 0, label); }

wxString ReportList::GetItemText(long index, int col) const {
  if (!valid_row(index) || !valid_column(col)) return {};
  return GetTextValue(static_cast<unsigned>(index), text_columns_[col]);
}

bool ReportList::DeleteItem(long index) {
  if (!valid_row(index)) return false;
  if (IsFrozen()) {
    wxDataViewListStore* store = GetStore();
    delete store->m_data[index];
    store->m_data.erase(store->m_data.begin() + index);
    rows_pending_ = true;
    return true;
  }
  wxDataViewListCtrl::DeleteItem(static_cast<unsigned>(index));
  selected_ = GetFirstSelected();
  ensure_cursor();
  return true;
}

bool ReportList::DeleteAllItems() {
  if (IsFrozen()) {
    wxDataViewListStore* store = GetStore();
    for (wxDataViewListStoreLine* line : store->m_data) delete line;
    store->m_data.clear();
    rows_pending_ = true;
    return true;
  }
  wxDataViewListCtrl::DeleteAllItems();
  selected_ = -1;
  return true;
}

void ReportList::Select(long index, bool on) {
  if (!valid_row(index)) return;
  show_pending_rows();
  if (on)
    wxDataViewListCtrl::SelectRow(static_cast<unsigned>(index));
  else
    wxDataViewListCtrl::UnselectRow(static_cast<unsigned>(index));
  // GTK reports no selection change made by the program; wxListCtrl does.
  sync_selection();
}

void ReportList::Focus(long index) {
  if (!valid_row(index)) return;
  show_pending_rows();
  set_cursor_row(index);
}

long ReportList::GetFocusedItem() const {
  if (rows_pending_) return -1;
  GtkTreePath* path = nullptr;
  gtk_tree_view_get_cursor(GTK_TREE_VIEW(const_cast<ReportList*>(this)->GtkGetTreeView()), &path,
                           nullptr);
  if (!path) return -1;
  const long row = gtk_tree_path_get_depth(path) > 0 ? gtk_tree_path_get_indices(path)[0] : -1;
  gtk_tree_path_free(path);
  return valid_row(row) ? row : -1;
}

void ReportList::set_cursor_row(long index) {
  // Moving GTK's cursor selects the row as well; the selection is put back as it was, quietly.
  std::vector<long> selected;
  for (long row = GetFirstSelected(); row >= 0; row = GetNextSelected(row)) selected.push_back(row);
  quiet_ = true;
  GtkTreeView* tree = GTK_TREE_VIEW(GtkGetTreeView());
  GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<int>(index), -1);
  gtk_tree_view_set_cursor(tree, path, nullptr, FALSE);
  gtk_tree_path_free(path);
  GtkTreeSelection* selection = gtk_tree_view_get_selection(tree);
  gtk_tree_selection_unselect_all(selection);
  for (long row : selected) {
    GtkTreePath* row_path = gtk_tree_path_new_from_indices(static_cast<int>(row), -1);
    gtk_tree_selection_select_path(selection, row_path);
    gtk_tree_path_free(row_path);
  }
  quiet_ = false;
}

void ReportList::ensure_cursor() {
  // A GtkTreeView without a cursor selects its first row when it gets the focus; a list control
  // only shows where the focus is. A cursor on row 0 keeps the selection the program's.
  if (GetItemCount() > 0 && GetFocusedItem() < 0) set_cursor_row(0);
}

long ReportList::GetFirstSelected() const { return GetNextSelected(-1); }

long ReportList::GetNextSelected(long index) const {
  return GetNextItem(index, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

bool ReportList::IsSelected(long index) const {
  return !rows_pending_ && valid_row(index) && IsRowSelected(static_cast<unsigned>(index));
}

int ReportList::GetSelectedItemCount() const {
  return rows_pending_ ? 0 : GetSelectedItemsCount();
}

long ReportList::GetNextItem(long index, int geometry, int state) const {
  if (geometry != wxLIST_NEXT_ALL && geometry != wxLIST_NEXT_BELOW) return -1;
  if (rows_pending_ && (state & (wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED))) return -1;
  const long focused = (state & wxLIST_STATE_FOCUSED) ? GetFocusedItem() : -1;
  for (long row = index < 0 ? 0 : index + 1; row < GetItemCount(); ++row) {
    if ((state & wxLIST_STATE_SELECTED) && !IsSelected(row)) continue;
    if ((state & wxLIST_STATE_FOCUSED) && row != focused) continue;
    return row;
  }
  return -1;
}

bool ReportList::EnsureVisible(long index) {
  if (!valid_row(index)) return false;
  show_pending_rows();
  wxDataViewListCtrl::EnsureVisible(RowToItem(static_cast<int>(index)));
  return true;
}

bool ReportList::EnableCheckBoxes(bool enable) {
  check_view_->SetHidden(!enable);
  return true;
}

bool ReportList::HasCheckBoxes() const { return !check_view_->IsHidden(); }

bool ReportList::IsItemChecked(long index) const {
  if (!HasCheckBoxes() || !valid_row(index)) return false;
  return GetToggleValue(static_cast<unsigned>(index), static_cast<unsigned>(check_column_));
}

void ReportList::CheckItem(long index, bool check) {
  if (!HasCheckBoxes() || !valid_row(index) || IsItemChecked(index) == check) return;
  if (IsFrozen()) {
    GetStore()->SetValueByRow(wxVariant(check), static_cast<unsigned>(index),
                              static_cast<unsigned>(check_column_));
    rows_pending_ = true;
  } else {
    checking_ = true;
    SetToggleValue(check, static_cast<unsigned>(index), static_cast<unsigned>(check_column_));
    row_changed(index);
    checking_ = false;
  }
  send_list_event(check ? wxEVT_LIST_ITEM_CHECKED : wxEVT_LIST_ITEM_UNCHECKED, index);
}

void ReportList::DoThaw() {
  show_pending_rows();
  wxDataViewListCtrl::DoThaw();
}

void ReportList::show_pending_rows() {
  if (!rows_pending_) return;
  rows_pending_ = false;
  // One model reset: the view, and with it the accessible, drops what it knew and reads every
  // row anew. The view's selection goes with it; the rows it reported on while it went are
  // already gone from the list, so that news waits until the view is whole again.
  quiet_ = true;
  GetStore()->Reset(static_cast<unsigned>(GetStore()->m_data.size()));
  quiet_ = false;
  sync_selection();
  ensure_cursor();
}

void ReportList::row_changed(long index) {
  // A changed cell value is repainted, but GTK's accessible of the tree view keeps the texts and
  // check states it read before, and a screen reader would go on announcing them. A row-changed
  // notification makes it read the row again.
  GetStore()->ItemChanged(RowToItem(static_cast<int>(index)));
}

void ReportList::send_list_event(wxEventType type, long index, int key_code) {
  wxListEvent event(type, GetId());
  event.SetEventObject(this);
  event.m_itemIndex = index;
  event.m_item.SetId(index);
  event.m_item.SetColumn(0);
  if (valid_row(index)) event.m_item.SetText(GetItemText(index));
  event.m_code = key_code;
  HandleWindowEvent(event);
}

void ReportList::sync_selection() {
  const long now = GetFirstSelected();
  if (now == selected_) return;
  const long before = selected_;
  selected_ = now;
  if (before >= 0) send_list_event(wxEVT_LIST_ITEM_DESELECTED, before);
  if (now >= 0) send_list_event(wxEVT_LIST_ITEM_SELECTED, now);
}

void ReportList::on_selection_changed(wxDataViewEvent& event) {
  if (!quiet_) sync_selection();
  event.Skip();
}

void ReportList::on_activated(wxDataViewEvent& event) {
  const int row = ItemToRow(event.GetItem());
  if (row >= 0) send_list_event(wxEVT_LIST_ITEM_ACTIVATED, row);
  event.Skip();
}

void ReportList::on_value_changed(wxDataViewEvent& event) {
  event.Skip();
  if (checking_ || event.GetDataViewColumn() != check_view_) return;
  const int row = ItemToRow(event.GetItem());
  if (row < 0) return;
  row_changed(row);  // the user's click or key toggled it
  send_list_event(IsItemChecked(row) ? wxEVT_LIST_ITEM_CHECKED : wxEVT_LIST_ITEM_UNCHECKED, row);
}

void ReportList::on_key_down(wxKeyEvent& event) {
  send_list_event(wxEVT_LIST_KEY_DOWN, GetFocusedItem(), event.GetKeyCode());
  event.Skip();
}

}  // namespace vellumark

#endif
