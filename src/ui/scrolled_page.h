#pragma once
// A page of settings, or the content of a dialog, that scrolls in both directions when its
// content needs more room than it has, so that every control can be seen at any window size and
// text size, and that keeps the focused control in view however the focus came (Tab, a command,
// a click). Its content is laid out at the width it has (or the least its content needs, when
// that is more): rows that wrap and texts that wrap take the height they need at that width.
//
// A screen reader meets it as the plain named panel it would be without scrolling: one panel
// with the page's name, no scroll pane around it, no further named or focusable level and no
// extra Tab stop. On GTK a scrolled window is a GtkScrolledWindow around the panel that holds
// the controls, which ATK would present as a "scroll pane" holding a "panel": the outer one is
// presented as the named panel, the inner one as a filler that nobody hears. On Windows the
// scroll bars are part of the panel's own window, as in any scrolled window.
#include <wx/panel.h>
#include <wx/scrolwin.h>

namespace vellumark {

class ScrolledPage : public wxScrolled<wxPanel> {
 public:
  /// A page in `parent` whose accessible name is `name`.
  ScrolledPage(wxWindow* parent, const wxString& name);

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
  /// Leaves only the page's panel to a screen reader (see above).
  void hide_scroll_frame();
  /// Has show_focused_control called when a control gets the focus on a widget of the
  /// toolkit's own inside it, of which wxWidgets is not told (on GTK the button inside a
  /// drop-down list).
  void follow_inner_focus();

  bool _sizing = false;  // setting the virtual size, which lays the content out
  mutable wxSize _found_at;  // the page's client size when the virtual size was last found
};

}  // namespace vellumark
