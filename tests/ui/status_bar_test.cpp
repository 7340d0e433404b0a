/*
 * Checks that StatusBar keeps its accessible object in step with the text it shows. Under GTK the
 * test reads the accessible name after each set, push and pop, including a set made through the
 * frame, and checks the status-bar role and that the set_name name appears as the description. A
 * second check builds the bar in a registered window and reads it back from an AT-SPI tree dump.
 */
#include "ui/status_bar.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "gui_harness.h"
#include "ui/accessibility.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace vellumark {
namespace {

#ifdef __WXGTK__

TEST(StatusBarTest, EveryTextShownIsWhatAScreenReaderReads) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Status bar test");
  auto* bar = set_name(new StatusBar(frame), "Application status");
  frame->SetStatusBar(bar);
  AtkObject* accessible = gtk_widget_get_accessible(bar->GetHandle());
  // Reads the name again on each call, so each expectation sees the state after the call before
  // it.
  auto heard = [&] { return std::string(atk_object_get_name(accessible)); };

  bar->SetStatusText("Ready.");
  EXPECT_EQ(heard(), "Ready.");
  EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_STATUSBAR);
  EXPECT_STREQ(atk_object_get_description(accessible), "Application status");
  frame->SetStatusText("Build running.");  // the frame's own call reaches the bar too
  EXPECT_EQ(heard(), "Build running.");
  bar->PushStatusText("Issue 1 of 3.");
  EXPECT_EQ(heard(), "Issue 1 of 3.");
  // Popping restores the earlier text, and the accessible name must follow it back.
  bar->PopStatusText();
  EXPECT_EQ(heard(), "Build running.");
  frame->Destroy();
  testing::pump_events();
}

#endif

VELLUMARK_ATSPI_WINDOW(status_bar) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Status bar test");
  auto* bar = set_name(new StatusBar(frame), "Application status");
  frame->SetStatusBar(bar);
  bar->SetStatusText("Autosave failed; see diagnostic log.");
  return frame;
}

TEST(StatusBarAtspiTest, AScreenReaderFindsTheBarAndItsText) {
  const testing::AtspiDump dump = testing::atspi_dump("status_bar", "Status bar test");
  VELLUMARK_REQUIRE_ATSPI(dump);
  ASSERT_EQ(dump.exit_code, 0) << dump.errors << dump.tree;
  EXPECT_NE(dump.tree.find("[status bar] 'Autosave failed; see diagnostic log.'"),
            std::string::npos)
      << dump.tree;
}

}  // namespace
}  // namespace vellumark
