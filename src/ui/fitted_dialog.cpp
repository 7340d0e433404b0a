#include "ui/fitted_dialog.h"

#include <wx/display.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <algorithm>

#include "ui/scrolled_page.h"
#include "ui/text_size.h"

namespace vellumark {

namespace {

// The work area of the display `window` opens on: its parent's, or the one it lies on.
wxRect work_area(const wxTopLevelWindow* window) {
  const wxWindow* parent = window->GetParent();
  int index = wxDisplay::GetFromWindow(parent && parent->IsShownOnScreen() ? parent : window);
  if (index == wxNOT_FOUND) index = 0;
  return wxDisplay(static_cast<unsigned>(index)).GetClientArea();
}

// The room the window's frame (title bar and borders) takes around its client area.
wxSize frame_of(const wxTopLevelWindow* window) {
  return window->GetSize() - window->GetClientSize();
}

// The client size of a window whose whole size is `size`; the default coordinate stays.
wxSize client_of(const wxTopLevelWindow* window, const wxSize& size) {
  const wxSize frame = frame_of(window);
  return {size.x == wxDefaultCoord ? size.x : size.x - frame.x,
          size.y == wxDefaultCoord ? size.y : size.y - frame.y};
}

}  // namespace

ScrolledPage* dialog_content(wxTopLevelWindow* dialog, const wxString& name) {
  return new ScrolledPage(dialog, name);
}

void fit_dialog(wxTopLevelWindow* dialog, ScrolledPage* content, const DialogFit& fit) {
  fit_text_fields(dialog);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  wxSizerItem* content_item = sizer->Add(content, 1, wxEXPAND);
  if (fit.buttons) sizer->Add(fit.buttons, 0, wxEXPAND | wxALL, fit.buttons_border);
  dialog->SetSizer(sizer);

  const wxSize room = client_of(dialog, work_area(dialog).GetSize());
  const wxSize asked = client_of(dialog, fit.wanted);
  // The width first: what the content and the buttons need at their narrowest, or what the
  // caller asks for when that is more; then the height the content takes at that width.
  content_item->SetMinSize(wxSize(content->narrowest_width(), 0));
  const int least = sizer->CalcMin().x;
  int width = std::min(room.x, std::max(asked.x, least));
  content_item->SetMinSize(content->content_size(width));
  if (std::max(asked.y, sizer->CalcMin().y) > room.y) {
    // The content will scroll, and its scroll bar takes some of the width it is given.
    width = std::min(room.x, std::max(width, least + wxSystemSettings::GetMetric(
                                                           wxSYS_VSCROLL_X, content)));
    content_item->SetMinSize(content->content_size(width));
  }
  const int height = std::min(room.y, std::max(asked.y, sizer->CalcMin().y));
  // Smaller than its content, the content part scrolls rather than squeezing the controls.
  content_item->SetMinSize(wxSize(0, 0));
  dialog->SetClientSize(width, height);
  dialog->Layout();
}

void fit_dialog_to(wxTopLevelWindow* dialog, const wxSize& wanted) {
  fit_text_fields(dialog);
  const wxSize room = client_of(dialog, work_area(dialog).GetSize());
  const wxSize asked = client_of(dialog, wanted);
  wxSize least(0, 0);
  if (wxSizer* sizer = dialog->GetSizer()) {
    // A text that wraps asks for the width of its whole text on one line until it is told the
    // width it has: the least width counts it at its narrowest, and the height at the width the
    // dialog takes.
    sizer->InformFirstDirection(wxHORIZONTAL, 0, -1);
    least.x = sizer->CalcMin().x;
    sizer->InformFirstDirection(wxHORIZONTAL, std::min(room.x, std::max(asked.x, least.x)), -1);
    least.y = sizer->CalcMin().y;
  }
  dialog->SetClientSize(std::min(room.x, std::max(asked.x, least.x)),
                        std::min(room.y, std::max(asked.y, least.y)));
  dialog->Layout();
}

}  // namespace vellumark
