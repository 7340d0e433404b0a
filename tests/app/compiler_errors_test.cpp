// The compiler-error list of the Build page through the real window: the tree filled from the
// build log, F8, F9 and Shift+F9, selection and Enter in the tree, and what an opened error
// shows: the compiled script at the error's line, or a message box. Real compiler output
// included.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/choicdlg.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <sstream>

#include "app_fixture.h"
#include "dialog_answers.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "script/iss_generator.h"
#include "support/iss_compile.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// What an opened error showed, read while it was open.
struct Shown {
  wxString title;    // the view's title, or the box's caption
  bool box = false;  // a message box rather than the script view
  wxString message;  // the box's text, or the view's message above the script ("" when none)
  // The script view only:
  wxString name, text_name, message_name;
  wxString text;      // the script shown
  long from = -1, to = -1, caret = -1;
  bool focus_on_text = false;
  bool start_in_sight = false;
  bool read_only = false;
  int wrap = -1;  // GTK's wrap mode of the script view
  bool ok_button = false;
  bool all_named = false;
};

#ifdef __WXGTK__
// True when the character at `position` lies in the part of the view shown on screen.
bool position_in_sight(wxTextCtrl* text, long position) {
  GtkTextView* view = GTK_TEXT_VIEW(text->GetConnectWidget());
  GdkRectangle visible;
  gtk_text_view_get_visible_rect(view, &visible);
  GtkTextIter iter;
  gtk_text_buffer_get_iter_at_offset(gtk_text_view_get_buffer(view), &iter,
                                     static_cast<gint>(position));
  GdkRectangle where;
  gtk_text_view_get_iter_location(view, &iter, &where);
  return where.y >= visible.y && where.y + where.height <= visible.y + visible.height;
}
#endif

// Reads every dialog an error opens, then closes it: a message box with OK, the script view with
// its OK button.
class OpenedReader : public wxModalDialogHook {
 public:
  OpenedReader() { Register(); }
  ~OpenedReader() override { Unregister(); }
  int Enter(wxDialog* dialog) override {
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
      Shown shown;
      shown.box = true;
      shown.title = box->GetCaption();
      shown.message = box->GetMessage();
      shown.name = box->GetName();
      EXPECT_EQ(box->GetMessageDialogStyle() & ~wxCENTRE, wxOK | wxICON_ERROR);
      EXPECT_EQ(box->GetParent(), wxTheApp->GetTopWindow());
      seen.push_back(shown);
      return wxID_OK;
    }
    dialog->CallAfter([this, dialog] {
      testing::wait_until_idle();
      read(dialog);
      testing::click(dialog->FindWindow(wxID_OK));
    });
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

  std::vector<Shown> seen;

 private:
  void read(wxDialog* dialog) {
    Shown shown;
    shown.title = dialog->GetTitle();
    shown.name = testing::accessible_name(dialog);
    for (wxWindow* child : dialog->GetChildren()) {
      if (auto* label = dynamic_cast<wxStaticText*>(child)) {
        shown.message = label->GetLabel();
        shown.message_name = label->GetName();
      } else if (auto* text = dynamic_cast<wxTextCtrl*>(child)) {
        shown.text_name = testing::accessible_name(text);
        shown.text = text->GetValue();
        text->GetSelection(&shown.from, &shown.to);
        shown.caret = text->GetInsertionPoint();
        shown.read_only = !text->IsEditable();
#ifdef __WXGTK__
        shown.wrap = gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(text->GetConnectWidget()));
#endif
        shown.focus_on_text = wxWindow::FindFocus() == text;
#ifdef __WXGTK__
        shown.start_in_sight = position_in_sight(text, shown.from);
#else
        shown.start_in_sight = true;
#endif
      }
    }
    shown.ok_button = dialog->FindWindow(wxID_OK) != nullptr;
    shown.all_named = testing::all_focusable_widgets_named(dialog);
    seen.push_back(shown);
  }
  testing::AllowModalDialogs allow_;
};

// A script of `count` numbered lines, "; line 1" to "; line <count>".
std::string numbered_script(int count) {
  std::string script;
  for (int i = 1; i <= count; ++i) script += "; line " + std::to_string(i) + "\n";
  return script;
}

// Line `number` (from 1) of `text`, without its line end.
std::string line_of(const std::string& text, int number) {
  std::istringstream lines(text);
  std::string line;
  for (int i = 0; i < number && std::getline(lines, line);) ++i;
  return line;
}

constexpr const char* SCRIPT = R"(Z:\work\installer.iss)";

// A failed build's log with three errors: a line of the compiled script, one without a line, and
// a line of a script the compiler does not name.
const std::string THREE_ERRORS =
    "Compiling...\n"
    "Error on line 4 in Z:\\work\\installer.iss: Unrecognized [Setup] section directive "
    "\"Bogus\"\n"
    "Error in Z:\\work\\installer.iss: Required [Setup] section directive \"AppName\" not "
    "specified.\n"
    "Error on line 41: Unknown identifier 'NoSuch'\n"
    "Compile aborted.\n"
    "Build failed. Exit code 2.\n";

class CompilerErrorsTest : public testing::MainFrameTest {
 protected:
  void SetUp() override {
    MainFrameTest::SetUp();
    frame->_select_category("Build");
    frame->generated_iss = SCRIPT;
    frame->last_build_source = numbered_script(50);
  }

  // The build log as a failed build leaves it, and the list read from it.
  void fail_with(const std::string& log) {
    frame->build_log->ChangeValue(wxString::FromUTF8(log));
    frame->_refresh_build_errors();
    sandbox.clear_spoken();
  }

  std::vector<std::string> tree_texts() {
    std::vector<std::string> texts;
    for (const wxTreeItemId& item : frame->build_error_tree_items)
      texts.push_back(frame->build_error_tree->GetItemText(item).utf8_string());
    return texts;
  }

  // The position of the tree's selected item, -1 when none.
  int selected_item() {
    const wxTreeItemId selected = frame->build_error_tree->GetSelection();
    for (std::size_t i = 0; i < frame->build_error_tree_items.size(); ++i)
      if (frame->build_error_tree_items[i] == selected) return static_cast<int>(i);
    return -1;
  }

  bool focus_in(wxWindow* window) {
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
      if (w == window) return true;
    return false;
  }
};

TEST_F(CompilerErrorsTest, TheTreeNumbersTheErrorsOfTheLogWithTheirLines) {
  fail_with(THREE_ERRORS + "Error on line 0: Nothing before the first line\n");
  EXPECT_EQ(tree_texts(),
            (std::vector<std::string>{
                "Error 1: Line 4: Unrecognized [Setup] section directive \"Bogus\"",
                "Error 2: Required [Setup] section directive \"AppName\" not specified.",
                "Error 3: Line 41: Unknown identifier 'NoSuch'",
                "Error 4: Line 0: Nothing before the first line"}));
  EXPECT_EQ(frame->build_error_tree->GetChildrenCount(frame->build_error_root), 4u);
  EXPECT_EQ(frame->build_error_index, -1);
  EXPECT_EQ(selected_item(), -1);
}

// F9 and Shift+F9 go round the list both ways; F8 goes to the first error. Each opens its error
// where it lies and selects its item.
TEST_F(CompilerErrorsTest, F8F9AndShiftF9StepThroughTheErrorsRoundTheList) {
  fail_with(THREE_ERRORS);
  const struct {
    int key;
    int modifiers;
    int index;
    const char* title;
  } steps[] = {
      {WXK_F9, wxMOD_NONE, 0, "Error 1 of 3: ISS line 4"},
      {WXK_F9, wxMOD_NONE, 1, "Error 2 of 3"},
      {WXK_F9, wxMOD_NONE, 2, "Error 3 of 3: ISS line 41"},
      {WXK_F9, wxMOD_NONE, 0, "Error 1 of 3: ISS line 4"},
      {WXK_F9, wxMOD_SHIFT, 2, "Error 3 of 3: ISS line 41"},
      {WXK_F9, wxMOD_SHIFT, 1, "Error 2 of 3"},
      {WXK_F8, wxMOD_NONE, 0, "Error 1 of 3: ISS line 4"},
      {WXK_F9, wxMOD_SHIFT, 2, "Error 3 of 3: ISS line 41"},
  };
  const wxString status[] = {
      "Compiler error 1 of 3. Line 4. Unrecognized [Setup] section directive \"Bogus\"",
      "Compiler error 2 of 3. Required [Setup] section directive \"AppName\" not specified.",
      "Compiler error 3 of 3. Line 41. Unknown identifier 'NoSuch'"};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.title);
    OpenedReader reader;
    sandbox.clear_spoken();
    frame->category_list->SetFocus();
    testing::press(step.key, step.modifiers);
    ASSERT_EQ(reader.seen.size(), 1u);
    EXPECT_EQ(reader.seen[0].title, step.title);
    EXPECT_EQ(frame->build_error_index, step.index);
    EXPECT_EQ(selected_item(), step.index);
    EXPECT_EQ(frame->status->GetStatusText(), status[step.index]);
    if (reader.seen[0].box) {
      // A message box: the error's message; the screen reader is then in the tree.
      EXPECT_EQ(reader.seen[0].message,
                "Required [Setup] section directive \"AppName\" not specified.");
      EXPECT_EQ(reader.seen[0].name, reader.seen[0].title);
      EXPECT_TRUE(focus_in(frame->build_error_tree));
      EXPECT_TRUE(sandbox.spoken().empty());
    } else {
      EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{wxString(step.title).BeforeFirst(':').utf8_string()});
    }
  }
}

// Right after a failed build no error is current: Next and First open the first, Previous the
// last (as Previous from the first does, rather than the second-to-last).
TEST_F(CompilerErrorsTest, WithNoCurrentErrorNextAndFirstOpenTheFirstAndPreviousTheLast) {
  const struct {
    int key;
    int modifiers;
    const char* title;
  } cases[] = {{WXK_F9, wxMOD_NONE, "Error 1 of 3: ISS line 4"},
               {WXK_F8, wxMOD_NONE, "Error 1 of 3: ISS line 4"},
               {WXK_F9, wxMOD_SHIFT, "Error 3 of 3: ISS line 41"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    frame->build_error_index = -1;
    fail_with(THREE_ERRORS);
    OpenedReader reader;
    testing::press(c.key, c.modifiers);
    ASSERT_EQ(reader.seen.size(), 1u);
    EXPECT_EQ(reader.seen[0].title, c.title);
  }
  // A single error is first and last at once.
  frame->build_error_index = -1;
  fail_with("Error in Z:\\work\\installer.iss: Only one\n");
  OpenedReader reader;
  testing::press(WXK_F9, wxMOD_SHIFT);
  ASSERT_EQ(reader.seen.size(), 1u);
  EXPECT_EQ(reader.seen[0].title, "Error 1 of 1");
}

TEST_F(CompilerErrorsTest, WithoutErrorsTheCommandsSaySoAndGoToTheBuildLog) {
  for (const std::string& log : {std::string(), std::string("Compiling...\nBuild succeeded.\n")}) {
    fail_with(log);
    for (const auto& [key, modifiers] : {std::pair{WXK_F8, wxMOD_NONE}, std::pair{WXK_F9, wxMOD_NONE},
                                         std::pair{WXK_F9, wxMOD_SHIFT}}) {
      OpenedReader reader;
      sandbox.clear_spoken();
      frame->category_list->SetFocus();
      testing::press(key, modifiers);
      EXPECT_TRUE(reader.seen.empty());
      EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"No compiler error found."});
      EXPECT_TRUE(focus_in(frame->build_log));
      EXPECT_EQ(frame->build_error_index, -1);
      EXPECT_TRUE(frame->build_error_tree_items.empty());
    }
  }
}

// The script view: the compiled script with the error's line selected and in sight, the
// caret at its start and the focus in the text; the position is spoken once it is closed.
TEST_F(CompilerErrorsTest, TheScriptViewSelectsTheErrorsLine) {
  frame->last_build_source = numbered_script(300) + "last line without a line end";
  fail_with(
      "Error on line 250 in Z:\\work\\installer.iss: Column 3:\n"
      "Error on line 301 in z:/WORK/sub/../installer.iss: At the end\n"
      "Error on line 302: Past the end\n"
      "Error on line 0: Before the start\n");
  const wxString script = wxString::FromUTF8(frame->last_build_source);
  const long end = static_cast<long>(script.length());
  const long line_250 = static_cast<long>(script.find("; line 250\n"));
  const long last_line = static_cast<long>(script.find("last line"));
  const struct {
    const char* title;
    const char* message;
    long from, to;
  } views[] = {
      {"Error 1 of 4: ISS line 250", "Column 3:", line_250, line_250 + 10},
      // The compiler names the script as it was given; the same file however it is spelt.
      {"Error 2 of 4: ISS line 301", "At the end", last_line, end},
      {"Error 3 of 4: ISS line 302", "Past the end", end, end},
      {"Error 4 of 4: ISS line 0", "Before the start", 0, 0},
  };
  for (const auto& view : views) {
    SCOPED_TRACE(view.title);
    OpenedReader reader;
    sandbox.clear_spoken();
    testing::press(WXK_F9);
    ASSERT_EQ(reader.seen.size(), 1u);
    const Shown& shown = reader.seen[0];
    EXPECT_FALSE(shown.box);
    EXPECT_EQ(shown.title, view.title);
    EXPECT_EQ(shown.name, view.title);
    EXPECT_EQ(shown.message, view.message);
    EXPECT_EQ(shown.message_name, "Compiler error message");
    EXPECT_EQ(shown.text_name, "Generated ISS at compiler error");
    EXPECT_EQ(shown.text, script);
    // Each script line on one screen line; wrapped as GTK does by default, a long run of
    // letters would take time growing with its square.
    EXPECT_EQ(shown.wrap, GTK_WRAP_NONE);
    EXPECT_EQ(shown.from, view.from);
    EXPECT_EQ(shown.to, view.to);
    EXPECT_EQ(shown.caret, view.from);
    EXPECT_TRUE(shown.start_in_sight);
    EXPECT_TRUE(shown.focus_on_text);
    EXPECT_TRUE(shown.read_only);
    EXPECT_TRUE(shown.ok_button);
    EXPECT_TRUE(shown.all_named);
    EXPECT_EQ(sandbox.spoken(),
              std::vector<std::string>{wxString(view.title).BeforeFirst(':').utf8_string()});
  }
}

// Without the script of a build the view shows the project's script as generated now, and an
// empty message shows no text above it.
TEST_F(CompilerErrorsTest, WithoutABuildsScriptTheViewShowsTheProjectsScript) {
  frame->last_build_source.clear();
  frame->app_name->ChangeValue("Shown In The View");
  OpenedReader reader;
  frame->_show_iss_at_line(3);
  ASSERT_EQ(reader.seen.size(), 1u);
  EXPECT_EQ(reader.seen[0].title, "Compiler error: ISS line 3");
  EXPECT_EQ(reader.seen[0].message_name, "");
  EXPECT_EQ(reader.seen[0].text.utf8_string(), generate(frame->project));
  EXPECT_EQ(frame->project.app_name, "Shown In The View");
  long from = 0;
  for (int i = 0; i < 2; ++i) from = static_cast<long>(reader.seen[0].text.find('\n', from)) + 1;
  EXPECT_EQ(reader.seen[0].from, from);
  EXPECT_EQ(reader.seen[0].text.Mid(from, reader.seen[0].to - from).utf8_string(),
            line_of(generate(frame->project), 3));
}

// Arrow keys make an error current and say which in the status bar, opening nothing; Enter
// opens it.
TEST_F(CompilerErrorsTest, SelectingInTheTreeSetsTheCurrentErrorAndEnterOpensIt) {
  fail_with(THREE_ERRORS);
  testing::give_focus(frame->build_error_tree);
  frame->build_error_tree->SelectItem(frame->build_error_tree_items[0]);
  testing::wait_until_idle();
  sandbox.clear_spoken();
  OpenedReader reader;
  testing::press(WXK_DOWN);
  EXPECT_TRUE(testing::wait_until([&] { return frame->build_error_index == 1; }));
  EXPECT_EQ(frame->status->GetStatusText(),
            "Compiler error 2 of 3. Required [Setup] section directive \"AppName\" not specified.");
  testing::press(WXK_DOWN);
  EXPECT_TRUE(testing::wait_until([&] { return frame->build_error_index == 2; }));
  EXPECT_EQ(frame->status->GetStatusText(),
            "Compiler error 3 of 3. Line 41. Unknown identifier 'NoSuch'");
  EXPECT_TRUE(reader.seen.empty());
  EXPECT_TRUE(sandbox.spoken().empty());

  testing::press(WXK_RETURN);
  EXPECT_TRUE(testing::wait_until([&] { return !reader.seen.empty(); }));
  ASSERT_EQ(reader.seen.size(), 1u);
  EXPECT_EQ(reader.seen[0].title, "Error 3 of 3: ISS line 41");
}

// A new list replaces the old while an item is selected: the tree starts unselected, the
// current error is clamped into the new list, and an event about an item of the old list
// opens nothing.
TEST_F(CompilerErrorsTest, ARefreshWhileAnItemIsSelectedLeavesNoStaleItemOrIndex) {
  fail_with(THREE_ERRORS);
  frame->build_error_tree->SelectItem(frame->build_error_tree_items[2]);
  ASSERT_EQ(frame->build_error_index, 2);
  fail_with("Error in Z:\\work\\installer.iss: The one left\n");
  EXPECT_EQ(frame->build_error_index, 0);
  EXPECT_EQ(tree_texts(), std::vector<std::string>{"Error 1: The one left"});
  EXPECT_EQ(selected_item(), -1);

  // Whatever sets a current error the list does not have, nothing reads past the list: neither
  // opening it nor an activation of an item of no list, as one of the old list is now.
  OpenedReader reader;
  frame->build_error_index = 7;
  frame->_open_current_build_error();
  int gone = 0;
  wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, frame->build_error_tree->GetId());
  activated.SetEventObject(frame->build_error_tree);
  activated.SetItem(wxTreeItemId(&gone));
  frame->build_error_tree->HandleWindowEvent(activated);
  EXPECT_TRUE(reader.seen.empty());
  EXPECT_EQ(frame->build_error_index, 7);

  frame->build_error_index = 2;
  testing::press(WXK_F9);
  ASSERT_EQ(reader.seen.size(), 1u);
  EXPECT_EQ(reader.seen[0].title, "Error 1 of 1");
}

// An error in an #include'd file carries that file's line: it is told in a message box that
// names the file, and never shown as a line of the compiled script.
TEST_F(CompilerErrorsTest, AnErrorInAnotherFileOpensAMessageBoxNamingIt) {
  fail_with(
      "Error on line 2 in Z:\\work\\inc.iss: Unrecognized [Setup] section directive \"X\"\n"
      "Error on line 3 in Z:\\work\\installer.iss: In the script\n");
  OpenedReader reader;
  testing::press(WXK_F8);
  ASSERT_EQ(reader.seen.size(), 1u);
  EXPECT_TRUE(reader.seen[0].box);
  EXPECT_EQ(reader.seen[0].title, "Error 1 of 2");
  EXPECT_EQ(reader.seen[0].message,
            "Unrecognized [Setup] section directive \"X\"\n\nLine 2 of Z:\\work\\inc.iss");
  EXPECT_TRUE(focus_in(frame->build_error_tree));
  // Without a script of its own the window cannot tell the compiled script from another.
  frame->generated_iss.reset();
  testing::press(WXK_F9);
  ASSERT_EQ(reader.seen.size(), 2u);
  EXPECT_TRUE(reader.seen[1].box);
  EXPECT_EQ(reader.seen[1].title, "Error 2 of 2");
}

// With the real compiler: one script, three failing compiles (a line of the script, a line of
// the file it includes, the script as a whole), their output in one log.
TEST_F(CompilerErrorsTest, OpensWhatTheRealCompilerReports) {
  VELLUMARK_REQUIRE_ISCC();
  testing::TempDir dir;
  const std::string script =
      "[Setup]\nAppName=X\nDefaultDirName={autopf}\\X\nOutputDir=out\n"
      "#ifndef NoVersion\nAppVersion=1\n#endif\n"
      "#ifdef BadDirective\nFooBar=1\n#endif\n"
      "#ifdef BadInclude\n#include \"inc.iss\"\n#endif\n";
  testing::write_file(dir.host() / "inc.iss", "; included\nBogusDirective=2\n");
  std::string log = "Compiling...\n";
  for (const char* define : {"/DBadDirective", "/DBadInclude", "/DNoVersion"}) {
    const testing::IsccResult result =
        testing::compile_script_text(dir, script, "setup.iss", std::string("/Qp ") + define);
    ASSERT_EQ(result.exit_code, 2) << result.output;
    log += result.output;
  }
  log += "Build failed. Exit code 2.\n";
  frame->generated_iss = dir.win("setup.iss");
  frame->last_build_source = script;
  fail_with(log);
  ASSERT_EQ(frame->build_errors.size(), 3u) << log;

  OpenedReader reader;
  testing::press(WXK_F8);
  testing::press(WXK_F9);
  testing::press(WXK_F9);
  ASSERT_EQ(reader.seen.size(), 3u) << log;

  EXPECT_EQ(reader.seen[0].title, "Error 1 of 3: ISS line 9");
  EXPECT_EQ(reader.seen[0].message, "Unrecognized [Setup] section directive \"FooBar\"");
  const wxString& text = reader.seen[0].text;
  EXPECT_EQ(text.Mid(reader.seen[0].from, reader.seen[0].to - reader.seen[0].from).utf8_string(),
            line_of(script, 9));

  EXPECT_TRUE(reader.seen[1].box);
  EXPECT_EQ(reader.seen[1].title, "Error 2 of 3");
  EXPECT_EQ(reader.seen[1].message.utf8_string(),
            "Unrecognized [Setup] section directive \"BogusDirective\"\n\nLine 2 of " +
                dir.win("inc.iss"));

  EXPECT_TRUE(reader.seen[2].box);
  EXPECT_EQ(reader.seen[2].title, "Error 3 of 3");
  EXPECT_TRUE(starts_with(reader.seen[2].message.utf8_string(), "The [Setup] section must include"))
      << reader.seen[2].message;
}

// Answers the template chooser with the first template.
class ChooseFirstTemplate : public wxExpectModalBase<wxSingleChoiceDialog, ChooseFirstTemplate> {
 protected:
  int OnInvoked(wxSingleChoiceDialog* dialog) const override {
    dialog->SetSelection(0);
    return wxID_OK;
  }
};

// Another project in the window starts without the last one's build: no log, no errors, no
// script, so F8 cannot show the other project's script.
TEST_F(CompilerErrorsTest, AnotherProjectStartsWithoutTheLastOnesBuildOutput) {
  const fs::path project_file = sandbox.host("other.json");
  testing::write_project(from_host(project_file));
  const std::vector<std::pair<const char*, std::function<void()>>> replacements = {
      {"open", [&] {
         wxTEST_DIALOG(testing::press('O', wxMOD_CONTROL),
                       testing::ExpectFileDialog(project_file.string()));
       }},
      {"new", [&] { testing::press('N', wxMOD_CONTROL); }},
      {"template", [&] { wxTEST_DIALOG(testing::choose(frame, frame->ID_TEMPLATE), ChooseFirstTemplate()); }},
      {"wizard", [&] {
         wxTEST_DIALOG(testing::choose(frame, frame->ID_WIZARD), testing::ExpectWizard("Wizard App"));
       }},
      {"start-up action of a closed project", [&] {
         frame->_apply_startup_action("new", "", std::nullopt);
       }},
  };
  for (const auto& [name, replace] : replacements) {
    SCOPED_TRACE(name);
    frame->last_build_source = "; the script of the last project\n";
    fail_with(THREE_ERRORS);
    frame->build_error_index = 1;
    frame->dirty = false;
    replace();
    testing::pump_events();
    EXPECT_TRUE(frame->build_log->IsEmpty());
    EXPECT_TRUE(frame->build_errors.empty());
    EXPECT_EQ(frame->build_error_index, -1);
    EXPECT_EQ(frame->build_error_tree->GetChildrenCount(frame->build_error_root), 0u);
    EXPECT_TRUE(frame->last_build_source.empty());
    OpenedReader reader;
    sandbox.clear_spoken();
    testing::press(WXK_F8);
    EXPECT_TRUE(reader.seen.empty());
    EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{"No compiler error found."});
  }
}

// ---- What a screen reader meets in the error list ----

VELLUMARK_ATSPI_WINDOW(compiler_errors) {
  auto* frame = new MainFrame({.startup_mode = "Basic"});
  frame->_select_category("Build");
  frame->build_log->ChangeValue(wxString::FromUTF8(THREE_ERRORS));
  frame->_refresh_build_errors();
  frame->build_error_tree->SelectItem(frame->build_error_tree_items[1]);
  return frame;
}

TEST(CompilerErrorsAtspiTest, AScreenReaderReadsTheErrorsAndTheCurrentOne) {
  const testing::AtspiDump dump = testing::atspi_dump("compiler_errors", "Untitled - Vellumark 1.0");
  VELLUMARK_REQUIRE_ATSPI(dump);
  ASSERT_EQ(dump.exit_code, 0) << dump.errors << dump.tree;
  const std::vector<std::string> expected = {
      "[table column header] 'Compiler errors' FOCUSABLE",
      "[table cell] 'Error 1: Line 4: Unrecognized [Setup] section directive \"Bogus\"' FOCUSABLE",
      "[table cell] 'Error 2: Required [Setup] section directive \"AppName\" not specified.' "
      "FOCUSABLE SELECTED",
      "[table cell] \"Error 3: Line 41: Unknown identifier 'NoSuch'\" FOCUSABLE"};
  EXPECT_EQ(dump.table_lines("[table] 'Compiler errors'"), expected) << dump.tree;
  EXPECT_NE(dump.tree.find("[status bar] 'Compiler error 2 of 3. Required [Setup] section "
                           "directive \"AppName\" not specified.'"),
            std::string::npos)
      << dump.tree;
  EXPECT_TRUE(dump.unnamed.empty()) << dump.tree;
}

}  // namespace
}  // namespace vellumark
