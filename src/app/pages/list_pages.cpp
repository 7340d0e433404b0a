// The entry list pages and the Cleanup page.
#include "app/main_frame.h"

namespace vellumark {

// The lists and their command buttons arrive with the entry list pages; until then each page is
// empty and `list` stays unset.
void MainFrame::_list_page(const std::string& name, ReportList*&, const std::vector<ListColumn>&) {
  _new_page(name);
}

void MainFrame::_cleanup_page() { _new_page("Cleanup"); }

}  // namespace vellumark
