#include "ui/report_tree.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <string>
#include <utility>
#include <vector>

#include "gui_harness.h"
#include "list_cells.h"
#include "ui/accessibility.h"

namespace vellumark {
namespace {

using testing::pump_events;
using testing::wait_until_idle;

// Every tree event the tree sends, in order: (type, item, old item).
struct Event {
  wxEventType type;
  wxTreeItemId item;
  wxTreeItemId old_item;
  bool operator==(const Event&) const = default;
};

void PrintTo(const Event& event, std::ostream* out) {
  *out << (event.type == wxEVT_TREE_SEL_CHANGED ? "changed " : "activated ")
       << event.item.GetID() << " from " << event.old_item.GetID();
}

Event changed(wxTreeItemId item, wxTreeItemId old_item) {
  return {wxEVT_TREE_SEL_CHANGED, item, old_item};
}
Event activated(wxTreeItemId item) { return {wxEVT_TREE_ITEM_ACTIVATED, item, {}}; }

// The texts of the items a screen reader finds in the tree, top to bottom.
std::vector<std::string> read_items(ReportTree* tree) {
  std::vector<std::string> texts;
  for (const auto& row : testing::read_rows(tree)) texts.push_back(row.at(0));
  return texts;
}

class ReportTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Report tree test");
    field = set_name(new wxTextCtrl(frame, wxID_ANY), "Field");
    tree = set_name(new ReportTree(frame, wxID_ANY, wxDefaultPosition, wxSize(400, 300)),
                    "Compiler errors");
    root = tree->AddRoot("Compiler errors");
    for (const char* text : {"Error 1: Line 4: Bad value", "Error 2: Missing file",
                             "Error 10: Line 41: Unknown identifier"})
      items.push_back(tree->AppendItem(root, text));
    auto record = [this](wxTreeEvent& event) {
      events.push_back({event.GetEventType(), event.GetItem(), event.GetOldItem()});
      event.Skip();
    };
    tree->Bind(wxEVT_TREE_SEL_CHANGED, record);
    tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, record);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(field, 0, wxEXPAND);
    sizer->Add(tree, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->SetSize(500, 400);
    testing::show_active(frame);
  }
  void TearDown() override {
    frame->Destroy();
    pump_events();
  }

  // Presses `key` in the focused tree and waits until the tree has told something.
  void press(int key) {
    const size_t before = events.size();
    wxUIActionSimulator simulator;
    simulator.Char(key);
    EXPECT_TRUE(testing::wait_until([&] { return events.size() != before; }))
        << "the tree told nothing of key " << key;
  }

  wxFrame* frame = nullptr;
  wxTextCtrl* field = nullptr;
  ReportTree* tree = nullptr;
  wxTreeItemId root;
  std::vector<wxTreeItemId> items;
  std::vector<Event> events;
};

TEST_F(ReportTreeTest, ItemsAreTheHiddenRootsChildrenInTheOrderAppended) {
  EXPECT_EQ(tree->GetRootItem(), root);
  EXPECT_EQ(tree->GetItemText(root), "Compiler errors");
  EXPECT_EQ(tree->GetChildrenCount(root), 3u);
  EXPECT_EQ(tree->GetItemText(items[1]), "Error 2: Missing file");
  // The screen reader meets the items, unsorted, and not the root.
  pump_events();
  EXPECT_EQ(read_items(tree),
            (std::vector<std::string>{"Error 1: Line 4: Bad value", "Error 2: Missing file",
                                      "Error 10: Line 41: Unknown identifier"}));

  tree->DeleteChildren(root);
  EXPECT_EQ(tree->GetChildrenCount(root), 0u);
  EXPECT_EQ(tree->GetItemText(items[0]), "");  // a deleted item is no item any more
  EXPECT_EQ(tree->GetItemText(root), "Compiler errors");
  const wxTreeItemId again = tree->AppendItem(root, "Error 1: Required directive missing");
  EXPECT_EQ(tree->GetChildrenCount(root), 1u);
  pump_events();
  EXPECT_EQ(read_items(tree), std::vector<std::string>{"Error 1: Required directive missing"});
  EXPECT_EQ(tree->GetItemText(again), "Error 1: Required directive missing");
  EXPECT_TRUE(testing::all_focusable_widgets_named(frame));
  EXPECT_EQ(testing::accessible_name(tree), "Compiler errors");
}

// As wxTreeCtrl does: selecting by the program reports the change, once; unselecting and
// emptying the tree drop the selection silently.
TEST_F(ReportTreeTest, SelectingReportsTheChangeAsATreeControlDoes) {
  EXPECT_FALSE(tree->GetSelection().IsOk());
  tree->SelectItem(items[0]);
  tree->SelectItem(items[0]);  // already selected: no news
  tree->SelectItem(items[2]);
  EXPECT_EQ(tree->GetSelection(), items[2]);
  EXPECT_TRUE(tree->IsSelected(items[2]));
  EXPECT_FALSE(tree->IsSelected(items[0]));
  pump_events();
  EXPECT_EQ(testing::selected_rows(tree), std::vector<int>{2});
  tree->SelectItem(items[2], false);
  EXPECT_FALSE(tree->GetSelection().IsOk());
  EXPECT_EQ(events, (std::vector<Event>{changed(items[0], {}), changed(items[2], items[0]),
                                        changed({}, items[2])}));

  events.clear();
  tree->SelectItem(items[1]);
  tree->Unselect();
  EXPECT_FALSE(tree->GetSelection().IsOk());
  tree->SelectItem(items[1]);
  tree->UnselectAll();
  EXPECT_FALSE(tree->GetSelection().IsOk());
  tree->SelectItem(items[2]);
  tree->DeleteChildren(root);
  EXPECT_FALSE(tree->GetSelection().IsOk());
  EXPECT_EQ(events, (std::vector<Event>{changed(items[1], {}), changed(items[1], {}),
                                        changed(items[2], {})}));

  // The refilled tree starts without a selection, for the program and for a screen reader.
  const wxTreeItemId fresh = tree->AppendItem(root, "Error 1: Other");
  pump_events();
  EXPECT_FALSE(tree->GetSelection().IsOk());
  EXPECT_TRUE(testing::selected_rows(tree).empty());
  tree->SelectItem(fresh);
  EXPECT_EQ(events.back(), changed(fresh, {}));
}

TEST_F(ReportTreeTest, TakingTheFocusSelectsNothing) {
  testing::give_focus(field);
  testing::give_focus(tree);
  EXPECT_FALSE(tree->GetSelection().IsOk());
  EXPECT_TRUE(testing::selected_rows(tree).empty());
  EXPECT_TRUE(events.empty());
}

// The keys move on from the item the program selected, and report each move; Enter opens it.
TEST_F(ReportTreeTest, ArrowKeysSelectAndEnterActivates) {
  testing::give_focus(tree);
  tree->SelectItem(items[1]);
  wait_until_idle();
  events.clear();
  press(WXK_DOWN);
  EXPECT_EQ(tree->GetSelection(), items[2]);
  press(WXK_RETURN);
  press(WXK_UP);
  press(WXK_UP);
  EXPECT_EQ(events, (std::vector<Event>{changed(items[2], items[1]), activated(items[2]),
                                        changed(items[1], items[2]),
                                        changed(items[0], items[1])}));
}

TEST_F(ReportTreeTest, DoubleClickActivates) {
  const auto [x, y] = testing::cell_on_screen(tree, 2, 0);
  wxUIActionSimulator simulator;
  simulator.MouseMove(x, y);
  {
    const testing::DoubleClickTime patient;
    simulator.MouseDblClick();
    EXPECT_TRUE(testing::wait_until([&] { return events.size() >= 2; }));
  }
  wait_until_idle();
  EXPECT_EQ(tree->GetSelection(), items[2]);
  EXPECT_EQ(events, (std::vector<Event>{changed(items[2], {}), activated(items[2])}));
}

// The error list of a failed build, read through AT-SPI as a screen reader meets it.
VELLUMARK_ATSPI_WINDOW(error_tree) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Error tree");
  auto* field = set_name(new wxTextCtrl(frame, wxID_ANY), "Field");
  auto* tree = set_name(new ReportTree(frame), "Compiler errors");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(field, 0, wxEXPAND);
  sizer->Add(tree, 1, wxEXPAND);
  frame->SetSizer(sizer);
  const wxTreeItemId root = tree->AddRoot("Hidden root");
  tree->AppendItem(root, "Error 1: Line 4: Bad value");
  const wxTreeItemId second = tree->AppendItem(root, "Error 2: Missing file");
  tree->AppendItem(root, "Error 3: Line 9: Unknown identifier");
  tree->SelectItem(second);
  frame->SetSize(500, 300);
  frame->Show();
  field->SetFocus();
  return frame;
}

TEST(ReportTreeAtspiTest, AScreenReaderFindsTheItemsAndTheSelectedOne) {
  const testing::AtspiDump dump = testing::atspi_dump("error_tree", "Error tree");
  VELLUMARK_REQUIRE_ATSPI(dump);
  ASSERT_EQ(dump.exit_code, 0) << dump.errors << dump.tree;
  const std::string& tree = dump.tree;
  auto line_of = [&](const std::string& part) {
    const size_t at = tree.find(part);
    if (at == std::string::npos) return std::string();
    return tree.substr(at, tree.find('\n', at) - at);
  };
  // A table named like the tree: a screen reader says that name when the focus comes in.
  EXPECT_NE(line_of("[table] 'Compiler errors'"), "") << tree;
  const std::vector<std::pair<std::string, bool>> expected = {
      {"[table cell] 'Error 1: Line 4: Bad value'", false},
      {"[table cell] 'Error 2: Missing file'", true},
      {"[table cell] 'Error 3: Line 9: Unknown identifier'", false}};
  for (const auto& [cell, selected] : expected) {
    const std::string line = line_of(cell);
    ASSERT_NE(line, "") << cell << "\n" << tree;
    EXPECT_EQ(line.find(" SELECTED") != std::string::npos, selected) << line;
  }
  // The items are leaves of a root that is never shown: nothing to expand or collapse.
  EXPECT_EQ(tree.find("Hidden root"), std::string::npos) << tree;
  EXPECT_EQ(tree.find("EXPAND"), std::string::npos) << tree;
  EXPECT_TRUE(dump.unnamed.empty()) << tree;
}

}  // namespace
}  // namespace vellumark
