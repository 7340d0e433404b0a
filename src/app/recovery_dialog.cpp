/*
 * Shows the autosaves found as rows of a two-column list, with the first row selected and focused,
 * and reports the user's answer through selected_index and discard_requested once the modal loop
 * ends. Recovering, by the button or by activating a row, keeps the selected row's index and ends
 * with wxID_OK. Declining sets the discard flag and ends with wxID_CANCEL. The path column is
 * widened to the longest path, so the list scrolls sideways instead of cutting a path short.
 */
#include "app/recovery_dialog.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "ui/accessibility.h"
#include "ui/fitted_dialog.h"
#include "ui/message_box.h"
#include "ui/scrolled_page.h"
#include "ui/text_size.h"
#include "ui/wrapping.h"

namespace vellumark {

RecoveryDialog::RecoveryDialog(wxWindow* parent,
                               const std::vector<std::pair<std::string, std::string>>& entries)
    : wxDialog(parent, wxID_ANY, "Project recovery") {
  set_name(this, "Project recovery");
  mark_as_dialog(this);
  ScrolledPage* panel = dialog_content(this, "Autosaved project recovery");
  auto* instructions = new WrappingText(
      panel,
      "Autosaved work was found. Choose a project to recover, or continue without recovery.");
  set_name(instructions, "Autosaved project recovery instructions");
  // Read once, with the panel the focus enters, not again with the dialog around it.
  read_note_with_its_panel(instructions);
  projects = set_name(new ReportList(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxLC_REPORT | wxLC_SINGLE_SEL),
                      "Autosaved projects available for recovery");
  // Both widths are scaled to the list's text size, so larger fonts get wider columns.
  projects->InsertColumn(0, "Project", wxLIST_FORMAT_LEFT, scaled_to_text(projects, 260));
  projects->InsertColumn(1, "Autosave file", wxLIST_FORMAT_LEFT, scaled_to_text(projects, 390));
  // A few rows whatever the room; the columns scroll sideways inside the list.
  projects->SetMinSize(wxSize(text_cells(projects, 20, 0).x, list_rows_height(projects, 3)));
  auto* recover = set_name(new wxButton(panel, wxID_OK, "&Recover selected project"),
                           "Recover selected autosaved project");
  auto* skip = set_name(new wxButton(panel, wxID_CANCEL, "&Do not recover"),
                        "Do not recover autosaved work");

  // Pixel width of the longest path, measured in the list's own font.
  int widest_path = 0;
  for (const auto& [label, path] : entries) {
    const long row = projects->InsertItem(projects->GetItemCount(), wxString::FromUTF8(label));
    projects->SetItem(row, 1, wxString::FromUTF8(path));
    widest_path = std::max(widest_path, projects->GetTextExtent(wxString::FromUTF8(path)).x);
  }
  // A path whole, up to its file name: the list scrolls sideways where it is narrower.
  const int margins = text_cells(projects, 2, 0).x;
  // The column only grows and never shrinks below its scaled default: a 500-pixel path with 16
  // pixels of margins makes the column 516 pixels wide.
  if (widest_path + margins > projects->GetColumnWidth(1))
    projects->SetColumnWidth(1, widest_path + margins);
  // With no entries nothing is selected, so Recover only asks for a choice.
  if (!entries.empty()) {
    projects->Select(0);
    projects->Focus(0);
  }

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(instructions, 0, wxEXPAND | wxALL, 10);
  sizer->Add(projects, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(recover, 1, wxRIGHT, 8);
  buttons->Add(skip, 1);
  sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  panel->SetSizer(sizer);
  fit_dialog(this, panel, {.wanted = scaled_to_text(this, wxSize(720, 430))});

  recover->Bind(wxEVT_BUTTON, &RecoveryDialog::_recover, this);
  skip->Bind(wxEVT_BUTTON, &RecoveryDialog::_discard, this);
  // Enter or a double click on a row recovers it, the same as the Recover button.
  projects->Bind(wxEVT_LIST_ITEM_ACTIVATED, &RecoveryDialog::_recover, this);
  // Deferred until the dialog is shown, so the focus lands on the list.
  CallAfter([this] { focus_on_opening(projects); });
}

void RecoveryDialog::_recover(wxCommandEvent&) {
  // GetFirstSelected gives -1 when no row is selected; that value stays in selected_index.
  selected_index = static_cast<int>(projects->GetFirstSelected());
  if (selected_index < 0) {
    message_box("Choose an autosaved project first.", "Project recovery",
                wxOK | wxICON_INFORMATION, this);
    return;
  }
  EndModal(wxID_OK);
}

void RecoveryDialog::_discard(wxCommandEvent&) {
  // Set before EndModal so the caller reads it together with the return code.
  discard_requested = true;
  EndModal(wxID_CANCEL);
}

}  // namespace vellumark
