// The transfer between the page controls and the project.
#include "app/main_frame.h"

namespace vellumark {

// Copies the page controls into `project`; the transfer table fills this.
void MainFrame::_collect() {}

// Shows `project` in the pages (the transfer table fills that part), then marks it unchanged.
void MainFrame::_load() {
  _refresh_lists();
  dirty = false;
  _title();
}

}  // namespace vellumark
