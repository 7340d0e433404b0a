#pragma once
// Every window seen as a keyboard user meets it, on both systems: the focus is moved with Tab
// through every control and back with Shift+Tab, and each control it stops on must lie whole in
// the visible part of every window around it (scroll views, the window itself) and be at least
// as big as it needs to be to show what it holds; a dialog opens on the screen with the buttons
// that end it in sight and its texts whole. The walk is the same on both systems; the readings
// and the keys are each system's own (declared below, given by its window-test harness): on
// GTK through ATK, as AT-SPI hands them on, on Windows through MSAA's accLocation.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vellumark {

class MainFrame;

namespace window_walk {

// ---- Given by each system's harness ----

/// Where a screen reader is told `window` lies, in screen coordinates.
wxRect extents(wxWindow* window);
/// The part of `window` that can be seen: for a top-level window the part on its display, for
/// a window inside one its client area (less the scroll bars it shows).
wxRect visible_area(wxWindow* window);
/// The control inside `top` that holds the keyboard focus, or nullptr.
wxWindow* focused_window(wxWindow* top);
/// Presses Tab (Shift+Tab when `backward`) as the keyboard does, and lets it be handled.
void press_tab(bool backward);
/// Lets the toolkit catch up: processes events until it has nothing left to do, the layout of
/// shown windows included.
void wait_until_idle();
/// Makes the shown top-level `window` the active one, as a window manager makes a window that
/// opens (the test display has none), and waits until it is.
void make_active(wxTopLevelWindow* window);
/// Processes events until `done` holds (the limit only ends a wait for what never comes);
/// returns whether it holds.
bool wait_until(const std::function<bool()>& done);
/// The modal dialog shown at the moment (the innermost one), or nullptr.
wxDialog* modal_dialog();

// ---- The walk ----

/// What a walk through a window found.
struct Walk {
  std::string where;                // the window walked, for the messages
  size_t stops = 0;                 // focus stops checked
  std::set<wxWindow*> reached;      // the controls the focus stopped on
  std::vector<std::string> faults;  // one line each

  void fault(const std::string& text) { faults.push_back(where + ": " + text); }
};

/// The controls inside `window` that Tab stops on, in tab order: a control that takes the
/// focus itself counts, without the windows inside it.
void collect_focusable(wxWindow* window, std::vector<wxWindow*>& found);

/// Success when the walks found nothing wrong, else every fault they found.
::testing::AssertionResult nothing_wrong(const std::vector<Walk>& walks);
::testing::AssertionResult nothing_wrong(const Walk& walk);

/// Why `control` cannot be seen whole or used as it lies once the toolkit has placed it (it has
/// nothing left to do); empty when it can.
std::string out_of_sight(wxWindow* control);

/// Checks the dialog shown now as it opens, then walks it with Tab and Shift+Tab.
void check_dialog(wxTopLevelWindow* dialog, Walk& walk);

/// Checks the modal dialog that `open` shows as check_dialog does, then cancels it.
Walk check_modal(const std::string& where, const std::function<void()>& open);

// ---- The program's windows ----

/// Shows every page of `frame` (it lists them all) and gives its project names to choose from
/// in the token lists of the entry editors.
void prepare(MainFrame* frame);

/// Walks every page of `frame`: the focus on the page's first control as the program's
/// commands put it there, Tab to the page's end, then from its last control Shift+Tab back;
/// every control must be reached. `size` names the window size.
Walk walk_pages(MainFrame* frame, const std::string& size);

/// Opens and checks the entry editor of every list page and of the Cleanup page, and the
/// dialog of a script constant.
std::vector<Walk> walk_editors(MainFrame* frame);

/// Opens and checks the wizard at each of its pages.
std::vector<Walk> walk_wizard(MainFrame* frame);

/// Opens and checks the recovery and start-up dialogs, in the order the program opens them at
/// its start, each made before either is shown.
std::vector<Walk> walk_start_up_dialogs();

/// Opens and checks the preflight report, the script preview and the view of a compiler
/// error's line.
std::vector<Walk> walk_views(MainFrame* frame);

}  // namespace window_walk
}  // namespace vellumark
