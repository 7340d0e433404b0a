#include "ui/accessibility.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "gui_harness.h"
#include "ui/report_list.h"

namespace vellumark {
namespace {

using testing::accessible_name;

class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Accessibility test");
    panel = new wxPanel(frame);
  }
  void TearDown() override {
    frame->Destroy();
    testing::pump_events();
  }
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
};

TEST_F(AccessibilityTest, Smoke) {
  auto* text = set_name(new wxTextCtrl(panel, wxID_ANY), "Application name");
  EXPECT_EQ(text->GetName(), "Application name");
  EXPECT_EQ(accessible_name(text), "Application name");
  auto* list = new ReportList(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxLC_REPORT | wxLC_SINGLE_SEL);
  list->InsertColumn(0, "A");
  list->InsertItem(0, "x");
  list->Select(0);
  EXPECT_EQ(announce_selection(list), "x.");
}

}  // namespace
}  // namespace vellumark
