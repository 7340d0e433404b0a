/*
 * Gives the GTK status bar the status-bar role and copies field 0's text into its accessible name,
 * so a screen reader hears it.
 */
#include "ui/status_bar.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace vellumark {

StatusBar::StatusBar(wxWindow* parent, wxWindowID id, long style)
    : wxStatusBar(parent, id, style) {
#ifdef __WXGTK__
  atk_object_set_role(gtk_widget_get_accessible(GetHandle()), ATK_ROLE_STATUSBAR);
#endif
}

void StatusBar::DoUpdateStatusText(int number) {
  wxStatusBar::DoUpdateStatusText(number);
#ifdef __WXGTK__
  // Other fields change nothing a screen reader hears.
  if (number != 0) return;
  AtkObject* accessible = gtk_widget_get_accessible(GetHandle());
  atk_object_set_name(accessible, GetStatusText(0).utf8_str());
  atk_object_set_description(accessible, GetName().utf8_str());
#endif
}

}  // namespace vellumark
