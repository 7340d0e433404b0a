#include <gtk/gtk.h>

#include "ui/scrolled_page.h"

namespace vellumark {

namespace {

// Whether `widget` is `own` or lies inside it.
bool holds(GtkWidget* own, GtkWidget* widget) {
  return own && (own == widget || gtk_widget_is_ancestor(widget, own));
}

// The innermost window of `window`'s tree made of widgets that hold `widget`. A child window's
// widgets lie inside its parent's: only the windows that hold `widget` are looked into.
wxWindow* owner_of(wxWindow* window, GtkWidget* widget) {
  if (!holds(window->GetHandle(), widget) && !holds(window->GetConnectWidget(), widget))
    return nullptr;
  for (wxWindow* child : window->GetChildren())
    if (wxWindow* inner = owner_of(child, widget)) return inner;
  return window;
}

// What a page does when a widget inside it takes the focus.
struct FocusFollower {
  wxWindow* page;
  std::function<void()> show_focused;
};

// GTK tells each container around a widget that takes the focus, the page's panel included.
void on_focus_child(GtkContainer*, GtkWidget* child, gpointer data) {
  if (!child) return;
  auto* follower = static_cast<FocusFollower*>(data);
  follower->page->CallAfter(follower->show_focused);
}

}  // namespace

namespace scrolled_page {

// The page's window is a GtkScrolledWindow (its handle, which the page's name was given to,
// and which read_note_with_its_panel relates notes to) around the panel that holds the
// controls (its connect widget). The outer one stands for the page as the panel a screen
// reader knew; the inner one becomes a nameless filler, which screen readers pass over.
void hide_scroll_frame(wxWindow* page) {
  GtkWidget* outer = page->GetHandle();
  GtkWidget* inner = page->GetConnectWidget();
  if (!outer || !inner || inner == outer) return;
  // A scroll bar that is always drawn, not one that shows only under the mouse pointer: it tells
  // whoever looks at the page that there is more of it.
  if (GTK_IS_SCROLLED_WINDOW(outer))
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(outer), FALSE);
  atk_object_set_role(gtk_widget_get_accessible(outer), ATK_ROLE_PANEL);
  AtkObject* filler = gtk_widget_get_accessible(inner);
  atk_object_set_role(filler, ATK_ROLE_FILLER);
  atk_object_set_name(filler, "");
  AtkRelationSet* relations = atk_object_ref_relation_set(filler);
  while (AtkRelation* relation =
             atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY))
    atk_relation_set_remove(relations, relation);
  g_object_unref(relations);
}

void follow_inner_focus(wxWindow* page, std::function<void()> show_focused) {
  GtkWidget* inner = page->GetConnectWidget();
  if (!inner || !GTK_IS_CONTAINER(inner)) return;
  g_signal_connect_data(
      inner, "set-focus-child", G_CALLBACK(on_focus_child),
      new FocusFollower{page, std::move(show_focused)},
      [](gpointer data, GClosure*) { delete static_cast<FocusFollower*>(data); }, GConnectFlags(0));
}

wxWindow* focused_control(wxWindow* page) {
  GtkWidget* top = gtk_widget_get_toplevel(page->GetHandle());
  GtkWidget* focused = top && GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
  return focused ? owner_of(page, focused) : nullptr;
}

}  // namespace scrolled_page

}  // namespace vellumark
