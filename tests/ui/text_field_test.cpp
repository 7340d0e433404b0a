// Text fields that keep a value too long for them whole: the limit is what GTK's field really
// holds, a long value is kept and told, a value that fits gives an ordinary field back, the
// keys a user presses change nothing kept, and a screen reader hears the field by its name.
#include "ui/text_field.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <functional>
#include <memory>
#include <string>

#include "gui_harness.h"
#include "orca_listen.h"
#include "support/refused_text.h"
#include "ui/accessibility.h"
#include "ui/constants.h"

namespace vellumark {
namespace {

using testing::pump_events;

// `count` copies of the character whose UTF-8 form is `character`.
wxString repeated(const std::string& character, std::size_t count) {
  std::string text;
  text.reserve(character.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += character;
  return wxString::FromUTF8(text);
}

// What the control itself shows, whatever the field keeps.
wxString shown(const wxTextCtrl* field) { return field->wxTextCtrl::GetValue(); }
wxString shown(const wxComboBox* field) { return field->wxComboBox::GetValue(); }

class TextFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Fields", wxDefaultPosition, wxSize(900, 700));
    frame->SetSizer(new wxBoxSizer(wxVERTICAL));
  }
  void TearDown() override { frame->Destroy(); }

  template <class Field>
  Field* add(Field* field) {
    auto* text = dynamic_cast<wxTextCtrl*>(static_cast<wxWindow*>(field));
    frame->GetSizer()->Add(field, text && text->IsMultiLine() ? 1 : 0, wxEXPAND);
    frame->Layout();
    return field;
  }

  wxFrame* frame = nullptr;
};

// The limit is GTK's own: a plain single-line field keeps text of exactly that many bytes, in
// letters of one, two and four bytes, and cuts one letter more. (A wrong limit, or one counted
// in characters, would let a field cut what it was given.)
TEST_F(TextFieldTest, TheLimitIsWhatTheToolkitsSingleLineFieldHolds) {
  const std::size_t limit = longest_editable_line(false);
  auto* plain = add(new wxTextCtrl(frame, wxID_ANY));
  for (const std::string letter : {"x", "\xc3\xa9", "\xf0\x9f\x98\x80"}) {
    const std::size_t fitting = limit / letter.size();
    const wxString longest = repeated(letter, fitting);
    plain->ChangeValue(longest);
    EXPECT_EQ(plain->GetValue(), longest) << letter;
    plain->ChangeValue(longest + wxString::FromUTF8(letter));
    EXPECT_EQ(plain->GetValue(), longest) << letter << ": GTK kept more than the limit";

    auto* field = add(new TextField(frame, longest));
    EXPECT_TRUE(field->IsEditable()) << letter;
    EXPECT_EQ(shown(field), longest) << letter;
    field->ChangeValue(longest + wxString::FromUTF8(letter));
    EXPECT_FALSE(field->IsEditable()) << letter;
    EXPECT_EQ(field->GetValue(), longest + wxString::FromUTF8(letter)) << letter;
  }
}

// Each kind of field with a value too long for it: the value comes back whole, the field is
// read-only and shows where it stands what it keeps; keys pressed in it change nothing.
TEST_F(TextFieldTest, AValueTooLongIsKeptWholeAndToldInTheFieldReadOnly) {
  const wxString letters = repeated("x", 99999);
  const wxString accented = repeated("\xc3\xa9", 40000);  // 80,000 bytes
  const wxString code = "begin\n  Log('" + repeated("a", 2000000) + "');\nend;";
  struct Case {
    const char* what;
    std::function<wxTextEntry*(wxWindow*)> make;
    wxString value;
    wxString notice_start;
  } cases[] = {
      {"single-line", [](wxWindow* p) { return new TextField(p); }, letters,
       "[Kept unchanged: 99,999 characters, too long to edit here] xxxxxxxx"},
      {"single-line, two-byte letters", [](wxWindow* p) { return new TextField(p); }, accented,
       wxString::FromUTF8("[Kept unchanged: 40,000 characters, too long to edit here] \xc3\xa9")},
      {"drop-down", [](wxWindow* p) { return new ChoiceField(p, "", {"6.1sp1", "10.0"}); },
       letters, "[Kept unchanged: 99,999 characters, too long to edit here] xxxx"},
      {"multi-line", [](wxWindow* p) { return new TextField(p, "", wxTE_MULTILINE); }, code,
       "[Kept unchanged, read-only: a line is too long to edit here]\nbegin\n  Log('aaaa"},
  };
  // The keys below do reach a field that edits its value.
  auto* ordinary = add(new TextField(frame, "abc"));
  testing::show_active(frame);
  ordinary->SetFocus();
  pump_events();
  ordinary->SetInsertionPointEnd();
  wxUIActionSimulator().Char('d');
  pump_events();
  ASSERT_EQ(ordinary->GetValue(), "abcd");

  for (const Case& c : cases) {
    wxTextEntry* entry = c.make(frame);
    auto* window = dynamic_cast<wxWindow*>(entry);
    add(window);
    entry->ChangeValue(c.value);
    EXPECT_EQ(entry->GetValue(), c.value) << c.what;
    EXPECT_FALSE(entry->IsEditable()) << c.what;
    const wxString notice = dynamic_cast<wxComboBox*>(window)
                                ? shown(static_cast<wxComboBox*>(window))
                                : shown(static_cast<wxTextCtrl*>(window));
    EXPECT_TRUE(notice.StartsWith(c.notice_start)) << c.what << ": " << notice.Left(200);
    EXPECT_LT(notice.length(), 400u) << c.what;

    // The user's keys, at the end and at the start, and a constant from the field's menu.
    window->SetFocus();
    pump_events();
    wxUIActionSimulator keys;
    entry->SetInsertionPointEnd();
    keys.Char(WXK_BACK);
    keys.Char('a');
    entry->SetInsertionPoint(0);
    keys.Char(WXK_DELETE);
    pump_events();
    insert_at_caret(window, "{app}");
    EXPECT_EQ(entry->GetValue(), c.value) << c.what;
  }
  auto* multi = add(new TextField(frame, code, wxTE_MULTILINE));
  EXPECT_TRUE(shown(multi).EndsWith(wxString::FromUTF8("a\u2026 [2,000,010 characters]\nend;")))
      << shown(multi).Right(100);
}

// A value that fits gives an ordinary field back, editable unless it was made read-only; the
// change event of SetValue comes with the value it set.
TEST_F(TextFieldTest, AValueThatFitsGivesAnOrdinaryFieldBack) {
  auto* field = add(new TextField(frame, repeated("x", 70000)));
  field->ChangeValue("Short");
  EXPECT_TRUE(field->IsEditable());
  EXPECT_EQ(shown(field), "Short");
  EXPECT_EQ(field->GetValue(), "Short");

  auto* fixed = add(new TextField(frame));
  fixed->SetEditable(false);
  fixed->ChangeValue(repeated("x", 70000));
  fixed->ChangeValue("Short");
  EXPECT_FALSE(fixed->IsEditable()) << "a field made read-only became editable";

  std::vector<wxString> seen;
  field->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { seen.push_back(field->GetValue()); });
  const wxString chosen = repeated("y", 70000);
  field->SetValue(chosen);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], chosen);
}

// GTK's default wrapping searches for a break in a run of letters with no blank in time that
// grows with the square of the run: 100,000 letters in a page's field froze the window for
// minutes. A multi-line field wraps at words only.
TEST_F(TextFieldTest, AMultiLineFieldWrapsAtWordsOnly) {
  auto* field = add(new TextField(frame, "", wxTE_MULTILINE));
  GtkWidget* view = field->GetConnectWidget();
  ASSERT_TRUE(GTK_IS_TEXT_VIEW(view));
  EXPECT_EQ(gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(view)), GTK_WRAP_WORD);
  auto* unwrapped = add(new TextField(frame, "", wxTE_MULTILINE | wxTE_DONTWRAP));
  EXPECT_EQ(gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(unwrapped->GetConnectWidget())),
            GTK_WRAP_NONE);
}

// Puts `text` where a paste of `way` takes it from: the clipboard, or the selection that the
// middle button pastes.
void offer(const wxString& text, bool as_selection) {
  wxTheClipboard->UsePrimarySelection(as_selection);
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->SetData(new wxTextDataObject(text));
  wxTheClipboard->Close();
  wxTheClipboard->UsePrimarySelection(false);
}

// Text that would make a line longer than a field edits is refused however it comes, in every
// kind of field: the field keeps what it held and stays editable, and the user is told. (GTK's
// single-line field cut such a paste at 65,534 bytes without a word; a multi-line field took it
// and then seconds over every key.) Text that fits comes in as always.
TEST_F(TextFieldTest, TextThatWouldMakeALineTooLongIsRefusedHoweverItComes) {
  const std::size_t limit = longest_editable_line(true);
  ASSERT_EQ(limit, longest_editable_line(false));
  const wxString huge = repeated("x", 2000000);
  const struct {
    const char* what;
    std::function<wxTextEntry*(wxWindow*)> make;
  } fields[] = {
      {"single-line", [](wxWindow* p) { return new TextField(p, "abc"); }},
      {"multi-line", [](wxWindow* p) { return new TextField(p, "first\nabc", wxTE_MULTILINE); }},
      {"drop-down", [](wxWindow* p) { return new ChoiceField(p, "abc", {"6.1sp1", "10.0"}); }},
  };
  // Each way text arrives; `offered` is what it brings, and the insertion point is at the end.
  const struct {
    const char* how;
    bool from_selection;
    std::function<void(wxWindow*, GtkWidget*, const wxString&)> insert;
  } ways[] = {
      {"Ctrl+V", false, [](wxWindow*, GtkWidget*, const wxString&) {
         wxUIActionSimulator().Char('V', wxMOD_CONTROL);
       }},
      {"Shift+Insert", false, [](wxWindow*, GtkWidget*, const wxString&) {
         wxUIActionSimulator().Char(WXK_INSERT, wxMOD_SHIFT);
       }},
      // What the field's own menu item Paste does.
      {"the menu's Paste", false, [](wxWindow*, GtkWidget* widget, const wxString&) {
         g_signal_emit_by_name(widget, "paste-clipboard");
       }},
      {"the middle button", true, [clicks = 0](wxWindow* window, GtkWidget*, const wxString&) mutable {
         wxUIActionSimulator mouse;
         const wxRect place = window->GetScreenRect();
         // Just after the text, inside the field's text area (a drop-down's button is on its
         // right); each click a few pixels away from the last, so that two are no double click.
         mouse.MouseMove(place.GetLeft() + window->GetTextExtent("abc").x + 12 + 10 * (++clicks % 2),
                         place.GetTop() + place.GetHeight() / 2);
         testing::wait_until_idle();
         mouse.MouseClick(wxMOUSE_BTN_MIDDLE);
       }},
      // A drop puts its text in as the toolkit's own insertion at the caret.
      {"a drop", false, [](wxWindow*, GtkWidget* widget, const wxString& text) {
         const wxScopedCharBuffer bytes = text.utf8_str();
         if (GTK_IS_TEXT_VIEW(widget)) {
           gtk_text_buffer_insert_interactive_at_cursor(gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget)),
                                                        bytes.data(), static_cast<gint>(bytes.length()), TRUE);
         } else {
           gint at = gtk_editable_get_position(GTK_EDITABLE(widget));
           gtk_editable_insert_text(GTK_EDITABLE(widget), bytes.data(), static_cast<gint>(bytes.length()), &at);
         }
       }},
  };
  testing::show_active(frame);
  for (const auto& field : fields) {
    for (const auto& way : ways) {
      wxTextEntry* entry = field.make(frame);
      auto* window = dynamic_cast<wxWindow*>(entry);
      add(window);
      const wxString before = entry->GetValue();
      window->SetFocus();
      testing::wait_until_idle();
      entry->SetInsertionPointEnd();
      const std::string what = std::string(field.what) + ", " + way.how;

      // Too long: refused and told.
      offer(huge, way.from_selection);
      bool told = false;
      wxTEST_DIALOG(
          {
            way.insert(window, window->GetConnectWidget(), huge);
            testing::wait_until([&] { return told || entry->GetValue() != before; });
          },
          testing::ExpectRefusal("2,000,003", told));
      EXPECT_EQ(entry->GetValue(), before) << what;
      EXPECT_TRUE(entry->IsEditable()) << what;

      // Fitting, up to the last byte the field edits: taken as it comes.
      const wxString fitting = repeated("y", limit - 3);
      offer(fitting, way.from_selection);
      entry->SetInsertionPointEnd();
      way.insert(window, window->GetConnectWidget(), fitting);
      EXPECT_TRUE(testing::wait_until([&] { return entry->GetValue() != before; })) << what;
      EXPECT_EQ(entry->GetValue(), before + fitting) << what;
      window->Destroy();
    }
  }
}

// Every key that would make a line too long is refused as well; replacing a selection counts
// what stays.
TEST_F(TextFieldTest, AKeyAtTheLimitIsRefusedAndAPasteOverTheSelectionCountsWhatStays) {
  const std::size_t limit = longest_editable_line(false);
  auto* field = add(new TextField(frame, repeated("x", limit)));
  testing::show_active(frame);
  field->SetFocus();
  testing::wait_until_idle();
  field->SetInsertionPointEnd();
  bool told = false;
  wxTEST_DIALOG(
      {
        wxUIActionSimulator().Char('z');
        testing::wait_until([&] { return told; });
      },
      testing::ExpectRefusal("65,535", told));
  EXPECT_EQ(field->GetValue(), repeated("x", limit));

  offer(repeated("y", 1000), false);
  field->SetSelection(0, 1000);
  wxUIActionSimulator().Char('V', wxMOD_CONTROL);
  EXPECT_TRUE(testing::wait_until([&] { return field->GetValue().StartsWith("y"); }));
  EXPECT_EQ(field->GetValue(), repeated("y", 1000) + repeated("x", limit - 1000));
}

VELLUMARK_ATSPI_WINDOW(long_value_fields) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Long values");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* publisher = set_name(new TextField(frame, "Short"), "Publisher");
  sizer->Add(publisher, 0, wxEXPAND);
  sizer->Add(set_name(new TextField(frame, repeated("x", 99999)), "Application name"), 0,
             wxEXPAND);
  sizer->Add(set_name(new TextField(frame, "begin\n" + repeated("a", 100000) + "\nend;",
                                    wxTE_MULTILINE),
                      "Pascal Script Code section"),
             1, wxEXPAND);
  frame->SetSizer(sizer);
  // The first field has the focus once the window is active, as the program's windows give
  // theirs.
  focus_once_active(frame, [publisher] { publisher->SetFocus(); });
  return frame;
}

// The field is heard by its own name, as read-only, with what it keeps.
TEST(TextFieldOrca, AFieldKeepingALongValueIsHeardByItsNameWithItsNotice) {
  const std::vector<testing::Heard> steps = {
      {"", {"Publisher"}},
      {"Tab", {"Application name", "read only",
               "Kept unchanged: 99,999 characters, too long to edit here"}},
      {"Tab", {"Pascal Script Code section", "read only",
               "Kept unchanged, read-only: a line is too long to edit here"}},
  };
  const testing::OrcaTranscript heard = testing::orca_listen("long_value_fields", "Long values", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(testing::heard_as_expected(heard, steps));
}

}  // namespace
}  // namespace vellumark
