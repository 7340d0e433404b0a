#pragma once
// The welcome dialog shown before a main window gets its project: the interface mode and one
// way to begin (wizard, blank project, template, project file, recent project). It only
// records the choice; the caller acts on it.
#include <wx/dialog.h>

#include <memory>
#include <string>
#include <vector>

class wxButton;
class wxCommandEvent;
class wxListBox;
class wxRadioBox;
class wxSingleChoiceDialog;

namespace vellumark {

/// A chooser of the templates (TEMPLATES, in order) asking `message`, titled and heard as
/// `caption`; its list is heard by the message's words. Its GetSelection is the chosen index.
std::unique_ptr<wxSingleChoiceDialog> template_chooser(wxWindow* parent, const wxString& message,
                                                       const wxString& caption);

class StartupDialog : public wxDialog {
 public:
  /// `recent_projects` are shown in their order; `remembered_mode` is preselected when it is
  /// "Basic" or "Advanced", otherwise "Basic" is. `settings_path`: the settings file the recent
  /// projects come from, out of which a recent project found missing is taken when the user
  /// agrees; empty: none.
  StartupDialog(wxWindow* parent, const std::vector<std::string>& recent_projects,
                const std::string& remembered_mode = "Basic", const std::string& settings_path = "");

  /// The chosen interface mode; "Basic" when the radio box yields no text.
  std::string get_mode() const;
  /// Records the choice and ends the dialog with wxID_OK.
  void _finish(const std::string& chosen_action, const std::string& path = "");

  // The choice, read by the caller after ShowModal returned wxID_OK.
  std::string action = "new";       ///< "new", "wizard", "template" or "open"
  std::string selected_path;        ///< the project file for "open"
  std::string selected_template;    ///< the template for "template"

  wxRadioBox* mode = nullptr;
  wxButton* wizard_button = nullptr;
  wxButton* new_button = nullptr;
  wxButton* template_button = nullptr;
  wxButton* open_button = nullptr;
  wxListBox* recent = nullptr;
  wxButton* open_recent = nullptr;
  wxButton* continue_button = nullptr;

 private:
  const std::string settings_path_;

  void _template(wxCommandEvent& event);
  void _open(wxCommandEvent& event);
  void _recent(wxCommandEvent& event);
};

}  // namespace vellumark
