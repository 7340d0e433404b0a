#include "ui/fitted_dialog.h"

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <algorithm>

#include "ui/scrolled_page.h"
#include "ui/text_size.h"
#include "ui/window_placement.h"

namespace vellumark {

namespace {

// The client size of a window whose whole size is `size`; the default coordinate stays.
wxSize client_of(wxTopLevelWindow* window, const wxSize& size) {
  const wxSize frame = frame_size(window);
  return {size.x == wxDefaultCoord ? size.x : size.x - frame.x,
          size.y == wxDefaultCoord ? size.y : size.y - frame.y};
}

// What is asked for, or the least that is needed when that is more, within the room there is.
int within(int room, int asked, int least) { return std::min(room, std::max(asked, least)); }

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
  int width = within(room.x, asked.x, least);
  content_item->SetMinSize(content->content_size(width));
  if (std::max(asked.y, sizer->CalcMin().y) > room.y) {
    // The content will scroll, and its scroll bar takes some of the width it is given.
    width = within(room.x, width, least + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, content));
    content_item->SetMinSize(content->content_size(width));
  }
  const int height = within(room.y, asked.y, sizer->CalcMin().y);
  // Smaller than its content, the content part scrolls rather than squeezing the controls.
  content_item->SetMinSize(wxSize(0, 0));
  dialog->SetClientSize(width, height);
  dialog->Layout();
}

void fit_dialog_to(wxTopLevelWindow* dialog, const wxSize& wanted) {
  fit_text_fields(dialog);
  const wxSize room = client_of(dialog, work_area(dialog).GetSize());
  const wxSize asked = client_of(dialog, wanted);
  // A text that wraps asks for the width of its whole text on one line until it is told the
  // width it has: the least width counts it at its narrowest (told 0), the height at the width
  // chosen.
  const auto least_at = [sizer = dialog->GetSizer()](int width) {
    if (!sizer) return wxSize(0, 0);
    sizer->InformFirstDirection(wxHORIZONTAL, width, -1);
    return sizer->CalcMin();
  };
  const int width = within(room.x, asked.x, least_at(0).x);
  dialog->SetClientSize(width, within(room.y, asked.y, least_at(width).y));
  dialog->Layout();
}

}  // namespace vellumark
