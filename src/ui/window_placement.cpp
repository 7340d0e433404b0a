/*
 * Places each modal dialog on the screen as it opens, except message boxes and file choosers. The
 * hook calls place_on_screen, which counts the frame first, shrinks a window to the work area when
 * it is larger, centres it on a shown parent or on the screen, then clamps it inside that area.
 */
#include "ui/window_placement.h"

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <algorithm>

namespace vellumark {

namespace {

class PlacementHook : public wxModalDialogHook {
 protected:
  int Enter(wxDialog* dialog) override {
    // The system places its own boxes and choosers, which have no window before they open.
    if (!dynamic_cast<wxMessageDialogBase*>(dialog) && !dynamic_cast<wxFileDialogBase*>(dialog))
      place_on_screen(dialog);
    // wxID_NONE lets the dialog go on to open as usual.
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}
};

}  // namespace

wxRect work_area(const wxTopLevelWindow* window) {
  const wxWindow* parent = window->GetParent();
  const int index = wxDisplay::GetFromWindow(parent && parent->IsShownOnScreen() ? parent : window);
  // A window on no known display falls back to the first one.
  return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}

void place_on_screen(wxTopLevelWindow* window) {
  // The whole window, its frame included, lies on the screen.
  frame_size(window);
  const wxRect area = work_area(window);
  wxWindow* parent = window->GetParent();
  const bool on_parent = parent && parent->IsShownOnScreen();
  const wxSize size = window->GetSize();
  if (size.x > area.width || size.y > area.height)
    window->SetSize(std::min(size.x, area.width), std::min(size.y, area.height));
  if (on_parent)
    window->CentreOnParent();
  else
    window->CentreOnScreen();
  wxRect rect = window->GetRect();
  // Example: an area 1920 wide at x 0 and a window 800 wide at x 1500 give min(1500, 1120) = 1120.
  // The max then keeps the left edge on the screen.
  rect.x = std::max(area.x, std::min(rect.x, area.GetRight() + 1 - rect.width));
  rect.y = std::max(area.y, std::min(rect.y, area.GetBottom() + 1 - rect.height));
  move_window(window, rect.GetTopLeft());
}

void place_every_dialog_on_screen() {
  // The hook lives as long as the program, so later calls return here.
  static PlacementHook* hook = nullptr;
  if (hook) return;
  hook = new PlacementHook;
  hook->Register();
}

}  // namespace vellumark
