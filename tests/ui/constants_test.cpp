/*
 * Checks the constant and flag tables behind the path-constant menu and the flag picker, then
 * drives that menu and the picker through real wx windows. The table tests read CONSTANT_GROUPS,
 * the four flag lists, FLAG_LABELS and friendly_flag_choices directly. The window tests share a
 * fixture frame holding one named text field, and every wxEVT_TEXT that reaches the frame is
 * recorded in arrival order, so a test can tell whether an insertion sent its event at once or
 * queued it. Menus come from make_constant_menu or bind_constant_menu and are opened by simulated
 * keys and clicks; CallAfter callbacks answer them once their loops run, and choose_flags is
 * answered the same way from inside its modal loop.
 */
#include "ui/constants.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include <set>
#include <string>
#include <vector>

#include "gui_harness.h"
#include "ui/accessibility.h"

namespace vellumark {
namespace {

using testing::pump_events;

// Walks every group once, collecting names and sizes and requiring every constant to start with an
// opening brace and end with a closing one; streaming friendly_name makes a failing entry name
// itself.
TEST(ConstantTablesTest, GroupsInMenuOrder) {
  std::vector<std::string> names;
  std::vector<size_t> sizes;
  for (const ConstantGroup& group : CONSTANT_GROUPS) {
    names.push_back(group.name);
    sizes.push_back(group.constants.size());
    for (const NamedConstant& named : group.constants) {
      EXPECT_EQ(named.constant.front(), '{') << named.friendly_name;
      EXPECT_EQ(named.constant.back(), '}') << named.friendly_name;
    }
  }
  // The group order checked here is also the order of the menu's top-level submenus, as the menu
  // test below expects the same list.
  EXPECT_EQ(names, (std::vector<std::string>{"Application locations", "Program files",
                                             "User folders", "Automatic shell folders",
                                             "System locations", "Runtime values"}));
  // The sizes add up to 32 constants, and every index in the spot checks below depends on them, so
  // a changed count moves the entries those checks reach.
  EXPECT_EQ(sizes, (std::vector<size_t>{4, 4, 8, 6, 5, 5}));
  // Spot checks where a slip is easy: the two entries that insert {srcexe}, ends of groups.
  const auto& first = CONSTANT_GROUPS[0].constants;
  EXPECT_EQ(first[0].friendly_name, "Application folder");
  EXPECT_EQ(first[0].constant, "{app}");
  EXPECT_EQ(first[1].constant, "{src}");
  EXPECT_EQ(first[3].friendly_name, "Installer folder");
  // {srcexe} is listed twice under different friendly names; the menu test finds the Runtime
  // values copy by searching for its friendly name and constant together.
  EXPECT_EQ(first[3].constant, "{srcexe}");
  EXPECT_EQ(CONSTANT_GROUPS[5].constants[3].friendly_name, "Installer executable");
  EXPECT_EQ(CONSTANT_GROUPS[5].constants[3].constant, "{srcexe}");
  EXPECT_EQ(CONSTANT_GROUPS[5].constants[4].constant, "{sd}");
  // Index 7 is the last of the eight User folders, so this pins the end of that group.
  EXPECT_EQ(CONSTANT_GROUPS[2].constants[7].constant, "{userstartup}");
  EXPECT_EQ(CONSTANT_GROUPS[3].constants[5].friendly_name, "Automatic local application data");
  // Index 2 of the five System locations, between the group's start and end.
  EXPECT_EQ(CONSTANT_GROUPS[4].constants[2].constant, "{syswow64}");
}

TEST(ConstantTablesTest, FlagListsAndTheirLabels) {
  // The four counts add up to 42 while only 41 distinct tokens are expected below; since no list
  // may repeat a token within itself, exactly one token is shared between two lists.
  EXPECT_EQ(FILE_FLAGS.size(), 13u);
  EXPECT_EQ(RUN_FLAGS.size(), 11u);
  EXPECT_EQ(REGISTRY_FLAGS.size(), 10u);
  EXPECT_EQ(NAME_ENTRY_FLAGS.size(), 8u);
  EXPECT_EQ(FILE_FLAGS.front(), "ignoreversion");
  EXPECT_EQ(FILE_FLAGS.back(), "touch");
  EXPECT_EQ(RUN_FLAGS.front(), "nowait");
  EXPECT_EQ(RUN_FLAGS.back(), "unchecked");
  EXPECT_EQ(REGISTRY_FLAGS.front(), "createvalueifdoesntexist");
  EXPECT_EQ(REGISTRY_FLAGS.back(), "uninsdeletevalue");
  EXPECT_EQ(NAME_ENTRY_FLAGS.front(), "checkablealone");
  EXPECT_EQ(NAME_ENTRY_FLAGS.back(), "disablenouninstallwarning");
  // One label for each of the 41 distinct tokens, and for nothing else.
  std::set<std::string> tokens;
  // Taking pointers lets four vectors of different sizes share one loop; each list must first hold
  // no duplicate of its own, or its set would be smaller than the list.
  for (const auto* list : {&FILE_FLAGS, &RUN_FLAGS, &REGISTRY_FLAGS, &NAME_ENTRY_FLAGS}) {
    EXPECT_EQ(std::set<std::string>(list->begin(), list->end()).size(), list->size());
    tokens.insert(list->begin(), list->end());
  }
  EXPECT_EQ(tokens.size(), 41u);
  std::set<std::string> labelled;
  // FLAG_LABELS maps each token to its display label; every label must be non-empty, and the token
  // is streamed so a failure names it.
  for (const auto& [token, label] : FLAG_LABELS) {
    labelled.insert(token);
    EXPECT_FALSE(label.empty()) << token;
  }
  // Set equality fails both on a token that has no label and on a label for a token that no list
  // offers.
  EXPECT_EQ(labelled, tokens);
  EXPECT_EQ(FLAG_LABELS.at("runhidden"), "Run with its window hidden");
  EXPECT_EQ(FLAG_LABELS.at("solidbreak"), "Start a new solid-compression block");
  EXPECT_EQ(FLAG_LABELS.at("uninsdeletekeyifempty"), "Delete the key during uninstall if empty");
}

TEST(ConstantTablesTest, FriendlyFlagChoices) {
  // Each pair is a token and the label expected for it. A token with an entry in FLAG_LABELS gets
  // that text; any other is title-cased, with underscores turned into spaces: every letter that
  // starts the token or follows a non-letter is upper-cased and every other letter lower-cased, so
  // x64compatible becomes X64Compatible because the c follows a digit, and a1b2_c-d becomes A1B2
  // C-D.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"unchecked", "Not selected by default"},
      {"ignoreversion", "Ignore file version information"},
      {"my_task", "My Task"},
      {"x64compatible", "X64Compatible"},
      {"IgnoreVersion", "Ignoreversion"},  // labels are looked up case-sensitively
      {"a1b2_c-d", "A1B2 C-D"},
      {"\xC3\xA9t\xC3\x89", "\xC3\x89t\xC3\xA9"},  // letters in the Unicode sense
      {"", ""},
  };
  std::vector<std::string> tokens;
  for (const auto& pair : expected) tokens.push_back(pair.first);
  // The whole list is converted in one call, and the result keeps the input's order and length,
  // including the empty token.
  EXPECT_EQ(friendly_flag_choices(tokens), expected);
  // A label depends only on the token and not on the list it came from, so the shared unchecked
  // token reads the same from either list.
  EXPECT_EQ(friendly_flag_choices({"unchecked"}), friendly_flag_choices({NAME_ENTRY_FLAGS[6]}));
  // An empty token list yields an empty result rather than failing.
  EXPECT_TRUE(friendly_flag_choices({}).empty());
}

// Gives each window test a fresh top-level frame with one named text field and a record of every
// text event that reaches the frame.
class ConstantsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Constants test");
    // set_name returns the control it is given, which lets it wrap the constructor here.
    field = set_name(new wxTextCtrl(frame, wxID_ANY), "Destination");
    // Bound on the frame, not the field: wxEVT_TEXT is a command event and propagates to the
    // parent, so this one handler records the source of text events from every control a test
    // adds, including later ones.
    frame->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
      text_events.push_back(event.GetEventObject());
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(field, 0, wxEXPAND);
    frame->SetSizer(sizer);
  }
  void TearDown() override {
    // Destroy only schedules the deletion; pumping lets it happen before the next test builds its
    // own frame.
    frame->Destroy();
    pump_events();
  }
  // The menu's top level: item labels, "---" for a separator.
  static std::vector<std::string> top_level(wxMenu& menu) {
    std::vector<std::string> labels;
    for (wxMenuItem* item : menu.GetMenuItems())
      labels.push_back(item->IsSeparator() ? "---" : item->GetItemLabel().utf8_string());
    return labels;
  }
  // The three kinds of field the menu serves, shown in the active frame: the fixture's field,
  // a multi-line field and a combo box (the last two take the focus on an inner widget).
  std::vector<std::pair<wxWindow*, const char*>> shown_fields() {
    // The extra fields are added only when a test asks for them, so tests that need a single field
    // keep a frame with just the fixture's field.
    auto* multi_line = set_name(new wxTextCtrl(frame, wxID_ANY, "", wxDefaultPosition,
                                               wxSize(200, 60), wxTE_MULTILINE),
                                "Comments");
    auto* combo = set_name(new wxComboBox(frame, wxID_ANY), "Group");
    frame->GetSizer()->Add(multi_line, 0, wxEXPAND);
    frame->GetSizer()->Add(combo, 0, wxEXPAND);
    // The frame must be sized and shown active before returning, because the keyboard and mouse
    // tests need real windows on screen that can take the focus.
    frame->SetSize(400, 300);
    testing::show_active(frame);
    // The label strings are only used to name the failing kind of field in messages.
    return {{field, "field"}, {multi_line, "multi-line field"}, {combo, "combo box"}};
  }
  // Searches depth-first through submenus and returns the first item whose full label matches, or
  // nullptr when none does.
  static wxMenuItem* find_item(wxMenu& menu, const wxString& label) {
    for (wxMenuItem* item : menu.GetMenuItems()) {
      if (item->GetItemLabel() == label) return item;
      if (item->GetSubMenu())
        if (wxMenuItem* found = find_item(*item->GetSubMenu(), label)) return found;
    }
    return nullptr;
  }
  // Sends the item's command event to its own menu, the way a real choice arrives, without showing
  // the menu on screen.
  static void choose(wxMenuItem* item) {
    wxCommandEvent event(wxEVT_MENU, item->GetId());
    event.SetEventObject(item->GetMenu());
    item->GetMenu()->ProcessEvent(event);
  }
  wxFrame* frame = nullptr;
  wxTextCtrl* field = nullptr;
  std::vector<wxObject*> text_events;
};

TEST_F(ConstantsWindowTest, InsertReplacesTheSelectionAndPostsOneTextEvent) {
  const struct {
    const char* value;
    // from and to are character positions, so the last case selects one character between two
    // multi-byte letters.
    long from, to;  // selection; equal for a bare caret
    const char* expected;
    long caret;
  } cases[] = {
      {"C:\\Old\\Path", 3, 6, "C:\\{app}\\Path", 8},
      {"C:\\Path", 2, 2, "C:{app}\\Path", 7},
      {"C:\\Path", 7, 7, "C:\\Path{app}", 12},
      {"", 0, 0, "{app}", 5},
      {"\xC3\xA9t\xC3\xA9", 1, 2, "\xC3\xA9{app}\xC3\xA9", 6},  // positions are characters
  };
  for (const auto& c : cases) {
    // ChangeValue sends no text event, unlike SetValue, so only the insertion's own event can
    // reach the record.
    field->ChangeValue(wxString::FromUTF8(c.value));
    field->SetSelection(c.from, c.to);
    pump_events();
    // Setting the selection and pumping may leave events behind; clearing afterwards keeps only
    // what insert_at_caret causes.
    text_events.clear();
    // Traced for the first case: characters 3 to 6 of C:\Old\Path are Old, which {app} replaces,
    // giving C:\{app}\Path with the caret after the five inserted characters at 3 + 5 = 8.
    insert_at_caret(field, "{app}");
    EXPECT_EQ(field->GetValue(), wxString::FromUTF8(c.expected)) << c.value;
    EXPECT_EQ(field->GetInsertionPoint(), c.caret) << c.value;
    // Checked before any pumping: the text event must still be waiting in the queue at this point.
    EXPECT_TRUE(text_events.empty()) << "the text event is queued, not sent";
    pump_events();
    // After pumping, exactly one text event has arrived, and it came from the field itself.
    EXPECT_EQ(text_events, std::vector<wxObject*>{field}) << c.value;
  }
}

TEST_F(ConstantsWindowTest, OnAComboBoxTheTextSelectionIsReplaced) {
  const wxString items[] = {"{autopf}\\Tool", "Other"};
  auto* combo = new wxComboBox(frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 2, items);
  // Choosing item 0 fills the text with {autopf}\Tool; the two-argument overload that follows
  // selects characters of that text, not list items.
  combo->SetSelection(0);
  // Characters 1 to 9 of {autopf}\Tool are autopf}\, so replacing them with {pf64} leaves the
  // leading { and the trailing Tool around the inserted constant.
  combo->SetSelection(1, 9);  // "autopf}\\" ... the text part: "{" stays
  insert_at_caret(combo, "{pf64}");
  EXPECT_EQ(combo->GetValue(), "{{pf64}Tool");
  pump_events();
  EXPECT_EQ(text_events, std::vector<wxObject*>{combo});
}

TEST_F(ConstantsWindowTest, MenuStructure) {
  const std::vector<std::string> all_groups = {"Application locations", "Program files",
                                               "User folders", "Automatic shell folders",
                                               "System locations", "Runtime values"};
  // Joins two label lists; head is taken by value so each call builds a fresh vector.
  auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // One extra action whose callback does nothing; only its label matters for the menu's structure.
  const FieldActions one_action = {{"Use application name", [](wxWindow*) {}}};
  const struct {
    std::optional<std::vector<std::string>> groups;
    std::optional<FieldActions> extras;
    std::vector<std::string> expected;
  } cases[] = {
      {std::nullopt, std::nullopt, all_groups},
      {std::nullopt, FieldActions{}, all_groups},
      {std::nullopt, one_action, with({"Use application name", "---"}, all_groups)},
      {std::vector<std::string>{}, one_action, {"Use application name"}},
      {std::vector<std::string>{}, std::nullopt, {}},
      {std::vector<std::string>{"Automatic shell folders", "User folders", "User folders"},
       std::nullopt,
       {"User folders", "Automatic shell folders"}},
      // The separator follows from asking for groups, not from finding one.
      {std::vector<std::string>{"No such group"}, one_action, {"Use application name", "---"}},
  };
  for (const auto& c : cases) {
    // Each case builds its own menu, owned by the unique_ptr and freed at the end of the
    // iteration.
    std::unique_ptr<wxMenu> menu = make_constant_menu(field, c.groups, c.extras);
    EXPECT_EQ(top_level(*menu), c.expected);
  }

  std::unique_ptr<wxMenu> menu = make_constant_menu(field, std::nullopt, std::nullopt);
  // The first top-level item is the Application locations submenu when no actions are given.
  wxMenu* first = menu->GetMenuItems()[0]->GetSubMenu();
  ASSERT_NE(first, nullptr);
  std::vector<std::string> labels;
  for (wxMenuItem* item : first->GetMenuItems()) labels.push_back(item->GetItemLabel().utf8_string());
  // GTK drops a menu label's text after a tab unless it is a key combination.
#ifdef __WXGTK__
  const std::string tab = " ";
#else
  const std::string tab = "\t";
#endif
  // Each item shows its friendly name and then its constant, in the order of the table's first
  // group.
  EXPECT_EQ(labels, (std::vector<std::string>{"Application folder" + tab + "{app}",
                                              "Source media" + tab + "{src}",
                                              "Temporary folder" + tab + "{tmp}",
                                              "Installer folder" + tab + "{srcexe}"}));
}

TEST_F(ConstantsWindowTest, ChoosingItemsInsertsTheConstantOrRunsTheAction) {
  wxWindow* acted_on = nullptr;
  const FieldActions actions = {{"Use application name", [&](wxWindow* w) { acted_on = w; }}};
  // The action comes first in the menu; the constant chosen below is found by its label, so the
  // order does not matter here.
  std::unique_ptr<wxMenu> menu = make_constant_menu(field, std::nullopt, actions);
  field->ChangeValue("x");
  // The caret goes to the end of x, so the insertion is expected to append.
  field->SetInsertionPointEnd();
  wxMenuItem* executable = find_item(*menu, "Installer executable {srcexe}");
  // The label separator differs by platform, a space on GTK and a tab elsewhere, so both spellings
  // are tried.
  if (!executable) executable = find_item(*menu, "Installer executable\t{srcexe}");
  ASSERT_NE(executable, nullptr);
  choose(executable);
  // The Runtime values copy of {srcexe} is chosen and inserted at the caret.
  EXPECT_EQ(field->GetValue(), "x{srcexe}");
  wxMenuItem* action = find_item(*menu, "Use application name");
  ASSERT_NE(action, nullptr);
  choose(action);
  // The action receives the field the menu was made for.
  EXPECT_EQ(acted_on, field);
  // Running an action leaves the field's text unchanged.
  EXPECT_EQ(field->GetValue(), "x{srcexe}");
}

TEST_F(ConstantsWindowTest, OnlyTextFieldsAndComboBoxesGetTheMenu) {
  // Controls that are neither text fields nor combo boxes; each is created as a child of the
  // fixture frame, which destroys them with it.
  std::vector<wxWindow*> others = {new wxChoice(frame, wxID_ANY),
                                   new wxCheckBox(frame, wxID_ANY, "Box"),
                                   new wxButton(frame, wxID_ANY, "Button")};
  for (wxWindow* other : others) {
    // Binding is attempted on each of them, and the context menu event below must still find no
    // handler.
    bind_constant_menu(other);
    wxContextMenuEvent event(wxEVT_CONTEXT_MENU, other->GetId());
    event.SetEventObject(other);
    // Nothing of ours handles it; a menu would block here and fail through the harness.
    EXPECT_FALSE(other->GetEventHandler()->ProcessEvent(event))
        << other->GetClassInfo()->GetClassName();
  }
}

// Counts the native context menus (undo, cut, copy, paste) the toolkit builds for a field.
void count_native_menus(wxWindow* control, int* count) {
#ifdef __WXGTK__
  // GTK emits populate-popup when it builds a text widget's own context menu; connecting on the
  // inner widget counts those menus. The unary plus turns the captureless lambda into the plain
  // function pointer G_CALLBACK needs.
  g_signal_connect(control->GetConnectWidget(), "populate-popup",
                   G_CALLBACK(+[](GtkWidget*, GtkWidget*, gpointer data) {
                     ++*static_cast<int*>(data);
                   }),
                   count);
#else
  (void)control;
  (void)count;
#endif
}

// The whole road with the keyboard: Shift+F10 opens the menu on its first item, the first
// group; Right opens it on "Application folder", Enter chooses it. The focus sits on an inner widget of a multi-line
// field and of a combo box; the menu must open from there too, and the field's own menu never.
TEST_F(ConstantsWindowTest, TheMenuWorksFromTheKeyboard) {
  // The field's text must be changed through the wxTextEntry interface, which wxTextCtrl and
  // wxComboBox both implement.
  for (const auto& [control, kind] : shown_fields()) {
    auto* entry = dynamic_cast<wxTextEntry*>(control);
    int native_menus = 0;
    // Connected before the constants menu is bound, so any native menu built for the field is
    // counted from here on.
    count_native_menus(control, &native_menus);
    bind_constant_menu(control);
    control->SetFocus();
    entry->ChangeValue("C:\\Old\\Path");
    entry->SetSelection(3, 6);
    pump_events();
    // The list is cleared after pumping, so the wait below ends only on the insertion's own text
    // event.
    text_events.clear();
    bool menu_opened = false;
    // The flag queues the keys only once, however many times the open event arrives while the menu
    // is shown.
    control->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
      if (!menu_opened) {
        menu_opened = true;
        // CallAfter lets the popup's own loop start before the keys arrive: Right opens the first
        // group, whose first item is Application folder, and Return chooses it, inserting {app}.
        wxTheApp->CallAfter([] {
          wxUIActionSimulator simulator;
          simulator.Char(WXK_RIGHT);
          simulator.Char(WXK_RETURN);
        });
      }
      // Skip lets any other handler of the open event still run.
      event.Skip();
    });
    wxUIActionSimulator simulator;
    // Shift+F10 is the keyboard's context menu key; it is pressed while the focus may sit on an
    // inner widget of the multi-line field or of the combo box.
    simulator.Char(WXK_F10, wxMOD_SHIFT);
    // Blocks until the insertion's text event arrives, which happens only after the menu was
    // opened and an item chosen.
    testing::wait_until([&] { return !text_events.empty(); });
    EXPECT_TRUE(menu_opened) << kind;
    EXPECT_EQ(entry->GetValue(), "C:\\{app}\\Path") << kind;
    // The selection Old spanned characters 3 to 6, so the caret lands after {app} at 3 + 5 = 8.
    EXPECT_EQ(entry->GetInsertionPoint(), 8) << kind;
    pump_events();
    EXPECT_EQ(text_events, std::vector<wxObject*>{control}) << kind;
    // A native menu built for the field would have raised the counter.
    EXPECT_EQ(native_menus, 0) << kind;
  }
}

// The right mouse button opens the constants menu in place of the field's own menu, which does
// not follow when the constants menu closes.
TEST_F(ConstantsWindowTest, TheRightButtonOpensTheMenuInPlaceOfTheNativeOne) {
  for (const auto& [control, kind] : shown_fields()) {
    int native_menus = 0;
    count_native_menus(control, &native_menus);
    bind_constant_menu(control);
    bool menu_opened = false;
    control->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
      if (!menu_opened) {
        menu_opened = true;
        // Escape closes the constants menu as soon as its loop runs, so the wait below does not
        // hang on an open popup.
        wxTheApp->CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
      }
      event.Skip();
    });
    const wxRect area = control->GetScreenRect();
    wxUIActionSimulator simulator;
    // The pointer goes 10 pixels in from the left edge and halfway down, inside the control on
    // every kind of field.
    simulator.MouseMove(area.GetLeft() + 10, area.GetTop() + area.GetHeight() / 2);
    // Pumping lets the pointer move be handled before the click, so the click lands on the
    // control.
    pump_events();
    simulator.MouseClick(wxMOUSE_BTN_RIGHT);
    // Opened, then closed by its Escape, and whatever else the click set off handled: a native
    // menu opening after the constants menu would show by then.
    testing::wait_until([&] { return menu_opened; });
    // Waiting for idle lets whatever the click queued run, so a native menu that would follow the
    // constants menu is built, and counted, before the check.
    testing::wait_until_idle();
    EXPECT_TRUE(menu_opened) << kind;
    EXPECT_EQ(native_menus, 0) << kind;
  }
}

// Checks what the dialog shows ticked, ticks items as a test asks, then presses `answer`.
void answer_flags_dialog(std::vector<int> expected_ticked, std::optional<wxArrayInt> tick,
                         int answer, wxString* seen_name) {
  // Runs once choose_flags has started its modal loop; captures by value because this function
  // returns before the callback runs, while seen_name points at the caller's variable.
  wxTheApp->CallAfter([=] {
    // wxDynamicCast yields null when the current modal dialog is no wxMultiChoiceDialog, which the
    // assertion reports.
    auto* dialog = wxDynamicCast(testing::current_modal_dialog(), wxMultiChoiceDialog);
    ASSERT_NE(dialog, nullptr);
    *seen_name = dialog->GetName();
    // Copies the check list's state into the dialog, so GetSelections reports the rows shown
    // ticked.
    dialog->TransferDataFromWindow();
    const wxArrayInt selections = dialog->GetSelections();
    EXPECT_EQ(std::vector<int>(selections.begin(), selections.end()), expected_ticked);
    // Without tick the ticks are left as shown; an empty array unticks every row.
    if (tick) dialog->SetSelections(*tick);
    wxCommandEvent press(wxEVT_BUTTON, answer);
    press.SetEventObject(dialog);
    // A button event with the answer's id ends the dialog as if that button were pressed.
    dialog->ProcessWindowEvent(press);
  });
}

TEST_F(ConstantsWindowTest, ChooseFlags) {
  // Held for the test's whole scope, around every choose_flags call below.
  testing::AllowModalDialogs allow;
  wxString name;
  // "ignoreversion" (0) and "touch" (12) are ticked; "extra" is not a choice and is dropped.
  answer_flags_dialog({0, 12}, std::nullopt, wxID_OK, &name);
  // Tokens match case-insensitively and extra spaces are harmless, so IgnoreVersion ticks row 0
  // and touch row 12; the answer is rebuilt from the ticked rows only, which drops extra.
  EXPECT_EQ(choose_flags(frame, "IgnoreVersion  touch extra", FILE_FLAGS, "File flags"),
            std::optional<std::string>("ignoreversion touch"));
  EXPECT_EQ(name, "File flags");
  EXPECT_EQ(testing::modal_dialog_titles().back(), "File flags");

  answer_flags_dialog({0}, wxArrayInt(), wxID_OK, &name);
  // Unticking every row gives an empty string, not nullopt, so the caller can tell clearing from
  // cancelling.
  EXPECT_EQ(choose_flags(frame, "ignoreversion", FILE_FLAGS, "File flags"),
            std::optional<std::string>(""));

  wxArrayInt later_first;
  later_first.Add(3);
  later_first.Add(1);
  // Rows 3 and 1 are ticked in that order, yet the result lists waituntilidle before postinstall,
  // following the list's order and not the order of ticking.
  answer_flags_dialog({}, later_first, wxID_OK, &name);
  EXPECT_EQ(choose_flags(frame, "", RUN_FLAGS, "Run flags"),
            std::optional<std::string>("waituntilidle postinstall"));

  answer_flags_dialog({0}, std::nullopt, wxID_CANCEL, &name);
  // Cancel returns nullopt whatever was ticked.
  EXPECT_EQ(choose_flags(frame, "ignoreversion", FILE_FLAGS, "File flags"), std::nullopt);
}

}  // namespace
}  // namespace vellumark
