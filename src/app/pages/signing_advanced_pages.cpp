// The Signing and Advanced pages.
#include "app/main_frame.h"

namespace vellumark {

// The pages' controls arrive with the pages themselves; until then the pages are empty.
void MainFrame::_signing_page() { _new_page("Signing"); }

void MainFrame::_advanced_page() { _new_page("Advanced"); }

}  // namespace vellumark
