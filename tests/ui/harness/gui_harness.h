#pragma once
// Helpers for the window tests. Every tests/ui/*_test.cpp is its own program whose main (in
// gui_main.cpp) starts wxWidgets on the display (Xvfb in CI), turns wx asserts into test
// failures and answers unexpected modal dialogs with wxID_CANCEL, failing the test.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/string.h>
#include <wx/window.h>

#include <functional>
#include <string>
#include <vector>

namespace vellumark::testing {

/// Processes the events that are waiting: posted events and calls (CallAfter), GTK's own
/// events, idle handlers. Runs a few rounds so that events posted by handlers are seen too.
void pump_events(int rounds = 5);

/// Shows a top-level window and makes it the active one. Xvfb runs no window manager, so
/// nothing else would: only in the active window do focus events and typed keys reach controls.
void show_active(wxWindow* top_level);

/// While an object of this class lives, modal dialogs may open (the test ends them itself,
/// usually from a CallAfter queued before ShowModal). A watchdog ends any dialog still open
/// after a long while with wxID_CANCEL and fails the test, so a broken test cannot hang.
class AllowModalDialogs {
 public:
  AllowModalDialogs();
  ~AllowModalDialogs();
  AllowModalDialogs(const AllowModalDialogs&) = delete;
  AllowModalDialogs& operator=(const AllowModalDialogs&) = delete;
};

/// The modal dialog shown at the moment (the innermost one), or nullptr.
wxDialog* current_modal_dialog();

/// The modal dialogs opened (and closed) since the program started, newest last: their titles.
const std::vector<wxString>& modal_dialog_titles();

/// The accessible name a screen reader hears for `window`: on GTK the ATK name of its focus
/// widget, elsewhere the window name.
wxString accessible_name(wxWindow* window);

/// Descriptions of every focusable widget inside `window` (its own included) that a screen
/// reader would announce without a name: on GTK the focusable GTK widgets (inner ones too)
/// whose ATK name is empty; elsewhere the windows that accept the focus and have no name.
/// Each description names the widget type and the nearest wx window that holds it.
std::vector<std::string> unnamed_focusable_widgets(wxWindow* window);

/// Fails the test (with the list) when unnamed_focusable_widgets finds anything.
::testing::AssertionResult all_focusable_widgets_named(wxWindow* window);

/// Result of reading a window through AT-SPI as a screen reader does.
struct AtspiDump {
  bool ran = false;    // false when the AT-SPI tools are missing (pyatspi, the bus launcher)
  int exit_code = -1;
  std::string tree;    // one line per accessible: indentation, [role] 'name' and states
  std::string errors;
};

/// Builds and shows the top-level window that an AT-SPI test reads. The harness runs the
/// builder in a separate process (this test program started again), because the window's
/// process must keep answering AT-SPI while the reader walks it.
using WindowBuilder = std::function<wxWindow*()>;
bool register_window_builder(const std::string& name, WindowBuilder build);

/// A frame titled `title` with a panel holding the window that `make` builds on it (its
/// parent), filling the frame; for builders of windows that are not top-level themselves.
wxFrame* frame_holding(const wxString& title, const std::function<wxWindow*(wxWindow*)>& make,
                       const wxSize& size = wxDefaultSize);

/// Registers a window builder under `name`; the body returns the shown top-level window.
#define VELLUMARK_ATSPI_WINDOW(name)                                                   \
  static wxWindow* vellumark_atspi_window_##name();                                   \
  static const bool vellumark_atspi_registered_##name =                               \
      ::vellumark::testing::register_window_builder(#name, vellumark_atspi_window_##name); \
  static wxWindow* vellumark_atspi_window_##name()

/// Starts this program again showing the window of builder `name`, inside a private D-Bus
/// session with its own AT-SPI bus, waits until a frame titled `frame_title` appears on the
/// bus and dumps its accessible tree: roles, names, FOCUSABLE, CHECKED and SELECTED states;
/// table cells are listed with their texts. The program is stopped afterwards.
AtspiDump atspi_dump(const std::string& name, const std::string& frame_title);

/// Runs the builder `name` and the event loop until the window closes (used by gui_main).
int run_window_builder(const std::string& name);

/// Skips the current test when the AT-SPI tools are missing, except in CI where they must be
/// there.
#define VELLUMARK_REQUIRE_ATSPI(dump)                                              \
  do {                                                                            \
    if (!(dump).ran) {                                                            \
      if (std::getenv("CI")) FAIL() << "the AT-SPI tools are missing";            \
      GTEST_SKIP() << "the AT-SPI tools (pyatspi, at-spi2-core) are not installed"; \
    }                                                                             \
  } while (0)

}  // namespace vellumark::testing
