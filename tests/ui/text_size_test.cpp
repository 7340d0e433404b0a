// Text fields as their font and the focus need them: a multi-line field marks its frame while it
// has the focus, as a single-line field does, and only then.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <vector>

#include "gui_harness.h"
#include "ui/text_size.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace vellumark {
namespace {

#ifdef __WXGTK__  // read from the screen through GDK

// The colours of the screen's pixels along the top edge of `area`, where a field draws its frame.
std::vector<guint32> top_edge(const wxRect& area) {
  std::vector<guint32> colours;
  GdkPixbuf* pixels =
      gdk_pixbuf_get_from_window(gdk_get_default_root_window(), area.x, area.y, area.width, 2);
  if (!pixels) return colours;
  const int stride = gdk_pixbuf_get_rowstride(pixels);
  const int channels = gdk_pixbuf_get_n_channels(pixels);
  const guchar* data = gdk_pixbuf_get_pixels(pixels);
  for (int row = 0; row < 2; ++row)
    for (int x = 4; x < area.width - 4; ++x) {
      const guchar* pixel = data + row * stride + x * channels;
      colours.push_back(pixel[0] << 16 | pixel[1] << 8 | pixel[2]);
    }
  g_object_unref(pixels);
  return colours;
}

// The handlers connected to `widget` that are given `data`.
guint handlers_with(GtkWidget* widget, gpointer data) {
  const guint count = g_signal_handlers_block_matched(widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                                      nullptr, data);
  g_signal_handlers_unblock_matched(widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, data);
  return count;
}

TEST(TextFields, AMultiLineFieldMarksItsFrameWhileItHasTheFocus) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Text fields", wxDefaultPosition, wxSize(400, 300));
  auto* panel = new wxPanel(frame);
  auto* button = new wxButton(panel, wxID_ANY, "Before");
  auto* notes = new wxTextCtrl(panel, wxID_ANY, "Notes", wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(button, 0, wxALL, 8);
  sizer->Add(notes, 1, wxEXPAND | wxALL, 8);
  panel->SetSizer(sizer);
  fit_text_fields(frame);
  // A window fitted again (a dialog refitted) leaves its fields as they were: the text view
  // keeps the handlers that mark its frame, and no more.
  GtkWidget* view = gtk_bin_get_child(GTK_BIN(notes->GetHandle()));
  const guint handlers = handlers_with(view, notes->GetHandle());
  ASSERT_GT(handlers, 0u);
  fit_text_fields(frame);
  EXPECT_EQ(handlers_with(view, notes->GetHandle()), handlers);
  testing::show_active(frame);
  // The edge as drawn once the focus has arrived in `control` and the window is drawn again.
  const auto edge_with_focus_in = [&](wxWindow* control) {
    testing::give_focus(control);
    return top_edge(testing::accessible_extents(notes));
  };

  const std::vector<guint32> unfocused = edge_with_focus_in(button);
  ASSERT_FALSE(unfocused.empty());
  EXPECT_NE(edge_with_focus_in(notes), unfocused) << "the frame looks the same with the focus";
  EXPECT_EQ(edge_with_focus_in(button), unfocused) << "the mark stays after the focus has left";
  frame->Destroy();
  testing::pump_events();
}

#endif

}  // namespace
}  // namespace vellumark
