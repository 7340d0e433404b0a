#pragma once
// Offers autosaved work for recovery at start-up: a list of the autosaves found, "Recover
// selected project" and "Do not recover". It only reports the choice; the start-up sequence
// opens the autosave or asks whether to delete the listed files.
#include <wx/dialog.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/report_list.h"

class wxCommandEvent;

namespace vellumark {

class RecoveryDialog : public wxDialog {
 public:
  /// `entries`: (label, autosave file path) per row, in order; the label names the project
  /// file the autosave belongs to, or is "Untitled project".
  RecoveryDialog(wxWindow* parent,
                 const std::vector<std::pair<std::string, std::string>>& entries);

  int selected_index = -1;         ///< the row to recover; valid after wxID_OK
  bool discard_requested = false;  ///< the user declined recovery
  ReportList* projects = nullptr;  ///< columns "Project" and "Autosave file"

  /// Recovers the selected row (ends the dialog with wxID_OK), or asks for a selection first.
  void _recover(wxCommandEvent& event);
  /// Declines recovery: ends the dialog with wxID_CANCEL.
  void _discard(wxCommandEvent& event);
};

}  // namespace vellumark
