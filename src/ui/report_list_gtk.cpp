// The report list on GTK: a wxDataViewCtrl over a virtual model of the list's own rows, which
// speaks wxListCtrl's language (see report_list.h).
#include "ui/report_list.h"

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

// Each column header of a GTK tree view is a button that Shift+Tab stops on, which a list of the
// native kind does not have: the headers stay out of the Tab order.
void header_buttons_unfocusable(GtkWidget* widget, gpointer) {
  if (GTK_IS_TREE_VIEW(widget)) {
    GList* columns = gtk_tree_view_get_columns(GTK_TREE_VIEW(widget));
    // GTK lets the focus onto a header only when it can be clicked; wxWidgets makes every
    // header clickable again whenever it sets a column up, so each is kept from it for good.
    constexpr const char* KEPT_KEY = "vellumark-header-kept";
    for (GList* column = columns; column; column = column->next) {
      GObject* object = G_OBJECT(column->data);
      gtk_tree_view_column_set_clickable(GTK_TREE_VIEW_COLUMN(object), FALSE);
      if (g_object_get_data(object, KEPT_KEY)) continue;
      g_object_set_data(object, KEPT_KEY, GINT_TO_POINTER(1));
      g_signal_connect(object, "notify::clickable",
                       G_CALLBACK(+[](GObject* changed, GParamSpec*, gpointer) {
                         auto* view_column = GTK_TREE_VIEW_COLUMN(changed);
                         if (gtk_tree_view_column_get_clickable(view_column))
                           gtk_tree_view_column_set_clickable(view_column, FALSE);
                       }),
                       nullptr);
    }
    g_list_free(columns);
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), header_buttons_unfocusable, nullptr);
  }
}


}  // namespace

// The list's rows, shown by the view through a virtual model: GTK knows a row by its number, so
// a row inserted, deleted or changed costs the view a step of its own and no walk of the list.
// Model column 0 holds the check boxes, model column m > 0 the cell m - 1 of every row.
class ReportList::Rows : public wxDataViewVirtualListModel {
 public:
  struct Row {
    std::vector<std::string> cells;
    bool checked = false;
  };

  std::vector<Row> data;
  unsigned cell_count = 0;  // cells in every row
  unsigned shown = 0;       // the rows the view knows of

  unsigned GetCount() const override { return shown; }

  void GetValueByRow(wxVariant& value, unsigned row, unsigned col) const override {
    // The view can ask for a row of its last count while rows change frozen.
    const bool known = row < data.size() && (col == 0 || col <= data[row].cells.size());
    if (col == 0)
      value = wxVariant(known && data[row].checked);
    else
      value = wxVariant(known ? wxString::FromUTF8(data[row].cells[col - 1]) : wxString());
  }

  bool SetValueByRow(const wxVariant& value, unsigned row, unsigned col) override {
    if (row >= data.size() || col > cell_count) return false;
    if (col == 0)
      data[row].checked = value.GetBool();
    else
      data[row].cells[col - 1] = value.GetString().utf8_string();
    return true;
  }

  wxString GetColumnType(unsigned col) const override { return col == 0 ? "bool" : "string"; }
};

ReportList::ReportList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       long style, const wxString& name)
    : wxDataViewCtrl(parent, id, pos, size, data_view_style(style)) {
  SetName(name);
  // Scroll bars drawn beside the rows, not only while the mouse pointer moves over the list: a
  // column cut at the list's edge shows that the list scrolls sideways.
  if (GTK_IS_SCROLLED_WINDOW(GetHandle()))
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(GetHandle()), FALSE);
  rows_ = new Rows;
  AssociateModel(rows_);
  rows_->DecRef();  // the view holds it from now on
  // The check boxes live in model column 0, shown at position 0 and hidden until asked for.
  // wxGTK reports value changes with the view column at the model column's index, so the two
  // must agree for the check-box column.
  check_view_ = new wxDataViewColumn(
      wxString(), new wxDataViewToggleRenderer("bool", wxDATAVIEW_CELL_ACTIVATABLE), 0,
      wxDVC_TOGGLE_DEFAULT_WIDTH, wxALIGN_CENTER, 0);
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

wxDataViewItem ReportList::RowToItem(int row) const {
  return rows_->GetItem(static_cast<unsigned>(row));
}

int ReportList::ItemToRow(const wxDataViewItem& item) const {
  const long row = item.IsOk() ? static_cast<long>(rows_->GetRow(item)) : -1;
  return valid_row(row) ? static_cast<int>(row) : -1;
}

long ReportList::InsertColumn(long col, const wxString& heading, int format, int width) {
  if (col < 0 || col > static_cast<long>(text_columns_.size())) col = text_columns_.size();
  // Rows that exist already get a cell for the new column.
  const unsigned model_column = ++rows_->cell_count;
  for (Rows::Row& row : rows_->data) row.cells.emplace_back();
  auto* view = new wxDataViewColumn(heading, new wxDataViewTextRenderer("string"), model_column,
                                    column_width(width), alignment(format),
                                    wxDATAVIEW_COL_RESIZABLE);
  const unsigned position = static_cast<unsigned>(col) + 1;  // after the check boxes
  wxDataViewCtrl::InsertColumn(position, view);
  text_columns_.insert(text_columns_.begin() + col, model_column);
  text_views_.insert(text_views_.begin() + col, view);
  header_buttons_unfocusable(GetHandle(), nullptr);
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

int ReportList::GetItemCount() const { return static_cast<int>(rows_->data.size()); }

long ReportList::InsertItem(long index, const wxString& label) {
  std::vector<std::string> cells;
  cells.push_back(label.utf8_string());
  return insert_item_utf8(index, std::move(cells));
}

long ReportList::insert_item_utf8(long index, std::vector<std::string> cells) {
  if (index < 0 || index > GetItemCount()) index = GetItemCount();
  Rows::Row row;
  row.cells.resize(rows_->cell_count);
  for (size_t k = 0; k < cells.size() && k < text_columns_.size(); ++k)
    row.cells[text_columns_[k] - 1] = std::move(cells[k]);
  rows_->data.insert(rows_->data.begin() + index, std::move(row));
  if (IsFrozen()) {
    rows_pending_ = true;
    return index;
  }
  tell_view(index, true);
  // Rows below an insertion move down; the selection moves with them without an event.
  selected_ = GetFirstSelected();
  ensure_cursor();
  return index;
}

bool ReportList::SetItem(long index, int col, const wxString& label, int) {
  return set_cell_utf8(index, col, label.utf8_string());
}

bool ReportList::set_cell_utf8(long index, int col, std::string text) {
  if (!valid_row(index) || !valid_column(col)) return false;
  rows_->data[index].cells[text_columns_[col] - 1] = std::move(text);
  if (IsFrozen())
    rows_pending_ = true;
  else
    row_changed(index);
  return true;
}

bool ReportList::SetItemText(long index, const wxString& label) { return SetItem(index, 0, label); }

bool ReportList::cell_is(long index, int col, std::string_view text) const {
  return valid_row(index) && valid_column(col) &&
         rows_->data[index].cells[text_columns_[col] - 1] == text;
}

wxString ReportList::GetItemText(long index, int col) const {
  if (!valid_row(index) || !valid_column(col)) return {};
  return wxString::FromUTF8(rows_->data[index].cells[text_columns_[col] - 1]);
}

bool ReportList::DeleteItem(long index) {
  if (!valid_row(index)) return false;
  rows_->data.erase(rows_->data.begin() + index);
  if (IsFrozen()) {
    rows_pending_ = true;
    return true;
  }
  // GTK moves the cursor off a deleted row and selects the row it lands on; a list control
  // selects nothing by deleting. Rows below the deleted one move up with their selection.
  std::vector<long> kept;
  for (long row : selected_rows())
    if (row != index) kept.push_back(row > index ? row - 1 : row);
  quiet_ = true;
  tell_view(index, false);
  select_only(kept);
  quiet_ = false;
  selected_ = GetFirstSelected();
  ensure_cursor();
  return true;
}

bool ReportList::DeleteAllItems() {
  rows_->data.clear();
  if (IsFrozen()) {
    rows_pending_ = true;
    return true;
  }
  rows_->shown = 0;
  rows_->Reset(0);
  selected_ = -1;
  return true;
}

void ReportList::Select(long index, bool on) {
  if (!valid_row(index)) return;
  show_pending_rows();
  if (on)
    wxDataViewCtrl::Select(RowToItem(static_cast<int>(index)));
  else
    wxDataViewCtrl::Unselect(RowToItem(static_cast<int>(index)));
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

std::vector<long> ReportList::selected_rows() const {
  std::vector<long> rows;
  if (rows_pending_) return rows;
  GtkTreeSelection* selection =
      gtk_tree_view_get_selection(GTK_TREE_VIEW(const_cast<ReportList*>(this)->GtkGetTreeView()));
  GList* paths = gtk_tree_selection_get_selected_rows(selection, nullptr);
  for (GList* path = paths; path; path = path->next) {
    auto* tree_path = static_cast<GtkTreePath*>(path->data);
    if (gtk_tree_path_get_depth(tree_path) > 0)
      rows.push_back(gtk_tree_path_get_indices(tree_path)[0]);
  }
  g_list_free_full(paths, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
  return rows;
}

void ReportList::set_cursor_row(long index) {
  // Moving GTK's cursor selects the row as well; the selection is put back as it was, quietly.
  const std::vector<long> selected = selected_rows();
  quiet_ = true;
  GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<int>(index), -1);
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(GtkGetTreeView()), path, nullptr, FALSE);
  gtk_tree_path_free(path);
  select_only(selected);
  quiet_ = false;
}

void ReportList::select_only(const std::vector<long>& rows) {
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(GtkGetTreeView()));
  gtk_tree_selection_unselect_all(selection);
  for (long row : rows) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<int>(row), -1);
    gtk_tree_selection_select_path(selection, path);
    gtk_tree_path_free(path);
  }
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
  if (rows_pending_ || !valid_row(index)) return false;
  GtkTreeSelection* selection =
      gtk_tree_view_get_selection(GTK_TREE_VIEW(const_cast<ReportList*>(this)->GtkGetTreeView()));
  GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<int>(index), -1);
  const bool selected = gtk_tree_selection_path_is_selected(selection, path);
  gtk_tree_path_free(path);
  return selected;
}

int ReportList::GetSelectedItemCount() const {
  return rows_pending_ ? 0 : GetSelectedItemsCount();
}

long ReportList::GetNextItem(long index, int geometry, int state) const {
  if (geometry != wxLIST_NEXT_ALL && geometry != wxLIST_NEXT_BELOW) return -1;
  if (rows_pending_ && (state & (wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED))) return -1;
  const long from = index < 0 ? 0 : index + 1;
  if (from >= GetItemCount()) return -1;
  if (state & wxLIST_STATE_FOCUSED) {
    const long focused = GetFocusedItem();
    if (focused < from || ((state & wxLIST_STATE_SELECTED) && !IsSelected(focused))) return -1;
    return focused;
  }
  if (state & wxLIST_STATE_SELECTED) {
    // GTK hands over the selected rows at once, without asking every row.
    for (long row : selected_rows())
      if (row >= from) return row;
    return -1;
  }
  return from;
}

bool ReportList::EnsureVisible(long index) {
  if (!valid_row(index)) return false;
  show_pending_rows();
  wxDataViewCtrl::EnsureVisible(RowToItem(static_cast<int>(index)));
  return true;
}

bool ReportList::EnableCheckBoxes(bool enable) {
  check_view_->SetHidden(!enable);
  return true;
}

bool ReportList::HasCheckBoxes() const { return !check_view_->IsHidden(); }

bool ReportList::IsItemChecked(long index) const {
  return HasCheckBoxes() && valid_row(index) && rows_->data[index].checked;
}

void ReportList::CheckItem(long index, bool check) {
  if (!HasCheckBoxes() || !valid_row(index) || IsItemChecked(index) == check) return;
  rows_->data[index].checked = check;
  if (IsFrozen()) {
    rows_pending_ = true;
  } else {
    checking_ = true;
    row_changed(index);
    checking_ = false;
  }
  send_list_event(check ? wxEVT_LIST_ITEM_CHECKED : wxEVT_LIST_ITEM_UNCHECKED, index);
}

void ReportList::DoThaw() {
  show_pending_rows();
  wxDataViewCtrl::DoThaw();
}

void ReportList::show_pending_rows() {
  if (!rows_pending_) return;
  rows_pending_ = false;
  // One model reset: the view, and with it the accessible, drops what it knew and reads every
  // row anew. The view's selection goes with it; the rows it reported on while it went are
  // already gone from the list, so that news waits until the view is whole again.
  quiet_ = true;
  rows_->shown = static_cast<unsigned>(rows_->data.size());
  rows_->Reset(rows_->shown);
  quiet_ = false;
  sync_selection();
  ensure_cursor();
}

void ReportList::tell_view(long index, bool inserted) {
  // Told through wxWidgets, a row added or removed makes it redraw the whole view once idle, on
  // top of what GTK redraws itself; told to GTK's model of the view, it costs only the latter.
  // The view and its accessible learn of the row the same way.
  GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(GtkGetTreeView()));
  GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<int>(index), -1);
  if (inserted) {
    ++rows_->shown;
    GtkTreeIter iter;
    if (model && gtk_tree_model_get_iter(model, &iter, path))
      gtk_tree_model_row_inserted(model, path, &iter);
  } else {
    --rows_->shown;
    if (model) gtk_tree_model_row_deleted(model, path);
  }
  gtk_tree_path_free(path);
}

void ReportList::row_changed(long index) {
  // A changed cell value is repainted, but GTK's accessible of the tree view keeps the texts and
  // check states it read before, and a screen reader would go on announcing them. A row-changed
  // notification makes it read the row again.
  rows_->RowChanged(static_cast<unsigned>(index));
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
