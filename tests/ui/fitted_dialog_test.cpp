// Dialogs and wizards sized by their content and the screen: as large as their content asks,
// within the work area of the display; what does not fit scrolls in the content part (a
// wizard's page) while the buttons below it stay in view, and the focused control is scrolled
// into view, across as well as down.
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

// The dialog laid out again (as it is whenever something in it changes size) leaves the texts of
// its scrolling content wrapped at the width they have inside the content's scroll bar, not at
// the content's whole width, which would run their lines past their right edge.
TEST(FittedDialog, TextsInScrollingContentKeepTheirWidthWhenTheDialogIsLaidOutAgain) {
  place_every_dialog_on_screen();
  wxDialog dialog(nullptr, wxID_ANY, "Note and fields");
  ScrolledPage* content = dialog_content(&dialog, "Note and fields");
  wxString sentence;
  for (int i = 0; i < 30; ++i) sentence += "A note that runs over many lines. ";
  auto* note = new WrappingText(content, sentence);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(note, 0, wxEXPAND | wxALL, 7);
  for (int i = 0; i < 80; ++i) sizer->Add(new wxTextCtrl(content, wxID_ANY), 0, wxALL, 7);
  content->SetSizer(sizer);
  fit_dialog(&dialog, content,
             {.buttons = dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL),
              .wanted = wxSize(wxDisplay(0u).GetClientArea().width / 2, wxDefaultCoord)});
  testing::show_modal_and(dialog, [&] {
    testing::wait_until_idle();
    ASSERT_LT(content->GetClientSize().x, content->GetSize().x) << "a scroll bar beside it";
    dialog.Layout();
    testing::pump_events();
    EXPECT_LE(note->GetBestSize().x, note->GetSize().x);
    EXPECT_LE(note->GetRect().GetRight(), content->GetClientSize().x);
  });
}

// Content taller than its view gives each part that stretches the least it needs itself: a small
// field beside a large list is not made as high as the list (wxWidgets counts stretching parts in
// the proportions between them), which would make it higher than the view, never seen whole.
TEST(FittedDialog, PartsThatStretchKeepTheirOwnLeastHeightWhenTheContentScrolls) {
  wxDialog dialog(nullptr, wxID_ANY, "Stretching parts");
  ScrolledPage* content = dialog_content(&dialog, "Stretching parts");
  auto* large = new wxTextCtrl(content, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE);
  auto* small = new wxTextCtrl(content, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE);
  const int screen = wxDisplay(0u).GetClientArea().height;
  large->SetMinSize(wxSize(-1, screen));
  small->SetMinSize(wxSize(-1, 5 * small->GetCharHeight()));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(large, 1, wxEXPAND | wxALL, 7);
  sizer->Add(small, 1, wxEXPAND | wxALL, 7);
  content->SetSizer(sizer);
  fit_dialog(&dialog, content, {.buttons = dialog.CreateStdDialogButtonSizer(wxOK)});
  testing::show_modal_and(dialog, [&] {
    testing::wait_until_idle();
    ASSERT_LT(content->GetClientSize().y, content->GetVirtualSize().y) << "the content scrolls";
    EXPECT_EQ(content->GetVirtualSize().y, screen + 5 * small->GetCharHeight() + 4 * 7);
    EXPECT_LE(small->GetSize().y, content->GetClientSize().y);
  });
}

// A wizard is as large as its largest page needs, its first page included, as far as the screen
// allows: a page that needs more room than the screen has scrolls, and brings the control that
// gets the focus into view, while the buttons stay in view; a page that fits is shown whole.
TEST(FittedWizard, EachPageShowsWholeOrScrollsWithTheButtonsInView) {
  place_every_dialog_on_screen();
  const wxRect screen = wxDisplay(0u).GetClientArea();
  const struct {
    int first_fields, second_fields;
  } cases[] = {{8, 1}, {5, 80}};
  for (const auto& [first_fields, second_fields] : cases) {
    SCOPED_TRACE(second_fields);
    FittedWizard wizard(nullptr, "Pages");
    const auto page_of = [&](const char* name, int count) {
      auto* page = new ScrolledWizardPage(&wizard, name);
      auto* sizer = new wxBoxSizer(wxVERTICAL);
      for (int i = 0; i < count; ++i)
        sizer->Add(new wxTextCtrl(page, wxID_ANY, wxString::Format("Field %d", i + 1)), 0,
                   wxEXPAND | wxALL, 7);
      page->SetSizer(sizer);
      return page;
    };
    ScrolledWizardPage* first = page_of("First page", first_fields);
    ScrolledWizardPage* second = page_of("Second page", second_fields);
    wxWizardPageSimple::Chain(first, second);
    wizard.GetPageAreaSizer()->Add(first);
    ASSERT_LT(first->content_size(0).y, screen.height - 200);

    // The page in view whole, or as much of it as the screen allows with the buttons below it.
    const auto check_page = [&](ScrolledWizardPage* page) {
      testing::wait_until_idle();
      const wxRect rect = wizard.GetScreenRect();
      EXPECT_TRUE(screen.Contains(rect)) << describe(rect) << " on " << describe(screen);
      const wxRect view = testing::visible_area(page);
      for (const int id : {wxID_FORWARD, wxID_CANCEL}) {
        const wxRect button = testing::accessible_extents(wizard.FindWindow(id));
        EXPECT_TRUE(testing::visible_area(&wizard).Contains(button)) << describe(button);
        EXPECT_FALSE(view.Intersects(button)) << "the buttons lie below the page";
      }
      if (page->content_size(0).y < screen.height - 200) {
        EXPECT_EQ(page->GetVirtualSize(), page->GetClientSize()) << "the page shows whole";
        return;
      }
      wxWindow* last = page->GetChildren().back();
      last->SetFocus();
      testing::wait_until([&] { return view.Contains(testing::accessible_extents(last)); });
      EXPECT_TRUE(view.Contains(testing::accessible_extents(last)))
          << describe(testing::accessible_extents(last)) << " in " << describe(view);
    };
    wizard.CallAfter([&] {
      check_page(first);
      wizard.ShowPage(second);
      check_page(second);
      wizard.EndModal(wxID_CANCEL);
    });
    testing::AllowModalDialogs allow;
    wizard.RunWizard(first);
  }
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
