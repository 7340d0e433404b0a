/*
 * Tests MultiValueEditor in two modes: native check boxes, and a text mode whose rows carry a
 * "Checked: " or "Not checked: " prefix instead. EditorFixture builds a frame holding one editor
 * followed by a text field, and counts the wxEVT_CHECKBOX events that reach the frame. Most tests
 * are parameterized over Mode, so each behaviour is checked in both modes. The tests drive the
 * editor through SetValue, ChangeValue, simulated keys and clicks. They then read back rows, the
 * custom field, GetValue, selection, focus and change counts. Under GTK, rows are also read
 * through the accessible with the list_cells.h helpers, as a screen reader gets them.
 */
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "gui_harness.h"
#include "list_cells.h"
#include "ui/accessibility.h"
#include "ui/dialogs.h"

namespace vellumark {
namespace {

using testing::accessible_name;
using testing::pump_events;

// Choices as token and description; the tests expect rows in this order, labelled "description
// (token)", and checked tokens read back in this order.
const std::vector<TokenChoice> FILE_CHOICES = {
    {"ignoreversion", "Ignore file version information"},
    {"recursesubdirs", "Include files in subfolders"},
    {"touch", "Update the destination timestamp"}};

// The editor as it is on a list that cannot show check boxes.
class TextModeEditor : public MultiValueEditor {
 public:
  // The tests expect native_checkboxes() to be false for an editor built with this last argument
  // false.
  TextModeEditor(wxWindow* parent, const std::string& label, const std::string& value,
                 const std::vector<TokenChoice>& choices)
      : MultiValueEditor(parent, label, value, choices, false) {}
};

enum class Mode { Native, Text };

// A frame holding one editor with a text field after it; counts the editor's change events
// where the main window would see them.
class EditorFixture {
 public:
  // Binding on the frame catches the editor's change events after they propagate up; each must
  // name the editor as its object and carry its id.
  EditorFixture(Mode mode, const std::vector<TokenChoice>& choices = FILE_CHOICES,
                const std::string& value = "") {
    frame = new wxFrame(nullptr, wxID_ANY, "Multi-value editor test");
    auto* panel = new wxPanel(frame);
    editor = mode == Mode::Native ? new MultiValueEditor(panel, "Flags", value, choices)
                                  : new TextModeEditor(panel, "Flags", value, choices);
    after = set_name(new wxTextCtrl(panel, wxID_ANY), "After");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(editor, 0, wxEXPAND);
    sizer->Add(after, 0, wxEXPAND);
    panel->SetSizer(sizer);
    frame->SetSize(700, 500);
    frame->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
      EXPECT_EQ(event.GetEventObject(), editor);
      EXPECT_EQ(event.GetId(), editor->GetId());
      ++changes;
    });
    // Events posted while the frame is built and laid out are processed and then discarded, so
    // each test counts only its own changes.
    pump_events();
    changes = 0;
  }
  ~EditorFixture() {
    frame->Destroy();
    pump_events();
  }
  EditorFixture(const EditorFixture&) = delete;
  EditorFixture& operator=(const EditorFixture&) = delete;

  // One entry per row; in text mode a row counts as checked only if its text starts with
  // "Checked:", which "Not checked:" does not.
  std::vector<bool> checked() const {
    std::vector<bool> states;
    for (long row = 0; row < editor->checks->GetItemCount(); ++row) {
      if (editor->native_checkboxes())
        states.push_back(editor->checks->IsItemChecked(row));
      else
        states.push_back(editor->checks->GetItemText(row).StartsWith("Checked:"));
    }
    return states;
  }
  // -1 when no row is selected, which several tests rely on.
  long selected() const { return editor->checks->GetFirstSelected(); }

  // Puts the keyboard focus into the check list of the shown frame.
  void focus_list() {
    // The frame is shown and made active before the list takes focus, so simulated keys reach it.
    testing::show_active(frame);
    editor->checks->SetFocus();
    pump_events();
  }
  void press(int key) {
    wxUIActionSimulator().Char(key);
    pump_events(20);
  }

  wxFrame* frame = nullptr;
  MultiValueEditor* editor = nullptr;
  wxTextCtrl* after = nullptr;
  int changes = 0;
};

class MultiValueEditorTest : public ::testing::TestWithParam<Mode> {};

INSTANTIATE_TEST_SUITE_P(Modes, MultiValueEditorTest, ::testing::Values(Mode::Native, Mode::Text),
                         [](const auto& info) {
                           return info.param == Mode::Native ? "Native" : "Text";
                         });

// Tokens match choices regardless of case and split on any whitespace. Unknown tokens stay in the
// custom field in their order, duplicates included. E.g. "Recursesubdirs  foo ignoreversion foo"
// checks rows 0 and 1 and leaves "foo foo", read back as "ignoreversion recursesubdirs foo foo". A
// known token given twice ("TOUCH touch") checks its row once.
TEST_P(MultiValueEditorTest, ValuesComeBackInNormalForm) {
  struct Case {
    std::string value;
    std::vector<bool> checked;
    std::string custom;
    std::string read_back;
  };
  const Case cases[] = {
      {"Recursesubdirs  foo ignoreversion foo", {true, true, false}, "foo foo",
       "ignoreversion recursesubdirs foo foo"},
      {"\ttouch\n\nBar\r\nignoreversion ", {true, false, true}, "Bar", "ignoreversion touch Bar"},
      {"", {false, false, false}, "", ""},
      {" \t\n ", {false, false, false}, "", ""},
      {"TOUCH touch", {false, false, true}, "", "touch"},
      {"extra", {false, false, false}, "extra", "extra"},
      // A stray byte that is no UTF-8 stands as U+FFFD; the tokens around it stay.
      {"a \xff b touch", {false, false, true}, "a \uFFFD b", "touch a \uFFFD b"},
  };
  // Starting from a non-empty value proves that each SetValue replaces earlier state rather than
  // adding to it.
  EditorFixture fixture(GetParam(), FILE_CHOICES, "ignoreversion other");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    fixture.editor->SetValue(c.value);  // every row and the field are overwritten
    EXPECT_EQ(fixture.checked(), c.checked);
    EXPECT_EQ(fixture.editor->custom->GetValue().utf8_string(), c.custom);
    EXPECT_EQ(fixture.editor->GetValue(), c.read_back);
  }
  // Filling through SetValue must post no change event.
  pump_events();
  EXPECT_EQ(fixture.changes, 0);
}

TEST_P(MultiValueEditorTest, ConstructionShowsRowsNamesAndSelectsTheFirstRow) {
  EditorFixture fixture(GetParam(), FILE_CHOICES, "touch");
  MultiValueEditor* editor = fixture.editor;
  EXPECT_EQ(editor->native_checkboxes(), GetParam() == Mode::Native);
  EXPECT_EQ(editor->tokens, (std::vector<std::string>{"ignoreversion", "recursesubdirs", "touch"}));
  EXPECT_EQ(editor->readable[0], "Ignore file version information (ignoreversion)");
  if (GetParam() == Mode::Native) {
    EXPECT_EQ(editor->checks->GetItemText(0), "Ignore file version information (ignoreversion)");
    EXPECT_EQ(editor->checks->GetItemText(2), "Update the destination timestamp (touch)");
  } else {
    EXPECT_EQ(editor->checks->GetItemText(0),
              "Not checked: Ignore file version information (ignoreversion)");
    EXPECT_EQ(editor->checks->GetItemText(2), "Checked: Update the destination timestamp (touch)");
  }
  EXPECT_EQ(fixture.selected(), 0);
  EXPECT_EQ(fixture.changes, 0);
  EXPECT_EQ(editor->GetName(), "Flags");
  EXPECT_EQ(accessible_name(editor->checks), "Flags available choices");
  EXPECT_EQ(accessible_name(editor->custom), "Flags other or advanced values");
  EXPECT_TRUE(testing::all_focusable_widgets_named(fixture.frame));
}

// GetValue joins the checked tokens and the custom field without removing duplicates. Only
// ChangeValue re-parses, moving "touch" from the field onto its row.
TEST_P(MultiValueEditorTest, ATokenCheckedAndTypedIsReportedTwiceUntilReloaded) {
  EditorFixture fixture(GetParam());
  fixture.editor->SetValue("touch");
  fixture.editor->custom->ChangeValue("touch  x");
  EXPECT_EQ(fixture.editor->GetValue(), "touch touch x");
  fixture.editor->ChangeValue(fixture.editor->GetValue());
  EXPECT_EQ(fixture.checked(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(fixture.editor->custom->GetValue(), "x");
  EXPECT_EQ(fixture.editor->GetValue(), "touch x");
}

// Change count traced: Space on row 1 gives 1, Return on row 2 gives 2, Numpad Enter on row 0
// gives 3, Space on row 1 gives 4. The keys leave rows 0 and 2 checked.
TEST_P(MultiValueEditorTest, KeysMoveAndToggleWithOneChangeEventPerToggle) {
  EditorFixture fixture(GetParam());
  fixture.focus_list();
  ASSERT_TRUE(fixture.editor->checks->HasFocus() ||
              wxWindow::FindFocus() == fixture.editor->checks);

  fixture.press(WXK_UP);  // already on the first row
  EXPECT_EQ(fixture.selected(), 0);
  fixture.press(WXK_DOWN);
  EXPECT_EQ(fixture.selected(), 1);
  fixture.press(WXK_SPACE);
  EXPECT_EQ(fixture.checked(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(fixture.selected(), 1);
  EXPECT_EQ(fixture.changes, 1);

  fixture.press(WXK_END);
  EXPECT_EQ(fixture.selected(), 2);
  fixture.press(WXK_DOWN);  // already on the last row
  EXPECT_EQ(fixture.selected(), 2);
  fixture.press(WXK_RETURN);
  EXPECT_EQ(fixture.checked(), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(fixture.changes, 2);

  fixture.press(WXK_HOME);
  EXPECT_EQ(fixture.selected(), 0);
  fixture.press(WXK_NUMPAD_ENTER);
  fixture.press(WXK_UP);
  fixture.press(WXK_DOWN);
  fixture.press(WXK_SPACE);  // unchecks row 1 again
  EXPECT_EQ(fixture.checked(), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(fixture.changes, 4);
  EXPECT_EQ(fixture.editor->GetValue(), "ignoreversion touch");
  // The keys never left the list.
  EXPECT_EQ(wxWindow::FindFocus(), fixture.editor->checks);
  EXPECT_EQ(fixture.editor->custom->GetValue(), "");
}

#ifdef __WXGTK__

TEST_P(MultiValueEditorTest, AToggleReachesTheScreenReader) {
  EditorFixture fixture(GetParam(), FILE_CHOICES, "ignoreversion");
  fixture.focus_list();
  const bool native = GetParam() == Mode::Native;
  // In native mode the accessible reports the plain label and the real check state. In text mode
  // the state lives only in the prefix, and the accessible never reports a row as checked.
  auto expected = [&](int row, bool checked) {
    const std::string& readable = fixture.editor->readable[row];
    if (native) return std::make_pair(readable, checked);
    return std::make_pair((checked ? "Checked: " : "Not checked: ") + readable, false);
  };
  EXPECT_EQ(testing::read_row(fixture.editor->checks, 0), expected(0, true));
  EXPECT_EQ(testing::read_row(fixture.editor->checks, 1), expected(1, false));
  // Row 0 starts checked from "ignoreversion": Space unchecks it, Down moves to row 1, Space
  // checks row 1.
  fixture.press(WXK_SPACE);
  fixture.press(WXK_DOWN);
  fixture.press(WXK_SPACE);
  EXPECT_EQ(testing::read_row(fixture.editor->checks, 0), expected(0, false));
  EXPECT_EQ(testing::read_row(fixture.editor->checks, 1), expected(1, true));
  // SetValue must refresh what the accessible reads, not only the list's own data.
  fixture.editor->SetValue("touch");
  EXPECT_EQ(testing::read_row(fixture.editor->checks, 1), expected(1, false));
  EXPECT_EQ(testing::read_row(fixture.editor->checks, 2), expected(2, true));
}

#endif

#ifdef __WXGTK__

// Native mode only, as text mode has no check box column to click.
TEST(MultiValueEditorMouseTest, ClickingACheckBoxTogglesItAndPostsOneChange) {
  EditorFixture fixture(Mode::Native);
  testing::show_active(fixture.frame);
  ReportList* checks = fixture.editor->checks;
  // The check boxes are the list's first view column.
  const wxRect cell = checks->GetItemRect(checks->RowToItem(1), checks->GetColumn(0));
  ASSERT_FALSE(cell.IsEmpty());
  wxUIActionSimulator simulator;
  // The pointer goes to the middle of row 1's check box cell, converted from the list's main
  // window to screen coordinates.
  simulator.MouseMove(checks->GetMainWindow()->ClientToScreen(cell.GetPosition() +
                                                              wxPoint(cell.width / 2, cell.height / 2)));
  pump_events(10);
  simulator.MouseClick();
  pump_events(20);
  EXPECT_EQ(fixture.checked(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(fixture.changes, 1);
  EXPECT_EQ(fixture.editor->GetValue(), "recursesubdirs");
  // The clicked row is the one the list returns to.
  checks->Select(checks->GetFirstSelected(), false);
  fixture.after->SetFocus();
  pump_events();
  checks->SetFocus();
  pump_events();
  EXPECT_EQ(fixture.selected(), 1);
}

#endif

TEST_P(MultiValueEditorTest, FillingPostsNoChangeEvent) {
  EditorFixture fixture(GetParam());
  fixture.editor->SetValue("ignoreversion touch");
  // ChangeValue, like SetValue, must post no change event.
  fixture.editor->ChangeValue("recursesubdirs extra");
  fixture.editor->SetValue("");
  pump_events();
  EXPECT_EQ(fixture.changes, 0);
}

TEST_P(MultiValueEditorTest, TabWithoutASelectedRowRestoresTheLastRowAndLeaves) {
  EditorFixture fixture(GetParam());
  fixture.focus_list();
  fixture.press(WXK_END);
  // End leaves row 2 as the last row; deselecting it leaves no selection for Tab to keep.
  fixture.editor->checks->Select(2, false);
  ASSERT_EQ(fixture.selected(), -1);
  fixture.press(WXK_TAB);
  EXPECT_EQ(fixture.selected(), 2);
  // Tab goes from the list to the editor's custom field, not out of the editor.
  EXPECT_EQ(wxWindow::FindFocus(), fixture.editor->custom);
  EXPECT_EQ(fixture.changes, 0);
}

TEST_P(MultiValueEditorTest, ComingBackToTheListReturnsToTheLastRow) {
  EditorFixture fixture(GetParam());
  fixture.focus_list();
  fixture.press(WXK_DOWN);
  // With nothing selected when focus leaves, focus returning still selects the last row reached,
  // here row 1.
  fixture.editor->checks->Select(1, false);
  fixture.after->SetFocus();
  pump_events();
  fixture.editor->checks->SetFocus();
  pump_events();
  EXPECT_EQ(fixture.selected(), 1);
}

TEST_P(MultiValueEditorTest, OneRowAndEmptyLists) {
  {
    EditorFixture one(GetParam(), {{"touch", "Update the destination timestamp"}});
    one.focus_list();
    // With a single row, every navigation key keeps row 0 selected and toggles nothing.
    for (int key : {WXK_UP, WXK_DOWN, WXK_HOME, WXK_END}) {
      one.press(key);
      EXPECT_EQ(one.selected(), 0) << key;
    }
    EXPECT_EQ(one.changes, 0);
  }
  {
    // With no choices there is no row to select, and the keys change nothing. The value "a b" then
    // lives wholly in the custom field.
    EditorFixture none(GetParam(), {}, "a b");
    EXPECT_EQ(none.selected(), -1);
    none.focus_list();
    for (int key : {WXK_SPACE, WXK_RETURN, WXK_DOWN, WXK_END}) none.press(key);
    EXPECT_EQ(none.editor->checks->GetItemCount(), 0);
    EXPECT_EQ(none.changes, 0);
    EXPECT_EQ(none.editor->GetValue(), "a b");
  }
}

}  // namespace
}  // namespace vellumark
