#include "ui/window_placement.h"

namespace vellumark {

void move_window(wxTopLevelWindow* window, const wxPoint& position) { window->Move(position); }

}  // namespace vellumark
