// The window's layout: category list and page book, keeping them in step, Tab into a page, the
// window-wide change marking, and the window as a screen reader meets it.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <tuple>

#include "app_fixture.h"

namespace vellumark {
namespace {

class LayoutTest : public testing::SharedMainFrameTest {
 protected:
  void TearDown() override {
    for (wxWindow* window : added) window->Destroy();
    added.clear();
    if (scratch) frame->book->DeletePage(static_cast<size_t>(frame->book->FindPage(scratch)));
    scratch = nullptr;
    frame->dirty = false;
    frame->_apply_interface_mode("Basic", false);
  }
  // A control the test puts on a page, removed again after the test.
  template <class W>
  W* add(W* window) {
    added.push_back(window);
    window->GetParent()->Layout();
    return window;
  }
  // A page of the test's own, shown in the book (the category pages have their controls).
  wxPanel* scratch_page() {
    scratch = new wxPanel(frame->book);
    frame->book->AddPage(scratch, "Scratch", true);
    return scratch;
  }
  std::vector<wxWindow*> added;
  wxPanel* scratch = nullptr;
};

TEST_F(LayoutTest, TheListStandsBesideTheBookOfFifteenNamedPages) {
  wxWindow* main_panel = frame->category_list->GetParent()->GetParent();
  EXPECT_EQ(main_panel->GetName(), "Main content");
  EXPECT_EQ(main_panel->GetParent(), frame);
  wxWindow* categories = frame->category_list->GetParent();
  EXPECT_EQ(categories->GetName(), "Categories panel");
  EXPECT_EQ(categories->GetChildren().front()->GetLabel(), "Categories");
  EXPECT_EQ(frame->category_list->GetName(), "Installer categories");
  EXPECT_EQ(frame->category_list->column_count(), 1);
  EXPECT_EQ(frame->category_list->GetColumnWidth(0), 220);
  EXPECT_EQ(frame->book->GetName(), "Category pages");
  EXPECT_EQ(frame->book->GetParent(), main_panel);
  ASSERT_EQ(frame->book->GetPageCount(), MainFrame::ALL_CATEGORIES.size());
  for (size_t i = 0; i < MainFrame::ALL_CATEGORIES.size(); ++i) {
    const std::string category(MainFrame::ALL_CATEGORIES[i]);
    EXPECT_EQ(frame->book->GetPageText(i), category);
    EXPECT_EQ(frame->book->GetPage(i)->GetName(), category + " settings");
    EXPECT_EQ(frame->pages.at(category), frame->book->GetPage(i));
  }
  EXPECT_EQ(frame->pages.size(), 15u);
}

TEST_F(LayoutTest, TheSelectedRowDecidesThePageByItsCategoryNotItsRow) {
  const std::pair<long, int> basic[] = {{0, 0}, {4, 12}, {5, 13}, {2, 2}};
  for (const auto& [row, page] : basic) {
    frame->category_list->Select(row);
    testing::pump_events();
    EXPECT_EQ(frame->_selected_category_index(), row);
    EXPECT_EQ(frame->book->GetSelection(), page) << row;
  }
  // From the keyboard: Down from "Files" to "Shortcuts".
  frame->_select_category("Files", true);
  testing::press(WXK_DOWN);
  EXPECT_EQ(frame->book->GetSelection(), 3);
}

TEST_F(LayoutTest, SelectingACategoryByNameWorksOnlyForAListedOne) {
  frame->category_list->Select(1);
  EXPECT_FALSE(frame->_select_category("Registry"));
  EXPECT_EQ(frame->_selected_category_index(), 1);
  EXPECT_EQ(frame->book->GetSelection(), 1);

  frame->_apply_interface_mode("Advanced", false);
  frame->SetFocus();
  EXPECT_TRUE(frame->_select_category("Registry"));
  EXPECT_EQ(frame->_selected_category_index(), 7);
  EXPECT_EQ(frame->category_list->GetFocusedItem(), 7);
  EXPECT_EQ(frame->book->GetSelection(), 7);
  EXPECT_NE(wxWindow::FindFocus(), frame->category_list);
  EXPECT_TRUE(frame->_select_category("Signing", true));
  EXPECT_EQ(frame->book->GetSelection(), 13);
  EXPECT_EQ(wxWindow::FindFocus(), frame->category_list);
}

TEST_F(LayoutTest, TabFromTheListGoesToTheFirstFocusableControlOfThePage) {
  wxPanel* page = scratch_page();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* hidden = add(new wxTextCtrl(page, wxID_ANY));
  hidden->Hide();
  auto* disabled = add(new wxButton(page, wxID_ANY, "Disabled"));
  disabled->Disable();
  // A container before the other controls: the focus goes into it.
  auto* nested = add(new wxPanel(page));
  auto* inner = new wxTextCtrl(nested, wxID_ANY);
  auto* later = add(new wxCheckBox(page, wxID_ANY, "Later"));
  for (wxWindow* window : {static_cast<wxWindow*>(hidden), static_cast<wxWindow*>(disabled),
                           static_cast<wxWindow*>(nested), static_cast<wxWindow*>(later)})
    sizer->Add(window);
  page->SetSizer(sizer, false);
  page->Layout();

  frame->category_list->SetFocus();
  testing::press(WXK_TAB);
  EXPECT_EQ(wxWindow::FindFocus(), inner);

  // Shift+Tab always takes the toolkit's way back, away from the list.
  frame->category_list->SetFocus();
  testing::press(WXK_TAB, wxMOD_SHIFT);
  EXPECT_NE(wxWindow::FindFocus(), inner);
  EXPECT_NE(wxWindow::FindFocus(), frame->category_list);
  page->SetSizer(nullptr);
}

TEST_F(LayoutTest, TabOnAPageWithNothingToFocusLeavesItsControlsAlone) {
  wxPanel* page = scratch_page();
  frame->category_list->SetFocus();
  auto* disabled = add(new wxButton(page, wxID_ANY, "Disabled"));
  disabled->Disable();
  EXPECT_EQ(frame->_first_focusable_descendant(page), nullptr);
  testing::press(WXK_TAB);
  EXPECT_NE(wxWindow::FindFocus(), disabled);
}

// Every text, check box and choice event of the window reaches the change marking, but only the
// controls that edit the project tell of a change to it, whatever made the change: typing, a
// command's setter, a posted event, a part of a composite editor. The text the program writes
// into its own controls (the build log, a chooser, any other control) is no edit, and neither
// is a silent update.
TEST_F(LayoutTest, OnlyTheControlsThatEditTheProjectMarkItChanged) {
  wxPanel* page = frame->pages.at("Build");
  auto* text = add(new wxTextCtrl(page, wxID_ANY));
  auto* box = add(new wxCheckBox(page, wxID_ANY, "Box"));
  const wxString items[] = {"a", "b"};
  auto* choice = add(new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, items));
  const auto post_text = [](wxWindow* control) {
    wxCommandEvent event(wxEVT_TEXT, control->GetId());
    event.SetEventObject(control);
    wxPostEvent(control, event);
  };
  const auto send_choice = [](wxWindow* control) {
    wxCommandEvent event(wxEVT_CHOICE, control->GetId());
    event.SetEventObject(control);
    control->ProcessWindowEvent(event);
  };
  const auto type = [this](wxWindow* control, int key) {
    frame->_focus_on_page(control);
    testing::pump_events();
    testing::press(key);
  };
  const std::vector<std::tuple<const char*, std::function<void()>, bool>> changes = {
      {"typed into a project field", [&] { type(frame->output_name, 'x'); }, true},
      {"SetValue of a project field", [&] { frame->app_name->SetValue("program"); }, true},
      {"posted text event of a project field", [&] { post_text(frame->default_dir); }, true},
      {"project check box", [&] { type(frame->solid, WXK_SPACE); }, true},
      {"project choice", [&] { send_choice(frame->compression); }, true},
      {"inside a multi-value editor", [&] { frame->arch_allowed->custom->SetValue("arm64"); }, true},
      {"the build log", [&] { frame->build_log->AppendText("output\n"); }, false},
      {"the build log cleared", [&] { frame->build_log->Clear(); }, false},
      {"the snippet chooser", [&] { send_choice(frame->pascal_snippet); }, false},
      {"another text field", [&] { text->SetValue("program"); }, false},
      {"another text field, typed", [&] { type(text, 'x'); }, false},
      {"another check box", [&] { type(box, WXK_SPACE); }, false},
      {"another choice", [&] { send_choice(choice); }, false},
      {"silent update of a project field", [&] { frame->app_name->ChangeValue("silent"); }, false},
  };
  for (const auto& [what, change, marks] : changes) {
    frame->dirty = false;
    change();
    testing::pump_events();
    EXPECT_EQ(frame->dirty, marks) << what;
  }
  EXPECT_EQ(frame->GetTitle(), "Untitled - Vellumark 1.0");  // no unsaved mark in the title
  frame->_load();  // the shared window's pages as they were
}

TEST_F(LayoutTest, EveryFocusableControlHasAName) {
  frame->_apply_interface_mode("Advanced", false);
  EXPECT_TRUE(testing::all_focusable_widgets_named(frame));
}

VELLUMARK_ATSPI_WINDOW(main_window) {
  auto* frame = new MainFrame({.startup_mode = "Advanced"});
  return frame;
}

TEST(MainWindowAtspiTest, AScreenReaderMeetsTheTitleTheCategoriesAndTheStatus) {
  const testing::AtspiDump dump = testing::atspi_dump("main_window", "Untitled - Vellumark 1.0");
  VELLUMARK_REQUIRE_ATSPI(dump);
  ASSERT_EQ(dump.exit_code, 0) << dump.errors << dump.tree;
  std::vector<std::string> parts = {"[frame] 'Untitled - Vellumark 1.0'", "[menu bar] 'Main menu'",
                                    "[menu] 'File'", "[menu] 'View'", "[menu] 'Build'",
                                    "[menu] 'Help'", "[table] 'Installer categories'",
                                    "[status bar] 'Ready.'"};
  for (const auto category : MainFrame::ALL_CATEGORIES) {
    parts.push_back("[table cell] '" + std::string(category) + "'");
    parts.push_back("'" + std::string(category) + " settings'");
  }
  for (const auto& part : parts)
    EXPECT_NE(dump.tree.find(part), std::string::npos) << part << "\n" << dump.tree;
  EXPECT_TRUE(dump.unnamed.empty()) << dump.tree;
}

}  // namespace
}  // namespace vellumark
