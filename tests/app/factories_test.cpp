// The control factories the pages are built with: labels, names, placement, the constants menu,
// the Browse button, and writing a value as an edit.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

#include "app_fixture.h"
#include "ui/wrapping.h"

namespace vellumark {
namespace {

class FactoriesTest : public testing::SharedMainFrameTest {
 protected:
  // Each test builds on a page of its own, shown in the book, and removed afterwards.
  void SetUp() override {
    page = new wxPanel(frame->book);
    frame->book->AddPage(page, "Factories", true);
    sizer = new wxBoxSizer(wxVERTICAL);
    page->SetSizer(sizer);
    frame->dirty = false;
  }
  void TearDown() override {
    frame->book->DeletePage(static_cast<size_t>(frame->book->FindPage(page)));
    testing::pump_events();
    frame->dirty = false;
  }
  std::vector<std::string> context_menu(wxWindow* control) {
    page->Layout();
    return testing::context_menu(control);
  }
  // Proportion, flags and border of the sizer item holding `window` (or `sizer`).
  static std::tuple<int, int, int> placement(wxSizerItem* item) {
    return {item->GetProportion(), item->GetFlag(), item->GetBorder()};
  }

  wxPanel* page = nullptr;
  wxBoxSizer* sizer = nullptr;
};

const std::vector<std::string> ALL_GROUPS = {"Application locations", "Program files",
                                             "User folders", "Automatic shell folders",
                                             "System locations", "Runtime values"};

TEST_F(FactoriesTest, ASingleLineFieldSitsBesideItsLabelWithABrowseButtonWhenAsked) {
  wxTextCtrl* field = frame->_text(page, sizer, "ISCC.exe", "Inno Setup compiler", {.browse = true});
  EXPECT_EQ(field->GetName(), "Inno Setup compiler");
  EXPECT_FALSE(field->IsMultiLine());
  ASSERT_EQ(sizer->GetItemCount(), 1u);
  EXPECT_EQ(placement(sizer->GetItem(size_t{0})), std::make_tuple(0, wxEXPAND | wxALL, 7));
  // A row that puts the field below its label where the page is too narrow for both; the
  // field stretches, its button beside it.
  auto* row = dynamic_cast<WrappingRow*>(sizer->GetItem(size_t{0})->GetSizer());
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->GetItemCount(), 2u);
  auto* label = dynamic_cast<wxStaticText*>(row->GetItem(size_t{0})->GetWindow());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetLabel(), "ISCC.exe:");
  EXPECT_EQ(placement(row->GetItem(size_t{0})), std::make_tuple(0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8));
  EXPECT_EQ(placement(row->GetItem(size_t{1})), std::make_tuple(1, static_cast<int>(wxEXPAND), 0));
  wxSizer* field_row = row->GetItem(size_t{1})->GetSizer();
  ASSERT_NE(field_row, nullptr);
  ASSERT_EQ(field_row->GetItemCount(), 2u);
  EXPECT_EQ(field_row->GetItem(size_t{0})->GetWindow(), field);
  EXPECT_EQ(placement(field_row->GetItem(size_t{0})), std::make_tuple(1, static_cast<int>(wxEXPAND), 0));
  auto* button = dynamic_cast<wxButton*>(field_row->GetItem(size_t{1})->GetWindow());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetLabel(), "Browse...");
  EXPECT_EQ(button->GetName(), "Browse for inno setup compiler");
  EXPECT_EQ(placement(field_row->GetItem(size_t{1})), std::make_tuple(0, static_cast<int>(wxLEFT), 8));
  // Creation order is visual order: label, field, button.
  const auto& children = page->GetChildren();
  EXPECT_EQ(std::vector<wxWindow*>(children.begin(), children.end()),
            (std::vector<wxWindow*>{label, field, button}));
  EXPECT_EQ(context_menu(field), ALL_GROUPS);
  EXPECT_TRUE(testing::all_focusable_widgets_named(page));
}

// Laid out at a page's width, the field stretches across what its label and button leave; on a
// page too narrow for all three the label stands above, the field and button across below it.
TEST_F(FactoriesTest, ASingleLineFieldTakesTheWidthItsLabelLeavesOrTheLineBelowIt) {
  wxTextCtrl* field = frame->_text(page, sizer, "Installation complete sound (WAV)",
                                   "Installation complete sound", {.browse = true});
  wxWindow* label = page->GetChildren().front();
  wxWindow* button = page->GetChildren().back();
  const int beside = label->GetBestSize().x + 8 + field->GetBestSize().x + 8 +
                     button->GetBestSize().x + 2 * 7;
  for (const int width : {beside + 300, beside - 40}) {
    SCOPED_TRACE(width);
    sizer->InformFirstDirection(wxHORIZONTAL, width, -1);
    sizer->SetDimension(wxPoint(0, 0), wxSize(width, sizer->CalcMin().y));
    const wxRect text = label->GetRect(), box = field->GetRect(), browse = button->GetRect();
    EXPECT_EQ(browse.GetRight(), width - 1 - 7);
    EXPECT_EQ(box.GetRight() + 1 + 8, browse.x);
    EXPECT_GE(box.width, field->GetBestSize().x);
    if (width > beside) {
      EXPECT_EQ(box.x, text.GetRight() + 1 + 8);  // beside its label
    } else {
      EXPECT_EQ(box.x, 7);  // below it, across the page
      EXPECT_GT(box.y, text.GetBottom());
    }
  }
}

TEST_F(FactoriesTest, AMultiLineFieldSitsBelowItsLabelTakesTheSpareHeightAndHasNoBrowseButton) {
  wxTextCtrl* field = frame->_text(page, sizer, "Additional ISS sections", "Additional ISS sections",
                                   {.browse = true, .multiline = true});
  EXPECT_TRUE(field->IsMultiLine());
  ASSERT_EQ(sizer->GetItemCount(), 2u);
  EXPECT_EQ(sizer->GetItem(size_t{0})->GetWindow()->GetLabel(), "Additional ISS sections:");
  EXPECT_EQ(placement(sizer->GetItem(size_t{0})), std::make_tuple(0, wxLEFT | wxTOP, 7));
  EXPECT_EQ(sizer->GetItem(size_t{1})->GetWindow(), field);
  EXPECT_EQ(placement(sizer->GetItem(size_t{1})), std::make_tuple(1, wxEXPAND | wxALL, 7));
  EXPECT_EQ(page->GetChildren().size(), 2u);  // no button
}

// The pages' multi-line fields break no word: GTK's default wrapping searches a long run of
// letters with no blank in time that grows with the square of the run (minutes for 100,000
// letters in a field of a hidden page).
TEST_F(FactoriesTest, EveryMultiLineFieldOfThePagesWrapsAtWordsOnly) {
  for (wxTextCtrl* field : {frame->project_notes, frame->custom_setup, frame->custom_sections,
                            frame->code_section}) {
    GtkWidget* view = field->GetConnectWidget();
    ASSERT_TRUE(GTK_IS_TEXT_VIEW(view)) << field->GetName();
    EXPECT_EQ(gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(view)), GTK_WRAP_WORD) << field->GetName();
  }
}

TEST_F(FactoriesTest, TheConstantsMenuOffersTheAskedGroupsAfterTheFieldActions) {
  const FieldActions actions = {{"Generate new application ID", [](wxWindow*) {}},
                                {"Copy application ID", [](wxWindow*) {}}};
  const struct {
    const char* what;
    TextFieldOptions options;
    std::vector<std::string> menu;
  } cases[] = {
      {"actions only", {.constant_groups = std::vector<std::string>{}, .extra_menu_items = actions},
       {"Generate new application ID", "Copy application ID"}},
      {"actions and every group", {.extra_menu_items = actions},
       {"Generate new application ID", "Copy application ID", "---", "Application locations",
        "Program files", "User folders", "Automatic shell folders", "System locations",
        "Runtime values"}},
      {"two groups in table order",
       {.constant_groups = std::vector<std::string>{"Automatic shell folders", "User folders"}},
       {"User folders", "Automatic shell folders"}},
  };
  for (const auto& c : cases) {
    wxTextCtrl* field = frame->_text(page, sizer, "Field", "Field", c.options);
    EXPECT_EQ(context_menu(field), c.menu) << c.what;
  }
}

TEST_F(FactoriesTest, ChoicesAndCheckBoxes) {
  wxChoice* choice = frame->_choice(page, sizer, "Privileges", "Required privileges", {"admin", "lowest"});
  EXPECT_EQ(choice->GetName(), "Required privileges");
  EXPECT_EQ(choice->GetCount(), 2u);
  EXPECT_EQ(choice->GetString(1), "lowest");
  EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(choice->GetStringSelection(), "");
  EXPECT_EQ(sizer->GetItem(size_t{0})->GetWindow()->GetLabel(), "Privileges:");
  EXPECT_EQ(placement(sizer->GetItem(size_t{0})), std::make_tuple(0, wxLEFT | wxTOP, 7));
  EXPECT_EQ(placement(sizer->GetItem(size_t{1})), std::make_tuple(0, wxEXPAND | wxALL, 7));

  wxComboBox* combo = frame->_editable_choice(page, sizer, "Minimum Windows version",
                                              "Minimum Windows version", {"", "6.1sp1", "10.0"});
  EXPECT_EQ(combo->GetValue(), "");
  EXPECT_EQ(combo->GetCount(), 3u);
  combo->SetValue("6.0.6001");  // not among its items
  EXPECT_EQ(combo->GetValue(), "6.0.6001");
  EXPECT_EQ(placement(sizer->GetItem(size_t{3})), std::make_tuple(0, wxEXPAND | wxALL, 7));
  EXPECT_EQ(context_menu(combo), ALL_GROUPS);

  wxCheckBox* unnamed = frame->_check(page, sizer, "Create an uninstaller");
  wxCheckBox* empty = frame->_check(page, sizer, "Use setup loader", "");
  wxCheckBox* named = frame->_check(page, sizer, "Digitally sign", "Sign installer");
  EXPECT_EQ(unnamed->GetName(), "Create an uninstaller");
  EXPECT_EQ(empty->GetName(), "Use setup loader");
  EXPECT_EQ(named->GetName(), "Sign installer");
  EXPECT_EQ(named->GetLabel(), "Digitally sign");
  EXPECT_FALSE(named->GetValue());
  EXPECT_EQ(placement(sizer->GetItem(size_t{4})), std::make_tuple(0, static_cast<int>(wxALL), 7));

  MultiValueEditor* editor = frame->_multi_value(page, sizer, "Architectures allowed",
                                                 "Allowed architectures", {{"x64os", "x64 only"}});
  EXPECT_EQ(editor->GetName(), "Allowed architectures");
  EXPECT_EQ(editor->checks->GetName(), "Architectures allowed available choices");
  EXPECT_EQ(editor->GetValue(), "");
  EXPECT_EQ(placement(sizer->GetItem(size_t{7})), std::make_tuple(0, wxEXPAND | wxALL, 7));
  page->Layout();
  EXPECT_TRUE(testing::all_focusable_widgets_named(page));
}

// A field of the project's own: an edit of it counts as a change of the project.
TEST_F(FactoriesTest, AValueWrittenByAFieldActionCountsAsAnEditAndKeepsTheFocus) {
  wxTextCtrl* field = frame->default_group;
  wxTextCtrl* other = frame->_text(page, sizer, "Other", "Other");
  field->ChangeValue("Same");
  other->SetFocus();
  frame->_set_text_value(field, "Same");  // even the text it already holds
  EXPECT_EQ(field->GetValue(), "Same");
  EXPECT_FALSE(frame->dirty);  // the change event is posted, not sent
  testing::pump_events();
  EXPECT_TRUE(frame->dirty);
  EXPECT_EQ(wxWindow::FindFocus(), field);
  frame->_load();  // the shared window's fields as they were
}

TEST_F(FactoriesTest, BrowseFillsTheFieldWithTheChosenFileAsAnEdit) {
  testing::TempDir dir;
  testing::write_file(dir.host() / "icon.ico", "x");
  wxTextCtrl* field = frame->setup_icon;  // a field of the project's own, with its Browse button
  frame->_focus_on_page(field);
  field->ChangeValue("unchanged");
  auto* button = dynamic_cast<wxButton*>(field->GetNextSibling());
  ASSERT_NE(button, nullptr);

  // Cancelled: nothing changes.
  wxTEST_DIALOG(testing::click(button), testing::ExpectFileDialog(std::nullopt));
  testing::pump_events();
  EXPECT_EQ(field->GetValue(), "unchanged");
  EXPECT_FALSE(frame->dirty);

  // Chosen: the program's own form of the path, as an edit, also when it is the same again.
  for (int round = 0; round < 2; ++round) {
    frame->dirty = false;
    wxTEST_DIALOG(testing::click(button),
                  testing::ExpectFileDialog((dir.host() / "icon.ico").string()));
    testing::pump_events();
    EXPECT_EQ(field->GetValue(), dir.win("icon.ico"));
    EXPECT_TRUE(frame->dirty) << round;
  }
  frame->_load();
}

using testing::ExpectBrowseDialog;

TEST_F(FactoriesTest, TheBrowseDialogIsNamedAfterTheFieldsLabelAndFiltersOnlyWhenAsked) {
  frame->_text(page, sizer, "ISCC.exe", "Inno Setup compiler", {.browse = true});
  auto* plain = dynamic_cast<wxButton*>(page->GetChildren().back());
  frame->_text(page, sizer, "Installer launch sound (WAV)", "Installer launch sound",
               {.browse = true, .browse_wildcard = "WAV sound (*.wav)|*.wav"});
  auto* sound = dynamic_cast<wxButton*>(page->GetChildren().back());
  wxTEST_DIALOG(testing::click(plain),
                ExpectBrowseDialog("Choose ISCC.exe", wxFileSelectorDefaultWildcardStr));
  wxTEST_DIALOG(testing::click(sound),
                ExpectBrowseDialog("Choose Installer launch sound (WAV)", "WAV sound (*.wav)|*.wav"));
}

}  // namespace
}  // namespace vellumark
