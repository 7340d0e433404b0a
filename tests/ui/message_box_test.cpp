#include "ui/message_box.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/testing.h>
#include <wx/timer.h>

#include "gui_harness.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace vellumark {
namespace {

using testing::ExpectMessageBox;

// The helper answers as wxMessageBox does, whatever button ends the box.
TEST(MessageBoxTest, AnswersAsWxMessageBox) {
  const struct {
    long style;
    int button;  // what the dialog hook answers
    int result;
  } cases[] = {
      {wxOK, wxOK, wxOK},
      {wxYES_NO, wxYES, wxYES},
      {wxYES_NO, wxNO, wxNO},
      {wxYES_NO | wxCANCEL, wxCANCEL, wxCANCEL},
      {wxOK | wxCANCEL, wxCANCEL, wxCANCEL},
  };
  for (const auto& c : cases) {
    int result = 0;
    wxTEST_DIALOG(result = message_box("Delete all listed autosave files?", "Delete autosave files",
                                       c.style),
                  ExpectMessageBox("Delete autosave files", c.button,
                                   wxString("Delete all listed autosave files?")));
    EXPECT_EQ(result, c.result) << c.style;
  }
}

// A box shows each line up to its limit; a longer one is cut there and ends with an ellipsis,
// whatever the lines around it, and the box is shown with that text.
TEST(MessageBoxTest, ALineLongerThanABoxShowsIsCutAtTheLimit) {
  const wxString ellipsis = wxString::FromUTF8("\xE2\x80\xA6");
  const wxString at_limit(wxUniChar('a'), MESSAGE_LINE_LIMIT);
  const wxString over = at_limit + "bcd";
  // A character beyond the BMP (U+1F600) counts as one and is never cut in two.
  const wxString wide = wxString::FromUTF8("\xF0\x9F\x98\x80");
  wxString wide_line;
  for (std::size_t i = 0; i < MESSAGE_LINE_LIMIT + 5; ++i) wide_line += wide;
  const struct {
    wxString message;
    wxString shown;
  } cases[] = {
      {"", ""},
      {"Import completed.\n\nWarnings:\n- short", "Import completed.\n\nWarnings:\n- short"},
      {at_limit, at_limit},
      {over, at_limit + ellipsis},
      {"first\n" + over + "\n" + over + "\nlast\n",
       "first\n" + at_limit + ellipsis + "\n" + at_limit + ellipsis + "\nlast\n"},
      {wxString(wxUniChar('x'), 5 * MESSAGE_LINE_LIMIT) + "\n" + at_limit,
       wxString(wxUniChar('x'), MESSAGE_LINE_LIMIT) + ellipsis + "\n" + at_limit},
  };
  for (const auto& c : cases) EXPECT_EQ(shown_message(c.message), c.shown) << c.message.length();
  const wxString cut = shown_message(wide_line);
  EXPECT_TRUE(cut.EndsWith(ellipsis));
  EXPECT_TRUE(cut.BeforeLast(ellipsis[0]).EndsWith(wide));
  EXPECT_EQ(cut.BeforeLast(ellipsis[0]).Freq(wide[0]), static_cast<int>(MESSAGE_LINE_LIMIT));

  const wxString megabyte = "Warnings:\n- " + wxString(wxUniChar('n'), 1 << 20) + "\nend";
  wxTEST_DIALOG(message_box(megabyte, "Import report", wxOK | wxICON_INFORMATION),
                ExpectMessageBox("Import report", wxOK, shown_message(megabyte)));
  EXPECT_EQ(shown_message(megabyte).length(), wxString("Warnings:\nend").length() + MESSAGE_LINE_LIMIT + 2);
}

#ifdef __WXGTK__

// What a screen reader meets of the native box shown next: its accessible name and role. The
// box is answered with `response` as soon as it is on screen.
class ShownBox {
 public:
  explicit ShownBox(int response) {
    timer_.Bind(wxEVT_TIMER, [this, response](wxTimerEvent&) {
      wxDialog* dialog = testing::current_modal_dialog();
      GtkWidget* widget = dialog ? dialog->GetHandle() : nullptr;
      if (widget && gtk_widget_get_mapped(widget)) {
        timer_.Stop();
        AtkObject* accessible = gtk_widget_get_accessible(widget);
        name = atk_object_get_name(accessible) ? atk_object_get_name(accessible) : "";
        role = atk_object_get_role(accessible);
        gtk_container_forall(
            GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(widget))),
            [](GtkWidget* child, gpointer count) {
              if (GTK_IS_LABEL(child) && gtk_widget_get_can_focus(child)) ++*static_cast<int*>(count);
            },
            &text_tab_stops);
        gtk_dialog_response(GTK_DIALOG(widget), response);
      } else if (++rounds_ > 1000) {
        timer_.Stop();
        ADD_FAILURE() << "no message box appeared";
      }
    });
    timer_.Start(10);
  }
  std::string name;
  AtkRole role = ATK_ROLE_INVALID;
  int text_tab_stops = 0;  // texts of the box that Tab stops on

 private:
  testing::AllowModalDialogs allow_;
  wxTimer timer_;
  int rounds_ = 0;
};

TEST(MessageBoxTest, AShownBoxIsHeardByItsCaptionNotItsKind) {
  ShownBox box(GTK_RESPONSE_OK);
  EXPECT_EQ(message_box("The compiler reported 3 errors.", "Build failed", wxOK | wxICON_ERROR),
            wxOK);
  EXPECT_EQ(box.name, "Build failed");
  EXPECT_EQ(box.role, ATK_ROLE_ALERT);
  // As in a native box, Tab goes from button to button, not onto the text read already.
  EXPECT_EQ(box.text_tab_stops, 0);
}

TEST(MessageBoxTest, AMessageDialogCanBeHeardByANameOfItsOwn) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Owner");
  testing::show_active(frame);
  {
    ShownBox box(GTK_RESPONSE_OK);
    wxMessageDialog dialog(frame, "Choose a project area.", "Help: Installer categories",
                           wxOK | wxICON_INFORMATION);
    EXPECT_EQ(show_message_dialog(dialog, "Context help dialog"), wxID_OK);
    // Heard by its name, then by the caption, which tells what it is about.
    EXPECT_EQ(box.name, "Context help dialog. Help: Installer categories");
    EXPECT_EQ(dialog.GetName(), "Context help dialog");
  }
  // Once the boxes are gone, a message dialog shown without the helpers keeps GTK's own name.
  {
    ShownBox box(GTK_RESPONSE_YES);
    wxMessageDialog plain(frame, "Continue?", "Plain", wxYES_NO | wxICON_QUESTION);
    EXPECT_EQ(plain.ShowModal(), wxID_YES);
    EXPECT_NE(box.name, "Plain");
  }
  frame->Destroy();
  testing::pump_events();
}

#endif

// A box a program shows from its window, read through AT-SPI as a screen reader meets it.
VELLUMARK_ATSPI_WINDOW(build_failed_box) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Box owner");
  frame->CallAfter([frame] {
    message_box("The compiler reported 3 errors.", "Build failed", wxOK | wxICON_ERROR, frame);
  });
  return frame;
}

TEST(MessageBoxAtspiTest, TheBoxIsAnAlertNamedByItsCaption) {
  const testing::AtspiDump dump = testing::atspi_dump("build_failed_box", "Build failed");
  VELLUMARK_REQUIRE_ATSPI(dump);
  ASSERT_EQ(dump.exit_code, 0) << dump.errors << dump.tree;
  EXPECT_NE(dump.tree.find("[alert] 'Build failed'"), std::string::npos) << dump.tree;
  EXPECT_NE(dump.tree.find("'The compiler reported 3 errors.'"), std::string::npos) << dump.tree;
  EXPECT_TRUE(dump.unnamed.empty()) << dump.tree;
}

}  // namespace
}  // namespace vellumark
