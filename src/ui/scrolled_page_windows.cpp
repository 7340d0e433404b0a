#include "ui/scrolled_page.h"

namespace vellumark {

// The scroll bars belong to the page's own window: MSAA shows them as the window's scroll bar
// objects, which are no Tab stops and have no names of their own.
void ScrolledPage::hide_scroll_frame() {}

// Every control is a window of its own, whose focus wxWidgets hears of.
void ScrolledPage::follow_inner_focus() {}

void ScrolledPage::show_focused_control() { show_control(FindFocus()); }

}  // namespace vellumark
