// Where the start-up dialog opens on Windows: centred on the screen and wholly on it, not in
// the corner where the system puts a window that names no place.
#include <gtest/gtest.h>
#include <wx/display.h>

#include <cstdlib>
#include <sstream>

#include "app/startup_dialog.h"
#include "ui/window_placement.h"
#include "windows_gui.h"

namespace vellumark {
namespace {

TEST(WindowsPlacement, TheStartUpDialogOpensCentredAndWhollyOnTheScreen) {
  place_every_dialog_on_screen();
  StartupDialog dialog(nullptr, {}, "Basic");
  wxRect rect;
  dialog.CallAfter([&] {
    windows_testing::pump_events();
    rect = dialog.GetScreenRect();
    dialog.EndModal(wxID_CANCEL);
  });
  dialog.ShowModal();
  const wxRect screen = wxDisplay(0u).GetClientArea();
  std::ostringstream where;
  where << "(" << rect.x << ", " << rect.y << ", " << rect.width << " x " << rect.height
        << ") on the screen (" << screen.x << ", " << screen.y << ", " << screen.width << " x "
        << screen.height << ")";
  EXPECT_TRUE(screen.Contains(rect)) << where.str();
  EXPECT_LE(std::abs(rect.x + rect.width / 2 - (screen.x + screen.width / 2)), 2) << where.str();
  EXPECT_LE(std::abs(rect.y + rect.height / 2 - (screen.y + screen.height / 2)), 2) << where.str();
}

}  // namespace
}  // namespace vellumark
