// The Build page.
#include "app/main_frame.h"

namespace vellumark {

// The page's controls arrive with the page itself; until then the page is empty.
void MainFrame::_build_page() { _new_page("Build"); }

}  // namespace vellumark
