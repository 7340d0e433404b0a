#pragma once
// Reads the rows of a report list from its accessible, as a screen reader gets them (GTK only).
#include <string>
#include <utility>

#include "ui/report_list.h"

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
inline std::pair<std::string, bool> read_row(ReportList* list, int row) {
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

}  // namespace vellumark::testing

#endif
