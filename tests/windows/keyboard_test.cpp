// The keyboard as Windows users know it, with the program's application-wide settings in force
// (the ones GTK needed must not change it): Tab into a single-line field selects its text,
// arrows in a radio group select, OK stands before Cancel, an editable combo box is one Tab stop.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app/startup_dialog.h"
#include "model/model.h"
#include "ui/accessibility.h"
#include "ui/dialogs.h"
#include "windows_gui.h"

namespace vellumark {
namespace {

using windows_testing::press;
using windows_testing::pump_events;
using windows_testing::show_active;
using windows_testing::wait_until;

bool focus_is(const wxWindow* window) {
  for (wxWindow* focus = wxWindow::FindFocus(); focus; focus = focus->GetParent())
    if (focus == window) return true;
  return false;
}

TEST(WindowsKeyboard, TabIntoASingleLineFieldSelectsItsText) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Keyboard");
  auto* panel = new wxPanel(frame);
  auto* button = set_name(new wxButton(panel, wxID_ANY, "First"), "First button");
  auto* field = set_name(new wxTextCtrl(panel, wxID_ANY, "MyProgram-setup"), "Output file name");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(button);
  sizer->Add(field, 0, wxEXPAND);
  panel->SetSizer(sizer);
  show_active(frame);
  button->SetFocus();
  pump_events();

  press(WXK_TAB);
  ASSERT_TRUE(wait_until([&] { return focus_is(field); }));
  long from = -1, to = -1;
  field->GetSelection(&from, &to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, field->GetLastPosition());
  frame->Destroy();
  pump_events();
}

TEST(WindowsKeyboard, ArrowsInARadioGroupSelect) {
  StartupDialog dialog(nullptr, {}, "Basic");
  show_active(&dialog);
  dialog.mode->SetFocus();
  pump_events();
  ASSERT_EQ(dialog.mode->GetSelection(), 0);

  press(WXK_RIGHT);
  EXPECT_TRUE(wait_until([&] { return dialog.mode->GetSelection() == 1; }));
  EXPECT_EQ(dialog.get_mode(), "Advanced");
  press(WXK_LEFT);
  EXPECT_TRUE(wait_until([&] { return dialog.mode->GetSelection() == 0; }));
  dialog.Hide();
}

TEST(WindowsKeyboard, OkBeforeCancelAndOneTabStopPerEditableComboBox) {
  DataclassDialog<FileEntry> dialog(nullptr, "Add File", FileEntry{}, {},
                                    {{"sign_mode", {"Do not sign", "Sign file"}}});
  show_active(&dialog);
  auto* ok = wxWindow::FindWindowById(wxID_OK, &dialog);
  auto* cancel = wxWindow::FindWindowById(wxID_CANCEL, &dialog);
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_LT(ok->GetScreenPosition().x, cancel->GetScreenPosition().x);
  ok->SetFocus();
  pump_events();
  press(WXK_TAB);
  EXPECT_TRUE(wait_until([&] { return focus_is(cancel); }));

  auto* combo = windows_testing::find_inside<wxComboBox>(&dialog);
  ASSERT_NE(combo, nullptr);
  combo->SetFocus();
  ASSERT_TRUE(wait_until([&] { return focus_is(combo); }));
  press(WXK_TAB);
  EXPECT_TRUE(wait_until([&] { return !focus_is(combo); }))
      << "one Tab leaves the combo box";
  dialog.Hide();
}

}  // namespace
}  // namespace vellumark
