/*
 * Builds a dialog that holds an optional wrapped message, one text control and an OK button, and
 * returns the dialog together with its control, so the caller can still adjust the text. The
 * caller owns the dialog until it passes the view to show_text_view, which runs it modally and
 * then deletes it.
 */
#include "app/text_view.h"

#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "ui/accessibility.h"
#include "ui/fitted_dialog.h"
#include "ui/text_size.h"
#include "ui/wrapping.h"

namespace vellumark {

TextView make_text_view(wxWindow* parent, const wxString& title, const wxSize& size,
                        const wxString& text, long text_style,
                        const wxString& text_name, const wxString& message,
                        const wxString& message_name) {
  auto* dialog = set_name(new wxDialog(parent, wxID_ANY, title), title);
  mark_as_dialog(dialog);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // An empty message adds no row, so the text control is the first thing in the dialog.
  if (!message.empty())
    sizer->Add(set_name(new WrappingText(dialog, message), message_name), 0, wxEXPAND | wxALL, 8);
  auto* control = set_name(
      new wxTextCtrl(dialog, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, text_style),
      text_name);
  // Caret and scroll position go to the start, so a long text opens at its top and not at its end.
  control->SetInsertionPoint(0);
  control->ShowPosition(0);
  sizer->Add(control, 1, wxEXPAND | wxALL, 8);
  sizer->Add(dialog->CreateButtonSizer(wxOK), 0, wxEXPAND | wxALL, 8);
  dialog->SetSizer(sizer);
  fit_dialog_to(dialog, scaled_to_text(dialog, size));
  // Runs after every child exists, the OK button sizer included, so each of them gets a name.
  ensure_accessible_names(dialog);
  return {dialog, control};
}

void show_text_view(const TextView& view) {
  view.dialog->ShowModal();
  // Deleted as soon as ShowModal returns, so both pointers in `view` are dangling afterwards.
  delete view.dialog;
}

}  // namespace vellumark
