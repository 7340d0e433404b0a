#pragma once
// A page of settings, the content of a dialog or a page of a wizard, that scrolls in both
// directions when its content needs more room than it has, so that every control can be seen
// at any window size and text size, and that keeps the focused control in view however the
// focus came (Tab, a command, a click). Its content is laid out at the width it has (or the
// least its content needs, when that is more): rows that wrap and texts that wrap take the
// height they need at that width.
//
// A screen reader meets it as the plain named panel it would be without scrolling: one panel
// with the page's name, no scroll pane around it, no further named or focusable level and no
// extra Tab stop. On GTK a scrolled window is a GtkScrolledWindow around the panel that holds
// the controls, which ATK would present as a "scroll pane" holding a "panel": the outer one is
// presented as the named panel, the inner one as a filler that nobody hears. On Windows the
// scroll bars are part of the panel's own window, as in any scrolled window.
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/wizard.h>

#include <functional>

// wxScrolled makes its window with the Create of a panel, which a wizard page hides behind a
// Create of its own: a scrolled wizard page is made as the panel it is, hidden until the wizard
// shows it, as every wizard page is.
inline bool wxCreateScrolled(wxWizardPageSimple* self, wxWindow* parent, wxWindowID id,
                             const wxPoint& pos, const wxSize& size, long style,
                             const wxString& name) {
  if (!self->wxPanel::Create(parent, id, pos, size, style, name)) return false;
  self->Hide();
  return true;
}

namespace vellumark {

/// The scrolling page on a panel of the kind `Panel` (a plain panel, or a wizard's page).
template <class Panel>
class ScrolledPanel : public wxScrolled<Panel> {
 public:
  /// A page in `parent` whose accessible name is `name`.
  ScrolledPanel(wxWindow* parent, const wxString& name);

  /// Scrolls so that `control`, a window inside the page, can be seen: all of it when it fits,
  /// else its top left corner. Nothing happens when it is already in view.
  void show_control(wxWindow* control);

  /// The least width the content can be laid out in: each row that wraps and each text that
  /// wraps at its narrowest.
  int narrowest_width() const;
  /// The room the content takes laid out at `width` (or at its narrowest width, when that is
  /// more).
  wxSize content_size(int width) const;

  /// Shows the control inside the page that holds the keyboard focus, if one does.
  void show_focused_control();

  bool Layout() override;
  wxSize GetBestVirtualSize() const override;
  /// A layout around the page tells it its whole width, part of which its scroll bar may take:
  /// its content is laid out only at the width it has inside, as the page lays itself out.
  bool InformFirstDirection(int direction, int size, int available_other) override;

 protected:
  void DoSetVirtualSize(int x, int y) override;

 private:
  /// content_size, given the content's narrowest width.
  wxSize laid_out_at(int width, int narrowest) const;
  bool ShouldScrollToChildOnFocus(wxWindow* child) override;

  bool _sizing = false;  // setting the virtual size, which lays the content out
  mutable wxSize _found_at;  // the page's client size when the virtual size was last found
};

/// A page of the main window, or the content of a dialog.
class ScrolledPage : public ScrolledPanel<wxPanel> {
 public:
  using ScrolledPanel::ScrolledPanel;
};

/// A page of a wizard.
class ScrolledWizardPage : public ScrolledPanel<wxWizardPageSimple> {
 public:
  ScrolledWizardPage(wxWizard* wizard, const wxString& name) : ScrolledPanel(wizard, name) {}
};

extern template class ScrolledPanel<wxPanel>;
extern template class ScrolledPanel<wxWizardPageSimple>;

// What each toolkit does for a scrolled page, in scrolled_page_gtk.cpp and
// scrolled_page_windows.cpp.
namespace scrolled_page {

/// Leaves only the page's panel to a screen reader (see above).
void hide_scroll_frame(wxWindow* page);
/// Has `show_focused` called when a control gets the focus on a widget of the toolkit's own
/// inside it, of which wxWidgets is not told (on GTK the button inside a drop-down list).
void follow_inner_focus(wxWindow* page, std::function<void()> show_focused);
/// The control inside `page` that holds the keyboard focus, or nullptr.
wxWindow* focused_control(wxWindow* page);

}  // namespace scrolled_page

}  // namespace vellumark
