#include "ui/window_placement.h"

namespace vellumark {

void move_window(wxTopLevelWindow* window, const wxPoint& position) { window->Move(position); }

// The system gives a window its frame as it is made.
wxSize frame_size(wxTopLevelWindow* window) { return window->GetSize() - window->GetClientSize(); }

}  // namespace vellumark
