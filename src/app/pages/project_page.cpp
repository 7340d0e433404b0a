// The Project page.
#include "app/main_frame.h"

namespace vellumark {

// The page's controls arrive with the page itself; until then the page is empty.
void MainFrame::_project_page() { _new_page("Project"); }

}  // namespace vellumark
