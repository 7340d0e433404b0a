// The script preview (Ctrl+P) and the preflight report (Ctrl+F8) through the real window: two
// read-only text views over the project as the pages show it.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include <gtk/gtk.h>

#include "app_fixture.h"
#include "checks/project_report.h"
#include "script/iss_generator.h"
#include "ui/message_box.h"

namespace vellumark {
namespace {

// What one of the views showed, read while it was open.
struct ViewSeen {
  wxString title, name, text_name, text;
  wxSize size;
  long text_style = 0;
  long caret = -1;
  bool editable = true;
  bool focus_on_text = false;
  bool ok_button = false;
  bool all_named = false;
  int wrap = -1;  // GTK's wrap mode of the text view
};

// Reads the text view that the next command opens, then closes it with its OK button.
class ViewReader : public wxModalDialogHook {
 public:
  ViewReader() { Register(); }
  ~ViewReader() override { Unregister(); }
  int Enter(wxDialog* dialog) override {
    dialog->CallAfter([this, dialog] {
      testing::pump_events();
      read(dialog);
      testing::click(dialog->FindWindow(wxID_OK));
    });
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}
  std::vector<ViewSeen> seen;

 private:
  void read(wxDialog* dialog) {
    ViewSeen view;
    view.title = dialog->GetTitle();
    view.name = testing::accessible_name(dialog);
    view.size = dialog->GetSize();
    for (wxWindow* child : dialog->GetChildren()) {
      if (auto* text = dynamic_cast<wxTextCtrl*>(child)) {
        view.text_name = testing::accessible_name(text);
        view.text = text->GetValue();
        view.text_style = text->GetWindowStyle() & (wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2);
        view.caret = text->GetInsertionPoint();
        view.editable = text->IsEditable();
        view.wrap = gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(text->GetConnectWidget()));
        for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
          view.focus_on_text = view.focus_on_text || w == text;
      }
    }
    view.ok_button = dialog->FindWindow(wxID_OK) != nullptr;
    view.all_named = testing::all_focusable_widgets_named(dialog);
    seen.push_back(view);
  }
  testing::AllowModalDialogs allow_;
};

// The dialog and text control every view shows the same way: read-only, the caret at the start,
// the focus in the text, an OK button, every control named. None wraps as GTK does by default, which takes time growing
// with the square of a long run of letters (a Code line may hold one): the script shows each of
// its lines on one line, the report wraps at words.
struct ViewShape {
  const char* title;
  const char* name;
  const char* text_name;
  wxSize size;
  long text_style;
  int wrap;
};

void expect_view(const ViewSeen& view, const ViewShape& shape) {
  EXPECT_EQ(view.title, shape.title);
  EXPECT_EQ(view.name, shape.name);
  EXPECT_EQ(view.size, shape.size);
  EXPECT_EQ(view.text_name, shape.text_name);
  EXPECT_EQ(view.text_style, shape.text_style);
  EXPECT_FALSE(view.editable);
  EXPECT_EQ(view.caret, 0);
  EXPECT_EQ(view.wrap, shape.wrap);
  EXPECT_TRUE(view.ok_button);
  EXPECT_TRUE(view.all_named);
  // Opened on what there is to read, not on its OK button.
  EXPECT_TRUE(view.focus_on_text);
}

class PreviewReportTest : public testing::MainFrameTest {};

TEST_F(PreviewReportTest, CtrlPShowsTheGeneratedScriptReadOnlyFromItsStart) {
  frame->dirty = false;
  sandbox.clear_spoken();
  ViewReader reader;
  testing::press('P', wxMOD_CONTROL);
  ASSERT_EQ(reader.seen.size(), 1u);
  const ViewSeen& view = reader.seen[0];
  expect_view(view, {"ISS preview", "ISS preview", "Generated ISS preview",
                     wxSize(900, 650), wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2,
                     GTK_WRAP_NONE});
  EXPECT_EQ(view.text.utf8_string(), generate(frame->project));
  EXPECT_FALSE(frame->dirty);
  EXPECT_TRUE(sandbox.spoken().empty());
}

TEST_F(PreviewReportTest, BothViewsShowWhatThePagesShowAndLeaveTheProjectAsItWas) {
  frame->output_name->SetValue("typed-setup");
  frame->dirty = false;
  ViewReader reader;
  testing::click(frame->build_action_buttons.at("Preview ISS"));
  testing::press(WXK_F8, wxMOD_CONTROL);
  ASSERT_EQ(reader.seen.size(), 2u);
  EXPECT_NE(reader.seen[0].text.find("OutputBaseFilename=typed-setup"), wxString::npos);
  EXPECT_EQ(reader.seen[0].name, "ISS preview");
  frame->app_name->SetValue("Typed Name");
  frame->dirty = false;
  testing::press(WXK_F8, wxMOD_CONTROL);
  ASSERT_EQ(reader.seen.size(), 3u);
  EXPECT_TRUE(reader.seen[2].text.StartsWith("Application: Typed Name\n"));
  EXPECT_EQ(frame->project.app_name, "Typed Name");
  EXPECT_FALSE(frame->dirty);
}

// The preview shows the relative paths as they stand; the report, which checks files on disk,
// finds them beside the project file.
TEST_F(PreviewReportTest, RelativePathsShowAsHeldAndAreCheckedBesideTheProjectFile) {
  testing::write_file(sandbox.host("bin/app.exe"), "x");
  frame->project.paths_relative_to_project = true;
  frame->project.files = {FileEntry{.source = "bin\\app.exe"}};
  frame->project.main_executable = "bin\\app.exe";
  frame->_load();
  frame->project_path = sandbox.win("app.json");
  ViewReader reader;
  testing::press('P', wxMOD_CONTROL);
  testing::press(WXK_F8, wxMOD_CONTROL);
  ASSERT_EQ(reader.seen.size(), 2u);
  EXPECT_NE(reader.seen[0].text.find("Source: \"bin\\app.exe\""), wxString::npos)
      << reader.seen[0].text;
  EXPECT_EQ(reader.seen[1].text.find("does not exist"), wxString::npos) << reader.seen[1].text;
  EXPECT_EQ(frame->project.files[0].source, "bin\\app.exe");
}

// A value the report repeats is shown cut where a message box cuts it: a line of 100,000
// letters takes a wrapping edit control under wine time growing with its square.
TEST_F(PreviewReportTest, AnOverLongLineOfTheReportIsShownCut) {
  frame->project.app_name = std::string(99999, 'x');
  frame->_load();
  ViewReader reader;
  testing::press(WXK_F8, wxMOD_CONTROL);
  ASSERT_EQ(reader.seen.size(), 1u);
  const std::string line = "Application: " + std::string(99999, 'x');
  const std::string cut = line.substr(0, MESSAGE_LINE_LIMIT) + "\u2026\n";
  const std::string text = reader.seen[0].text.utf8_string();
  EXPECT_NE(text.find(cut), std::string::npos) << text.substr(0, 200);
  EXPECT_LT(text.size(), 10000u);
  frame->dirty = false;
}

TEST_F(PreviewReportTest, CtrlF8ShowsTheReportWithTheBuildSettingsThenSpeaksTheCounts) {
  struct Case {
    const char* name;
    std::function<void(Project&)> change;
    std::string block;
    std::string spoken;
  };
  const Case cases[] = {
      {"a new project", [](Project&) {},
       "Name: Release\nCompression: lzma2\nSolid compression: Yes\nSigning: No\n"
       "Verbose compiler output: No",
       "0 errors. 3 warnings."},
      // The block shows the project's own settings, not those Debug imposes at compile time.
      {"Debug kept with its own settings, one error",
       [](Project& p) {
         p.build_profile = "Debug";
         p.sign_enabled = true;
         p.verbose_build = true;
         p.solid_compression = false;
         p.app_name.clear();
       },
       "Name: Debug\nCompression: lzma2\nSolid compression: No\nSigning: Yes\n"
       "Verbose compiler output: Yes",
       "1 errors. 3 warnings."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change(frame->project);
    frame->_load();
    sandbox.clear_spoken();
    ViewReader reader;
    testing::press(WXK_F8, wxMOD_CONTROL);
    ASSERT_EQ(reader.seen.size(), 1u);
    const ViewSeen& view = reader.seen[0];
    expect_view(view, {"Project preflight report", "Project preflight report",
                       "Project preflight report text", wxSize(760, 620),
                       wxTE_MULTILINE | wxTE_READONLY, GTK_WRAP_WORD});
    EXPECT_EQ(view.text.utf8_string(),
              build_project_report(frame->project) + "\n\nBuild profile:\n" + c.block);
    EXPECT_TRUE(view.focus_on_text);
    EXPECT_EQ(sandbox.spoken(), std::vector<std::string>{c.spoken});
    EXPECT_FALSE(frame->dirty);
  }
}

}  // namespace
}  // namespace vellumark
