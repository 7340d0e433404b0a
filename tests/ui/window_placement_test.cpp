// Where dialogs open: centred on their parent, or on the screen without one, and wholly on the
// screen even when the parent lies at its edge or the dialog is larger than the screen.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>


#include "gui_harness.h"
#include "ui/window_placement.h"

namespace vellumark {
namespace {

using testing::describe;

// Where `dialog` is while it is open modally.
wxRect rect_while_open(wxDialog& dialog) {
  wxRect rect;
  testing::show_modal_and(dialog, [&] {
    testing::pump_events();
    rect = dialog.GetScreenRect();
    dialog.EndModal(wxID_CANCEL);
  });
  return rect;
}

TEST(WindowPlacement, EveryDialogOpensCentredAndWhollyOnTheScreen) {
  place_every_dialog_on_screen();
  place_every_dialog_on_screen();  // a second call adds nothing
  testing::AllowModalDialogs allow;
  const wxRect screen = wxDisplay(0u).GetClientArea();
  const wxSize size(650, 480);

  // Without a parent: the screen's centre; one larger than the screen (a wizard the toolkit
  // sized at a large text size) as large as the screen's work area.
  for (const wxSize& asked : {size, wxSize(screen.width + 300, screen.height + 200)}) {
    wxDialog dialog(nullptr, wxID_ANY, "Alone", wxDefaultPosition, asked);
    const wxRect rect = rect_while_open(dialog);
    EXPECT_TRUE(screen.Contains(rect)) << describe(rect);
    const wxPoint centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
    const wxPoint middle(screen.x + screen.width / 2, screen.y + screen.height / 2);
    EXPECT_LE(std::abs(centre.x - middle.x), 1) << describe(rect);
    EXPECT_LE(std::abs(centre.y - middle.y), 1) << describe(rect);
  }

  const struct {
    const char* name;
    wxPoint at;  // the parent's top-left corner
  } parents[] = {
      {"in the middle", {screen.x + 300, screen.y + 250}},
      {"at the right edge", {screen.GetRight() - 200, screen.y + 100}},
      {"at the bottom edge", {screen.x + 100, screen.GetBottom() - 150}},
  };
  for (const auto& parent_at : parents) {
    SCOPED_TRACE(parent_at.name);
    auto* parent = new wxFrame(nullptr, wxID_ANY, "Parent", parent_at.at, wxSize(400, 300));
    testing::show_active(parent);
    parent->Move(parent_at.at);
    testing::pump_events();
    {  // closed before its parent goes, which would delete it
      wxDialog dialog(parent, wxID_ANY, "Child", wxDefaultPosition, size);
      const wxRect rect = rect_while_open(dialog);
      EXPECT_TRUE(screen.Contains(rect)) << describe(rect);
      // As near the parent's centre as the screen allows.
      const wxRect owner = parent->GetScreenRect();
      const int wanted_x = std::clamp(owner.x + (owner.width - rect.width) / 2, screen.x,
                                      screen.GetRight() + 1 - rect.width);
      const int wanted_y = std::clamp(owner.y + (owner.height - rect.height) / 2, screen.y,
                                      screen.GetBottom() + 1 - rect.height);
      EXPECT_LE(std::abs(rect.x - wanted_x), 1) << describe(rect) << " parent " << describe(owner);
      EXPECT_LE(std::abs(rect.y - wanted_y), 1) << describe(rect) << " parent " << describe(owner);
    }
    parent->Destroy();
    testing::pump_events();
  }
}

}  // namespace
}  // namespace vellumark
