// Dialogs sized by their content and the screen: as large as their content asks, within the
// work area of the display; what does not fit scrolls in the content part while the buttons
// below it stay in view, and the focused control is scrolled into view, across as well as down.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "gui_harness.h"
#include "ui/fitted_dialog.h"
#include "ui/scrolled_page.h"
#include "ui/window_placement.h"
#include "ui/wrapping.h"

namespace vellumark {
namespace {

using testing::describe;

// A dialog of `count` labelled fields (each `width` pixels wide at least) and OK and Cancel.
struct FieldsDialog {
  FieldsDialog(int count, int width, const wxSize& wanted = wxDefaultSize) {
    content = dialog_content(&dialog, "Fields");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    for (int i = 0; i < count; ++i) {
      fields.push_back(new wxTextCtrl(content, wxID_ANY, wxString::Format("Field %d", i + 1)));
      fields.back()->SetMinSize(wxSize(width, -1));
      sizer->Add(fields.back(), 0, wxEXPAND | wxALL, 7);
    }
    content->SetSizer(sizer);
    fit_dialog(&dialog, content,
               {.buttons = dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), .wanted = wanted});
  }
  wxDialog dialog{nullptr, wxID_ANY, "Fields"};
  ScrolledPage* content = nullptr;
  std::vector<wxTextCtrl*> fields;
};

TEST(FittedDialog, ShortContentMakesADialogAsHighAsItAndAsWideAsAsked) {
  FieldsDialog small(3, 100, wxSize(500, wxDefaultCoord));
  const wxSize client = small.dialog.GetClientSize();
  EXPECT_EQ(small.dialog.GetSize().x, 500);
  // The content shown whole, with nothing beyond it.
  EXPECT_EQ(small.content->GetClientSize().y, small.content->content_size(client.x).y);
  EXPECT_EQ(small.content->GetVirtualSize(), small.content->GetClientSize());
  // Content wider than asked widens the dialog.
  FieldsDialog wide(3, 700, wxSize(500, wxDefaultCoord));
  EXPECT_GE(wide.dialog.GetClientSize().x, 700);
}

TEST(FittedDialog, ContentLargerThanTheScreenScrollsAndTheButtonsStayInView) {
  place_every_dialog_on_screen();
  const wxRect screen = wxDisplay(0u).GetClientArea();
  FieldsDialog tall(80, screen.width + 200);
  ASSERT_GT(tall.content->content_size(0).y, screen.height);
  testing::show_modal_and(tall.dialog, [&] {
    testing::wait_until_idle();
    const wxRect dialog = tall.dialog.GetScreenRect();
    EXPECT_TRUE(screen.Contains(dialog)) << describe(dialog) << " on " << describe(screen);
    const wxRect view = testing::visible_area(tall.content);
    for (const int id : {wxID_OK, wxID_CANCEL}) {
      const wxRect button = testing::accessible_extents(tall.dialog.FindWindow(id));
      EXPECT_TRUE(testing::visible_area(&tall.dialog).Contains(button)) << describe(button);
      EXPECT_FALSE(view.Intersects(button)) << "the buttons lie below the part that scrolls";
    }
    // The last field, below and right of the view at first, is scrolled into view when it gets
    // the focus: as much of it as the view holds, from its top left corner.
    wxTextCtrl* last = tall.fields.back();
    testing::give_focus(last);
    const wxRect field = testing::accessible_extents(last);
    EXPECT_TRUE(view.Contains(field.GetTopLeft())) << describe(field) << " in " << describe(view);
    EXPECT_LE(field.GetBottom(), view.GetBottom()) << describe(field) << " in " << describe(view);
  });
}

// A dialog laid out by its own sizer, as a script view with the compiler's message above it is:
// a message longer than the screen is wide wraps at the width asked for, and is shown whole,
// instead of widening the dialog to its length.
TEST(FittedDialog, ALongMessageWrapsAtTheWidthAskedFor) {
  wxDialog dialog(nullptr, wxID_ANY, "Message");
  wxString message;
  for (int i = 0; i < 12; ++i) message += "The file named on this line could not be read. ";
  auto* text = new WrappingText(&dialog, message);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(text, 0, wxEXPAND | wxALL, 8);
  sizer->Add(new wxTextCtrl(&dialog, wxID_ANY, "[Setup]", wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_READONLY),
             1, wxEXPAND | wxALL, 8);
  sizer->Add(dialog.CreateButtonSizer(wxOK), 0, wxEXPAND | wxALL, 8);
  dialog.SetSizer(sizer);
  const wxRect screen = wxDisplay(0u).GetClientArea();
  ASSERT_GT(text->GetTextExtent(message).x, screen.width);
  const wxSize wanted(screen.width / 2, screen.height / 2);
  fit_dialog_to(&dialog, wanted);
  EXPECT_EQ(dialog.GetSize().x, wanted.x);
  const wxSize lines = text->GetBestSize();
  EXPECT_LE(lines.x, text->GetSize().x) << "every line within the text's width";
  EXPECT_GE(lines.y, 3 * text->GetCharHeight()) << "the message wraps";
  EXPECT_GE(text->GetSize().y, lines.y) << "every line shown";
  EXPECT_LE(text->GetRect().GetRight(), dialog.GetClientSize().x);
}

}  // namespace
}  // namespace vellumark
