#include "ui/report_list.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "gui_harness.h"
#include "list_cells.h"

#include "ui/accessibility.h"

#include <gtk/gtk.h>

namespace vellumark {
namespace {

using testing::pump_events;
using testing::wait_until_idle;

// Has the list's accessible read every row, as a screen reader walking the list does, so that
// it holds the rows as they are now.
void read_every_row(ReportList* list) {
  for (int row = 0; row < list->GetItemCount(); ++row) testing::read_row(list, row);
}

// Every list event the list sends, in order: (type, row).
struct EventLog {
  std::vector<std::pair<wxEventType, long>> events;
  std::vector<int> keys;
  void attach(ReportList* list) {
    auto record = [this](wxListEvent& event) {
      events.emplace_back(event.GetEventType(), event.GetIndex());
    };
    list->Bind(wxEVT_LIST_ITEM_SELECTED, record);
    list->Bind(wxEVT_LIST_ITEM_DESELECTED, record);
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, record);
    list->Bind(wxEVT_LIST_ITEM_CHECKED, record);
    list->Bind(wxEVT_LIST_ITEM_UNCHECKED, record);
    list->Bind(wxEVT_LIST_KEY_DOWN, [this](wxListEvent& event) {
      keys.push_back(event.GetKeyCode());
    });
  }
};

class ReportListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Report list test");
    field = set_name(new wxTextCtrl(frame, wxID_ANY), "Field");
    list = new ReportList(frame, wxID_ANY, wxDefaultPosition, wxSize(400, 300),
                          wxLC_REPORT | wxLC_SINGLE_SEL);
    set_name(list, "Files entries");
    list->InsertColumn(0, "Source", wxLIST_FORMAT_LEFT, 200);
    list->InsertColumn(1, "Destination", wxLIST_FORMAT_LEFT, 200);
    for (const char* row : {"a.exe", "b.dll", "c.txt"}) {
      const long index = list->InsertItem(list->GetItemCount(), row);
      list->SetItem(index, 1, wxString("{app}\\") + row);
    }
    log.attach(list);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(field, 0, wxEXPAND);
    sizer->Add(list, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->SetSize(500, 400);
    testing::show_active(frame);
  }
  void TearDown() override {
    frame->Destroy();
    pump_events();
  }
  wxFrame* frame = nullptr;
  wxTextCtrl* field = nullptr;
  ReportList* list = nullptr;
  EventLog log;
};

TEST_F(ReportListTest, RowsAndCellsByRowAndColumn) {
  EXPECT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(list->column_count(), 2);
  EXPECT_EQ(list->GetItemText(1), "b.dll");
  EXPECT_EQ(list->GetItemText(1, 1), "{app}\\b.dll");
  // Inserting in the middle moves the rows below; cells out of range read as empty.
  list->InsertItem(1, "new");
  EXPECT_EQ(list->GetItemText(1), "new");
  EXPECT_EQ(list->GetItemText(1, 1), "");
  EXPECT_EQ(list->GetItemText(2), "b.dll");
  EXPECT_EQ(list->GetItemText(9), "");
  EXPECT_EQ(list->GetItemText(0, 5), "");
  EXPECT_FALSE(list->SetItem(7, 0, "x"));
  EXPECT_TRUE(list->DeleteItem(0));
  EXPECT_FALSE(list->DeleteItem(3));
  EXPECT_EQ(list->GetItemText(0), "new");
  EXPECT_TRUE(list->DeleteAllItems());
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_EQ(list->GetFirstSelected(), -1);
}

TEST_F(ReportListTest, ColumnWidthsReadBackAsSet) {
  EXPECT_EQ(list->GetColumnWidth(0), 200);
  EXPECT_EQ(list->GetColumnWidth(1), 200);  // the last column, though GTK stretches it
  EXPECT_TRUE(list->SetColumnWidth(0, 120));
  EXPECT_EQ(list->GetColumnWidth(0), 120);
  EXPECT_FALSE(list->SetColumnWidth(2, 50));
  EXPECT_EQ(list->GetColumnWidth(2), 0);
  // A column made before the list is shown reads its width back at once.
  ReportList fresh(frame);
  fresh.InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, 220);
  EXPECT_EQ(fresh.GetColumnWidth(0), 220);
}

TEST_F(ReportListTest, ColumnAddedAfterRowsGivesEveryRowACell) {
  list->AppendColumn("Flags");
  EXPECT_EQ(list->column_count(), 3);
  EXPECT_EQ(list->GetItemText(2, 2), "");
  EXPECT_TRUE(list->SetItem(2, 2, "ignoreversion"));
  EXPECT_EQ(list->GetItemText(2, 2), "ignoreversion");
  EXPECT_EQ(list->GetItemText(2, 1), "{app}\\c.txt");
}

TEST_F(ReportListTest, SelectingSendsTheEventsOfAListControl) {
  EXPECT_EQ(list->GetFirstSelected(), -1);
  list->Select(1);
  EXPECT_EQ(list->GetFirstSelected(), 1);
  EXPECT_TRUE(list->IsSelected(1));
  list->Select(2);
  EXPECT_EQ(list->GetFirstSelected(), 2);
  EXPECT_EQ(list->GetSelectedItemCount(), 1);
  list->Select(2, false);
  EXPECT_EQ(list->GetFirstSelected(), -1);
  list->Select(5);  // out of range: nothing happens
  const std::vector<std::pair<wxEventType, long>> expected = {
      {wxEVT_LIST_ITEM_SELECTED, 1L},
      {wxEVT_LIST_ITEM_DESELECTED, 1L},
      {wxEVT_LIST_ITEM_SELECTED, 2L},
      {wxEVT_LIST_ITEM_DESELECTED, 2L}};
  EXPECT_EQ(log.events, expected);
}

TEST_F(ReportListTest, FocusedRowAndScrolling) {
  for (int i = 0; i < 60; ++i) list->InsertItem(list->GetItemCount(), wxString::Format("%d", i));
  list->Focus(40);
  EXPECT_EQ(list->GetFocusedItem(), 40);
  EXPECT_TRUE(list->EnsureVisible(62));
  EXPECT_FALSE(list->EnsureVisible(63));
  EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), 40);
}

TEST_F(ReportListTest, CheckBoxesAreNotAColumnAndReportChanges) {
  EXPECT_FALSE(list->HasCheckBoxes());
  EXPECT_FALSE(list->IsItemChecked(0));
  ASSERT_TRUE(list->EnableCheckBoxes(true));
  EXPECT_TRUE(list->HasCheckBoxes());
  EXPECT_EQ(list->column_count(), 2);
  EXPECT_EQ(list->GetItemText(0), "a.exe");
  EXPECT_FALSE(list->IsItemChecked(0));

  list->CheckItem(0, true);
  list->CheckItem(0, true);  // no change, no event
  list->CheckItem(2, true);
  list->CheckItem(0, false);
  EXPECT_FALSE(list->IsItemChecked(0));
  EXPECT_TRUE(list->IsItemChecked(2));
  const std::vector<std::pair<wxEventType, long>> expected = {
      {wxEVT_LIST_ITEM_CHECKED, 0L}, {wxEVT_LIST_ITEM_CHECKED, 2L},
      {wxEVT_LIST_ITEM_UNCHECKED, 0L}};
  EXPECT_EQ(log.events, expected);

  // Rows added later start unchecked and keep their text in column 0.
  const long row = list->InsertItem(3, "d.ini");
  EXPECT_FALSE(list->IsItemChecked(row));
  EXPECT_EQ(list->GetItemText(row), "d.ini");
}

// What a screen reader reads from rows the program changed after the list's accessible had
// read them: the new texts and check states, never the old ones (nor an empty first cell for a
// row filled in after it was added).
TEST_F(ReportListTest, TheAccessibleReportsChangedTextsAndCheckStates) {
  ASSERT_TRUE(list->EnableCheckBoxes(true));
  list->CheckItem(1, true);  // b.dll, row 2 once the blank row is in
  const long blank = list->InsertItem(0, "");
  pump_events();
  read_every_row(list);

  list->SetItem(blank, 0, "setup.ini");
  list->SetItem(blank, 1, "{app}");
  list->SetItemText(1, "a64.exe");
  list->CheckItem(1, true);
  list->CheckItem(2, false);
  list->CheckItem(3, true);
  pump_events();
  const std::vector<std::pair<std::string, bool>> expected = {
      {"setup.ini|{app}", false},
      {"a64.exe|{app}\\a.exe", true},
      {"b.dll|{app}\\b.dll", false},
      {"c.txt|{app}\\c.txt", true}};
  for (int row = 0; row < list->GetItemCount(); ++row)
    EXPECT_EQ(testing::read_row(list, row), expected[row]) << "row " << row;
}

// Rows changed while the list is frozen reach the view, and a screen reader, in one go when it
// thaws: the accessible reads the new rows and check states, not those it read before. A row
// selected before is no longer selected, and the list says so once the new rows are shown.
TEST_F(ReportListTest, RowsChangedWhileFrozenAreReadOnceThawed) {
  ASSERT_TRUE(list->EnableCheckBoxes(true));
  list->Select(1);
  pump_events();
  read_every_row(list);
  log.events.clear();

  list->Freeze();
  list->DeleteAllItems();
  for (const char* row : {"x.exe", "y.dll", "z.ini"}) {
    const long index = list->InsertItem(list->GetItemCount(), row);
    list->SetItem(index, 1, wxString("{sys}\\") + row);
  }
  list->InsertItem(0, "first");
  list->DeleteItem(2);  // y.dll
  list->CheckItem(2, true);
  // The list's own data reads back at once; no row counts as selected before the thaw.
  EXPECT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(list->GetItemText(2, 1), "{sys}\\z.ini");
  EXPECT_TRUE(list->IsItemChecked(2));
  EXPECT_EQ(list->GetFirstSelected(), -1);
  list->Thaw();
  pump_events();

  EXPECT_EQ(testing::read_rows(list),
            (std::vector<std::vector<std::string>>{
                {"", "first", ""}, {"", "x.exe", "{sys}\\x.exe"}, {"", "z.ini", "{sys}\\z.ini"}}));
  EXPECT_EQ(testing::read_row(list, 2), std::make_pair(std::string("z.ini|{sys}\\z.ini"), true));
  EXPECT_EQ(list->GetFirstSelected(), -1);
  EXPECT_TRUE(testing::selected_rows(list).empty());
  EXPECT_EQ(log.events, (std::vector<std::pair<wxEventType, long>>{
                            {wxEVT_LIST_ITEM_CHECKED, 2L}, {wxEVT_LIST_ITEM_DESELECTED, 1L}}));

  // Selecting while frozen shows the rows changed so far first, then selects among them.
  list->Freeze();
  list->SetItemText(0, "top");
  list->Select(1);
  list->Focus(1);
  list->Thaw();
  pump_events();
  EXPECT_EQ(testing::read_cells(list, 0)[1], "top");
  EXPECT_EQ(list->GetFirstSelected(), 1);
  EXPECT_EQ(list->GetFocusedItem(), 1);
  EXPECT_EQ(testing::selected_rows(list), std::vector<int>{1});
}

TEST_F(ReportListTest, KeysReachTheListAsKeyAndListEvents) {
  std::vector<int> key_down;
  list->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
    key_down.push_back(event.GetKeyCode());
    // Space is consumed, as an editor that toggles rows does; the rest goes on.
    if (event.GetKeyCode() != WXK_SPACE) event.Skip();
  });
  bool focused = false;
  list->Bind(wxEVT_SET_FOCUS, [&](wxFocusEvent& event) {
    focused = true;
    event.Skip();
  });
  testing::give_focus(field);
  testing::give_focus(list);
  EXPECT_TRUE(focused);
  // A list control shows where the focus is without selecting a row.
  EXPECT_EQ(list->GetFirstSelected(), -1);
  list->Select(0);
  list->Focus(0);
  pump_events();

  wxUIActionSimulator simulator;
  simulator.Char(WXK_SPACE);
  simulator.Char(WXK_DOWN);
  wait_until_idle();
  EXPECT_EQ(key_down, (std::vector<int>{WXK_SPACE, WXK_DOWN}));
  EXPECT_EQ(log.keys, std::vector<int>{WXK_DOWN});
  // The Down key went on to the list, which moved the selection and said so.
  EXPECT_EQ(list->GetFirstSelected(), 1);
  ASSERT_FALSE(log.events.empty());
  EXPECT_EQ(log.events.back(), std::make_pair(wxEventType(wxEVT_LIST_ITEM_SELECTED), 1L));
}

TEST_F(ReportListTest, SpaceTogglesTheCheckBoxOfTheFocusedRowAndReportsIt) {
  ASSERT_TRUE(list->EnableCheckBoxes(true));
  testing::give_focus(list);
  list->Select(1);
  list->Focus(1);
  pump_events();
  read_every_row(list);
  log.events.clear();
  wxUIActionSimulator simulator;
  simulator.Char(WXK_SPACE);
  testing::wait_until([&] { return !log.events.empty(); });
  wait_until_idle();
  EXPECT_TRUE(list->IsItemChecked(1));
  EXPECT_TRUE(testing::read_row(list, 1).second);
  EXPECT_EQ(log.events,
            (std::vector<std::pair<wxEventType, long>>{{wxEVT_LIST_ITEM_CHECKED, 1L}}));
}

TEST_F(ReportListTest, EnterActivatesTheRow) {
  testing::give_focus(list);
  list->Select(2);
  list->Focus(2);
  pump_events();
  wxUIActionSimulator simulator;
  simulator.Char(WXK_RETURN);
  wait_until_idle();
  EXPECT_NE(std::find(log.events.begin(), log.events.end(),
                      std::make_pair(wxEventType(wxEVT_LIST_ITEM_ACTIVATED), 2L)),
            log.events.end());
}

TEST_F(ReportListTest, ClickingACheckBoxTogglesIt) {
  ASSERT_TRUE(list->EnableCheckBoxes(true));
  frame->SendSizeEvent();
  wait_until_idle();  // GTK lays the new column out on its frame clock
  // Where the check box of row 1 is on the screen.
  const auto [x, y] = testing::cell_on_screen(list, 1, 0);
  wxUIActionSimulator simulator;
  simulator.MouseMove(x, y);
  read_every_row(list);
  simulator.MouseDown();
  simulator.MouseUp();
  wait_until_idle();
  EXPECT_TRUE(list->IsItemChecked(1));
  EXPECT_TRUE(testing::read_row(list, 1).second);
  EXPECT_NE(std::find(log.events.begin(), log.events.end(),
                      std::make_pair(wxEventType(wxEVT_LIST_ITEM_CHECKED), 1L)),
            log.events.end());
}

// Columns wider than the list: the horizontal scroll bar that says so is drawn below the rows,
// in room of its own, not only while the mouse pointer moves over the list.
TEST_F(ReportListTest, ColumnsWiderThanTheListShowTheirScrollBarBelowTheRows) {
  list->SetColumnWidth(0, 700);
  list->SetColumnWidth(1, 700);
  wait_until_idle();
  auto* frame_widget = GTK_SCROLLED_WINDOW(list->GetHandle());
  GtkWidget* bar = gtk_scrolled_window_get_hscrollbar(frame_widget);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(gtk_widget_get_mapped(bar));
  GtkAllocation rows, below;
  gtk_widget_get_allocation(gtk_bin_get_child(GTK_BIN(frame_widget)), &rows);
  gtk_widget_get_allocation(bar, &below);
  EXPECT_LE(rows.y + rows.height, below.y) << "the bar lies over the rows";
}

}  // namespace
}  // namespace vellumark
