// The entry list pages and the Cleanup page: their controls, the commands behind their buttons
// and the rows their lists show, read as a screen reader reads them.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <source_location>
#include <nlohmann/json.hpp>

#include "app_fixture.h"
#include "../ui/list_cells.h"
#include "platform/text.h"
#include "ui/accessibility.h"

namespace vellumark {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Answers every entry editor opened while it lives: `answer` runs inside the editor's modal
// loop, once the editor is up, and must close it (confirm or cancel).
class EditorAnswer : public wxModalDialogHook {
 public:
  // Register() adds the hook to wxWidgets' global list of modal dialog hooks, so every ShowModal
  // call made while this object lives passes through Enter below. The destructor unregisters it,
  // which is why each scenario wraps one in a block: the answer applies only to the presses made
  // inside that block.
  explicit EditorAnswer(std::function<void(DataclassDialogBase&)> answer)
      : answer_(std::move(answer)) {
    Register();
  }
  ~EditorAnswer() override { Unregister(); }
  // Called by wxWidgets just before a dialog enters its modal loop. Dialogs that are not
  // DataclassDialogBase editors are shown with no answer and no recorded title, so a test that
  // expects an editor sees an empty `titles`.
  int Enter(wxDialog* dialog) override {
    if (auto* editor = dynamic_cast<DataclassDialogBase*>(dialog)) {
      titles.push_back(editor->GetTitle().utf8_string());
      // CallAfter queues the lambda on the event loop that will be running, which is the editor's
      // own modal loop. So `answer` runs only after ShowModal has started, and pumping events
      // first lets the editor finish laying itself out before the answer touches its controls.
      editor->CallAfter([this, editor] {
        testing::pump_events();
        answer_(*editor);
      });
    }
    // wxID_NONE tells wxWidgets to show the dialog as usual; any other value would skip the dialog
    // and return that value from ShowModal.
    return wxID_NONE;
  }
  // Nothing to undo when a dialog leaves its modal loop; all the work happens in Enter and in the
  // queued answer.
  void Exit(wxDialog*) override {}

  std::vector<std::string> titles;  // of the editors opened, in order

 private:
  // Members are built before the constructor body calls Register() and destroyed after the
  // destructor body calls Unregister(), so this member lives the whole time the hook is
  // registered.
  testing::AllowModalDialogs allow_;
  std::function<void(DataclassDialogBase&)> answer_;
};

// Precondition: the field's control is a wxTextEntry (a text box or a combo box); the value comes
// back as UTF-8 so it compares directly with std::string literals.
std::string text_of(DataclassDialogBase& editor, const std::string& field) {
  return dynamic_cast<wxTextEntry*>(editor.control(field))->GetValue().utf8_string();
}

// Types `value` into a field of the editor and confirms, or cancels.
void fill_and_confirm(DataclassDialogBase& editor, const std::string& field,
                      const std::string& value) {
  // SetValue replaces the whole text, and the OK click then goes through the editor's own confirm
  // path, as a user's click would.
  dynamic_cast<wxTextEntry*>(editor.control(field))->SetValue(wxString::FromUTF8(value));
  testing::click(editor.FindWindow(wxID_OK));
}
// The field is changed before cancelling, so a test that sees the entry unchanged proves the
// cancel threw the change away rather than that nothing was typed.
void fill_and_cancel(DataclassDialogBase& editor, const std::string& field) {
  dynamic_cast<wxTextEntry*>(editor.control(field))->SetValue("changed, then cancelled");
  testing::click(editor.FindWindow(wxID_CANCEL));
}

// Depth-first search that checks the window itself before its children, in child order. It returns
// the first window whose name matches, or nullptr when none does, so two windows with the same
// name would hide the later one.
wxWindow* named(wxWindow* root, const wxString& name) {
  if (root->GetName() == name) return root;
  for (wxWindow* child : root->GetChildren())
    if (wxWindow* found = named(child, name)) return found;
  return nullptr;
}

// Presses a button: the focus goes to it, then it is pressed, with Space as the user does or
// (quicker, for the many presses of a long scenario) with the event a press sends.
void press_button(wxWindow* button, bool with_space = false) {
  // ASSERT_TRUE inside a void helper only returns from the helper; the calling test goes on,
  // marked failed.
  ASSERT_TRUE(button);
  // Focus is moved first and pumped so the key or click reaches a focused button, and so tests can
  // then check where the focus ends up after the command.
  button->SetFocus();
  testing::pump_events();
  if (with_space) {
    // Space is the key a focused wxButton answers to, so this path goes through the native button
    // handling rather than a synthesized event.
    testing::press(WXK_SPACE);
  } else {
    testing::click(button);
    testing::pump_events();
  }
}

class EntryListTest : public testing::SharedMainFrameTest {
 protected:
  // The main frame is shared by every test in the fixture, so each test restores it: Advanced mode
  // (all pages shown), an empty new Project, lists redrawn from it, the change mark cleared after
  // the redraw, and the spoken text cleared.
  void SetUp() override {
    frame->_apply_interface_mode("Advanced", false);
    frame->project = Project();
    frame->_refresh_lists();
    frame->dirty = false;
    sandbox->clear_spoken();
  }
  // The control of the window named `name` (a button, by its accessible name).
  wxWindow* button(const std::string& name) { return named(frame, wxString::FromUTF8(name)); }
  // Field `field` of every entry of the project list `list`, as the project file holds it.
  std::vector<std::string> project_values(const std::string& list, const std::string& field) {
    // Reads through the project's serialised form rather than its C++ members, so the values are
    // the ones a saved file would hold.
    std::vector<std::string> values;
    // ordered_json keeps keys in insertion order; `project[list]` must be an array of objects
    // whose `field` is a string, because the conversion to std::string throws otherwise.
    const nlohmann::ordered_json project = frame->project.to_dict();
    for (const auto& entry : project[list]) values.push_back(entry[field]);
    return values;
  }
};

// ---- The nine list pages ----

struct PageCase {
  const char* name;
  // A pointer to a MainFrame member, read as `frame->*list`, so one table row names the list
  // control without holding a frame.
  ReportList* MainFrame::*list;
  const char* subject;     // the page name in the buttons' names
  const char* title;       // the word in the editor's titles
  const char* project_list;
  const char* first_field;  // the record's first field, which the first column shows
  const char* first_caption;
  // Pairs of column title and width in pixels, in the order the list shows them.
  std::vector<std::pair<const char*, int>> columns;
  std::vector<std::string> rest;  // the cells after the first of a new entry's row
  std::map<std::string, std::string> file_fields;  // field: browse mode
  // Compared with the keys of the editor's `choices` map, which std::map yields in sorted order.
  // That is why Registry lists "root" before "value_type".
  std::vector<std::string> fields_with_choices;
};

// One case per list page. `rest` holds the default cells of a new entry, so a row is the first
// field followed by `rest`: for Files, a new entry named "alpha" reads "alpha", "{app}", "Do not
// sign", "ignoreversion", which is four cells for four columns.
const PageCase PAGES[] = {
    {"Files", &MainFrame::files_list, "files", "File", "files", "source",
     "Source file or folder",
     {{"Source", 330}, {"Destination", 160}, {"Code signing", 190}, {"Flags", 200}},
     {"{app}", "Do not sign", "ignoreversion"}, {{"source", "file_or_dir"}}, {"sign_mode"}},
    {"Shortcuts", &MainFrame::shortcuts_list, "shortcuts", "Shortcut", "shortcuts", "name",
     "Shortcut name", {{"Name", 250}, {"Location", 190}, {"Target", 320}},
     {"{autoprograms}", "{app}\\MyProgram.exe"}, {{"icon_filename", "file"}}, {}},
    {"Types", &MainFrame::types_list, "types", "Type", "types", "name", "Name",
     {{"Name", 180}, {"Description", 380}, {"Flags", 200}}, {"", ""}, {}, {}},
    {"Components", &MainFrame::components_list, "components", "Component", "components", "name",
     "Name", {{"Name", 180}, {"Description", 380}, {"Types", 200}}, {"", ""}, {}, {}},
    {"Tasks", &MainFrame::tasks_list, "tasks", "Task", "tasks", "name", "Name",
     {{"Name", 180}, {"Description", 300}, {"Group description", 260}, {"Flags", 180}},
     {"", "", ""}, {}, {}},
    {"Registry", &MainFrame::registry_list, "registry", "Registry", "registry", "root", "Root",
     {{"Root", 100}, {"Subkey", 330}, {"Name", 180}, {"Data", 260}}, {"", "", ""}, {},
     {"root", "value_type"}},
    {"Run", &MainFrame::run_list, "run", "Run", "run", "filename", "Program",
     {{"Program", 320}, {"Parameters", 260}, {"Flags", 220}}, {"", ""}, {{"filename", "file"}},
     {}},
    {"Uninstall Run", &MainFrame::uninstall_run_list, "uninstall run", "Uninstall Run",
     "uninstall_run", "filename", "Program",
     {{"Program", 320}, {"Parameters", 260}, {"Flags", 220}}, {"", ""}, {{"filename", "file"}},
     {}},
    {"Languages", &MainFrame::languages_list, "languages", "Language", "languages", "name",
     "Language name", {{"Name", 180}, {"Messages file", 360}, {"Licence", 250}},
     {"compiler:Default.isl", ""},
     {{"messages_file", "file"},
      {"license_file", "file"},
      {"info_before_file", "file"},
      {"info_after_file", "file"}},
     {}},
};

// In the buttons' left-to-right order. A button's name is the verb, the page's subject and "
// entry", for example "Move up uninstall run entry".
const char* const VERBS[] = {"Add", "Edit", "Duplicate", "Remove", "Move up", "Move down"};

// Runs each test below once per PageCase in PAGES, with GetParam() returning the current page.
class EntryPageTest : public EntryListTest, public ::testing::WithParamInterface<PageCase> {
 protected:
  void SetUp() override {
    EntryListTest::SetUp();
    // Selecting the page's category shows its panel; if it fails, ASSERT stops SetUp and the test
    // body is skipped.
    ASSERT_TRUE(frame->_select_category(GetParam().name));
    testing::pump_events();
  }
  ReportList* list() { return frame->*GetParam().list; }
  // Finds the button by its accessible name, so a renamed button makes the lookup return nullptr
  // and press_button's assertion fail.
  wxWindow* command(const std::string& verb) {
    return button(verb + " " + GetParam().subject + " entry");
  }
  // The project list (by its records' first field), the rows a screen reader reads and the
  // selected row agree with what the test expects.
  void expect_list(const std::vector<std::string>& firsts, std::optional<int> selected,
                   std::source_location step = std::source_location::current()) {
    // The defaulted source_location is filled in at the call site, so a failed check names the
    // line of the step that called expect_list rather than this helper.
    SCOPED_TRACE(::testing::Message() << "the step checked on line " << step.line());
    const PageCase& page = GetParam();
    EXPECT_EQ(project_values(page.project_list, page.first_field), firsts);
    // Every entry in these scenarios differs from a new entry only in its first field, so each
    // expected row is that field followed by the page's default cells.
    Rows rows;
    for (const auto& first : firsts) {
      rows.push_back({first});
      rows.back().insert(rows.back().end(), page.rest.begin(), page.rest.end());
    }
    EXPECT_EQ(testing::read_rows(list()), rows);
    const std::vector<int> none;
    // Single selection: the selected rows are exactly the one expected row, or none.
    EXPECT_EQ(testing::selected_rows(list()), selected ? std::vector<int>{*selected} : none);
    // GetFirstSelected gives -1 when nothing is selected.
    EXPECT_EQ(list()->GetFirstSelected(), selected.value_or(-1));
    // The keyboard and a screen reader go on from the selected row, or from the first.
    EXPECT_EQ(list()->GetFocusedItem(), selected.value_or(firsts.empty() ? -1 : 0));
  }
  // What was spoken since the last call, and whether the project is marked changed, both
  // cleared for the next step.
  using Outcome = std::pair<std::vector<std::string>, bool>;
  // Taking the outcome also resets it, so each step's comparison covers only what that step said
  // and changed.
  Outcome outcome() {
    Outcome result{sandbox->spoken(), frame->dirty};
    sandbox->clear_spoken();
    frame->dirty = false;
    return result;
  }
  // Nothing spoken and the project not marked changed.
  const Outcome unchanged{{}, false};
  // Exactly one spoken phrase; a second phrase or none fails the comparison.
  static Outcome said(const std::string& phrase, bool changed) { return {{phrase}, changed}; }
};

TEST_P(EntryPageTest, TheListAndItsButtonsInKeyboardOrder) {
  const PageCase& page = GetParam();
  wxWindow* panel = frame->pages.at(page.name);
  ReportList* shown = list();
  ASSERT_TRUE(shown);
  // `_list_for` must map the page name to the same control the page shows, since commands find
  // their list through it.
  EXPECT_EQ(shown, frame->_list_for(page.name));
  EXPECT_EQ(shown->GetName(), std::string(page.name) + " entries");
  EXPECT_EQ(testing::accessible_name(shown), std::string(page.name) + " entries");
  // Builds title and width pairs so a wrong width is reported next to its column's title.
  std::vector<std::pair<std::string, int>> columns;
  const std::vector<std::string> titles = testing::column_titles(shown);
  for (size_t k = 0; k < titles.size(); ++k)
    columns.emplace_back(titles[k], shown->GetColumnWidth(static_cast<int>(k)));
  EXPECT_EQ(columns, (std::vector<std::pair<std::string, int>>(page.columns.begin(),
                                                                page.columns.end())));
  // The page holds the list, then the six buttons from left to right, and nothing else.
  std::vector<std::pair<wxString, wxString>> children;
  // wxWidgets gives Tab order by child order, so comparing the children in order checks both what
  // the page holds and the keyboard order.
  for (wxWindow* child : panel->GetChildren())
    children.emplace_back(child->GetLabel(), child->GetName());
  std::vector<std::pair<wxString, wxString>> expected = {{shown->GetLabel(), shown->GetName()}};
  // The two buttons that open an editor end in "...", and the other four act at once.
  const char* const labels[] = {"Add...", "Edit...", "Duplicate", "Remove", "Move up",
                                "Move down"};
  for (size_t i = 0; i < std::size(VERBS); ++i)
    expected.emplace_back(labels[i], std::string(VERBS[i]) + " " + page.subject + " entry");
  EXPECT_EQ(children, expected);
  EXPECT_TRUE(testing::all_focusable_widgets_named(panel));
}

// Every command, with keys and button presses, on a list that starts as a new project has it:
// the project list, the rows read through the accessible and the selected row after each.
TEST_P(EntryPageTest, EveryCommandOnTheProjectAndTheRowsRead) {
  // The scenario runs the same steps on every page, so it relies on `rest` matching the defaults
  // of a new entry.
  const PageCase& page = GetParam();
  const std::string first = page.first_field;
  std::vector<std::string> entries = project_values(page.project_list, first);
  // Rows added by the test start at index n, which is 1 on the Languages page because of its one
  // default entry.
  const int n = static_cast<int>(entries.size());  // a new project has one language
  // Expected lists are the entries already present followed by the test's own, in that order.
  auto with = [&](std::initializer_list<std::string> more) {
    std::vector<std::string> all = entries;
    all.insert(all.end(), more);
    return all;
  };

  {
    // The first Add also checks how the editor is set up: its name, the caption of the first
    // field, the fields with a browse mode and the fields with choices.
    EditorAnswer editor([&](DataclassDialogBase& dialog) {
      EXPECT_EQ(dialog.GetName(), std::string("Add ") + page.title);
      EXPECT_EQ(dialog.labels.at(first), page.first_caption);
      EXPECT_EQ(dialog.file_fields, page.file_fields);
      std::vector<std::string> with_choices;
      for (const auto& [field, values] : dialog.choices) with_choices.push_back(field);
      EXPECT_EQ(with_choices, page.fields_with_choices);
      fill_and_confirm(dialog, first, "alpha");
    });
    // Pressed with Space, the only Add that goes through the keyboard; the later presses use the
    // event.
    press_button(command("Add"), true);
    EXPECT_EQ(editor.titles, std::vector<std::string>{std::string("Add ") + page.title});
  }
  // A new entry is appended and left unselected.
  expect_list(with({"alpha"}), std::nullopt);
  EXPECT_EQ(outcome(), said("Added.", true));
  EXPECT_EQ(wxWindow::FindFocus(), command("Add"));

  {
    // A cancelled Add opens one editor and leaves the list, the speech and the change mark as they
    // were.
    EditorAnswer editor([&](DataclassDialogBase& dialog) { fill_and_cancel(dialog, first); });
    press_button(command("Add"));
    EXPECT_EQ(editor.titles.size(), 1u);
  }
  expect_list(with({"alpha"}), std::nullopt);
  EXPECT_EQ(outcome(), unchanged);

  {
    EditorAnswer editor([&](DataclassDialogBase& dialog) { fill_and_confirm(dialog, first, "beta"); });
    press_button(command("Add"));
  }
  expect_list(with({"alpha", "beta"}), std::nullopt);
  EXPECT_EQ(outcome(), said("Added.", true));

  // Without a selected row, nothing opens and nothing changes.
  {
    EditorAnswer editor([&](DataclassDialogBase& dialog) { fill_and_cancel(dialog, first); });
    // With no selected row, Edit, Duplicate and Remove report "Nothing selected."
    for (const char* verb : {"Edit", "Duplicate", "Remove"}) {
      press_button(command(verb));
      EXPECT_EQ(outcome(), said("Nothing selected.", false)) << verb;
    }
    // With no selected row, the two move buttons report "Cannot move." instead.
    for (const char* verb : {"Move up", "Move down"}) {
      press_button(command(verb));
      EXPECT_EQ(outcome(), said("Cannot move.", false)) << verb;
    }
    EXPECT_TRUE(editor.titles.empty());
  }
  expect_list(with({"alpha", "beta"}), std::nullopt);

  // Enter on a row edits that row; the editor shows it, and the focus stays in the list.
  list()->SetFocus();
  // Row n is "alpha", the first entry the test added. It is selected and made current, and the
  // speech is then cleared so only what Enter causes is compared.
  list()->Select(n);
  list()->Focus(n);
  testing::pump_events();
  sandbox->clear_spoken();
  {
    EditorAnswer editor([&](DataclassDialogBase& dialog) {
      EXPECT_EQ(text_of(dialog, first), "alpha");
      fill_and_confirm(dialog, first, "gamma");
    });
    // Return on the focused list opens the editor for the selected row, titled "Edit" rather than
    // "Add".
    testing::press(WXK_RETURN);
    EXPECT_EQ(editor.titles, std::vector<std::string>{std::string("Edit ") + page.title});
  }
  // The edited row keeps its place and stays selected.
  expect_list(with({"gamma", "beta"}), n);
  EXPECT_EQ(outcome(), said("Updated.", true));
  EXPECT_EQ(wxWindow::FindFocus(), list());

  // Cancelling the editor after changing a field keeps the entry and says nothing.
  {
    // The row is still selected from the Enter edit, so the Edit button opens its editor;
    // cancelling leaves the row unchanged and nothing is spoken.
    EditorAnswer editor([&](DataclassDialogBase& dialog) { fill_and_cancel(dialog, first); });
    press_button(command("Edit"));
  }
  expect_list(with({"gamma", "beta"}), n);
  EXPECT_EQ(outcome(), unchanged);

  // The copy goes right after its original and becomes the selected row: with n = 0 the list reads
  // gamma, gamma, beta with row 1 selected.
  press_button(command("Duplicate"), true);
  expect_list(with({"gamma", "gamma", "beta"}), n + 1);
  EXPECT_EQ(outcome(), said("Duplicated.", true));
  EXPECT_EQ(wxWindow::FindFocus(), command("Duplicate"));

  // The copy is an entry of its own.
  {
    // Editing the copy at n + 1 leaves the original at n as "gamma", which shows the two entries
    // are independent.
    EditorAnswer editor([&](DataclassDialogBase& dialog) { fill_and_confirm(dialog, first, "delta"); });
    press_button(command("Edit"));
  }
  expect_list(with({"gamma", "delta", "beta"}), n + 1);
  EXPECT_EQ(outcome(), said("Updated.", true));

  // The selection follows the moved entry down to the last row.
  press_button(command("Move down"));
  expect_list(with({"gamma", "beta", "delta"}), n + 2);
  EXPECT_EQ(outcome(), said("Moved.", true));
  EXPECT_EQ(wxWindow::FindFocus(), command("Move down"));
  // On the last row, Move down refuses and nothing changes.
  press_button(command("Move down"));
  expect_list(with({"gamma", "beta", "delta"}), n + 2);
  EXPECT_EQ(outcome(), said("Cannot move.", false));

  // Move up again and again takes the same entry to the top, then refuses.
  std::vector<std::string> order = with({"gamma", "beta", "delta"});
  // Each Move up swaps the selected entry with the one above it. With n = 1, "delta" goes from row
  // 3 to row 0 in three moves, passing the language entry; with n = 0 it takes two.
  for (int row = n + 2; row > 0; --row) {
    press_button(command("Move up"));
    std::swap(order[row], order[row - 1]);
    expect_list(order, row - 1);
    EXPECT_EQ(outcome(), said("Moved.", true));
  }
  // At the top, Move up refuses and the entry stays selected at row 0.
  press_button(command("Move up"));
  expect_list(order, 0);
  EXPECT_EQ(outcome(), said("Cannot move.", false));

  // The Delete key has no command of its own; Remove has, and leaves no row selected.
  list()->SetFocus();
  // The outcome is not taken after Delete, so the later check that only "Removed." was said also
  // proves the Delete key spoke nothing.
  testing::press(WXK_DELETE);
  expect_list(order, 0);
  // Remove deletes the selected top row and leaves no row selected.
  press_button(command("Remove"));
  order.erase(order.begin());
  expect_list(order, std::nullopt);
  EXPECT_EQ(outcome(), said("Removed.", true));
  EXPECT_EQ(wxWindow::FindFocus(), command("Remove"));
}

// Parameterised test names must be alphanumeric, so spaces are dropped: "Uninstall Run" becomes
// "UninstallRun".
INSTANTIATE_TEST_SUITE_P(Pages, EntryPageTest, ::testing::ValuesIn(PAGES),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                           std::string name = info.param.name;
                           std::erase(name, ' ');
                           return name;
                         });

// ---- The Cleanup page ----

struct CleanupCase {
  const char* title;
  ReportList* MainFrame::*list;
  const char* project_list;
};
// The Cleanup page's two lists, with the page title that also names each list and its buttons.
const CleanupCase CLEANUP_LISTS[] = {
    {"Files to delete during installation", &MainFrame::install_delete_list, "install_delete"},
    {"Files to delete during uninstall", &MainFrame::uninstall_delete_list, "uninstall_delete"}};

TEST_F(EntryListTest, TheCleanupPageHoldsTwoListsWithThreeButtonsEach) {
  wxWindow* panel = frame->pages.at("Cleanup");
  std::vector<std::pair<wxString, wxString>> children, expected;
  for (wxWindow* child : panel->GetChildren())
    children.emplace_back(child->GetLabel(), dynamic_cast<wxStaticText*>(child) ? "" : child->GetName());
  for (const CleanupCase& cleanup : CLEANUP_LISTS) {
    // Button names use the lower-cased title, for example "Add files to delete during installation
    // entry".
    const std::string title = cleanup.title, lower = to_lower(title);
    ReportList* list = frame->*cleanup.list;
    // Each list is preceded by its heading, which is the title followed by a colon.
    expected.emplace_back(title + ":", "");
    expected.emplace_back(list->GetLabel(), title + " entries");
    // Cleanup lists have only Add, Edit and Remove, with no Duplicate or moving.
    expected.emplace_back("Add...", "Add " + lower + " entry");
    expected.emplace_back("Edit...", "Edit " + lower + " entry");
    expected.emplace_back("Remove", "Remove " + lower + " entry");
    EXPECT_EQ(testing::column_titles(list), (std::vector<std::string>{"Type", "Name"}));
    EXPECT_EQ(list->GetColumnWidth(0), 160);
    EXPECT_EQ(list->GetColumnWidth(1), 620);
  }
  EXPECT_EQ(children, expected);
  EXPECT_TRUE(testing::all_focusable_widgets_named(panel));
}

TEST_F(EntryListTest, CleanupCommandsOnEitherList) {
  ASSERT_TRUE(frame->_select_category("Cleanup"));
  // Both lists go through the same scenario, and each iteration ends with its list empty again.
  for (const CleanupCase& cleanup : CLEANUP_LISTS) {
    SCOPED_TRACE(cleanup.title);
    const std::string lower = to_lower(std::string(cleanup.title));
    ReportList* list = frame->*cleanup.list;
    // Checks the project's entries as (entry_type, name) pairs, the rows read from the list and
    // the selected rows; with no `selected` argument, no row may be selected.
    auto expect_rows = [&](const Rows& rows, std::vector<int> selected = {}) {
      Rows entries;
      const nlohmann::ordered_json project = frame->project.to_dict();
      for (const auto& entry : project[cleanup.project_list])
        entries.push_back({entry["entry_type"], entry["name"]});
      EXPECT_EQ(entries, rows);
      EXPECT_EQ(testing::read_rows(list), rows);
      EXPECT_EQ(testing::selected_rows(list), selected);
    };
    // Each call checks and then resets the speech and the change mark, so the next step starts
    // clean.
    auto outcome = [&](const std::vector<std::string>& spoken, bool changed) {
      EXPECT_EQ(sandbox->spoken(), spoken);
      EXPECT_EQ(frame->dirty, changed);
      sandbox->clear_spoken();
      frame->dirty = false;
    };
    {
      // A new Cleanup entry starts as type "files" with an empty name; only entry_type has a fixed
      // set of choices, and no field can be browsed or picked from several values.
      EditorAnswer editor([&](DataclassDialogBase& dialog) {
        EXPECT_EQ(text_of(dialog, "entry_type"), "files");
        EXPECT_EQ(text_of(dialog, "name"), "");
        EXPECT_EQ(dialog.labels, (std::map<std::string, std::string>{{"entry_type", "Type"},
                                                                     {"name", "Name"}}));
        EXPECT_EQ(dialog.choices,
                  (std::map<std::string, std::vector<std::string>>{
                      {"entry_type", {"files", "filesandordirs", "dirifempty"}}}));
        EXPECT_TRUE(dialog.file_fields.empty());
        EXPECT_TRUE(dialog.multi_choices.empty());
        fill_and_confirm(dialog, "name", "{app}\\old.log");
      });
      press_button(button("Add " + lower + " entry"), true);
      // Adding and editing both open an editor titled "Cleanup entry", unlike the "Add ..." and
      // "Edit ..." titles of the other pages.
      EXPECT_EQ(editor.titles, std::vector<std::string>{"Cleanup entry"});
    }
    expect_rows({{"files", "{app}\\old.log"}});
    outcome({"Added."}, true);

    {
      EditorAnswer editor([&](DataclassDialogBase& dialog) { fill_and_cancel(dialog, "name"); });
      press_button(button("Add " + lower + " entry"));
      expect_rows({{"files", "{app}\\old.log"}});
      outcome({}, false);
      // Without a selected row, Edit and Remove speak "Nothing selected." and open nothing; the
      // hook's single title is the cancelled Add.
      for (const char* verb : {"Edit", "Remove"}) {
        press_button(button(std::string(verb) + " " + lower + " entry"));
        outcome({"Nothing selected."}, false);
      }
      EXPECT_EQ(editor.titles.size(), 1u);
    }

    // Enter on a row edits it, as on the other list pages; the title stays "Cleanup entry".
    list->SetFocus();
    list->Select(0);
    list->Focus(0);
    testing::pump_events();
    {
      EditorAnswer editor([&](DataclassDialogBase& dialog) {
        EXPECT_EQ(text_of(dialog, "name"), "{app}\\old.log");
        // The type control is reached as a wxTextEntry, which a combo box is, so its value can be
        // set directly.
        dynamic_cast<wxTextEntry*>(dialog.control("entry_type"))->SetValue("dirifempty");
        fill_and_confirm(dialog, "name", "{app}\\logs");
      });
      testing::press(WXK_RETURN);
      EXPECT_EQ(editor.titles, std::vector<std::string>{"Cleanup entry"});
    }
    // Both fields were changed. Unlike the other pages, no row is left selected after this edit,
    // which the default `selected` checks.
    expect_rows({{"dirifempty", "{app}\\logs"}});
    outcome({"Updated."}, true);
    EXPECT_EQ(wxWindow::FindFocus(), list);

    // The row is selected again so the Edit button has an entry to open.
    list->Select(0);
    {
      EditorAnswer editor([&](DataclassDialogBase& dialog) { fill_and_cancel(dialog, "name"); });
      press_button(button("Edit " + lower + " entry"));
    }
    // A cancelled Edit keeps both the entry and the selection.
    expect_rows({{"dirifempty", "{app}\\logs"}}, {0});
    outcome({}, false);

    // Remove acts on the selected row at once with no editor, so no hook is needed.
    press_button(button("Remove " + lower + " entry"));
    expect_rows({});
    outcome({"Removed."}, true);
  }
}

// ---- The rows of the eleven lists ----

struct ShownList {
  ReportList* MainFrame::*list;
  Rows rows;
};

TEST_F(EntryListTest, EveryListShowsItsEntriesFieldsAsStored) {
  Project& p = frame->project;
  // The second and third files differ only in `recursive`, which no column shows, so their rows
  // read the same. The default entry shows the new-entry cells with an empty source.
  p.files = {FileEntry{},
             FileEntry{.source = "C:\\App\\a.exe", .destination = "{app}\\bin",
                       .flags = "ignoreversion restartreplace", .tasks = "desktopicon",
                       .components = "main", .check = "IsWin64", .sign_mode = "Sign file"},
             FileEntry{.source = "C:\\App\\a.exe", .destination = "{app}\\bin",
                       .flags = "ignoreversion restartreplace", .tasks = "desktopicon",
                       .components = "main", .check = "IsWin64", .recursive = true,
                       .sign_mode = "Sign file"}};
  // Only the name, location and target (`filename`) appear; the parameters and icon are stored but
  // not shown.
  p.shortcuts = {ShortcutEntry{.name = "App", .filename = "{app}\\App.exe", .location = "{group}",
                               .parameters = "/x", .icon_filename = "{app}\\app.ico"}};
  // Types and components share one record type but show different third columns: flags for types,
  // the types list for components.
  p.types = {NameDescriptionEntry{.name = "full", .description = "Full installation",
                                  .flags = "iscustom", .types = "t", .components = "c",
                                  .tasks = "k"}};
  p.components = {NameDescriptionEntry{.name = "main", .description = "Café ünïcode",
                                       .flags = "fixed", .types = "full compact"}};
  // Leading and trailing spaces are shown as stored, not trimmed.
  p.tasks = {TaskEntry{.name = "desktopicon", .description = "  spaced  ",
                       .group_description = "Additional icons:", .flags = "unchecked",
                       .types = "full"}};
  p.registry = {RegistryEntry{.root = "HKLM", .subkey = "Software\\App", .value_type = "dword",
                              .value_name = "Installed", .value_data = "1",
                              .flags = "uninsdeletekey"}};
  p.run = {RunEntry{.filename = "{app}\\App.exe", .parameters = "/first",
                    .working_dir = "{app}", .description = "Launch",
                    .flags = "postinstall nowait"}};
  p.uninstall_run = {RunEntry{.filename = "{app}\\cleanup.exe", .parameters = "/quiet",
                              .flags = "runhidden", .status_message = "Cleaning"}};
  p.install_delete = {DeleteEntry{.entry_type = "files", .name = "{app}\\*.tmp"}};
  p.uninstall_delete = {DeleteEntry{.entry_type = "filesandordirs", .name = "{app}\\cache"}};
  p.languages = {LanguageEntry{.name = "german", .messages_file = "compiler:Languages\\German.isl",
                               .license_file = "C:\\lic_de.txt", .info_before_file = "C:\\x.txt"}};
  // A row selected before the redraw is selected in no list after it.
  frame->_refresh_lists();
  // Rows are selected between two redraws so the second redraw can be seen clearing them.
  frame->files_list->Select(1);
  frame->registry_list->Select(0);
  frame->_refresh_lists();

  const ShownList shown[] = {
      {&MainFrame::files_list,
       {{"", "{app}", "Do not sign", "ignoreversion"},
        {"C:\\App\\a.exe", "{app}\\bin", "Sign file", "ignoreversion restartreplace"},
        {"C:\\App\\a.exe", "{app}\\bin", "Sign file", "ignoreversion restartreplace"}}},
      {&MainFrame::shortcuts_list, {{"App", "{group}", "{app}\\App.exe"}}},
      {&MainFrame::types_list, {{"full", "Full installation", "iscustom"}}},
      {&MainFrame::components_list, {{"main", "Café ünïcode", "full compact"}}},
      {&MainFrame::tasks_list, {{"desktopicon", "  spaced  ", "Additional icons:", "unchecked"}}},
      {&MainFrame::registry_list, {{"HKLM", "Software\\App", "Installed", "1"}}},
      {&MainFrame::run_list, {{"{app}\\App.exe", "/first", "postinstall nowait"}}},
      {&MainFrame::uninstall_run_list, {{"{app}\\cleanup.exe", "/quiet", "runhidden"}}},
      {&MainFrame::install_delete_list, {{"files", "{app}\\*.tmp"}}},
      {&MainFrame::uninstall_delete_list, {{"filesandordirs", "{app}\\cache"}}},
      {&MainFrame::languages_list, {{"german", "compiler:Languages\\German.isl", "C:\\lic_de.txt"}}},
  };
  for (const ShownList& expected : shown) {
    ReportList* list = frame->*expected.list;
    SCOPED_TRACE(list->GetName().utf8_string());
    EXPECT_EQ(testing::read_rows(list), expected.rows);
    EXPECT_EQ(list->GetFirstSelected(), -1);
    EXPECT_TRUE(testing::selected_rows(list).empty());
  }
  EXPECT_FALSE(frame->dirty);  // the redraw leaves the change mark alone

  // One selected row at most: selecting another replaces it.
  frame->files_list->Select(0);
  frame->files_list->Select(2);
  EXPECT_EQ(testing::selected_rows(frame->files_list), std::vector<int>{2});

  // An emptied list shows no rows.
  p.files.clear();
  frame->_refresh_lists();
  EXPECT_TRUE(testing::read_rows(frame->files_list).empty());
  EXPECT_EQ(frame->files_list->GetItemCount(), 0);
}

// Whatever changed in a project's list between two redraws, the rows a screen reader reads
// afterwards are the list's entries in order, no row is selected and the first row is the
// current one: a change of a few rows is told to the list row by row, a change of many fills it
// anew.
TEST_F(EntryListTest, EveryChangeBetweenTwoRedrawsIsShown) {
  // Source and destination carry the name, so every generated entry reads differently from the
  // others.
  auto file = [](const std::string& name) {
    return FileEntry{.source = "C:\\App\\" + name, .destination = "{app}\\" + name};
  };
  auto files = [&](const std::string& prefix, int count) {
    std::vector<FileEntry> made;
    for (int i = 0; i < count; ++i) made.push_back(file(prefix + std::to_string(i)));
    return made;
  };
  using Change = std::function<void(std::vector<FileEntry>&)>;
  // The changes are applied one after another to the same list, each to the state the previous one
  // left. The count goes from 150 to 151, 152, 151, 150, 150 again after the swap, then 151 and
  // 171 (151 - 10 + 30), stays 171 after the overwrite, and ends at 3 and 0.
  const std::pair<const char*, Change> changes[] = {
      {"filled", [&](auto& f) { f = files("f", 150); }},
      {"nothing changed", [](auto&) {}},
      {"one cell edited", [](auto& f) { f[70].destination = "{app}\\edited"; }},
      {"the first edited", [](auto& f) { f[0].flags = "onlyifdoesntexist"; }},
      {"one inserted", [&](auto& f) { f.insert(f.begin() + 40, file("new")); }},
      {"a copy after its original", [](auto& f) { f.insert(f.begin() + 41, f[40]); }},
      {"the first removed", [](auto& f) { f.erase(f.begin()); }},
      {"the last removed", [](auto& f) { f.pop_back(); }},
      {"two swapped", [](auto& f) { std::swap(f[10], f[11]); }},
      {"one appended", [&](auto& f) { f.push_back(file("last")); }},
      {"ten replaced by thirty",
       [&](auto& f) {
         f.erase(f.begin() + 20, f.begin() + 30);
         const auto more = files("m", 30);
         f.insert(f.begin() + 20, more.begin(), more.end());
       }},
      {"a hundred replaced", [&](auto& f) {
         const auto more = files("r", 100);
         // This overwrites rows 25 to 124 in place without changing the count, which needs at
         // least 125 entries; 171 are present at that point.
         std::copy(more.begin(), more.end(), f.begin() + 25);
       }},
      {"all but three removed", [](auto& f) { f.erase(f.begin() + 3, f.end()); }},
      {"emptied", [](auto& f) { f.clear(); }},
  };
  ReportList* list = frame->files_list;
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    // A row is selected before each change whenever one exists, so every case also proves that the
    // redraw clears the selection.
    if (list->GetItemCount() > 1) list->Select(1);
    change(frame->project.files);
    frame->_refresh_lists();
    testing::pump_events();
    Rows expected;
    for (const FileEntry& entry : frame->project.files)
      expected.push_back({entry.source, entry.destination, entry.sign_mode, entry.flags});
    EXPECT_EQ(testing::read_rows(list), expected);
    EXPECT_EQ(list->GetItemCount(), static_cast<int>(expected.size()));
    EXPECT_TRUE(testing::selected_rows(list).empty());
    EXPECT_EQ(list->GetFirstSelected(), -1);
    EXPECT_EQ(list->GetFocusedItem(), expected.empty() ? -1 : 0);
  }
}

// ---- The names the pickers offer ----

TEST_F(EntryListTest, PickersOfferTheProjectsNamedTasksComponentsAndTypes) {
  // Names and descriptions are trimmed, a task whose name is only spaces is not offered, and a
  // task without a description is offered with its name as the description ("docs", "docs").
  frame->project.tasks = {TaskEntry{.name = " build ", .description = " Build it "},
                          TaskEntry{.name = "   ", .description = "a task without a name"},
                          TaskEntry{.name = "docs"}};
  frame->project.components = {NameDescriptionEntry{.name = "main", .description = "Main files"}};
  frame->project.types = {NameDescriptionEntry{.name = "full"}};
  frame->_refresh_lists();
  ASSERT_TRUE(frame->_select_category("Tasks"));
  // Row 0 is the " build " task, so the editor opened below edits that task.
  frame->tasks_list->Select(0);
  {
    EditorAnswer editor([&](DataclassDialogBase& dialog) {
      EXPECT_EQ(dialog.multi_choices,
                (std::map<std::string, std::vector<TokenChoice>>{
                    {"components", {{"main", "Main files"}}},
                    {"tasks", {{"build", "Build it"}, {"docs", "docs"}}},
                    {"types", {{"full", "full"}}}}));
      // The task being edited is offered as a parent of itself.
      auto* parents = dynamic_cast<MultiValueEditor*>(dialog.control("tasks"));
      ASSERT_TRUE(parents);
      EXPECT_EQ(parents->tokens, (std::vector<std::string>{"build", "docs"}));
      // On the Tasks page the "tasks" field is captioned "Parent tasks".
      EXPECT_EQ(dialog.labels.at("tasks"), "Parent tasks");
      testing::click(dialog.FindWindow(wxID_CANCEL));
    });
    press_button(button("Edit tasks entry"));
    EXPECT_EQ(editor.titles, std::vector<std::string>{"Edit Task"});
  }

  // The names are taken when an editor opens, so a component added since is offered.
  frame->project.components.push_back(NameDescriptionEntry{.name = "extra"});
  ASSERT_TRUE(frame->_select_category("Files"));
  {
    EditorAnswer editor([&](DataclassDialogBase& dialog) {
      EXPECT_EQ(dialog.multi_choices.at("components"),
                (std::vector<TokenChoice>{{"main", "Main files"}, {"extra", "extra"}}));
      EXPECT_TRUE(dynamic_cast<MultiValueEditor*>(dialog.control("components")));
      testing::click(dialog.FindWindow(wxID_CANCEL));
    });
    press_button(button("Add files entry"));
  }
  // Both editors were cancelled, so nothing was spoken.
  EXPECT_TRUE(sandbox->spoken().empty());
}

// ---- What a screen reader meets on the Files page ----

VELLUMARK_ATSPI_WINDOW(files_page) {
  // A frame built on its own in Advanced mode, with two files on the Files page, for the
  // screen-reader dump below.
  auto* frame = new MainFrame({.startup_mode = "Advanced"});
  frame->project.files = {FileEntry{.source = "C:\\App\\one.exe"},
                          FileEntry{.source = "C:\\App\\two.dll", .sign_mode = "Sign file"}};
  frame->_refresh_lists();
  frame->_select_category("Files");
  // Duplicating row 0 through the handler inserts the copy at row 1 and selects it, which gives
  // the table its middle row marked SELECTED.
  frame->files_list->Select(0);
  wxCommandEvent event;
  frame->on_entry_duplicate(event, "Files", "duplicate");
  return frame;
}

TEST(FilesPageAtspiTest, AScreenReaderReadsTheRowsAndTheSelectedCopy) {
  const testing::AtspiDump dump = testing::atspi_dump("files_page", "Untitled - Vellumark 1.0");
  VELLUMARK_REQUIRE_ATSPI(dump);
  // On a non-zero exit, the dump's errors and tree are printed to explain the failure.
  ASSERT_EQ(dump.exit_code, 0) << dump.errors << dump.tree;
  // The lines of the Files list's table (names as the reader quotes them, backslashes doubled);
  // the headers are no Tab stops.
  const std::vector<std::string> table = dump.table_lines("[table] 'Files entries' FOCUSABLE");
  // Four header lines and then three rows of four cells each, in display order. In this C++ source
  // "\\\\" stands for the two backslashes the reader quotes for each one in a path.
  const std::vector<std::string> expected = {
      "[table column header] 'Source'",
      "[table column header] 'Destination'",
      "[table column header] 'Code signing'",
      "[table column header] 'Flags'",
      "[table cell] 'C:\\\\App\\\\one.exe' FOCUSABLE",
      "[table cell] '{app}' FOCUSABLE",
      "[table cell] 'Do not sign' FOCUSABLE",
      "[table cell] 'ignoreversion' FOCUSABLE",
      "[table cell] 'C:\\\\App\\\\one.exe' FOCUSABLE SELECTED",
      "[table cell] '{app}' FOCUSABLE SELECTED",
      "[table cell] 'Do not sign' FOCUSABLE SELECTED",
      "[table cell] 'ignoreversion' FOCUSABLE SELECTED",
      "[table cell] 'C:\\\\App\\\\two.dll' FOCUSABLE",
      "[table cell] '{app}' FOCUSABLE",
      "[table cell] 'Sign file' FOCUSABLE",
      "[table cell] 'ignoreversion' FOCUSABLE"};
  EXPECT_EQ(table, expected) << dump.tree;
  // Spot checks that the Files buttons and the other page's Cleanup list also appear, by name, in
  // the same tree.
  for (const char* part : {"[push button] 'Add files entry'", "[push button] 'Move down files entry'",
                           "[table] 'Files to delete during uninstall entries'"})
    EXPECT_NE(dump.tree.find(part), std::string::npos) << part << "\n" << dump.tree;
  // Every node the dump lists as unnamed would fail here, across the whole window and not just the
  // Files page.
  EXPECT_TRUE(dump.unnamed.empty()) << dump.tree;
}

}  // namespace
}  // namespace vellumark
