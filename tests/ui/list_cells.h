#pragma once
// Reads the rows of a report list or tree from its accessible, as a screen reader gets them (GTK
// only): any window built on a GtkTreeView.
#include <string>
#include <utility>
#include <vector>

#include <wx/window.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>

namespace vellumark::testing {

inline GtkWidget* find_tree_view(GtkWidget* widget) {
  if (GTK_IS_TREE_VIEW(widget)) return widget;
  GtkWidget* found = nullptr;
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child && !found; child = child->next)
      found = find_tree_view(GTK_WIDGET(child->data));
    g_list_free(children);
  }
  return found;
}

/// The texts of a row's cells as the accessible reports them, joined with "|", and whether
/// any of its cells is checked.
inline std::pair<std::string, bool> read_row(wxWindow* list, int row) {
  AtkObject* table = gtk_widget_get_accessible(find_tree_view(list->GetHandle()));
  std::string text;
  bool checked = false;
  for (int column = 0; column < atk_table_get_n_columns(ATK_TABLE(table)); ++column) {
    AtkObject* cell = atk_table_ref_at(ATK_TABLE(table), row, column);
    AtkStateSet* states = atk_object_ref_state_set(cell);
    if (atk_state_set_contains_state(states, ATK_STATE_CHECKED)) checked = true;
    const char* name = atk_object_get_name(cell);
    if (name && *name) text += (text.empty() ? "" : "|") + std::string(name);
    g_object_unref(states);
    g_object_unref(cell);
  }
  return {text, checked};
}

/// The texts of a row's cells as the accessible reports them, one per shown column (the hidden
/// check-box column is not among them).
inline std::vector<std::string> read_cells(wxWindow* list, int row) {
  AtkObject* table = gtk_widget_get_accessible(find_tree_view(list->GetHandle()));
  std::vector<std::string> cells;
  for (int column = 0; column < atk_table_get_n_columns(ATK_TABLE(table)); ++column) {
    AtkObject* cell = atk_table_ref_at(ATK_TABLE(table), row, column);
    const char* name = atk_object_get_name(cell);
    cells.push_back(name ? name : "");
    g_object_unref(cell);
  }
  return cells;
}

/// Every row as the accessible reports it: its number of rows and each row's cells.
inline std::vector<std::vector<std::string>> read_rows(wxWindow* list) {
  AtkObject* table = gtk_widget_get_accessible(find_tree_view(list->GetHandle()));
  std::vector<std::vector<std::string>> rows;
  for (int row = 0; row < atk_table_get_n_rows(ATK_TABLE(table)); ++row)
    rows.push_back(read_cells(list, row));
  return rows;
}

/// The column titles as the accessible reports them, one per shown column.
inline std::vector<std::string> column_titles(wxWindow* list) {
  AtkObject* table = gtk_widget_get_accessible(find_tree_view(list->GetHandle()));
  std::vector<std::string> titles;
  for (int column = 0; column < atk_table_get_n_columns(ATK_TABLE(table)); ++column) {
    AtkObject* header = atk_table_get_column_header(ATK_TABLE(table), column);
    const char* name = header ? atk_object_get_name(header) : nullptr;
    titles.push_back(name ? name : "");
  }
  return titles;
}

/// Where the middle of a cell is on the screen, as GTK's tree view lays it out: the point to
/// click or double-click it.
inline std::pair<int, int> cell_on_screen(wxWindow* list, int row, int column) {
  GtkTreeView* tree = GTK_TREE_VIEW(find_tree_view(list->GetHandle()));
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  GdkRectangle cell;
  gtk_tree_view_get_cell_area(tree, path, gtk_tree_view_get_column(tree, column), &cell);
  gtk_tree_path_free(path);
  int x = 0, y = 0, origin_x = 0, origin_y = 0;
  gtk_tree_view_convert_bin_window_to_widget_coords(tree, cell.x + cell.width / 2,
                                                    cell.y + cell.height / 2, &x, &y);
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(tree)), &origin_x, &origin_y);
  return {origin_x + x, origin_y + y};
}

/// The rows the accessible reports as selected.
inline std::vector<int> selected_rows(wxWindow* list) {
  AtkObject* table = gtk_widget_get_accessible(find_tree_view(list->GetHandle()));
  gint* selected = nullptr;
  const gint count = atk_table_get_selected_rows(ATK_TABLE(table), &selected);
  std::vector<int> rows(selected, selected + count);
  g_free(selected);
  return rows;
}

}  // namespace vellumark::testing

#endif
