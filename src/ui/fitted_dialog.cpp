#include "ui/fitted_dialog.h"

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <functional>
#include <vector>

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

// The client size of `window`, whose content scrolls: `least` wide at the least (its content at
// its narrowest, with what lies around it) or as wide as asked, when that is more; as high as
// `high_at(width)` (its content laid out at that width, with what lies around it) or as asked;
// and no larger than the work area of its display leaves it. Content that will scroll has its
// scroll bar beside it, which takes some of the width.
wxSize fitted_size(wxTopLevelWindow* window, int least, const wxSize& asked,
                   const std::function<int(int)>& high_at) {
  const wxSize room = client_of(window, work_area(window).GetSize());
  int width = within(room.x, asked.x, least);
  if (std::max(asked.y, high_at(width)) > room.y)
    width = within(room.x, width, least + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, window));
  return {width, within(room.y, asked.y, high_at(width))};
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

  // The width first: what the content and the buttons need at their narrowest, or what the
  // caller asks for when that is more; then the height the content takes at that width.
  content_item->SetMinSize(wxSize(content->narrowest_width(), 0));
  const wxSize size = fitted_size(dialog, sizer->CalcMin().x, client_of(dialog, fit.wanted),
                                  [&](int width) {
                                    content_item->SetMinSize(content->content_size(width));
                                    return sizer->CalcMin().y;
                                  });
  // Smaller than its content, the content part scrolls rather than squeezing the controls.
  content_item->SetMinSize(wxSize(0, 0));
  dialog->SetClientSize(size);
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

wxSize FittedWizard::GetPageSize() const {
  return _page_size == wxDefaultSize ? wxWizard::GetPageSize() : _page_size;
}

void FittedWizard::DoWizardLayout() {
  std::vector<ScrolledWizardPage*> pages;
  for (wxWindow* child : GetChildren())
    if (auto* page = dynamic_cast<ScrolledWizardPage*>(child)) pages.push_back(page);
  // What the wizard has around its pages (borders, the rule, the row of buttons), found with
  // pages of a size that outgrows everything else; and how wide its row of buttons is.
  wxSizer* sizer = GetSizer();
  constexpr int LARGE = 100000;
  _page_size = wxSize(LARGE, LARGE);
  const wxSize around = sizer->CalcMin() - _page_size;
  _page_size = wxSize(0, 0);
  const int buttons = sizer->CalcMin().x;
  // As a dialog: the width the widest page needs at its narrowest, then the height the highest
  // page takes at that width.
  int narrowest = 0;
  for (ScrolledWizardPage* page : pages) narrowest = std::max(narrowest, page->narrowest_width());
  const wxSize size =
      fitted_size(this, std::max(buttons, narrowest + around.x), wxDefaultSize, [&](int width) {
        int highest = 0;
        for (ScrolledWizardPage* page : pages)
          highest = std::max(highest, page->content_size(width - around.x).y);
        return highest + around.y;
      });
  _page_size = size - around;
  // The toolkit's own layout then gives the wizard the size its pages and buttons take.
  wxWizard::DoWizardLayout();
}

}  // namespace vellumark
