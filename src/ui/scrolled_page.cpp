#include "ui/scrolled_page.h"

#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>

#include "ui/accessibility.h"

namespace vellumark {

namespace {

// Pixels per scroll step of the mouse wheel and the scroll bars' arrows.
constexpr int SCROLL_STEP = 12;

// The scroll position, in steps, that brings the stretch `start`..`start + length` of the
// content into a view of `view` pixels now scrolled by `scrolled` pixels: down to the step that
// shows its start when it does not fit or lies before the view, up to the one that shows its
// end when it lies after it; -1 when it is in view already. `start` counts from the view.
int steps_to_show(int start, int length, int view, int scrolled) {
  if (start < 0 || length > view) return std::max(0, (scrolled + start) / SCROLL_STEP);
  if (start + length > view)
    return std::max(0, (scrolled + start + length - view + SCROLL_STEP - 1) / SCROLL_STEP);
  return -1;
}

}  // namespace

ScrolledPage::ScrolledPage(wxWindow* parent, const wxString& name)
    : wxScrolled<wxPanel>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                          wxVSCROLL | wxHSCROLL | wxTAB_TRAVERSAL) {
  SetScrollRate(SCROLL_STEP, SCROLL_STEP);
  set_name(this, name);
  hide_scroll_frame();
  follow_inner_focus();
}

void ScrolledPage::show_control(wxWindow* control) {
  if (!control || control == this || !IsDescendant(control)) return;
  const wxSize view = GetClientSize();
  // Where its parent places it, its frame included: the screen position reported for a control
  // with a frame can be where its content begins (under wine).
  const wxPoint at =
      ScreenToClient(control->GetParent()->ClientToScreen(control->GetPosition()));
  const wxSize size = control->GetSize();
  const wxPoint scrolled = GetViewStart();
  const int x = steps_to_show(at.x, size.x, view.x, scrolled.x * SCROLL_STEP);
  const int y = steps_to_show(at.y, size.y, view.y, scrolled.y * SCROLL_STEP);
  if (x >= 0 || y >= 0) Scroll(x, y);
}

int ScrolledPage::narrowest_width() const {
  wxSizer* sizer = GetSizer();
  if (!sizer) return 0;
  // Told it has no width at all, every wrapping row and text takes its narrowest form.
  sizer->InformFirstDirection(wxHORIZONTAL, 0, -1);
  return sizer->CalcMin().x;
}

wxSize ScrolledPage::content_size(int width) const { return laid_out_at(width, narrowest_width()); }

wxSize ScrolledPage::laid_out_at(int width, int narrowest) const {
  wxSizer* sizer = GetSizer();
  if (!sizer) return {0, 0};
  width = std::max(width, narrowest);
  sizer->InformFirstDirection(wxHORIZONTAL, width, -1);
  const wxSize content = sizer->CalcMin();
  return {std::max(width, content.x), content.y};
}

wxSize ScrolledPage::GetBestVirtualSize() const {
  wxSize client = GetClientSize();
  _found_at = client;
  const int narrowest = narrowest_width();
  wxSize content = laid_out_at(client.x, narrowest);
  // Content taller than the page brings the vertical scroll bar, which takes some of the
  // width: laid out in what it leaves, nothing needs to scroll sideways as well.
  const int bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
  if (content.y > client.y && GetSize().x - client.x < bar && client.x > bar) {
    client.x -= bar;
    content = laid_out_at(client.x, narrowest);
  }
  return {std::max(client.x, content.x), std::max(client.y, content.y)};
}

void ScrolledPage::DoSetVirtualSize(int x, int y) {
  // Set to the room the content takes (wxWidgets does so on every change of size, Layout below
  // otherwise), which the content is then laid out in.
  const bool sizing = _sizing;
  _sizing = true;
  wxScrolled<wxPanel>::DoSetVirtualSize(x, y);
  _sizing = sizing;
}

bool ScrolledPage::Layout() {
  // The room the content takes depends on the width it is laid out at: found anew before the
  // content is laid out, unless it is being set as found at the page's present size. (Setting
  // it can bring or take away a scroll bar, and so change that size.)
  if (!GetSizer() || (_sizing && GetClientSize() == _found_at))
    return wxScrolled<wxPanel>::Layout();
  // A window with a sizer lays itself out as its virtual size is set.
  SetVirtualSize(GetBestVirtualSize());
  return true;
}

bool ScrolledPage::InformFirstDirection(int, int, int) { return false; }

bool ScrolledPage::ShouldScrollToChildOnFocus(wxWindow* child) {
  // The toolkit's own scrolling leaves a control that is larger than the view where it is, and
  // moves the panel that holds a focused control rather than the control: the focused window
  // itself is what must be seen.
  wxWindow* focused = FindFocus();
  show_control(focused && IsDescendant(focused) ? focused : child);
  return false;
}

}  // namespace vellumark
