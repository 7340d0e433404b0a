#include "ui/scrolled_page.h"

namespace vellumark {

// The scroll bar belongs to the page's own window: MSAA shows it as the window's scroll bar
// object, which is no Tab stop and has no name of its own.
void ScrolledPage::hide_scroll_frame() {}

}  // namespace vellumark
