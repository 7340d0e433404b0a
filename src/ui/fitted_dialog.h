#pragma once
// How the program's dialogs and wizards take their size: from their content and the font, never
// larger than the screen they open on, its frame included. A dialog states its content, in a
// ScrolledPage that is its content part, and the row of buttons that ends it; fit_dialog lays
// the two out, the buttons below and outside the scrolled part, and sizes the dialog to show its
// content whole as far as the work area of its display allows. Content that does not fit then
// scrolls, the buttons stay in view, and the page keeps the focused control in view. A wizard's
// pages are its scrolled parts.
#include <wx/gdicmn.h>
#include <wx/wizard.h>

class wxSizer;
class wxTopLevelWindow;

namespace vellumark {

class ScrolledPage;

/// The content part of `dialog`: a ScrolledPage (with the accessible name `name`) that holds
/// the dialog's controls, to be given a sizer and passed to fit_dialog.
ScrolledPage* dialog_content(wxTopLevelWindow* dialog, const wxString& name);

/// What fit_dialog lays out below the content part, and the size asked for.
struct DialogFit {
  /// A sizer of buttons that are children of the dialog, or none.
  wxSizer* buttons = nullptr;
  /// The border around the buttons, in pixels.
  int buttons_border = 8;
  /// A size of the whole dialog that the caller derives from the font; wxDefaultCoord in a
  /// direction where the content's own size is enough.
  wxSize wanted = wxDefaultSize;
};

/// Lays `dialog` out with `content` filling it and the buttons (when given) below it, then
/// sizes it: as wide as asked for and as the content needs, as high as the content laid out at
/// that width needs (or as asked for, when that is more), and no larger than the work area of
/// the display it opens on. Its text fields get what their font needs (fit_text_fields).
void fit_dialog(wxTopLevelWindow* dialog, ScrolledPage* content, const DialogFit& fit = {});

/// Sizes `dialog`, laid out by its own sizer (a dialog without a scrolled part, whose content
/// scrolls itself: a long text), to `wanted` or to its content's least size when that is more,
/// and no larger than the work area of the display it opens on.
void fit_dialog_to(wxTopLevelWindow* dialog, const wxSize& wanted);

/// A wizard sized as fit_dialog sizes a dialog: as large as its largest page needs and no larger
/// than the work area of the display it opens on; a page that needs more room than that
/// scrolls, and the buttons stay in view. Its pages are ScrolledWizardPages.
class FittedWizard : public wxWizard {
 public:
  FittedWizard(wxWindow* parent, const wxString& title) : wxWizard(parent, wxID_ANY, title) {}

  /// The room each page is given, once the wizard is fitted.
  wxSize GetPageSize() const override;

 protected:
  /// Fits the wizard as it shows its first page.
  void DoWizardLayout() override;

 private:
  wxSize _page_size = wxDefaultSize;  // the room of a page, while fitting and once fitted
};

}  // namespace vellumark
