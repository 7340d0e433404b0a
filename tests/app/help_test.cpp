// Context help on F1, the diagnostic log command and the About box.
#include <gtest/gtest.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "app_fixture.h"
#include "platform/host_fs.h"

namespace vellumark {
namespace {

using testing::ExpectMessageBox;

// Builds the box each F1 test expects: only an OK button, an information icon, the given message,
// and the caption passed both first and last, so each test states only the caption and the text.
ExpectMessageBox context_help(const wxString& caption, const wxString& message) {
  return ExpectMessageBox(caption, wxOK, message, wxOK | wxICON_INFORMATION, caption);
}

class HelpTest : public testing::SharedMainFrameTest {};

TEST_F(HelpTest, F1WithAnyModifierExplainsTheFocusedControlAndGivesTheFocusBack) {
  // The focus event is pumped before F1 is pressed, so the help is for the category list and not
  // for whatever held the focus before.
  frame->category_list->SetFocus();
  testing::pump_events();
  // The same box must come for a bare F1, Shift+F1 and Ctrl+F1.
  for (int modifiers : {wxMOD_NONE, wxMOD_SHIFT, wxMOD_CONTROL}) {
    wxTEST_DIALOG(testing::press(WXK_F1, modifiers),
                  context_help("Help: Installer categories",
                               "Choose a project area. Basic mode shows common settings; "
                               "Advanced shows every section."));
    // Once the box is dismissed the focus must be back on the list; a failure prints the modifier
    // that broke it.
    EXPECT_EQ(wxWindow::FindFocus(), frame->category_list) << modifiers;
  }
}

TEST_F(HelpTest, AControlWithoutHelpIsNamedAndACompositeSpeaksForItsInnerField) {
  // The Project page is selected so the controls added to it are shown and can take the focus.
  wxPanel* page = frame->pages.at("Project");
  frame->_select_category("Project");
  // This name has no help entry, so the help falls back to the control's name and a fixed
  // sentence.
  auto* field = new wxTextCtrl(page, wxID_ANY);
  field->SetName("Installer notes");
  auto* editor = new MultiValueEditor(page, "Architectures allowed", "", {{"x64os", "x64 only"}});
  editor->SetName("Architectures allowed");
  page->Layout();
  testing::pump_events();

  field->SetFocus();
  wxTEST_DIALOG(testing::press(WXK_F1),
                context_help("Help: Installer notes",
                             "Installer notes. No additional help is available yet."));
  // The focus sits on the editor's inner control, yet the help shown is the one keyed by the
  // editor's own name.
  editor->custom->SetFocus();
  wxTEST_DIALOG(testing::press(WXK_F1),
                context_help("Help: Architectures allowed",
                             "Choose the processor architectures on which Setup may run. Known "
                             "values are checkboxes; unusual imported expressions can stay in "
                             "Other or advanced values."));
  EXPECT_EQ(wxWindow::FindFocus(), editor->custom);
  // Both controls are destroyed so the shared Project page is left as it was found.
  field->Destroy();
  editor->Destroy();
}

TEST(HelpMapTest, EighteenEntriesInTheirOrder) {
  std::vector<std::string> keys;
  // The help map is walked in its own order, so this also checks that its entries are ordered and
  // not only present.
  for (const auto& [key, text] : MainFrame::help_map) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "Installer categories", "Files entries", "Types entries",
                      "Files to delete during installation entries",
                      "Files to delete during uninstall entries", "Build log",
                      "Script constants (#define)", "Compiler /D defines",
                      "Additional ISS sections", "Pascal Script Code section", "Signing command",
                      "Application ID", "Architectures allowed", "64-bit install mode",
                      "Minimum Windows version", "Installer launch sound",
                      "Installation complete sound", "Parameters"}));
  EXPECT_EQ(MainFrame::help_map.back().second,
            "Command-line arguments passed to the selected program. You can use Inno Setup "
            "constants such as {app}. Example: --config \"{app}\\settings.ini\"");
}

TEST_F(HelpTest, AboutNamesTheVersionAndThePurpose) {
  // The menu command is sent straight to the frame, with no menu opened.
  wxCommandEvent about(wxEVT_MENU, frame->ID_ABOUT);
  wxTEST_DIALOG(frame->ProcessWindowEvent(about),
                ExpectMessageBox("About Vellumark", wxOK,
                                 wxString("Vellumark 1.0\n\nAn accessibility-first project builder "
                                          "for Inno Setup."),
                                 wxOK | wxICON_INFORMATION));
}

TEST_F(HelpTest, WithoutALogFileTheLogCommandSaysSo) {
  wxCommandEvent open_log(wxEVT_MENU, frame->ID_OPEN_LOG);
  // No path, an empty path, and a path to a file that does not exist must all give the same
  // notice.
  const std::optional<std::string> cases[] = {std::nullopt, "",
                                              sandbox->win("deleted\\vellumark.log")};
  for (const auto& log_path : cases) {
    frame->log_path = log_path;
    wxTEST_DIALOG(frame->ProcessWindowEvent(open_log),
                  ExpectMessageBox("Diagnostics", wxOK, wxString("No diagnostic log is available."),
                                   wxOK | wxICON_INFORMATION));
  }
}

TEST_F(HelpTest, TheLogIsHandedToTheDesktopsOpener) {
  // A stand-in opener on the search path records what it was asked to open.
  const std::filesystem::path bin = sandbox->host("bin");
  const std::filesystem::path asked = sandbox->host("asked.txt");
  // The script writes its first argument, with no trailing newline, to asked.txt; its existence
  // shows the opener ran.
  testing::write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + asked.string() + "'\n");
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  // Putting the script's folder first on PATH makes this xdg-open the one found.
  testing::ScopedEnv path("PATH", bin.string() + ":" + std::getenv("PATH"));
  frame->log_path = sandbox->runtime().logs_dir + "\\vellumark.log";
  wxCommandEvent open_log(wxEVT_MENU, frame->ID_OPEN_LOG);
  frame->ProcessWindowEvent(open_log);
  // The opener is waited for rather than expected at once, since it runs apart from the event
  // call.
  ASSERT_TRUE(testing::wait_until([&] { return std::filesystem::exists(asked); }));
  EXPECT_EQ(testing::read_file(asked), to_host(*frame->log_path).string());
}

// An opener that fails is reported in plain words, not as an unexpected error.
TEST_F(HelpTest, ALogThatCannotBeOpenedIsSaidPlainly) {
  const std::filesystem::path bin = sandbox->host("failing-bin");
  testing::write_file(bin / "xdg-open", "#!/bin/sh\nexit 3\n");
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  testing::ScopedEnv path("PATH", bin.string() + ":" + std::getenv("PATH"));
  frame->log_path = sandbox->runtime().logs_dir + "\\vellumark.log";
  // The log really exists here, so the failure reported comes from the opener's exit code and not
  // from a missing file.
  ASSERT_TRUE(is_regular_file(*frame->log_path));
  wxCommandEvent open_log(wxEVT_MENU, frame->ID_OPEN_LOG);
  // The message joins a plain sentence, a blank line and the path with the opener's exit code.
  const wxString expected = wxString::FromUTF8(
      "The diagnostic log could not be opened.\n\nCould not open " + *frame->log_path +
      ": xdg-open ended with exit code 3.");
  wxTEST_DIALOG(frame->ProcessWindowEvent(open_log),
                ExpectMessageBox("Diagnostics", wxOK, expected, wxOK | wxICON_ERROR));
}

}  // namespace
}  // namespace vellumark
