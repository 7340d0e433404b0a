#include <gtk/gtk.h>

#include "ui/window_placement.h"

namespace vellumark {

namespace {

struct PendingMove {
  gint x, y;
  gulong handler = 0;
};

gboolean move_once_mapped(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* move = static_cast<PendingMove*>(data);
  gtk_window_move(GTK_WINDOW(widget), move->x, move->y);
  g_signal_handler_disconnect(widget, move->handler);  // frees `move`
  return FALSE;
}

}  // namespace

// wxWidgets moves a window only when it believes it to be elsewhere, and a window manager that
// places new windows itself does so as it maps the window, after anything asked before: so a
// window that is not on the screen yet is moved once it is, by GTK, wherever wxWidgets
// believes it to be.
void move_window(wxTopLevelWindow* window, const wxPoint& position) {
  window->Move(position);
  GtkWidget* widget = window->GetHandle();
  if (!widget || !GTK_IS_WINDOW(widget)) return;
  if (gtk_widget_get_mapped(widget)) {
    gtk_window_move(GTK_WINDOW(widget), position.x, position.y);
    return;
  }
  auto* move = new PendingMove{position.x, position.y};
  move->handler = g_signal_connect_data(
      widget, "map-event", G_CALLBACK(move_once_mapped), move,
      [](gpointer data, GClosure*) { delete static_cast<PendingMove*>(data); }, GConnectFlags(0));
}

}  // namespace vellumark
