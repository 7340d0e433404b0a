#pragma once
// Where the program's dialogs open. Left to themselves they land wherever the toolkit or the
// window manager puts them: on Windows in the screen's top-left corner, on Linux under a window
// manager that centres new windows with their top-left corner at the centre, partly off the
// screen. A dialog opens centred on its parent window, or on the screen when it has none (as
// the main window does), and wholly on the screen.
#include <wx/gdicmn.h>
#include <wx/toplevel.h>

namespace vellumark {

/// The work area of the display `window` opens on: its parent's, when the parent is on the
/// screen, or else the one it lies on.
wxRect work_area(const wxTopLevelWindow* window);

/// The room the frame the window manager puts around `window` (title bar, borders) takes beyond
/// its client area. The toolkit learns it as it shows its first window: a window sized before
/// then (a dialog that opens before the main window) asks the window manager here, and its
/// sizes count the frame from then on. Call it before sizing the window.
wxSize frame_size(wxTopLevelWindow* window);

/// Centres `window` on its parent, or on the screen without one, and moves it so that it lies
/// on the screen (the work area of the display it is on); a window larger than that area (one
/// the toolkit sized itself, such as a wizard at a large text size) is made as large as it.
void place_on_screen(wxTopLevelWindow* window);

/// Moves the top-level `window` to `position` (screen coordinates), and keeps it there as it
/// appears on the screen, whatever the window manager would do with a new window.
void move_window(wxTopLevelWindow* window, const wxPoint& position);

/// Calls place_on_screen on every dialog of the program (wizards included) just before it
/// opens modally, from then on. The toolkit's own message boxes and file choosers are placed
/// by the system. Call once the toolkit is started; later calls do nothing.
void place_every_dialog_on_screen();

}  // namespace vellumark
