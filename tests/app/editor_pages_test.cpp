// The Project, Appearance, Build, Signing and Advanced pages in the real window: their rows top
// to bottom (kinds, labels, names, items) in tab order, the Build page's resting state, the
// Browse dialogs, the field actions, the snippet insertion, and edits marking the project.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dataobj.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "app_fixture.h"
#include "platform/text.h"
#include "script/pascal_snippets.h"
#include "ui/report_tree.h"

namespace vellumark {
namespace {

// One line per control a page shows, in the order of its sizer: the kind, the accessible name,
// what it shows (label, items, tokens) where that differs, its share of spare height and
// whether it is hidden.
std::string describe(wxWindow* window) {
  // The name is read once for every kind of window; each branch below decides the kind by the
  // first cast that succeeds, and only that branch adds to the line.
  const std::string name = window->GetName().utf8_string();
  // Joins a list's items with bars inside brackets, e.g. " [admin|lowest]"; an empty item shows as
  // nothing between two bars, as in the combo's "[|6.1sp1|...]", and a list with no items gives "
  // []".
  auto items = [](const wxItemContainerImmutable* list) {
    std::vector<std::string> texts;
    for (unsigned i = 0; i < list->GetCount(); ++i) texts.push_back(list->GetString(i).utf8_string());
    return " [" + join(texts, "|") + "]";
  };
  std::string line;
  if (auto* text = dynamic_cast<wxStaticText*>(window)) {
    line = "label '" + text->GetLabel().utf8_string() + "'";
    // A label gets " named" only when its name is not the default one wx gives, so most labels
    // appear as just their text.
    if (!testing::is_default_window_name(window->GetName())) line += " named '" + name + "'";
  } else if (auto* field = dynamic_cast<wxTextCtrl*>(window)) {
    // One line and multi-line text controls are told apart only by IsMultiLine, giving "text" or
    // "text area".
    line = std::string(field->IsMultiLine() ? "text area" : "text") + " '" + name + "'";
  } else if (auto* combo = dynamic_cast<wxComboBox*>(window)) {
    line = "combo '" + name + "'" + items(combo);
  } else if (auto* choice = dynamic_cast<wxChoice*>(window)) {
    line = "choice '" + name + "'" + items(choice);
  } else if (auto* box = dynamic_cast<wxCheckBox*>(window)) {
    line = "check '" + name + "'";
    // " showing" is added only when the visible label differs from the accessible name; when both
    // are equal, the name alone stands for both.
    if (box->GetLabel() != window->GetName()) line += " showing '" + box->GetLabel().utf8_string() + "'";
  } else if (auto* button = dynamic_cast<wxButton*>(window)) {
    line = "button '" + name + "'";
    if (button->GetLabel() != window->GetName()) line += " showing '" + button->GetLabel().utf8_string() + "'";
  } else if (auto* editor = dynamic_cast<MultiValueEditor*>(window)) {
    // A MultiValueEditor is described by its tokens, the raw values, not by its readable texts.
    line = "choices '" + name + "' [" + join(editor->tokens, "|") + "]";
  } else if (dynamic_cast<ScriptDefinesEditor*>(window)) {
    line = "constants '" + name + "'";
  } else if (dynamic_cast<wxGauge*>(window)) {
    line = "gauge '" + name + "'";
  } else if (dynamic_cast<ReportTree*>(window)) {
    line = "tree '" + name + "'";
  } else {
    // A window of any other kind still gets a line starting with '?', so an unexpected control
    // makes the row comparison fail instead of being skipped.
    line = "? '" + name + "'";
  }
  // Uses the window's own shown flag; the Build page's progress label and gauge carry " hidden" in
  // its resting state.
  if (!window->IsShown()) line += " hidden";
  return line;
}

// The rows of a page's sizer, its nested rows included; a share of the page's height is that of
// an item of the page's own (vertical) sizer.
void walk(wxSizer* sizer, std::vector<std::string>& lines, std::vector<wxWindow*>& windows,
          bool page_sizer = true) {
  // Nested sizers are flattened into one list of rows; spacers, which hold neither a sizer nor a
  // window, add nothing.
  for (wxSizerItem* item : sizer->GetChildren()) {
    if (item->IsSizer()) {
      walk(item->GetSizer(), lines, windows, false);
    } else if (wxWindow* window = item->GetWindow()) {
      std::string line = describe(window);
      // Only items of the page's own sizer report their share; a growing item inside a nested row
      // adds nothing, e.g. the build log's proportion 2 becomes " grows 2".
      if (page_sizer && item->GetProportion() > 0)
        line += " grows " + std::to_string(item->GetProportion());
      lines.push_back(line);
      // Windows are gathered in the same order as their lines so rows() can compare them with the
      // page's children.
      windows.push_back(window);
    }
  }
}

class EditorPagesTest : public testing::SharedMainFrameTest {
 protected:
  // The frame is reached from static members and outlives each test, so every test starts in
  // Advanced mode with a default Project loaded into its controls, and TearDown puts Basic mode
  // back.
  void SetUp() override {
    testing::pump_events();  // what the previous test's edits posted arrives before the load
    frame->_apply_interface_mode("Advanced", false);
    frame->project = Project();
    frame->_load();
    // Cleared last, so a test's spoken list holds only what the test itself caused, not what the
    // load said.
    sandbox->clear_spoken();
  }
  void TearDown() override { frame->_apply_interface_mode("Basic", false); }

  // The page's rows; also checks that its windows were made in that order, which is the order
  // Tab takes.
  static std::vector<std::string> rows(const std::string& category) {
    // pages.at throws for a category the frame does not have, which fails the test rather than
    // reading a null page.
    wxPanel* page = frame->pages.at(category);
    std::vector<std::string> lines;
    std::vector<wxWindow*> windows;
    walk(page->GetSizer(), lines, windows);
    const auto& children = page->GetChildren();
    // The vectors must be equal, so a child left out of the sizer, or a sized window that is not a
    // direct child of the page, also fails here.
    EXPECT_EQ(std::vector<wxWindow*>(children.begin(), children.end()), windows) << category;
    return lines;
  }
  // Searches the frame and everything under it by accessible name; it gives null when no window
  // has that name.
  static wxWindow* named(const wxString& name) { return wxWindow::FindWindowByName(name, frame); }
};

// The constants menu the eight plain Project fields show, one group per item.
const std::string ALL_GROUPS_MENU = "Application locations|Program files|User folders|"
                                    "Automatic shell folders|System locations|Runtime values";

TEST_F(EditorPagesTest, TheProjectPageRows) {
  EXPECT_EQ(rows("Project"), (std::vector<std::string>{
      "label 'Application name:'", "text 'Application name'",
      "label 'Version:'", "text 'Application version'",
      "label 'Application ID:'", "text 'Application ID'",
      "label 'Project notes:'", "text area 'Project notes' grows 1",
      "label 'Publisher:'", "text 'Publisher'",
      "label 'Publisher website:'", "text 'Publisher website'",
      "label 'Support website:'", "text 'Support website'",
      "label 'Install directory:'", "text 'Default install directory'",
      "label 'Start menu group:'", "text 'Default Start menu group'",
      "label 'Main executable:'", "text 'Main executable'",
      "button 'Browse for main executable' showing 'Browse...'",
      "label 'Privileges:'", "choice 'Required privileges' [admin|lowest]",
      "choices 'Architectures allowed' [x86compatible|x64compatible|arm64|win64|x86os|x64os]",
      "choices '64-bit install mode' [x64compatible|arm64|win64|x64os]",
      "label 'Minimum Windows version:'", "combo 'Minimum Windows version' [|6.1sp1|6.2|6.3|10.0]",
      "check 'Create an uninstaller'",
      "check 'Close applications using installed files'",
      "check 'Restart applications after installation'"}));
  // readable holds the long text for each token in the same order as the tokens listed above:
  // index 0 of arch_allowed is x86compatible, index 3 of arch_mode is x64os.
  EXPECT_EQ(frame->arch_allowed->readable[0],
            "32-bit x86 applications, including emulated x86 (x86compatible)");
  EXPECT_EQ(frame->arch_mode->readable[3], "Use 64-bit install mode on x64 Windows only (x64os)");
  // The check list inside the editor has a name of its own, the editor's name with " available
  // choices" after it.
  EXPECT_EQ(frame->arch_allowed->checks->GetName(), "Architectures allowed available choices");
}

TEST_F(EditorPagesTest, TheAppearancePageRows) {
  EXPECT_EQ(rows("Appearance"), (std::vector<std::string>{
      "label 'Wizard style:'", "choice 'Wizard style' [modern|classic]",
      "label 'Program group page:'", "choice 'Program group page' [auto|yes|no]",
      "check 'Disable Ready page'", "check 'Allow no Start menu shortcuts'",
      "label 'Setup icon:'", "text 'Setup icon'", "button 'Browse for setup icon' showing 'Browse...'",
      "label 'Wizard image:'", "text 'Wizard image'",
      "button 'Browse for wizard image' showing 'Browse...'",
      "label 'Small wizard image:'", "text 'Small wizard image'",
      "button 'Browse for small wizard image' showing 'Browse...'",
      "label 'Licence file:'", "text 'Licence file'",
      "button 'Browse for licence file' showing 'Browse...'",
      "label 'Info before file:'", "text 'Info before file'",
      "button 'Browse for info before file' showing 'Browse...'",
      "label 'Info after file:'", "text 'Info after file'",
      "button 'Browse for info after file' showing 'Browse...'",
      "label 'Optional WAV sounds can play when Setup opens and when installation completes.' "
      "named 'Installer sounds help'",
      "label 'Installer launch sound (WAV):'", "text 'Installer launch sound'",
      "button 'Browse for installer launch sound' showing 'Browse...'",
      "label 'Installation complete sound (WAV):'", "text 'Installation complete sound'",
      "button 'Browse for installation complete sound' showing 'Browse...'"}));
}

TEST_F(EditorPagesTest, TheBuildPageRowsAndItsRestingState) {
  EXPECT_EQ(rows("Build"), (std::vector<std::string>{
      "label 'ISCC.exe:'", "text 'Inno Setup compiler'",
      "button 'Browse for inno setup compiler' showing 'Browse...'",
      "label 'Build profile:'", "choice 'Build profile' [Debug|Release|Signed Release]",
      "label 'Output directory:'", "text 'Output directory'",
      "label 'Output filename:'", "text 'Output filename'",
      "label 'Compression:'", "choice 'Compression' [lzma2|lzma|zip|bzip]",
      "label 'Compression threads:'", "text 'Compression threads'",
      "check 'Use solid compression'", "check 'Enable disk spanning'", "check 'Use setup loader'",
      "label 'Compiler /D defines:'", "text 'Compiler /D defines'",
      "check 'Verbose compiler output'",
      "button 'Validate'", "button 'Preview ISS'", "button 'Generate ISS'", "button 'Compile'",
      "button 'Run installer'", "button 'Open output folder'",
      "label 'Build progress:' named 'Build progress label' hidden",
      "gauge 'Build progress' hidden",
      "label 'Build log:'", "text area 'Build log' grows 2",
      "label 'Compiler errors:' named 'Compiler errors label'",
      "tree 'Compiler errors' grows 1"}));
  // The six entries match the six action buttons of the rows above, from Validate to Open output
  // folder; each key is the button's label and each sits directly on the Build page.
  ASSERT_EQ(frame->build_action_buttons.size(), 6u);
  for (const auto& [text, button] : frame->build_action_buttons) {
    EXPECT_EQ(button->GetLabel(), text);
    EXPECT_EQ(button->GetParent(), frame->pages.at("Build"));
  }
  EXPECT_EQ(frame->build_progress->GetRange(), 100);
  EXPECT_EQ(frame->build_progress->GetMinSize().GetHeight(), 18);
  ASSERT_TRUE(frame->build_progress_timer);
  EXPECT_FALSE(frame->build_progress_timer->IsRunning());
  EXPECT_EQ(frame->build_progress_timer->GetOwner(), frame);
  EXPECT_TRUE(frame->build_log->IsEmpty());
  EXPECT_FALSE(frame->build_log->IsEditable());
  EXPECT_TRUE(frame->build_log->HasFlag(wxTE_DONTWRAP));
  // The log is tall enough for at least twelve lines of its own font, whatever that font's height.
  EXPECT_GE(frame->build_log->GetMinSize().GetHeight(), 12 * frame->build_log->GetCharHeight());
  EXPECT_EQ(frame->build_error_tree->GetRootItem(), frame->build_error_root);
  EXPECT_EQ(frame->build_error_tree->GetItemText(frame->build_error_root), "Compiler errors");
  EXPECT_EQ(frame->build_error_tree->GetChildrenCount(frame->build_error_root), 0u);
  EXPECT_EQ(frame->build_error_tree->GetMinSize().GetHeight(), 120);
}

TEST_F(EditorPagesTest, TheSigningAndAdvancedPageRows) {
  EXPECT_EQ(rows("Signing"), (std::vector<std::string>{
      "check 'Digitally sign generated installer EXE'",
      "label 'Signing tool name:'", "text 'Signing tool name'",
      "label 'Signing command:'", "text 'Signing command'",
      "check 'Digitally sign uninstaller EXE'",
      "label 'Retry count:'", "text 'Signing retry count'",
      "label 'Retry delay milliseconds:'", "text 'Signing retry delay'",
      "label 'Passwords should not be stored in the project.' named 'Signing security note'"}));
  std::string snippets;
  // The separator is added only before names after the first, so the list has no leading bar.
  for (const auto& name : snippet_names()) snippets += (snippets.empty() ? "" : "|") + name;
  EXPECT_EQ(rows("Advanced"), (std::vector<std::string>{
      "constants 'Script constants' grows 1",
      "label 'Additional Setup directives:'", "text area 'Additional Setup directives' grows 1",
      "label 'Additional ISS sections:'", "text area 'Additional ISS sections' grows 1",
      "label 'Pascal Script Code section:'", "text area 'Pascal Script Code section' grows 1",
      "label 'Pascal code snippet:' named 'Pascal code snippet label'",
      "choice 'Pascal code snippet' [" + snippets + "]",
      "button 'Insert selected Pascal code snippet' showing 'Insert snippet'"}));
  // With a default project loaded, the snippet chooser selects this one.
  EXPECT_EQ(frame->pascal_snippet->GetStringSelection(), "InitializeSetup function");
}

// The field actions and the constants menus, chosen from the menus as the user does.
TEST_F(EditorPagesTest, TheProjectPageFieldActions) {
  frame->_select_category("Project");
  EXPECT_EQ(join(testing::context_menu(frame->app_id), "|"),
            "Generate new application ID|Copy application ID");
  // "---" stands for a separator between the field's own action and its constants groups.
  EXPECT_EQ(join(testing::context_menu(frame->default_group), "|"),
            "Use application name|---|User folders|Automatic shell folders");
  for (wxWindow* field : std::initializer_list<wxWindow*>{
           frame->app_name, frame->app_version, frame->publisher, frame->publisher_url,
           frame->support_url, frame->default_dir, frame->main_exe, frame->min_version})
    EXPECT_EQ(join(testing::context_menu(field), "|"), ALL_GROUPS_MENU) << field->GetName();
  // The notes are the user's own words: the field keeps its standard menu.
  wxContextMenuEvent request(wxEVT_CONTEXT_MENU, frame->project_notes->GetId());
  // ProcessEvent returning false means no handler of the frame took the request, so the control's
  // standard menu is left to appear.
  request.SetEventObject(frame->project_notes);
  EXPECT_FALSE(frame->project_notes->GetEventHandler()->ProcessEvent(request));

  std::set<std::string> ids;
  // Two rounds, each from an unchanged project, so the set below can show that each generation
  // gives a new ID.
  for (int round = 0; round < 2; ++round) {
    frame->dirty = false;
    testing::context_menu(frame->app_id, "Generate new application ID");
    testing::pump_events();
    const std::string id = frame->app_id->GetValue().utf8_string();
    // 40 characters: the doubled braces at each end take four, leaving 36 between them.
    EXPECT_EQ(id.size(), 40u);
    EXPECT_TRUE(id.starts_with("{{") && id.ends_with("}}")) << id;
    EXPECT_TRUE(std::none_of(id.begin(), id.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        << id;
    EXPECT_TRUE(frame->dirty);
    // After the menu closes, focus is back in the ID field.
    EXPECT_EQ(wxWindow::FindFocus(), frame->app_id);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 2u);

  // Copying, even an empty ID, puts the field's exact text on the clipboard and leaves the project
  // unchanged.
  for (const wxString& text : {wxString("{{ABC}}"), wxString()}) {
    frame->app_id->ChangeValue(text);
    frame->dirty = false;
    testing::context_menu(frame->app_id, "Copy application ID");
    testing::pump_events();
    EXPECT_FALSE(frame->dirty);
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject copied;
    EXPECT_TRUE(wxTheClipboard->GetData(copied));
    wxTheClipboard->Close();
    EXPECT_EQ(copied.GetText(), text);
  }

  // Leading spaces and a trailing tab surround the name; the group gets the trimmed "Vellum
  // Viewer" while the name field keeps its text as typed.
  frame->app_name->ChangeValue("  Vellum Viewer \t");
  frame->default_group->ChangeValue("Old group");
  frame->dirty = false;
  testing::context_menu(frame->default_group, "Use application name");
  testing::pump_events();
  EXPECT_EQ(frame->default_group->GetValue(), "Vellum Viewer");
  EXPECT_EQ(frame->app_name->GetValue(), "  Vellum Viewer \t");
  EXPECT_TRUE(frame->dirty);
  EXPECT_TRUE(sandbox->spoken().empty());
}

TEST_F(EditorPagesTest, BrowseDialogsFilterOnlyTheSoundFiles) {
  using testing::ExpectBrowseDialog;
  // Every file browse uses wx's default wildcard except the two sound fields, which filter to .wav
  // files only.
  const wxString any = wxFileSelectorDefaultWildcardStr;
  const struct {
    const char* category;
    const char* button;
    const char* message;
    wxString wildcard;
  } cases[] = {
      {"Project", "Browse for main executable", "Choose Main executable", any},
      {"Appearance", "Browse for setup icon", "Choose Setup icon", any},
      {"Appearance", "Browse for info after file", "Choose Info after file", any},
      {"Appearance", "Browse for installer launch sound", "Choose Installer launch sound (WAV)",
       "Wave audio (*.wav)|*.wav"},
      {"Appearance", "Browse for installation complete sound",
       "Choose Installation complete sound (WAV)", "Wave audio (*.wav)|*.wav"},
      {"Build", "Browse for inno setup compiler", "Choose ISCC.exe", any},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    frame->_select_category(c.category);
    wxWindow* button = named(c.button);
    ASSERT_NE(button, nullptr);
    // The dialog the click opens is answered by ExpectBrowseDialog, given the message and wildcard
    // this case expects.
    wxTEST_DIALOG(testing::click(button), ExpectBrowseDialog(c.message, c.wildcard));
  }
  testing::pump_events();
  // After all six browses and their answers, the project is still unmarked.
  EXPECT_FALSE(frame->dirty);
}

// The snippet goes in at the caret (or over the selection), parted from the text around it by
// one empty line and no more, with nothing added at the very start or end.
TEST_F(EditorPagesTest, ASnippetGoesInAtTheCaretWithOneEmptyLineAroundIt) {
  // Trailing whitespace is trimmed off the snippet, so every line feed in the expected texts below
  // comes from the insertion rule, which the assertion guards.
  const wxString s = wxString::FromUTF8(trim_right(get_snippet("InitializeSetup function")));
  ASSERT_FALSE(s.EndsWith("\n"));
  // E.g. "end, one line feed": "abc\n" with the caret at 4 gets one more line feed, leaving
  // exactly one empty line; "a carriage return is text" shows a '\r' counting as an ordinary
  // character before its line feed.
  const struct {
    const char* what;
    wxString text;
    long from, to;
    wxString expected;
  } cases[] = {
      {"empty", "", 0, 0, s},
      {"end, no line feed", "abc", 3, 3, "abc\n\n" + s},
      {"end, one line feed", "abc\n", 4, 4, "abc\n\n" + s},
      {"end, two line feeds", "abc\n\n", 5, 5, "abc\n\n" + s},
      {"start, no line feed", "xyz", 0, 0, s + "\n\nxyz"},
      {"start, one line feed", "\nxyz", 0, 0, s + "\n\nxyz"},
      {"start, two line feeds", "\n\nxyz", 0, 0, s + "\n\nxyz"},
      {"middle", "ab\ncd", 3, 3, "ab\n\n" + s + "\n\ncd"},
      {"over a selection", "one SEL two", 4, 7, "one \n\n" + s + "\n\n two"},
      {"a carriage return is text", "ab\r\n", 4, 4, "ab\r\n\n" + s},
  };
  frame->_select_category("Advanced");
  wxWindow* insert = named("Insert selected Pascal code snippet");
  ASSERT_NE(insert, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    frame->code_section->ChangeValue(c.text);
    frame->code_section->SetSelection(c.from, c.to);
    frame->dirty = false;
    sandbox->clear_spoken();
    insert->SetFocus();
    testing::click(insert);
    testing::pump_events();
    EXPECT_EQ(frame->code_section->GetValue(), c.expected);
    // The growth in length plus the replaced selection is all that was inserted; for "middle" the
    // text grows by |s|+3, so the caret moves from 3 to |s|+6, the start of "cd", past the line
    // feeds added after the snippet.
    const long inserted = static_cast<long>(c.expected.length() - c.text.length()) + (c.to - c.from);
    EXPECT_EQ(frame->code_section->GetInsertionPoint(), c.from + inserted);
    // Clicking the button took the focus; after the insertion it is back in the code section.
    EXPECT_EQ(wxWindow::FindFocus(), frame->code_section);
    EXPECT_TRUE(frame->dirty);
    EXPECT_EQ(sandbox->spoken(), std::vector<std::string>{"InitializeSetup function inserted."});
  }

  // Another snippet, and none at all.
  frame->pascal_snippet->SetSelection(7);
  // Selection 7 is expected to insert "Write to the installer log"; into an empty section it goes
  // in with nothing around it.
  frame->code_section->ChangeValue("");
  testing::click(insert);
  EXPECT_EQ(frame->code_section->GetValue(),
            wxString::FromUTF8(trim_right(get_snippet("Write to the installer log"))));
  // A section that keeps a line too long to edit here takes no snippet, and says why.
  const wxString long_code = "begin\n" + wxString(70000, 'x') + "\nend;";
  // A 70000-character line makes the section read-only here: the insertion changes nothing, the
  // project stays unmarked and the reason is spoken.
  frame->code_section->ChangeValue(long_code);
  frame->dirty = false;
  sandbox->clear_spoken();
  testing::click(insert);
  EXPECT_EQ(frame->code_section->GetValue(), long_code);
  EXPECT_FALSE(frame->dirty);
  EXPECT_EQ(sandbox->spoken(), std::vector<std::string>{
                                   "The Code section is read-only: a line is too long to edit here."});
  // With no item chosen, the click leaves the text as it was and says that nothing is selected.
  frame->pascal_snippet->SetSelection(wxNOT_FOUND);
  frame->code_section->ChangeValue("kept");
  sandbox->clear_spoken();
  testing::click(insert);
  EXPECT_EQ(frame->code_section->GetValue(), "kept");
  EXPECT_EQ(sandbox->spoken(), std::vector<std::string>{"No Pascal snippet selected."});
  // Puts the chooser back on its first item, since the frame and its controls carry over into the
  // next test.
  frame->pascal_snippet->SetSelection(0);
}

// Whatever the user changes with the keyboard marks the project changed, on every kind of
// control the pages hold; a loaded project is unchanged.
TEST_F(EditorPagesTest, EveryEditMarksTheProjectChanged) {
  Project project;
  // Two constants, so the Delete key pressed on the constants list leaves one, as the count at the
  // end checks.
  project.script_defines = "#define A 1\n#define B 2";
  frame->project = project;
  frame->_load();
  // One keyboard edit per kind of control: text, text area, check list, custom text, combo, check
  // box, constants list and code area.
  const struct {
    const char* category;
    wxWindow* control;
    int key;
  } edits[] = {
      {"Project", frame->app_name, 'x'},
      {"Project", frame->project_notes, 'x'},
      {"Project", frame->arch_allowed->checks, WXK_SPACE},
      {"Project", frame->arch_mode->custom, 'x'},
      {"Project", frame->min_version, 'x'},
      {"Project", frame->uninstallable, WXK_SPACE},
      {"Appearance", frame->installer_launch_sound, 'x'},
      {"Build", frame->compression_threads, 'x'},
      {"Signing", frame->sign_delay, '1'},
      {"Advanced", frame->script_defines->list, WXK_DELETE},
      {"Advanced", frame->code_section, WXK_RETURN},
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.control->GetName().utf8_string());
    frame->_select_category(edit.category);
    edit.control->SetFocus();
    testing::pump_events();
    // Selecting the page and focusing the control alone must not mark the project.
    EXPECT_FALSE(frame->dirty);
    testing::press(edit.key);
    testing::pump_events();
    EXPECT_TRUE(frame->dirty);
    // Unmarked again, so the next edit's check shows only its own change.
    frame->dirty = false;
  }
  // Delete removed exactly one of the two constants, so the key edited the list and did not merely
  // mark it changed.
  EXPECT_EQ(frame->script_defines->entries().size(), 1u);
}

}  // namespace
}  // namespace vellumark
