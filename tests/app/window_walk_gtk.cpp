// The readings and keys of the window walk on GTK: what AT-SPI hands a screen reader, read
// through ATK in the program's own process, and keys sent through the X server.
#include "gui_harness.h"
#include "window_walk.h"

#include <wx/uiaction.h>

namespace vellumark::window_walk {

wxRect extents(wxWindow* window) { return testing::accessible_extents(window); }
wxRect visible_area(wxWindow* window) { return testing::visible_area(window); }
wxWindow* focused_window(wxWindow* top) { return testing::focused_window(top); }

void press_tab(bool backward) {
  wxUIActionSimulator().Char(WXK_TAB, backward ? wxMOD_SHIFT : wxMOD_NONE);
  testing::pump_events(10);
}

void make_active(wxTopLevelWindow* window) { testing::show_active(window); }
void wait_until_idle() { testing::wait_until_idle(); }
bool wait_until(const std::function<bool()>& done) { return testing::wait_until(done); }
wxDialog* modal_dialog() { return testing::current_modal_dialog(); }

}  // namespace vellumark::window_walk
