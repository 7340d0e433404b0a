#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "gui_harness.h"
#include "orca_listen.h"
#include "list_cells.h"
#include "ui/accessibility.h"
#include "ui/dialogs.h"
#include "ui/text_size.h"

namespace vellumark {
namespace {

using testing::accessible_name;
using testing::Heard;
using testing::pump_events;

using Row = std::array<std::string, 3>;  // Name, Value or expression, Visibility

void click(wxWindow* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

struct MessageBox {
  wxString message, caption;
  long style = 0;
};

// Answers the dialogs the editor opens, inside their own modal loops: a message box is
// recorded and closed with OK; the constant dialog is handed to `on_define_dialog` (which
// fills it and presses OK or Cancel from within its modal loop).
class DialogAnswers : public wxModalDialogHook {
 public:
  DialogAnswers() { Register(); }
  ~DialogAnswers() override { Unregister(); }
  int Enter(wxDialog* dialog) override {
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
      boxes.push_back({box->GetMessage(), box->GetCaption(), box->GetMessageDialogStyle()});
      return wxID_OK;
    }
    if (auto* define = dynamic_cast<ScriptDefineDialog*>(dialog)) {
      ++define_dialogs;
      define->CallAfter([this, define] {
        focus_at_start = wxWindow::FindFocus();
        shown = define->get_value();
        shown_visibility = define->scope->GetStringSelection();
        if (on_define_dialog) on_define_dialog(define);
      });
    }
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

  std::function<void(ScriptDefineDialog*)> on_define_dialog;
  std::vector<MessageBox> boxes;
  int define_dialogs = 0;
  wxWindow* focus_at_start = nullptr;
  testing::AllowModalDialogs allow;
  ParsedDefine shown;
  wxString shown_visibility;
};

// Fills the constant dialog and presses OK.
std::function<void(ScriptDefineDialog*)> enter(const std::string& name, const std::string& value,
                                               int visibility = 0) {
  return [=](ScriptDefineDialog* dialog) {
    dialog->name->ChangeValue(wxString::FromUTF8(name));
    dialog->value->ChangeValue(wxString::FromUTF8(value));
    dialog->scope->SetSelection(visibility);
    click(dialog->FindWindow(wxID_OK));
  };
}

class ScriptDefinesEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Advanced");
    auto* panel = new wxPanel(frame);
    editor = new ScriptDefinesEditor(panel);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(editor, 1, wxEXPAND);
    panel->SetSizer(sizer);
    frame->SetSize(900, 500);
    frame->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
      if (event.GetEventObject() == editor) ++changes;
    });
    pump_events();
  }
  void TearDown() override {
    frame->Destroy();
    pump_events();
  }

  std::vector<Row> rows() const {
    std::vector<Row> result;
    for (long row = 0; row < editor->list->GetItemCount(); ++row)
      result.push_back({editor->list->GetItemText(row, 0).utf8_string(),
                        editor->list->GetItemText(row, 1).utf8_string(),
                        editor->list->GetItemText(row, 2).utf8_string()});
    return result;
  }
  long selected() const { return editor->list->GetFirstSelected(); }
  wxWindow* button(const char* name) const {
    for (wxWindow* child : editor->GetChildren())
      if (child->GetName() == name) return child;
    return nullptr;
  }
  // Runs a command of the editor and lets its posted events arrive.
  void run(const char* button_name) {
    click(button(button_name));
    pump_events();
  }
  void press_in_list(int key) {
    testing::show_active(frame);
    editor->list->SetFocus();
    pump_events();
    wxUIActionSimulator().Char(key);
    pump_events(20);
  }

  wxFrame* frame = nullptr;
  ScriptDefinesEditor* editor = nullptr;
  int changes = 0;
};

TEST_F(ScriptDefinesEditorTest, TextBecomesRowsAndComesBackNormalised) {
  struct Case {
    std::string text;
    std::vector<Row> rows;
    std::string value;
  };
  const Case cases[] = {
      {"#define AppVer \"1.0\"\n\n; note for later\r\n  #DEFINE  Public  Build  7  ",
       {{"AppVer", "\"1.0\"", "Default"},
        {"Preserved raw line", "; note for later", ""},
        {"Build", "7", "public"}},
       "#define AppVer \"1.0\"\n; note for later\n#define public Build 7"},
      {"", {}, ""},
      {" \n\t\n", {}, ""},
      // The first constant of a name wins, whatever the letter case; both stay listed.
      {"#define Version 1\n#define private VERSION 2",
       {{"Version", "1", "Default"}, {"VERSION", "2", "private"}},
       "#define Version 1"},
      // A raw line keeps its leading blanks and loses its trailing ones.
      {"   #ifdef DEBUG   \n#define X\n#endif",
       {{"Preserved raw line", "   #ifdef DEBUG", ""},
        {"X", "", "Default"},
        {"Preserved raw line", "#endif", ""}},
       "   #ifdef DEBUG\n#define X\n#endif"},
      // A macro with parameters and array elements stay as written: a blank after the name, or
      // dropping the later elements of one name, would change what the script defines.
      {"#define Get(URL) Fetch(URL)\n#define Files[0] \"a\"\n#define Files[1] \"b\"",
       {{"Preserved raw line", "#define Get(URL) Fetch(URL)", ""},
        {"Preserved raw line", "#define Files[0] \"a\"", ""},
        {"Preserved raw line", "#define Files[1] \"b\"", ""}},
       "#define Get(URL) Fetch(URL)\n#define Files[0] \"a\"\n#define Files[1] \"b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    editor->SetValue(c.text);
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(selected(), c.rows.empty() ? -1 : 0);
    EXPECT_EQ(editor->GetValue(), c.value);
  }
  editor->ChangeValue("#define A 1");
  EXPECT_EQ(rows(), (std::vector<Row>{{"A", "1", "Default"}}));
  pump_events();
  EXPECT_EQ(changes, 0);  // filling is silent
}

TEST_F(ScriptDefinesEditorTest, PanelListAndButtonsAreNamed) {
  EXPECT_EQ(editor->GetName(), "Script constants");
  EXPECT_EQ(accessible_name(editor->list), "Script constants list");
  EXPECT_EQ(editor->list->column_count(), 3);
  EXPECT_EQ(editor->list->GetColumnWidth(1), 390);
  EXPECT_GE(editor->list->GetSize().GetHeight(), 170);
  for (const char* name : {"Add script constant", "Edit script constant", "Remove script constant"})
    EXPECT_NE(button(name), nullptr) << name;
  EXPECT_EQ(button("Add script constant")->GetLabel(), "Add");
  EXPECT_TRUE(testing::all_focusable_widgets_named(frame));
}

TEST_F(ScriptDefinesEditorTest, RemoveTakesTheSelectedRowAndSelectsItsSuccessor) {
  editor->SetValue("#define A 1\n; raw\n#define C 3");
  editor->list->Select(2);
  run("Remove script constant");
  EXPECT_EQ(rows().size(), 2u);
  EXPECT_EQ(selected(), 1);  // the new last row
  editor->list->Select(0);
  run("Remove script constant");
  EXPECT_EQ(rows(), (std::vector<Row>{{"Preserved raw line", "; raw", ""}}));
  EXPECT_EQ(selected(), 0);
  EXPECT_EQ(changes, 2);

  press_in_list(WXK_DELETE);  // raw lines go too, without asking
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(editor->GetValue(), "");
  EXPECT_EQ(changes, 3);

  // Nothing selected: Remove and Delete do nothing.
  editor->SetValue("#define A 1");
  editor->list->Select(0, false);
  run("Remove script constant");
  press_in_list(WXK_DELETE);
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_EQ(changes, 3);
}

TEST_F(ScriptDefinesEditorTest, EnterEditsAConstantAndExplainsARawLine) {
  DialogAnswers answers;
  editor->SetValue("; raw\n#define public Build 7\n#define Other 1");
  editor->list->Select(1);
  answers.on_define_dialog = enter("Build", "8", 3);
  press_in_list(WXK_RETURN);
  EXPECT_EQ(answers.define_dialogs, 1);  // Enter does not also activate the row
  EXPECT_EQ(answers.shown, (ParsedDefine{"public", "Build", "7"}));
  EXPECT_EQ(answers.shown_visibility, "Public");
  EXPECT_EQ(rows()[1], (Row{"Build", "8", "private"}));
  EXPECT_EQ(selected(), 1);
#ifdef __WXGTK__
  // A screen reader hears the new row, not the old one.
  EXPECT_EQ(testing::read_row(editor->list, 1).first, "Build|8|private");
  EXPECT_EQ(testing::read_row(editor->list, 0).first, "Preserved raw line|; raw");
#endif
  EXPECT_EQ(editor->GetValue(), "; raw\n#define private Build 8\n#define Other 1");
  EXPECT_EQ(changes, 1);

  editor->list->Select(0);
  press_in_list(WXK_RETURN);
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_EQ(answers.boxes[0].message,
            "This is an unstructured preserved line. Remove it and add a structured constant if "
            "you want to replace it.");
  EXPECT_EQ(answers.boxes[0].caption, "Preserved line");
  EXPECT_TRUE(answers.boxes[0].style & wxICON_INFORMATION);
  EXPECT_EQ(answers.define_dialogs, 1);
  EXPECT_EQ(changes, 1);
}

TEST_F(ScriptDefinesEditorTest, EditThatChangesNothingOrIsCancelledLeavesTheEntry) {
  DialogAnswers answers;
  editor->SetValue("#define A 1\n#define B 2");
  editor->list->Select(1);
  answers.on_define_dialog = [](ScriptDefineDialog* dialog) {
    dialog->value->ChangeValue("99");
    click(dialog->FindWindow(wxID_CANCEL));
  };
  run("Edit script constant");
  answers.on_define_dialog = enter("B", " 2 ");  // OK with the same constant
  run("Edit script constant");
  // A double click activates the row, which edits it too.
  wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, editor->list->GetId());
  activated.SetEventObject(editor->list);
  activated.m_itemIndex = 1;
  answers.on_define_dialog = enter("B", "", 0);
  editor->list->GetEventHandler()->ProcessEvent(activated);
  pump_events();
  EXPECT_EQ(answers.define_dialogs, 3);
  EXPECT_EQ(editor->GetValue(), "#define A 1\n#define B");
  EXPECT_EQ(changes, 1);
}

TEST_F(ScriptDefinesEditorTest, AddAppendsATrimmedConstantAndSelectsIt) {
  DialogAnswers answers;
  editor->SetValue("#define A 1");
  answers.on_define_dialog = enter("  AppVer \t", "  \"1.0\" ", 1);
  run("Add script constant");
  EXPECT_EQ(answers.shown, (ParsedDefine{"", "", ""}));
  EXPECT_EQ(answers.shown_visibility, "Default");
  EXPECT_EQ(rows().back(), (Row{"AppVer", "\"1.0\"", "public"}));
  EXPECT_EQ(selected(), 1);
  answers.on_define_dialog = enter("Größe", "GetDateTimeString('yyyy', '', '')");
  run("Add script constant");
  EXPECT_EQ(editor->GetValue(),
            "#define A 1\n#define public AppVer \"1.0\"\n"
            "#define Größe GetDateTimeString('yyyy', '', '')");
  EXPECT_EQ(selected(), 2);
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(answers.boxes.empty());
}

TEST_F(ScriptDefinesEditorTest, NamesThatWouldNotReadBackAreRefused) {
  DialogAnswers answers;
  editor->SetValue("#define A 1");
  // The visibility words cannot name a constant: "#define public 1" does not compile, and
  // "#define private Build 2" would define Build.
  const std::string refused[] = {"",         "   ",     "My App", "1abc",   "X(a)",
                                 "App-Name", "#define", "public", "Private", "PROTECTED"};
  for (const std::string& name : refused) {
    answers.on_define_dialog = enter(name, "1");
    run("Add script constant");
    editor->list->Select(0);
    run("Edit script constant");
  }
  ASSERT_EQ(answers.boxes.size(), 2 * std::size(refused));
  for (std::size_t i = 0; i < answers.boxes.size(); ++i) {
    SCOPED_TRACE(refused[i / 2]);
    const MessageBox& box = answers.boxes[i];
    EXPECT_EQ(box.caption, "Script constant");
    EXPECT_TRUE(box.style & wxICON_WARNING);
    if (i < 4)
      EXPECT_EQ(box.message, "Enter a constant name.");
    else
      EXPECT_EQ(box.message,
                "A constant name starts with a letter or an underscore, followed by letters, "
                "digits or underscores, and is not public, protected or private.");
  }
  EXPECT_EQ(editor->GetValue(), "#define A 1");
  EXPECT_EQ(changes, 0);
}

TEST_F(ScriptDefinesEditorTest, ConstantDialogShowsItsFieldsAndStartsInTheName) {
  DialogAnswers answers;
  editor->SetValue("#define private Build 7");
  editor->list->Select(0);
  bool named = false;
  wxWindow* name_field = nullptr;
  answers.on_define_dialog = [&](ScriptDefineDialog* dialog) {
    name_field = dialog->name;
    named = testing::all_focusable_widgets_named(dialog);
    EXPECT_EQ(dialog->GetTitle(), "Script constant");
    EXPECT_EQ(dialog->GetName(), "Script constant");
    EXPECT_EQ(accessible_name(dialog->name), "Constant name");
    EXPECT_EQ(accessible_name(dialog->value), "Constant value or expression");
    EXPECT_EQ(accessible_name(dialog->scope), "Constant visibility");
    click(dialog->FindWindow(wxID_CANCEL));
  };
  run("Edit script constant");
  EXPECT_TRUE(named);
  EXPECT_EQ(answers.shown, (ParsedDefine{"private", "Build", "7"}));
  EXPECT_EQ(answers.shown_visibility, "Private");
  EXPECT_EQ(answers.focus_at_start, name_field);
}

TEST(ScriptDefineDialogTest, VisibilityFollowsTheScopeAndValuesComeBackTrimmed) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "Default"},        {"public", "Public"},    {"PUBLIC", "Public"},
      {"Protected", "Protected"}, {"private", "Private"}, {" public", "Default"},
      {"global", "Default"}};
  for (const auto& [scope, visibility] : cases) {
    ScriptDefineDialog dialog(nullptr, scope, "  Name ", "\t\"1.0\"  ");
    EXPECT_EQ(dialog.scope->GetStringSelection(), visibility) << scope;
    const ParsedDefine value = dialog.get_value();
    EXPECT_EQ(value.name, "Name");
    EXPECT_EQ(value.value, "\"1.0\"");
  }
  ScriptDefineDialog dialog(nullptr, "public");
  // As wide as designed at the text size it shows, as high as its fields and buttons.
  EXPECT_EQ(dialog.GetSize().x, scaled_to_text(&dialog, 560));
  EXPECT_EQ(dialog.get_value(), (ParsedDefine{"public", "", ""}));
  dialog.scope->SetSelection(wxNOT_FOUND);
  EXPECT_EQ(dialog.get_value().scope, "");
}

// Tab into a filled field of the constant's dialog selects its text, so that typing replaces it.
TEST(ScriptDefineDialogTest, TabIntoAFilledFieldSelectsItsText) {
  ScriptDefineDialog dialog(nullptr, "public", "AppVer", "\"1.0\"");
  testing::show_active(&dialog);
  testing::pump_events(10);
  EXPECT_EQ(testing::tab_into_and_type(dialog.value, "Q"), "Q");
  EXPECT_EQ(testing::tab_into_and_type(dialog.name, "Q", /*backward=*/true), "Q");
  dialog.Hide();
}

// The editor as a screen reader meets it.
VELLUMARK_ATSPI_WINDOW(script_constants) {
  ScriptDefinesEditor* editor = nullptr;
  wxFrame* frame = testing::frame_holding(
      "Script constants test",
      [&editor](wxWindow* parent) {
        return editor = new ScriptDefinesEditor(
                   parent, "#define AppVer \"1.0\"\n; note\n#define public Build 7");
      },
      wxSize(900, 500));
  // The list has the focus once the window is active, as the program's windows give theirs.
  focus_once_active(frame, [editor] { editor->list->SetFocus(); });
  return frame;
}

TEST(ScriptDefinesEditorAtspiTest, AScreenReaderHearsTheListAndItsButtons) {
  const testing::AtspiDump dump = testing::atspi_dump("script_constants", "Script constants test");
  VELLUMARK_REQUIRE_ATSPI(dump);
  ASSERT_EQ(dump.exit_code, 0) << dump.errors << dump.tree;
  const std::string& tree = dump.tree;
  for (const char* part :
       {"[panel] 'Script constants'", "'Script constants help'", "[table] 'Script constants list'",
        "[table column header] 'Name'", "[table column header] 'Value or expression'",
        "[table column header] 'Visibility'", "[table cell] 'AppVer'",
        "[table cell] '\"1.0\"'", "[table cell] 'Default'", "[table cell] 'Preserved raw line'",
        "[table cell] '; note'", "[table cell] 'Build'", "[table cell] 'public'",
        "[push button] 'Add script constant'", "[push button] 'Edit script constant'",
        "[push button] 'Remove script constant'"})
    EXPECT_NE(tree.find(part), std::string::npos) << part << "\n" << tree;
  // The first row is selected.
  const std::size_t first = tree.find("[table cell] 'AppVer'");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(tree.substr(first, tree.find('\n', first) - first).find("SELECTED"), std::string::npos)
      << tree;
}

// ---------------------------------------------------------------------------------------------
// What the screen reader says, as a user hears it while moving through with the keyboard.

// The name is left empty: the dialog opens on an empty field, as Add opens it.
VELLUMARK_ATSPI_WINDOW(script_constant_dialog) {
  return new ScriptDefineDialog(nullptr, "public", "", "\"1.0\"");
}

const char* const VALUE_HELP =
    "For text values include the quotes, for example \"1.0\". Expressions such as "
    "GetDateTimeString(...) can also be used.";

// Opening, the dialog is announced as a dialog with its help read out; each field is heard by
// its name (not by the caption above it) and its value, once round and again.
TEST(ScriptDefineDialogOrca, EachFieldIsHeardByItsNameWithItsValueAndTheHelpByItsText) {
  const std::vector<Heard> steps = {
      {"", {std::string("Script constant dialog ") + VALUE_HELP, "Constant name text"}},
      {"Tab", {"Constant value or expression text", "\"1.0\""}},
      {"Tab", {"Constant visibility combo box", "Public"}},
      // GTK orders the standard buttons Cancel, OK.
      {"Tab", {"Cancel push button"}},
      {"Tab", {"OK push button"}},
      {"Tab", {"Constant name text"}},
      {"Tab", {"Constant value or expression text", "\"1.0\""}},
  };
  const testing::OrcaTranscript heard =
      testing::orca_listen("script_constant_dialog", "Script constant", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(
      testing::heard_as_expected(heard, steps, {"Name:", "Visibility:", "frame", "dialog dialog"}));
}

// The editor's help is heard by its text as the focus enters its panel; the rows are heard by
// their cells; Enter opens the constant's dialog and Add an empty one, each announced as a
// dialog with its help, and Escape brings the focus back to where it was.
TEST(ScriptDefinesEditorOrca, TheListItsButtonsAndTheEditDialogAreHeardByTheirNames) {
  const std::vector<Heard> steps = {
      // The window by its title as it becomes active, then the list it gives the focus to. The
      // help labels the editor's panel: Orca reads it with the panel, once, and leaves out the
      // panel's name, whose words the help holds.
      {"",
       {"Script constants test frame", "Script constants are compile-time values used by expressions such as {#MyAppName}. "
        "They are written before [Setup]. panel",
        "Script constants list", "table with 3 rows 3 columns", "AppVer", "\"1.0\"", "Default"}},
      {"Down", {"Preserved raw line"}},
      {"Down", {"Build", "7", "public"}},
      {"Return",
       {std::string("Script constant dialog ") + VALUE_HELP, "Constant name text",
        "Build"}},
      {"Escape", {"Script constants list", "Build"}},
      {"Tab", {"Add script constant push button"}},
      {"space", {std::string("Script constant dialog ") + VALUE_HELP, "Constant name text"}},
      {"Escape", {"Add script constant push button"}},
      {"Tab", {"Edit script constant push button"}},
      {"Tab", {"Remove script constant push button"}},
  };
  const testing::OrcaTranscript heard =
      testing::orca_listen("script_constants", "Script constants test", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(testing::heard_as_expected(heard, steps,
                                         {"Script constants help", "Name:", "dialog dialog"}));
}

}  // namespace
}  // namespace vellumark
