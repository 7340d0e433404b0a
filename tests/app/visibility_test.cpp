// Seen as well as heard: every page shows the control that has the focus, whole and big enough
// to use, however the focus came there; the lists show their rows and the category names whole;
// every window, the dialogs included, keeps each control the focus reaches in sight at the
// window's own size and at 800 x 600, and (the same program started again, see CMakeLists.txt)
// at 1.5 and 2 times the text size and on small screens. Measured through the accessibility
// interface, where a screen magnifier and a screen reader find the controls.
#include <gtest/gtest.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <map>

#include "app_fixture.h"
#include "ui/dialogs.h"
#include "ui/text_size.h"
#include "ui/window_placement.h"
#include "window_walk.h"

namespace vellumark {
namespace {

using testing::accessible_cells;
using testing::accessible_extents;
using testing::describe;
using window_walk::collect_focusable;

// ---- Every window, at every window size and text size ----
//
// The program is run here at its own text size and, by the same test program started again with
// GDK_DPI_SCALE at 1.5 and 2, at larger ones, and on smaller screens with a window manager
// (see CMakeLists.txt); the main window at its own size and at 800 x 600. In every window the
// focus is moved with Tab through every control and back with Shift+Tab, as a keyboard user
// moves it; each control it stops on must lie whole in the visible part of every window around
// it, scroll views and the window itself, and be at least as big as it needs to be to show what
// it holds. These cases come first, so that the start-up and recovery dialogs are the first
// windows of the program.

class EveryWindowInSightAtStart : public ::testing::Test {
 protected:
  void SetUp() override { place_every_dialog_on_screen(); }
  testing::AllowModalDialogs allow;
};

class EveryWindowInSight : public testing::SharedMainFrameTest {
 protected:
  static void SetUpTestSuite() {
    SharedMainFrameTest::SetUpTestSuite();
    own_size = frame->GetSize();
    place_every_dialog_on_screen();  // as the program does when it starts
    window_walk::prepare(frame);
  }
  void TearDown() override { frame->SetSize(own_size); }

  static inline wxSize own_size;
  testing::AllowModalDialogs allow;
};

#include "window_walk_tests.h"

// ---- The main window's pages ----

class VisibilityTest : public testing::SharedMainFrameTest {
 protected:
  void SetUp() override { frame->_apply_interface_mode("Advanced", false); }
  void TearDown() override {
    frame->build_log->Clear();
    frame->_refresh_build_errors();
    frame->_apply_interface_mode("Basic", false);
  }

  // Focuses `control` as the program's commands do and waits until the toolkit has placed it;
  // then checks that it has the focus, lies inside the page's visible part, which lies inside the window, and
  // that it is at least `min_height` high.
  ::testing::AssertionResult shown_when_focused(wxWindow* control, int min_height = 16) {
    frame->_focus_on_page(control);
    return focused_and_in_view(control, min_height);
  }

  // The same checks, for a control that something else has focused.
  ::testing::AssertionResult focused_and_in_view(wxWindow* control, int min_height) {
    wxWindow* page = frame->book->GetCurrentPage();
    // Until the toolkit has placed a page just shown, it has no extents at all.
    const auto in_view = [&] {
      const wxRect view = accessible_extents(page), shown = accessible_extents(control);
      return view.width > 1 && shown.width > 1 && view.Contains(shown);
    };
    testing::wait_until(in_view);
    const wxRect window = accessible_extents(frame);
    const wxRect view = accessible_extents(page);
    const wxRect shown = accessible_extents(control);
    wxWindow* focused = wxWindow::FindFocus();
    if (focused != control && !control->IsDescendant(focused))
      return ::testing::AssertionFailure() << "the focus did not reach it";
    if (!window.Contains(view))
      return ::testing::AssertionFailure()
             << "the page " << describe(view) << " runs out of the window " << describe(window);
    if (!view.Contains(shown))
      return ::testing::AssertionFailure()
             << "it lies at " << describe(shown) << ", out of the page's view " << describe(view);
    if (shown.height < min_height || shown.width < 16)
      return ::testing::AssertionFailure() << "it is too small to use: " << describe(shown)
                                           << ", at least " << min_height << " high wanted";
    return ::testing::AssertionSuccess();
  }
};

TEST_F(VisibilityTest, EveryFocusableControlOfEveryPageIsInViewWithAUsableSize) {
  // Its designed size at the text size it shows, as far as the screen allows.
  const wxSize designed = scaled_to_text(frame, wxSize(1120, 760));
  const wxSize screen = wxGetClientDisplayRect().GetSize();
  ASSERT_EQ(frame->GetSize(),
            wxSize(std::min(designed.x, screen.x), std::min(designed.y, screen.y)));
  const std::map<wxWindow*, int> min_heights = {
      {frame->project_notes, 5 * frame->project_notes->GetCharHeight()},
      {frame->build_log, 12 * frame->build_log->GetCharHeight()},
      {frame->build_error_tree, scaled_to_text(frame, 120)},
  };
  size_t checked = 0;
  for (size_t index = 0; index < frame->book->GetPageCount(); ++index) {
    wxWindow* page = frame->book->GetPage(index);
    std::vector<wxWindow*> controls;
    collect_focusable(page, controls);
    // From the last control back to the first as well: each move crosses the whole page.
    std::vector<wxWindow*> walk(controls);
    walk.insert(walk.end(), controls.rbegin(), controls.rend());
    for (wxWindow* control : walk) {
      const auto minimum = min_heights.find(control);
      EXPECT_TRUE(shown_when_focused(control, minimum == min_heights.end() ? 16 : minimum->second))
          << frame->book->GetPageText(index) << ": " << control->GetName();
      ++checked;
    }
  }
  EXPECT_GE(checked, 200u);  // every page has its controls, each walked both ways
}

// A click or Tab brings the focus as a command does; Tab walks the Project page from its first
// field to its last check box and back, and each control it reaches is in view.
TEST_F(VisibilityTest, TabKeepsTheFocusedControlInView) {
  frame->_focus_on_page(frame->app_name);
  for (int key = 0; key < 60 && wxWindow::FindFocus() != frame->restart_apps; ++key)
    testing::press(WXK_TAB);
  ASSERT_EQ(wxWindow::FindFocus(), frame->restart_apps);
  EXPECT_TRUE(focused_and_in_view(frame->restart_apps, 16));
  for (int key = 0; key < 60 && wxWindow::FindFocus() != frame->app_name; ++key)
    testing::press(WXK_TAB, wxMOD_SHIFT);
  ASSERT_EQ(wxWindow::FindFocus(), frame->app_name);
  EXPECT_TRUE(focused_and_in_view(frame->app_name, 16));
}

// A click on the part of the build log that shows below the Build page's settings focuses it,
// and all of it comes into view.
TEST_F(VisibilityTest, AClickOnAControlPartlyInViewBringsAllOfItIntoView) {
  ASSERT_TRUE(shown_when_focused(frame->iscc));  // the page scrolled to its top
  const wxRect view = accessible_extents(frame->pages.at("Build"));
  const wxRect log = accessible_extents(frame->build_log);
  ASSERT_LT(log.GetTop() + 12, view.GetBottom()) << "the log is out of sight";
  ASSERT_GT(log.GetBottom(), view.GetBottom()) << "the log is in sight whole";
  wxUIActionSimulator mouse;
  mouse.MouseMove(log.GetLeft() + 40, (log.GetTop() + view.GetBottom()) / 2);
  mouse.MouseClick();
  testing::wait_until([&] { return wxWindow::FindFocus() == frame->build_log; });
  EXPECT_TRUE(focused_and_in_view(frame->build_log, 12 * frame->build_log->GetCharHeight()));
}

// Every row in sight, its text from its start: a text wider than the list (at a large text
// size) goes on past the list's right edge, where the list scrolls sideways.
TEST_F(VisibilityTest, TheArchitectureListsShowEachOfTheirRows) {
  for (MultiValueEditor* editor : {frame->arch_allowed, frame->arch_mode}) {
    ASSERT_TRUE(shown_when_focused(editor->checks)) << editor->GetName();
    const wxRect view = accessible_extents(editor->checks);
    size_t rows = 0;
    for (const auto& cell : accessible_cells(editor->checks)) {
      if (cell.text.empty()) continue;  // the check box beside the row's text
      ++rows;
      const wxRect seen(cell.extents.x, cell.extents.y,
                        std::min(cell.extents.width, view.GetRight() + 1 - cell.extents.x),
                        cell.extents.height);
      EXPECT_TRUE(view.Contains(seen))
          << editor->GetName() << ": \"" << cell.text << "\" at " << describe(cell.extents)
          << " out of the list's view " << describe(view);
    }
    EXPECT_EQ(rows, editor->tokens.size()) << editor->GetName();
  }
}

TEST_F(VisibilityTest, EveryCategoryNameShowsWhole) {
  const wxRect view = accessible_extents(frame->category_list);
  const auto cells = accessible_cells(frame->category_list);
  ASSERT_EQ(cells.size(), MainFrame::ALL_CATEGORIES.size());
  for (const auto& cell : cells) {
    EXPECT_TRUE(view.Contains(cell.extents))
        << cell.text << " at " << describe(cell.extents) << ", the list " << describe(view);
    // The text with the cell's margins on both sides.
    EXPECT_GE(cell.extents.width, frame->category_list->GetTextExtent(cell.text).x + 8)
        << cell.text;
  }
}

// After a failed build the error cursor (F8, F9) focuses the tree of compiler errors, on the
// Build page, below the log: all of its minimum height is in view, and so is the log again.
TEST_F(VisibilityTest, TheCompilerErrorsAreInViewAfterAFailedBuild) {
  // Errors about the whole script: each is told in a message box, then the tree has the focus.
  frame->build_log->SetValue(
      "\n\nPreprocessing\n"
      "Error in Z:\\t\\a.iss: Required [Setup] section directive \"AppName\" not specified.\n"
      "Error in Z:\\t\\a.iss: Required [Setup] section directive \"AppVersion\" not specified.\n"
      "Compile aborted.\n");
  frame->_focus_on_page(frame->app_name);
  wxCommandEvent command;
  wxTEST_DIALOG(frame->on_first_error(command), testing::ExpectMessageBox("Error 1 of 2", wxOK));
  testing::pump_events();
  EXPECT_EQ(frame->build_error_index, 0);
  EXPECT_TRUE(focused_and_in_view(frame->build_error_tree, scaled_to_text(frame, 120)));
  frame->_focus_on_page(frame->app_name);
  wxTEST_DIALOG(frame->on_next_error(command), testing::ExpectMessageBox("Error 2 of 2", wxOK));
  testing::pump_events();
  EXPECT_EQ(frame->build_error_index, 1);
  EXPECT_TRUE(focused_and_in_view(frame->build_error_tree, scaled_to_text(frame, 120)));
  EXPECT_TRUE(shown_when_focused(frame->build_log, 12 * frame->build_log->GetCharHeight()));
}

}  // namespace
}  // namespace vellumark
