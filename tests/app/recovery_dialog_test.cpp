// The recovery dialog: its list of autosaves, recovering a row, and the ways to decline.
#include "app/recovery_dialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/testing.h>

#include "app_fixture.h"
#include "orca_listen.h"

namespace vellumark {
namespace {

using testing::click;
using testing::ExpectMessageBox;
using testing::show_modal_and;

// Rows shared by most tests below. The first string of each pair fills the Project column and the
// second the Autosave file column, in this order, so row 0 is the untitled project.
const std::vector<std::pair<std::string, std::string>> ENTRIES = {
    {"Untitled project", "Z:\\data\\autosaves\\untitled.autosave.json"},
    {"app.json", "Z:\\data\\autosaves\\project-0123456789abcdef.autosave.json"},
};

// Finds a dialog button by its standard id. The dynamic_cast yields null if that id belongs to no
// button, so the tests that dereference the result rely on the dialog having both a wxID_OK and a
// wxID_CANCEL button.
wxButton* button(RecoveryDialog& dialog, int id) {
  return dynamic_cast<wxButton*>(dialog.FindWindow(id));
}

TEST(RecoveryDialogTest, ListsTheAutosavesWithTheFirstSelectedAndFocused) {
  RecoveryDialog dialog(nullptr, ENTRIES);
  EXPECT_EQ(dialog.GetTitle(), "Project recovery");
  EXPECT_EQ(dialog.GetName(), "Project recovery");
  EXPECT_EQ(dialog.GetSize(), wxSize(720, 430));
  EXPECT_EQ(dialog.projects->GetName(), "Autosaved projects available for recovery");
  ASSERT_EQ(dialog.projects->column_count(), 2);
  EXPECT_EQ(dialog.projects->GetColumnWidth(0), 260);
  // At least as designed, and as wide as the longest path.
  EXPECT_GE(dialog.projects->GetColumnWidth(1), 390);
  ASSERT_EQ(dialog.projects->GetItemCount(), 2);
  for (long row = 0; row < 2; ++row) {
    EXPECT_EQ(dialog.projects->GetItemText(row, 0), ENTRIES[row].first);
    EXPECT_EQ(dialog.projects->GetItemText(row, 1), ENTRIES[row].second);
  }
  EXPECT_EQ(dialog.projects->GetFirstSelected(), 0);
  EXPECT_EQ(dialog.projects->GetFocusedItem(), 0);
  EXPECT_EQ(button(dialog, wxID_OK)->GetLabel(), "&Recover selected project");
  EXPECT_EQ(button(dialog, wxID_OK)->GetName(), "Recover selected autosaved project");
  EXPECT_EQ(button(dialog, wxID_CANCEL)->GetLabel(), "&Do not recover");
  EXPECT_EQ(button(dialog, wxID_CANCEL)->GetName(), "Do not recover autosaved work");
  // Before the modal loop runs, nothing is chosen: selected_index is -1 and discard_requested is
  // false. The later tests compare against this starting state.
  EXPECT_EQ(dialog.selected_index, -1);
  EXPECT_FALSE(dialog.discard_requested);

  // Focus and widget naming are checked inside show_modal_and's callback, while the dialog is
  // modal, rather than on the freshly built dialog.
  show_modal_and(dialog, [&] {
    EXPECT_EQ(wxWindow::FindFocus(), dialog.projects);
    EXPECT_TRUE(testing::all_focusable_widgets_named(&dialog));
  });
}

// An autosave file's path shows whole, its file name included: its column is as wide as the
// longest path, and the list scrolls sideways where it is narrower.
TEST(RecoveryDialogTest, EveryAutosaveFileShowsWhole) {
  // Where the program keeps its autosaves in a user's home folder.
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"Untitled project",
       "Z:\\home\\someone\\.config\\Orrisby\\Tallowmere\\autosaves\\untitled.autosave.json"},
      {"app.json", "Z:\\home\\someone\\.config\\Orrisby\\Tallowmere\\autosaves\\"
                   "project-0123456789abcdef.autosave.json"}};
  RecoveryDialog dialog(nullptr, entries);
  show_modal_and(dialog, [&] {
    // Pending events run first, so the cell extents are read after layout has settled.
    testing::wait_until_idle();
    size_t paths = 0;
    for (const auto& cell : testing::accessible_cells(dialog.projects)) {
      // Only path cells begin with "Z:", so the Project column is skipped. The count checked at
      // the end makes sure each path was reported as a cell, and not just that the cells found
      // were wide enough.
      if (!cell.text.StartsWith("Z:")) continue;
      ++paths;
      // The text and the cell's margins on both sides.
      EXPECT_GE(cell.extents.width, dialog.projects->GetTextExtent(cell.text).x +
                                        dialog.projects->GetCharWidth())
          << cell.text;
    }
    EXPECT_EQ(paths, entries.size());
  });
}

// Enter ends the dialog with wxID_OK and records the chosen row. With no other key, the
// preselected first row gives 0; Down then Enter gives 1. Recovering does not set
// discard_requested.
TEST(RecoveryDialogTest, EnterOnTheListRecoversTheSelectedRow) {
  RecoveryDialog first(nullptr, ENTRIES);
  EXPECT_EQ(show_modal_and(first, [] { testing::press(WXK_RETURN); }), wxID_OK);
  EXPECT_EQ(first.selected_index, 0);

  RecoveryDialog second(nullptr, ENTRIES);
  EXPECT_EQ(show_modal_and(second,
                           [&] {
                             testing::press(WXK_DOWN);
                             testing::press(WXK_RETURN);
                           }),
            wxID_OK);
  EXPECT_EQ(second.selected_index, 1);
  EXPECT_FALSE(second.discard_requested);
}

// There are two ways to have no selection: a filled list whose row 0 is deselected, and an empty
// list. In both, Recover shows an information box and the dialog stays modal; the run ends with
// wxID_CANCEL and selected_index stays -1.
TEST(RecoveryDialogTest, RecoveringWithoutASelectedRowAsksForOneAndStaysOpen) {
  RecoveryDialog cleared(nullptr, ENTRIES);
  RecoveryDialog empty(nullptr, {});
  EXPECT_EQ(empty.projects->GetItemCount(), 0);
  EXPECT_EQ(empty.projects->GetFirstSelected(), -1);
  for (RecoveryDialog* dialog : {&cleared, &empty}) {
    EXPECT_EQ(show_modal_and(*dialog,
                             [&] {
                               dialog->projects->Select(0, false);
                               wxTEST_DIALOG(click(button(*dialog, wxID_OK)),
                                             ExpectMessageBox("Project recovery", wxOK,
                                                              wxString("Choose an autosaved project first."),
                                                              wxOK | wxICON_INFORMATION));
                               EXPECT_TRUE(dialog->IsModal());
                             }),
              wxID_CANCEL);
    EXPECT_EQ(dialog->selected_index, -1);
  }
}

// Each way of declining (the Do not recover button, Escape, and Close) must end with wxID_CANCEL
// and set discard_requested.
TEST(RecoveryDialogTest, EveryWayOfDecliningAsksToDiscard) {
  const std::vector<std::pair<const char*, std::function<void(RecoveryDialog&)>>> ways = {
      {"Do not recover", [](RecoveryDialog& d) { click(button(d, wxID_CANCEL)); }},
      {"Escape", [](RecoveryDialog&) { testing::press(WXK_ESCAPE); }},
      {"close box", [](RecoveryDialog& d) { d.Close(); }},
  };
  for (const auto& [way, decline] : ways) {
    RecoveryDialog dialog(nullptr, ENTRIES);
    EXPECT_EQ(show_modal_and(dialog, [&] { decline(dialog); }), wxID_CANCEL) << way;
    EXPECT_TRUE(dialog.discard_requested) << way;
  }
}

// Makes the dialog, filled with ENTRIES, available under the name "recovery_dialog", which the
// AT-SPI and Orca tests below use to open it.
VELLUMARK_ATSPI_WINDOW(recovery_dialog) { return new RecoveryDialog(nullptr, ENTRIES); }

TEST(RecoveryDialogAtspiTest, TheListIsATableAScreenReaderReadsRowByRow) {
  const testing::AtspiDump dump =
      testing::atspi_dump("recovery_dialog", "Project recovery");
  VELLUMARK_REQUIRE_ATSPI(dump);
  // A nonzero exit code fails the test, printing the errors and the tree.
  ASSERT_EQ(dump.exit_code, 0) << dump.errors << dump.tree;
  // Each fragment must appear somewhere in the dumped tree. The four backslashes in the source are
  // two in the string, because the dump shows each backslash of the path doubled.
  for (const char* part :
       {"'Autosaved work was found. Choose a project to recover, or continue without recovery.' "
        "description 'Autosaved project recovery instructions'",
        "[table] 'Autosaved projects available for recovery'", "[table column header] 'Project'",
        "[table column header] 'Autosave file'", "[table cell] 'Untitled project' FOCUSABLE FOCUSED SELECTED",
        "[table cell] 'app.json'",
        "[table cell] 'Z:\\\\data\\\\autosaves\\\\project-0123456789abcdef.autosave.json'",
        "[push button] 'Recover selected autosaved project'",
        "[push button] 'Do not recover autosaved work'"})
    EXPECT_NE(dump.tree.find(part), std::string::npos) << part << "\n" << dump.tree;
  // Fails on any entry in dump.unnamed, printing the tree.
  EXPECT_TRUE(dump.unnamed.empty()) << dump.tree;
}

// Opening, the dialog is heard by its name, the instructions once (with the panel the focus
// enters, not again with the dialog around it), then the list with its first row.
TEST(RecoveryDialogOrca, TheInstructionsAreHeardOnceOnOpening) {
  const std::string instructions =
      "Autosaved work was found. Choose a project to recover, or continue without recovery.";
  // The step with an empty key is what is heard on opening. The three Tabs then go through the two
  // buttons and wrap back to the list, which is heard by its name.
  const std::vector<testing::Heard> steps = {
      {"",
       {"Project recovery dialog", instructions,
        "Autosaved projects available for recovery", "Untitled project"}},
      {"Tab", {"Recover selected autosaved project push button"}},
      {"Tab", {"Do not recover autosaved work push button"}},
      {"Tab", {"Autosaved projects available for recovery"}},
  };
  const testing::OrcaTranscript heard =
      testing::orca_listen("recovery_dialog", "Project recovery", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  // The third argument holds phrases that must not be heard; here that is the role said twice
  // after a name ending in "dialog".
  EXPECT_TRUE(testing::heard_as_expected(heard, steps, {"dialog dialog"}));
  // times_said counts occurrences across the whole transcript, so exactly 1 means the instructions
  // were not read again for the dialog around the panel.
  EXPECT_EQ(testing::times_said(heard.said(), instructions), 1u) << heard.log;
}

}  // namespace
}  // namespace vellumark
