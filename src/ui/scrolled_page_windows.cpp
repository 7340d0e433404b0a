#include "ui/scrolled_page.h"

namespace vellumark::scrolled_page {

// The scroll bars belong to the page's own window: MSAA shows them as the window's scroll bar
// objects, which are no Tab stops and have no names of their own.
void hide_scroll_frame(wxWindow*) {}

// Every control is a window of its own, whose focus wxWidgets hears of.
void follow_inner_focus(wxWindow*, std::function<void()>) {}

wxWindow* focused_control(wxWindow*) { return wxWindow::FindFocus(); }

}  // namespace vellumark::scrolled_page
