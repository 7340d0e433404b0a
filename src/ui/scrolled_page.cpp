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

// The least room the content of `sizer` takes. wxWidgets counts items that stretch at the least
// in the proportions between them, so that one of them that needs much room makes the others as
// large: a page that scrolls gives each the least it needs instead (its layout does so).
wxSize least_room(wxSizer* sizer) {
  wxSize least = sizer->CalcMin();
  const auto* column = dynamic_cast<const wxBoxSizer*>(sizer);
  if (!column || column->GetOrientation() != wxVERTICAL) return least;
  least.y = 0;
  for (const wxSizerItem* item : column->GetChildren())
    if (item->IsShown()) least.y += item->GetMinSizeWithBorder().y;
  return least;
}

}  // namespace

template <class Panel>
ScrolledPanel<Panel>::ScrolledPanel(wxWindow* parent, const wxString& name) {
  this->Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxVSCROLL | wxHSCROLL | wxTAB_TRAVERSAL);
  this->SetScrollRate(SCROLL_STEP, SCROLL_STEP);
  set_name(this, name);
  scrolled_page::hide_scroll_frame(this);
  scrolled_page::follow_inner_focus(this, [this] { show_focused_control(); });
}

template <class Panel>
void ScrolledPanel<Panel>::show_control(wxWindow* control) {
  if (!control || control == this || !this->IsDescendant(control)) return;
  const wxSize view = this->GetClientSize();
  // Where its parent places it, its frame included: the screen position reported for a control
  // with a frame can be where its content begins (under wine).
  const wxPoint at =
      this->ScreenToClient(control->GetParent()->ClientToScreen(control->GetPosition()));
  const wxSize size = control->GetSize();
  const wxPoint scrolled = this->GetViewStart();
  const int x = steps_to_show(at.x, size.x, view.x, scrolled.x * SCROLL_STEP);
  const int y = steps_to_show(at.y, size.y, view.y, scrolled.y * SCROLL_STEP);
  if (x >= 0 || y >= 0) this->Scroll(x, y);
}

template <class Panel>
int ScrolledPanel<Panel>::narrowest_width() const {
  wxSizer* sizer = this->GetSizer();
  if (!sizer) return 0;
  // Told it has no width at all, every wrapping row and text takes its narrowest form.
  sizer->InformFirstDirection(wxHORIZONTAL, 0, -1);
  return sizer->CalcMin().x;
}

template <class Panel>
wxSize ScrolledPanel<Panel>::content_size(int width) const {
  return laid_out_at(width, narrowest_width());
}

template <class Panel>
wxSize ScrolledPanel<Panel>::laid_out_at(int width, int narrowest) const {
  wxSizer* sizer = this->GetSizer();
  if (!sizer) return {0, 0};
  width = std::max(width, narrowest);
  sizer->InformFirstDirection(wxHORIZONTAL, width, -1);
  const wxSize content = least_room(sizer);
  return {std::max(width, content.x), content.y};
}

template <class Panel>
wxSize ScrolledPanel<Panel>::GetBestVirtualSize() const {
  wxSize client = this->GetClientSize();
  _found_at = client;
  const int narrowest = narrowest_width();
  wxSize content = laid_out_at(client.x, narrowest);
  // Content taller than the page brings the vertical scroll bar, which takes some of the
  // width: laid out in what it leaves, nothing needs to scroll sideways as well.
  const int bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
  if (content.y > client.y && this->GetSize().x - client.x < bar && client.x > bar) {
    client.x -= bar;
    content = laid_out_at(client.x, narrowest);
  }
  return {std::max(client.x, content.x), std::max(client.y, content.y)};
}

template <class Panel>
void ScrolledPanel<Panel>::DoSetVirtualSize(int x, int y) {
  // Set to the room the content takes (wxWidgets does so on every change of size, Layout below
  // otherwise), which the content is then laid out in.
  const bool sizing = _sizing;
  _sizing = true;
  wxScrolled<Panel>::DoSetVirtualSize(x, y);
  _sizing = sizing;
}

template <class Panel>
bool ScrolledPanel<Panel>::Layout() {
  // The room the content takes depends on the width it is laid out at: found anew before the
  // content is laid out, unless it is being set as found at the page's present size. (Setting
  // it can bring or take away a scroll bar, and so change that size.)
  if (!this->GetSizer() || (_sizing && this->GetClientSize() == _found_at))
    return wxScrolled<Panel>::Layout();
  // A window with a sizer lays itself out as its virtual size is set.
  this->SetVirtualSize(GetBestVirtualSize());
  return true;
}

template <class Panel>
bool ScrolledPanel<Panel>::InformFirstDirection(int, int, int) {
  return false;
}

template <class Panel>
void ScrolledPanel<Panel>::show_focused_control() {
  wxWindow* control = scrolled_page::focused_control(this);
  if (control && control != this) show_control(control);
}

template <class Panel>
bool ScrolledPanel<Panel>::ShouldScrollToChildOnFocus(wxWindow* child) {
  // The toolkit's own scrolling leaves a control that is larger than the view where it is, and
  // moves the panel that holds a focused control rather than the control: the focused window
  // itself is what must be seen.
  wxWindow* focused = wxWindow::FindFocus();
  show_control(focused && this->IsDescendant(focused) ? focused : child);
  return false;
}

template class ScrolledPanel<wxPanel>;
template class ScrolledPanel<wxWizardPageSimple>;

}  // namespace vellumark
