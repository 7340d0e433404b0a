// Long values in the Windows program: an edit control holds 100,000 characters and takes typing
// at their end; a value longer than a field edits in good time is kept whole, read-only, still
// reached with Tab and heard by the field's name.
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <string>

#include "shown_main_frame.h"
#include "windows_gui.h"

namespace vellumark {
namespace {

using windows_testing::press;
using windows_testing::pump_events;
using windows_testing::ShownMainFrame;
using windows_testing::wait_until;

TEST(WindowsLongValues, EditedWhereTheFieldHoldsThemKeptWholeAndToldWhereItCannot) {
  ShownMainFrame shown("Advanced");
  MainFrame* frame = shown.frame;
  Project project;
  project.app_name = std::string(100000, 'a');
  project.min_version = std::string(100000, 'm');
  project.publisher = std::string(300000, 'p');
  project.code_section = "begin\n" + std::string(20000, 'c') + "\nend;";
  frame->project = project;
  frame->_load();

  // 100,000 characters: an ordinary field, past the edit control's own default limit, in a
  // drop-down too.
  EXPECT_TRUE(frame->app_name->IsEditable());
  EXPECT_TRUE(frame->min_version->IsEditable());
  EXPECT_EQ(frame->min_version->GetValue().length(), 100000u);
  frame->app_name->SetFocus();
  frame->app_name->SetInsertionPointEnd();
  pump_events();
  press('Z');
  EXPECT_TRUE(wait_until([&] { return frame->app_name->GetValue().length() == 100001; }))
      << frame->app_name->GetValue().length() << " characters";

  // Longer ones: read-only, and Tab still stops there.
  EXPECT_FALSE(frame->publisher->IsEditable());
  EXPECT_FALSE(frame->code_section->IsEditable());
  frame->project_notes->SetFocus();
  pump_events();
  press(WXK_TAB);
  EXPECT_TRUE(wait_until([&] { return wxWindow::FindFocus() == frame->publisher; }))
      << "the focus is on " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName() : "nothing");
  const auto windows = windows_testing::read_msaa(frame);
  const auto publisher = windows_testing::msaa_of(windows, frame->publisher);
  EXPECT_EQ(publisher.name, "Publisher");
  EXPECT_TRUE(publisher.tab_stop);

  frame->_collect();
  EXPECT_EQ(frame->project.app_name.size(), 100001u);
  EXPECT_TRUE(frame->project.min_version == project.min_version)
      << frame->project.min_version.size();
  EXPECT_TRUE(frame->project.publisher == project.publisher) << frame->project.publisher.size();
  EXPECT_TRUE(frame->project.code_section == project.code_section)
      << frame->project.code_section.size();
}

}  // namespace
}  // namespace vellumark
