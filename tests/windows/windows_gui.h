#pragma once
// Helpers of the Windows window tests (windows_gui_main.cpp starts wxWidgets as the program does).
#include <wx/gdicmn.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <functional>
#include <string>
#include <vector>

namespace vellumark::windows_testing {

/// Processes the events and messages waiting, a few rounds.
void pump_events(int rounds = 5);

/// Processes events and messages until none is left waiting.
void wait_until_idle();

/// Shows a top-level window and makes it the foreground window, where typed keys arrive, and
/// waits until it is and the messages its showing set off are handled; fails the test when it
/// never becomes the foreground window.
void show_active(wxWindow* top_level);

/// Sends a key press (and release) through the system's input queue, as the keyboard does,
/// with the modifiers (wxMOD_SHIFT, ...) held, and waits until it is handled (wait_until_idle).
void press(int key_code, int modifiers = wxMOD_NONE);

/// Presses Tab (Shift+Tab when `backward`) until `field` has the keyboard focus, then types
/// `text`, as a user does who tabs into a field to replace what it holds; returns what the field
/// holds then ("(not reached with Tab)" when the focus never came).
wxString tab_into_and_type(wxTextCtrl* field, const wxString& text, bool backward = false);

/// Pumps events until `done` holds, for at most about 20 seconds; true when it held.
bool wait_until(const std::function<bool()>& done);

/// The first window of class W inside `window` (depth first), or nullptr.
template <class W>
W* find_inside(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (auto* found = dynamic_cast<W*>(child)) return found;
    if (auto* inner = find_inside<W>(child)) return inner;
  }
  return nullptr;
}

/// Where MSAA says the content of `window` lies (accLocation of its client object,
/// OBJID_CLIENT, which a screen reader and a screen magnifier that follows the focus ask), in
/// screen coordinates; empty when MSAA does not answer.
wxRect msaa_location(wxWindow* window);

/// What MSAA answers, from another process (msaa_names.exe), for one window.
struct MsaaWindow {
  void* handle = nullptr;
  bool tab_stop = false;
  bool visible = false;
  bool enabled = false;
  std::string role;
  std::string name;
  std::string description;
};

/// `top` and every window inside it, read by msaa_names.exe while this program keeps answering.
std::vector<MsaaWindow> read_msaa(wxWindow* top);
/// The object that has the keyboard focus, as a screen reader reads it on a focus event: its
/// window, and the role, name and states (MSAA's STATE_SYSTEM_* bits) of the focused item of a
/// list or tree, or of the control itself. Windows' proxy of a list names its focused row;
/// wine's names only the list.
struct FocusedObject {
  void* window = nullptr;
  int role = 0;
  std::string name;
  long states = 0;
};

/// The object with the keyboard focus in `top`'s thread, found and read by msaa_focus.exe as a
/// screen reader finds it; an empty one (no window) when nothing has the focus.
FocusedObject read_focused_object(wxWindow* top);

/// The entry of `window` in `windows`; a failed test (and an empty entry) when it is missing.
MsaaWindow msaa_of(const std::vector<MsaaWindow>& windows, const wxWindow* window);

}  // namespace vellumark::windows_testing
