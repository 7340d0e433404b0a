#include <gtk/gtk.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

#include "ui/text_size.h"

namespace vellumark {

namespace {

// The resolution of text at the standard size.
constexpr double STANDARD_DPI = 96.0;

// The style class a multi-line field's frame carries while the field has the focus, and how
// it looks then: the frame of a focused single-line field in the same theme.
constexpr const char* FOCUSED_CLASS = "vellumark-focused";
constexpr const char* FOCUS_FRAME_CSS =
    "scrolledwindow.vellumark-focused {"
    "  border-color: @theme_selected_bg_color;"
    "  box-shadow: inset 0 0 0 1px @theme_selected_bg_color;"
    "}";
// The data key that marks a multi-line field's text view as framed on focus.
constexpr const char* FRAMED_KEY = "vellumark-focus-frame";

void add_focus_frame_style() {
  static bool added = false;
  GdkScreen* screen = gdk_screen_get_default();
  if (added || !screen) return;
  added = true;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, FOCUS_FRAME_CSS, -1, nullptr);
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

gboolean mark_frame(GtkWidget* view, GdkEvent* event, gpointer frame) {
  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(frame));
  if (event->type == GDK_FOCUS_CHANGE && event->focus_change.in)
    gtk_style_context_add_class(style, FOCUSED_CLASS);
  else
    gtk_style_context_remove_class(style, FOCUSED_CLASS);
  gtk_widget_queue_draw(GTK_WIDGET(frame));
  (void)view;
  return FALSE;
}

void fit_single_line(wxTextCtrl* field) {
  GtkWidget* entry = field->GetHandle();
  if (!entry) return;
  gint minimum = 0, natural = 0;
  gtk_widget_get_preferred_height(entry, &minimum, &natural);
  const wxSize wanted = field->GetMinSize();
  field->SetMinSize(wxSize(wanted.x, std::max({wanted.y, natural, field->GetBestSize().y})));
}

void fit_multi_line(wxTextCtrl* field) {
  // A multi-line field is a text view inside a scrolled window, whose frame is the field's.
  GtkWidget* frame = field->GetHandle();
  GtkWidget* view = frame && GTK_IS_SCROLLED_WINDOW(frame) ? gtk_bin_get_child(GTK_BIN(frame))
                                                           : nullptr;
  if (!view || !GTK_IS_TEXT_VIEW(view)) return;
  // Scroll bars drawn beside the text, not only while the mouse pointer moves over it.
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(frame), FALSE);
  const int margin = std::max(2, field->GetCharWidth() / 2);
  gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view), margin);
  gtk_text_view_set_right_margin(GTK_TEXT_VIEW(view), margin);
  gtk_text_view_set_top_margin(GTK_TEXT_VIEW(view), margin / 2);
  gtk_text_view_set_bottom_margin(GTK_TEXT_VIEW(view), margin / 2);
  add_focus_frame_style();
  // A window fitted again keeps the one pair of handlers its fields have.
  if (g_object_get_data(G_OBJECT(view), FRAMED_KEY)) return;
  g_object_set_data(G_OBJECT(view), FRAMED_KEY, GINT_TO_POINTER(1));
  g_signal_connect(view, "focus-in-event", G_CALLBACK(mark_frame), frame);
  g_signal_connect(view, "focus-out-event", G_CALLBACK(mark_frame), frame);
}

void fit_each(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (child->IsTopLevel()) continue;
    if (auto* field = dynamic_cast<wxTextCtrl*>(child)) {
      if (field->IsMultiLine())
        fit_multi_line(field);
      else
        fit_single_line(field);
    }
    fit_each(child);
  }
}

}  // namespace

int scaled_to_text(const wxWindow*, int pixels) {
  GdkScreen* screen = gdk_screen_get_default();
  const double resolution = screen ? gdk_screen_get_resolution(screen) : -1.0;
  if (resolution <= 0) return pixels;
  return static_cast<int>(std::lround(pixels * resolution / STANDARD_DPI));
}

void fit_text_fields(wxWindow* window) { fit_each(window); }

}  // namespace vellumark
