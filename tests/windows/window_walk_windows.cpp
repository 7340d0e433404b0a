// The readings and keys of the window walk on Windows: where MSAA says the visible part of each
// window lies (accLocation), as a screen reader and a screen magnifier that follows the focus
// ask, and keys sent through the system's input queue.
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/toplevel.h>

#include "window_walk.h"
#include "windows_gui.h"

namespace vellumark::window_walk {

// A control's whole window, its frame included: where it stands in its parent's content, which
// MSAA places on the screen (the system tells a control's own place as that of its content).
wxRect extents(wxWindow* window) {
  wxWindow* parent = window->GetParent();
  if (!parent || window->IsTopLevel()) return window->GetScreenRect();
  const wxRect holder = windows_testing::msaa_location(parent);
  if (holder.IsEmpty()) return holder;
  return wxRect(holder.GetTopLeft() + window->GetPosition(), window->GetSize());
}

// The part of a top-level window on its display: its frame included, as the window manager
// places it.
wxRect visible_area(wxWindow* window) {
  if (!window->IsTopLevel()) return windows_testing::msaa_location(window);
  const int display = wxDisplay::GetFromWindow(window);
  return window->GetScreenRect().Intersect(
      wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetGeometry());
}

wxWindow* focused_window(wxWindow* top) {
  wxWindow* focused = wxWindow::FindFocus();
  return focused && (focused == top || top->IsDescendant(focused)) ? focused : nullptr;
}

void press_tab(bool backward) {
  windows_testing::press(WXK_TAB, backward ? wxMOD_SHIFT : wxMOD_NONE);
}

void make_active(wxTopLevelWindow* window) { windows_testing::show_active(window); }
void wait_until_idle() { windows_testing::wait_until_idle(); }
bool wait_until(const std::function<bool()>& done) { return windows_testing::wait_until(done); }

wxDialog* modal_dialog() {
  wxDialog* innermost = nullptr;
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = wxDynamicCast(window, wxDialog); dialog && dialog->IsModal())
      innermost = dialog;
  return innermost;
}

}  // namespace vellumark::window_walk
