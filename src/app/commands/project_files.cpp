// The project file commands: new, open, template, wizard, close, save, save as.
#include "app/main_frame.h"

namespace vellumark {

// Saving arrives with these commands. Until then nothing is written, so the unsaved-changes
// prompt's Yes leaves the changes unsaved and refuses to drop them.
void MainFrame::on_save(wxCommandEvent&) {}

}  // namespace vellumark
