#pragma once
// Helpers for the window tests. Every tests/ui/*_test.cpp is its own program whose main (in
// gui_main.cpp) starts wxWidgets on the display (Xvfb in CI), turns wx asserts into test
// failures and answers unexpected modal dialogs with wxID_CANCEL, failing the test.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/string.h>
#include <wx/testing.h>
#include <wx/window.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class wxTextCtrl;

namespace vellumark::testing {

/// Processes the events that are waiting: posted events and calls (CallAfter), GTK's own
/// events, idle handlers. Runs a few rounds so that events posted by handlers are seen too.
void pump_events(int rounds = 5);

/// Processes events until `done` holds, checking again after each round; returns `done()`. The
/// limit, far beyond what any of these waits takes on a busy machine, only keeps a test whose
/// condition never comes from waiting for ever.
bool wait_until(const std::function<bool()>& done);

/// Processes events until none is left waiting: the display's (a key the test sent), posted
/// events and calls, idle work. Unlike wait_until_idle it does not wait for layout and drawing.
void handle_events();

/// Processes events until the toolkit has caught up with what the test did: the display server
/// has handled every request and its events are handled, no posted event, call or idle work is
/// left, and every shown window is laid out and drawn (on GTK: its frame clock has run a frame
/// after which every window of the program lies where it lay before). Layout, scrolling into view, a focus that arrived and
/// what it set off, pointer moves and clicks: all have happened once this returns.
void wait_until_idle();

/// Shows a top-level window and makes it the active one, and waits until it is and the events
/// its showing set off are handled (wait_until_idle); fails the test when it never becomes
/// active. Xvfb runs no window manager, so nothing else would: only in the active window do
/// focus events and typed keys reach controls.
void show_active(wxWindow* top_level);

/// Gives `control` the keyboard focus as the program does (SetFocus) and waits until it has
/// arrived and what it set off is handled (wait_until_idle); fails the test when it never
/// arrives. The window must be the active one (show_active).
void give_focus(wxWindow* control);

/// Presses Tab (Shift+Tab when `backward`) until `field` has the keyboard focus, then types
/// `text`, as a user does who tabs into a field to replace what it holds; returns what the field
/// holds then. The field's own text, still there in front of or after `text`, means that Tab did
/// not select it; "(not reached with Tab)" that the focus never came.
wxString tab_into_and_type(wxTextCtrl* field, const wxString& text, bool backward = false);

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

/// Shows `dialog` modally and, once it is up, runs `actions` inside its modal loop (clicks,
/// keys, checks). A dialog still open after them is ended with wxID_CANCEL, without a failure:
/// the test checks what it expects. Returns what ShowModal returned.
int show_modal_and(wxDialog& dialog, const std::function<void()>& actions);

/// While an object of this class lives, two clicks at one place make a double click however
/// long a busy machine keeps them apart: the toolkit's double-click time is raised, and put back
/// after. A double click simulated by the test is two clicks a few milliseconds apart, and a
/// test that it opens something must not fail because the test was kept waiting between them.
class DoubleClickTime {
 public:
  DoubleClickTime();
  ~DoubleClickTime();
  DoubleClickTime(const DoubleClickTime&) = delete;
  DoubleClickTime& operator=(const DoubleClickTime&) = delete;

 private:
  int usual_ = 0;
};

/// Clicks a button as the user does with Space or the mouse (sends its wxEVT_BUTTON).
void click(wxWindow* button);

/// The modal dialog shown at the moment (the innermost one), or nullptr.
wxDialog* current_modal_dialog();

/// The modal dialogs opened (and closed) since the program started, newest last: their titles.
const std::vector<wxString>& modal_dialog_titles();

/// The accessible name a screen reader hears for `window`: on GTK the ATK name of its focus
/// widget, elsewhere the window name.
wxString accessible_name(wxWindow* window);

/// The screen rectangle that a screen reader is told for `window`: on GTK the extents of the
/// ATK object of its outer widget (for a list or a multi-line field, the scrolled frame that
/// shows it), as AT-SPI hands them on; elsewhere the window's screen rectangle.
wxRect accessible_extents(wxWindow* window);

/// The window inside `top` (or `top` itself) that holds the keyboard focus, or nullptr. Unlike
/// wxWindow::FindFocus it also finds a control whose focus lies on a widget of the toolkit's own
/// inside it (on GTK the button inside a drop-down list).
wxWindow* focused_window(wxWindow* top);

/// The part of `window` that can be seen, in screen coordinates, as accessible_extents measures
/// it: for a top-level window the part of it on its display; for a window inside one, its extents
/// less the scroll bars it shows, which cover what lies under them.
wxRect visible_area(wxWindow* window);

/// The screen rectangles a screen reader is told for the cells of `list` (a ReportList or a
/// tree), row by row, with each cell's text; on GTK from the ATK table cells of its view.
struct AccessibleCell {
  wxString text;
  wxRect extents;
};
std::vector<AccessibleCell> accessible_cells(wxWindow* list);

/// Descriptions of every focusable widget inside `window` (its own included) that a screen
/// reader would announce without a name: on GTK the focusable GTK widgets (inner ones too)
/// whose ATK name is empty; elsewhere the windows that accept the focus and have no name.
/// Each description names the widget type and the nearest wx window that holds it.
std::vector<std::string> unnamed_focusable_widgets(wxWindow* window);

/// True for the names wxWidgets gives a window nobody named ("text", "button", "panel",
/// "listBox", ...): such a window looks named to a check of its window name, yet a screen
/// reader hears nothing useful. The checks below count these names as no name.
bool is_default_window_name(const wxString& name);

/// Fails the test (with the list) when unnamed_focusable_widgets finds anything.
::testing::AssertionResult all_focusable_widgets_named(wxWindow* window);

/// Result of reading a window through AT-SPI as a screen reader does.
struct AtspiDump {
  bool ran = false;    // false when the AT-SPI tools are missing (pyatspi, the bus launcher)
  int exit_code = -1;
  std::string tree;    // one line per accessible: indentation, [role] 'name' and states
  std::string errors;
  /// The focusable objects a screen reader would meet without a name ("[role] 'name'"): an
  /// empty name or a toolkit default name. Table cells and labels are read by their content
  /// and are not counted.
  std::vector<std::string> unnamed;
  /// The lines of the headers and cells of the table whose line in `tree` starts with
  /// `table` ("[table] 'Files entries'"), without their indentation, in order.
  std::vector<std::string> table_lines(const std::string& table) const;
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
/// bus and dumps its accessible tree: roles, names, the FOCUSABLE, FOCUSED, SELECTED, CHECKABLE,
/// CHECKED, EXPANDABLE and EXPANDED states;
/// table cells are listed with their texts. The program is stopped afterwards.
AtspiDump atspi_dump(const std::string& name, const std::string& frame_title);

/// Makes the application object of this test program in place of the harness's plain one
/// (for tests of an application class's own behaviour). Register before main runs, with a
/// static initializer; its OnInit must return true without showing anything.
bool register_app_factory(std::function<wxApp*()> make_app);

/// Expects a message box captioned `caption` (and, when given, showing `message` with the
/// buttons and icon of `style`) and answers it with `answer` (wxOK, wxYES, wxNO, wxCANCEL), for
/// wxTEST_DIALOG:
///   wxTEST_DIALOG(frame->on_about(event), ExpectMessageBox("About Vellumark", wxOK));
/// The box's accessible name must be `accessible_name`, or the caption when none is given (as
/// the program's message boxes have it).
class ExpectMessageBox : public wxExpectModalBase<wxMessageDialog, ExpectMessageBox> {
 public:
  ExpectMessageBox(wxString caption, int answer, std::optional<wxString> message = std::nullopt,
                   std::optional<long> style = std::nullopt,
                   std::optional<wxString> accessible_name = std::nullopt);

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override;
  wxString GetDefaultDescription() const override;

 private:
  wxString caption_;
  int answer_;
  std::optional<wxString> message_;
  std::optional<long> style_;
  std::optional<wxString> accessible_name_;
};

/// Expects a native file dialog (wxFileDialog) and answers it: chooses the file at the host path
/// `host_path`, or cancels when there is none.
class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog> {
 public:
  explicit ExpectFileDialog(std::optional<std::string> host_path) : host_path_(std::move(host_path)) {}

 protected:
  int OnInvoked(wxFileDialog* dialog) const override;

 private:
  std::optional<std::string> host_path_;
};

/// Starts this test program again, showing the window of builder `name` (VELLUMARK_ATSPI_WINDOW)
/// and running its event loop, with this process's environment; returns the child's process
/// id (for tests that stop a program at a random moment). The caller ends and reaps it.
int start_window_process(const std::string& name);

/// "(x, y, width x height)", for failure messages about where a window or control lies.
std::string describe(const wxRect& rect);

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
