#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <array>
#include <chrono>
#include <optional>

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

// How long a window manager that says it tells frames is given to answer (the toolkit gives it
// as long before it takes it for one that does not).
constexpr std::chrono::milliseconds FRAME_ANSWER_TIME{1000};

// The widths of the frame (left, right, top, bottom) that the window manager wrote on `xid`.
std::optional<std::array<long, 4>> written_frame(Display* display, Window xid) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left_over = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  if (XGetWindowProperty(display, xid, property, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                         &left_over, &data) != Success)
    return std::nullopt;
  std::optional<std::array<long, 4>> frame;
  if (data && type == XA_CARDINAL && format == 32 && count == 4) {
    const auto* values = reinterpret_cast<const long*>(data);
    frame = std::array<long, 4>{values[0], values[1], values[2], values[3]};
  }
  if (data) XFree(data);
  return frame;
}

// The frame the window manager gives a window of `window`'s kind, asked for as the toolkit asks
// (_NET_REQUEST_FRAME_EXTENTS) with a window of that kind that is never shown, so that nothing
// of `window` itself changes; none when the window manager does not tell it.
std::optional<std::array<long, 4>> ask_frame(wxTopLevelWindow* window) {
  GdkScreen* screen = gdk_screen_get_default();
  GtkWidget* widget = window->GetHandle();
  if (!screen || !GDK_IS_X11_SCREEN(screen) || !widget || !GTK_IS_WINDOW(widget) ||
      !gdk_x11_screen_supports_net_wm_hint(
          screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS")))
    return std::nullopt;
  GtkWindow* own = GTK_WINDOW(widget);
  GtkWidget* probe = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_type_hint(GTK_WINDOW(probe), gtk_window_get_type_hint(own));
  gtk_window_set_decorated(GTK_WINDOW(probe), gtk_window_get_decorated(own));
  gtk_window_set_resizable(GTK_WINDOW(probe), gtk_window_get_resizable(own));
  gtk_widget_realize(probe);
  GdkWindow* probe_window = gtk_widget_get_window(probe);
  // The decorations and functions the toolkit asks for the window as it realizes it.
  gdk_window_set_decorations(probe_window, GdkWMDecoration(window->m_gdkDecor));
  gdk_window_set_functions(probe_window, GdkWMFunction(window->m_gdkFunc));
  Display* display = GDK_WINDOW_XDISPLAY(probe_window);
  const Window xid = GDK_WINDOW_XID(probe_window);
  XSelectInput(display, xid, PropertyChangeMask);

  XClientMessageEvent request{};
  request.type = ClientMessage;
  request.window = xid;
  request.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  request.format = 32;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureNotifyMask | SubstructureRedirectMask,
             reinterpret_cast<XEvent*>(&request));
  XFlush(display);

  // Each reading of the property is a round trip that takes in the events the server sent
  // meanwhile: the probe's notice of a change is then waiting, else the wait is for more.
  using clock = std::chrono::steady_clock;
  const clock::time_point deadline = clock::now() + FRAME_ANSWER_TIME;
  std::optional<std::array<long, 4>> frame;
  while (!(frame = written_frame(display, xid))) {
    XEvent notice;
    bool noticed = false;
    while (XCheckTypedWindowEvent(display, xid, PropertyNotify, &notice)) noticed = true;
    if (noticed) continue;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) break;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left));
  }
  gtk_widget_destroy(probe);
  return frame;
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

// wxWidgets takes a window's frame to be the one the last window of its kind was given, and,
// before its first window is shown, to be none: a window sized then to fill the screen gets
// its frame on top, and runs off the screen. Told here, the window's whole size counts it,
// and the frame the window manager tells as the window appears changes nothing.
wxSize frame_size(wxTopLevelWindow* window) {
  const wxSize known = window->GetSize() - window->GetClientSize();
  if (known.x > 0 || known.y > 0 || window->IsShownOnScreen()) return known;
  const auto frame = ask_frame(window);
  if (!frame) return known;
  const auto [left, right, top, bottom] = *frame;
  window->m_decorSize.left = static_cast<int>(left);
  window->m_decorSize.right = static_cast<int>(right);
  window->m_decorSize.top = static_cast<int>(top);
  window->m_decorSize.bottom = static_cast<int>(bottom);
  return {static_cast<int>(left + right), static_cast<int>(top + bottom)};
}

}  // namespace vellumark
