#include "ui/scrolled_page.h"

#include <algorithm>

#include "ui/accessibility.h"

namespace vellumark {

namespace {

// Pixels per scroll step of the mouse wheel and the scroll bar's arrows.
constexpr int SCROLL_STEP = 12;

}  // namespace

ScrolledPage::ScrolledPage(wxWindow* parent, const wxString& name)
    : wxScrolled<wxPanel>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                          wxVSCROLL | wxTAB_TRAVERSAL) {
  SetScrollRate(0, SCROLL_STEP);
  set_name(this, name);
  hide_scroll_frame();
}

void ScrolledPage::show_control(wxWindow* control) {
  if (!control || control == this || !IsDescendant(control)) return;
  const int view = GetClientSize().y;
  const int top = ScreenToClient(control->GetScreenPosition()).y;
  const int height = control->GetSize().y;
  const int scrolled = GetViewStart().y * SCROLL_STEP;
  // Whole steps only: down to the one that shows the top when the control does not fit or lies
  // above, up to the one that shows its bottom when it lies below.
  int steps;
  if (top < 0 || height > view)
    steps = (scrolled + top) / SCROLL_STEP;
  else if (top + height > view)
    steps = (scrolled + top + height - view + SCROLL_STEP - 1) / SCROLL_STEP;
  else
    return;
  Scroll(-1, std::max(0, steps));
}

bool ScrolledPage::ShouldScrollToChildOnFocus(wxWindow* child) {
  // The toolkit's own scrolling leaves a control that is taller than the view where it is, and
  // moves the panel that holds a focused control rather than the control: the focused window
  // itself is what must be seen.
  wxWindow* focused = FindFocus();
  show_control(focused && IsDescendant(focused) ? focused : child);
  return false;
}

}  // namespace vellumark
