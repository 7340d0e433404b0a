#pragma once
// A page of settings that scrolls vertically when its content is taller than the room it has,
// so that every control can be seen at any window size, and that keeps the focused control in
// view however the focus came (Tab, a command, a click).
//
// A screen reader meets it as the plain named panel it would be without scrolling: one panel
// with the page's name, no scroll pane around it, no further named or focusable level and no
// extra Tab stop. On GTK a scrolled window is a GtkScrolledWindow around the panel that holds
// the controls, which ATK would present as a "scroll pane" holding a "panel": the outer one is
// presented as the named panel, the inner one as a filler that nobody hears. On Windows the
// scroll bar is part of the panel's own window, as in any scrolled window.
#include <wx/panel.h>
#include <wx/scrolwin.h>

namespace vellumark {

class ScrolledPage : public wxScrolled<wxPanel> {
 public:
  /// A page in `parent` whose accessible name is `name`.
  ScrolledPage(wxWindow* parent, const wxString& name);

  /// Scrolls so that `control`, a window inside the page, can be seen: all of it when it fits,
  /// else its top. Nothing happens when it is already in view.
  void show_control(wxWindow* control);

 private:
  bool ShouldScrollToChildOnFocus(wxWindow* child) override;
  /// Leaves only the page's panel to a screen reader (see above).
  void hide_scroll_frame();
};

}  // namespace vellumark
