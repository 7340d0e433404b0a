// Texts and rows that wrap: a sentence wraps its words at the width its layout gives it and asks
// for the height of its lines there; a row puts the items that do not fit on further lines. At
// any width down to its narrowest, nothing runs past the edge and nothing is squeezed. A side
// list gives way to the page beside it.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui_harness.h"
#include "ui/wrapping.h"

namespace vellumark {
namespace {

using testing::pump_events;

constexpr const char* SENTENCE =
    "Optional WAV sounds can play when Setup opens and when installation completes.";

class WrappingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Wrapping");
    panel = new wxPanel(frame);
    frame->Show();
    pump_events();
  }
  void TearDown() override {
    frame->Destroy();
    pump_events();
  }
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
};

TEST_F(WrappingTest, ATextWrapsItsWordsAtTheWidthItIsGiven) {
  auto* text = new WrappingText(panel, SENTENCE);
  const int whole = text->GetTextExtent(SENTENCE).x;
  const int line = text->GetCharHeight();
  const int longest_word = text->GetTextExtent("installation").x;
  // Width given → lines at most that wide, as many as the words need.
  const struct {
    int width;
    int lines_at_least, lines_at_most;
  } cases[] = {{whole + 10, 1, 1}, {whole, 1, 2}, {whole / 2 + 10, 2, 3}, {whole / 4 + 10, 4, 6}};
  for (const auto& [width, fewest, most] : cases) {
    ASSERT_TRUE(text->InformFirstDirection(wxHORIZONTAL, width, -1));
    const wxSize best = text->GetBestSize();
    EXPECT_LE(best.x, width) << width;
    EXPECT_GE(best.y, fewest * line) << width;
    EXPECT_LT(best.y, (most + 1) * line) << width;
    EXPECT_EQ(text->text(), SENTENCE) << "the text itself keeps no line break";
  }
  // Asked how narrow it can be: as wide as its longest word, its lines left as they were.
  const wxString lines = text->GetLabel();
  ASSERT_TRUE(text->InformFirstDirection(wxHORIZONTAL, 0, -1));
  EXPECT_GE(text->GetBestSize().x, longest_word);
  EXPECT_LT(text->GetBestSize().x, longest_word + text->GetTextExtent(" WAV").x);
  EXPECT_EQ(text->GetLabel(), lines);
}

// A check box's label wraps as a text's words do: at any width down to its narrowest the box and
// its lines lie within the width, and the label, as read, stays the whole text.
TEST_F(WrappingTest, ACheckBoxWrapsItsLabelAtTheWidthItIsGiven) {
  const wxString label = "Close applications using installed files";
  auto* box = new WrappingCheckBox(panel, label);
  const int one_line = box->GetBestSize().x, line = box->GetBestSize().y;
  const int longest_word = box->GetTextExtent("applications").x;
  const struct {
    int width;
    int lines_at_least, lines_at_most;
  } cases[] = {{one_line + 10, 1, 1}, {one_line / 2 + 20, 2, 3}, {longest_word + 60, 3, 5}};
  for (const auto& [width, fewest, most] : cases) {
    ASSERT_TRUE(box->InformFirstDirection(wxHORIZONTAL, width, -1));
    const wxSize best = box->GetBestSize();
    EXPECT_LE(best.x, width) << width;
    EXPECT_GE(best.y, fewest * box->GetCharHeight()) << width;
    EXPECT_LT(best.y, line + most * box->GetCharHeight()) << width;
    EXPECT_EQ(box->GetLabel(), label);
  }
  // Asked how narrow it can be: its box beside its longest word.
  ASSERT_TRUE(box->InformFirstDirection(wxHORIZONTAL, 0, -1));
  EXPECT_GE(box->GetBestSize().x, longest_word);
  EXPECT_LT(box->GetBestSize().x, one_line - box->GetTextExtent(" installed files").x);
}

TEST_F(WrappingTest, AnAmpersandIsShownAsWritten) {
  auto* text = new WrappingText(panel, "Sounds & images");
  text->InformFirstDirection(wxHORIZONTAL, 1000, -1);
  EXPECT_EQ(text->GetLabelText(), "Sounds & images");
}

// A row of buttons laid out at widths from all on one line down to one button a line: every
// button keeps its best size and lies inside the row's width, and the row asks for the height
// of the lines it fills.
TEST_F(WrappingTest, ARowPutsWhatDoesNotFitOnFurtherLines) {
  auto* row = new WrappingRow;
  std::vector<wxButton*> buttons;
  for (const char* label : {"Validate", "Preview ISS", "Generate ISS", "Compile", "Run installer",
                            "Open output folder"}) {
    buttons.push_back(new wxButton(panel, wxID_ANY, label));
    row->Add(buttons.back(), 0, wxRIGHT | wxBOTTOM, 6);
  }
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(row, 0, wxEXPAND);
  panel->SetSizer(sizer);
  int all = 0, widest = 0;
  for (wxButton* button : buttons) {
    all += button->GetBestSize().x + 6;
    widest = std::max(widest, button->GetBestSize().x + 6);
  }
  const int line = buttons.front()->GetBestSize().y + 6;
  const struct {
    int width;
    int lines;
  } cases[] = {{all + 20, 1}, {all - 10, 2}, {widest, 6}};
  for (const auto& [width, lines] : cases) {
    row->InformFirstDirection(wxHORIZONTAL, width, -1);
    EXPECT_EQ(row->CalcMin().y, lines * line) << width;
    EXPECT_LE(row->CalcMin().x, width) << width;
    panel->SetSize(width, lines * line);
    panel->Layout();
    for (wxButton* button : buttons) {
      const wxRect rect = button->GetRect();
      EXPECT_GE(rect.width, button->GetBestSize().x) << width << " " << button->GetLabel();
      EXPECT_LE(rect.GetRight(), width) << width << " " << button->GetLabel();
      EXPECT_LE(rect.GetBottom(), lines * line) << width << " " << button->GetLabel();
    }
  }
  // Told it has no width at all: one item a line, as wide as the widest.
  row->InformFirstDirection(wxHORIZONTAL, 0, -1);
  EXPECT_EQ(row->CalcMin(), wxSize(widest, 6 * line));
}

// A label, a path field and its Browse button, from all on one line down to one a line (the
// label above the field and its button first): the field never gets narrower than a readable
// path, whatever the width; the row wraps instead.
TEST_F(WrappingTest, AFieldRowWrapsRatherThanNarrowingItsField) {
  auto* label = new wxStaticText(panel, wxID_ANY, "Main executable:");
  auto* field = new wxTextCtrl(panel, wxID_ANY, "Z:\\tmp\\tools\\bin\\setup-helper.exe");
  auto* button = new wxButton(panel, wxID_ANY, "Browse...");
  auto* row = field_row(label, field, {button});
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(row, 0, wxEXPAND);
  panel->SetSizer(sizer);
  const int readable = 25 * field->GetCharWidth();
  const int label_width = label->GetBestSize().x + 8, button_width = button->GetBestSize().x + 8;
  const int field_width = field->GetEffectiveMinSize().x;
  const struct {
    const char* what;
    int width;
    int lines;
  } cases[] = {{"all on one line", label_width + field_width + button_width + 40, 1},
               {"the label above", label_width + field_width + 10, 2},
               {"one a line", std::max(field_width, label_width), 3}};
  for (const auto& [what, width, lines] : cases) {
    SCOPED_TRACE(what);
    row->InformFirstDirection(wxHORIZONTAL, width, -1);
    const wxSize least = row->CalcMin();
    EXPECT_LE(least.x, width);
    panel->SetSize(width, least.y);
    panel->Layout();
    const wxRect shown = field->GetRect();
    EXPECT_GE(shown.width, readable);
    for (wxWindow* window : {static_cast<wxWindow*>(label), static_cast<wxWindow*>(field),
                             static_cast<wxWindow*>(button)})
      EXPECT_LE(window->GetRect().GetRight(), width) << window->GetLabel();
    // On one line the three share a line; else each line starts below the one before.
    const int tops[] = {label->GetRect().GetBottom() < shown.y,
                        shown.GetBottom() < button->GetRect().y};
    EXPECT_EQ(1 + tops[0] + tops[1], lines);
  }
}

// The category list beside the page: the list as wide as designed where there is room; where
// the window is narrower, the list gives way until the page has the least width it needs, and
// never below the list's own least width (the page then gets less, and scrolls sideways).
TEST_F(WrappingTest, ASideListGivesWayToThePageDownToItsLeast) {
  auto* side = new wxPanel(panel);
  auto* page = new wxPanel(panel);
  constexpr int LEAST = 100, WANTED = 200, PAGE_LEAST = 300, BORDER = 8;
  auto* row = new SplitRow([] { return PAGE_LEAST; });
  row->add_side(side, LEAST, WANTED, wxEXPAND);
  row->add_main(page, wxEXPAND | wxALL, BORDER);
  panel->SetSizer(row);
  const struct {
    int width;
    int side;
  } cases[] = {{WANTED + PAGE_LEAST + 2 * BORDER + 100, WANTED},
               {WANTED + PAGE_LEAST + 2 * BORDER, WANTED},
               {150 + PAGE_LEAST + 2 * BORDER, 150},
               {LEAST + PAGE_LEAST + 2 * BORDER, LEAST},
               {LEAST + 200 + 2 * BORDER, LEAST}};
  for (const auto& [width, side_width] : cases) {
    panel->SetSize(width, 300);
    panel->Layout();
    EXPECT_EQ(side->GetSize().x, side_width) << width;
    EXPECT_EQ(page->GetRect().x, side_width + BORDER) << width;
    EXPECT_EQ(page->GetSize().x, width - side_width - 2 * BORDER) << width;
  }
}

}  // namespace
}  // namespace vellumark
