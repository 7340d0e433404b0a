// Long values in the Windows program: an edit control holds 100,000 characters and takes typing
// at their end; a value longer than a field edits in good time is kept whole, read-only, still
// reached with Tab and heard by the field's name.
#include <gtest/gtest.h>
#include <windows.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>

#include "shown_main_frame.h"
#include "support/refused_text.h"
#include "ui/text_field.h"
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

// 262247 as "262,247".
std::string grouped(std::size_t number) {
  std::string digits = std::to_string(number);
  for (auto at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

void offer(const wxString& text) {
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->SetData(new wxTextDataObject(text));
  wxTheClipboard->Close();
}

// The edit control of a field, or of a drop-down.
HWND edit_of(wxWindow* field) {
  COMBOBOXINFO combo{};
  combo.cbSize = sizeof combo;
  if (dynamic_cast<wxComboBox*>(field) && GetComboBoxInfo(static_cast<HWND>(field->GetHWND()), &combo))
    return combo.hwndItem;
  return static_cast<HWND>(field->GetHWND());
}

// A paste or a key that would give a field a line longer than it edits in good time is refused
// with a message, in each kind of field and by each way a paste comes (Ctrl+V, Shift+Insert,
// the edit control's own menu, which sends it WM_PASTE); what fits comes in.
TEST(WindowsLongValues, TextThatWouldMakeALineTooLongIsRefusedWithAMessage) {
  ShownMainFrame shown("Advanced");
  MainFrame* frame = shown.frame;
  const struct {
    const char* what;
    wxWindow* field;
    std::size_t limit;
  } fields[] = {
      {"single-line", frame->app_name, longest_editable_line(false)},
      {"multi-line", frame->project_notes, longest_editable_line(true)},
      {"drop-down", frame->min_version, longest_editable_line(false)},
  };
  const struct {
    const char* how;
    std::function<void(wxWindow*)> paste;
  } ways[] = {
      {"Ctrl+V", [](wxWindow*) { press('V', wxMOD_CONTROL); }},
      {"Shift+Insert", [](wxWindow*) { press(WXK_INSERT, wxMOD_SHIFT); }},
      {"the menu's Paste", [](wxWindow* field) { PostMessageW(edit_of(field), WM_PASTE, 0, 0); }},
  };
  for (const auto& field : fields) {
    auto* entry = dynamic_cast<wxTextEntry*>(field.field);
    for (const auto& way : ways) {
      const std::string what = std::string(field.what) + ", " + way.how;
      entry->ChangeValue("abc");
      field.field->SetFocus();
      pump_events();
      entry->SetInsertionPointEnd();
      offer(wxString(field.limit + 100, 'x'));
      bool told = false;
      wxTEST_DIALOG(
          {
            way.paste(field.field);
            wait_until([&] { return told || entry->GetValue() != "abc"; });
          },
          testing::ExpectRefusal(grouped(field.limit + 103), told));
      EXPECT_EQ(entry->GetValue(), "abc") << what;

      offer(wxString(field.limit - 3, 'y'));
      entry->SetInsertionPointEnd();
      way.paste(field.field);
      EXPECT_TRUE(wait_until([&] { return entry->GetValue() != "abc"; })) << what;
      EXPECT_EQ(entry->GetValue().length(), field.limit) << what;
      EXPECT_TRUE(entry->GetValue() == "abc" + wxString(field.limit - 3, 'y')) << what;
    }
  }
  // A key that would pass the limit of a multi-line field's line.
  frame->project_notes->ChangeValue("first\n" + wxString(longest_editable_line(true), 'x'));
  frame->project_notes->SetFocus();
  pump_events();
  frame->project_notes->SetInsertionPointEnd();
  bool told = false;
  wxTEST_DIALOG(
      {
        press('Z');
        wait_until([&] { return told; });
      },
      testing::ExpectRefusal("8,193", told));
  EXPECT_FALSE(frame->project_notes->GetValue().EndsWith("z"));
}

}  // namespace
}  // namespace vellumark
