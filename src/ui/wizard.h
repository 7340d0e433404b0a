#pragma once
// Keyboard-first setup wizard for common installer projects.
#include <wx/wizard.h>

#include <array>
#include <memory>
#include <string>

#include "model/model.h"
#include "ui/accessibility.h"
#include "ui/fitted_dialog.h"

class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxRadioBox;
class wxSizer;
class wxTextCtrl;
class wxWindow;

namespace vellumark {

/// Sets the accessible name of `control`, exactly as set_name does, and hands it back.
template <class W>
W* named(W* control, const wxString& name) {
  return set_name(control, name);
}

/// Five chained pages asking for the essentials of a new project: application details,
/// application files, installation choices, shortcuts and launch, and a review.
///
/// Use: construct, `RunWizard(first_page())`; only when that returns true call
/// `build_project()`; destroy the wizard either way. The project is shared with the caller,
/// who keeps it after the wizard is gone.
class ProjectWizard : public FittedWizard {
 public:
  /// Builds the whole dialog and shows nothing yet. Without a project the wizard fills a new
  /// default one.
  explicit ProjectWizard(wxWindow* parent, std::shared_ptr<Project> project = nullptr);

  /// The page to pass to RunWizard.
  wxWizardPage* first_page() const { return pages[0]; }

  /// Writes the answers into the held project and returns it.
  std::shared_ptr<Project> build_project();

  // The project that build_project fills, the pages in order and the answer controls, all
  // created once in the constructor.
  std::shared_ptr<Project> project;
  std::array<wxWizardPageSimple*, 5> pages{};
  wxTextCtrl* app_name = nullptr;
  wxTextCtrl* version = nullptr;
  wxTextCtrl* publisher = nullptr;
  wxTextCtrl* website = nullptr;
  wxTextCtrl* source_folder = nullptr;
  wxTextCtrl* main_exe = nullptr;
  wxCheckBox* include_subfolders = nullptr;
  wxRadioBox* scope = nullptr;
  wxChoice* architecture = nullptr;
  wxTextCtrl* install_folder = nullptr;
  wxCheckBox* start_menu = nullptr;
  wxCheckBox* desktop = nullptr;
  wxCheckBox* launch = nullptr;
  wxTextCtrl* summary = nullptr;

 private:
  wxTextCtrl* _text(wxWindow* page, wxSizer* sizer, const std::string& label,
                    const std::string& value = "", bool constants = true);
  void _application_page(wxWizardPageSimple* page);
  void _files_page(wxWizardPageSimple* page);
  void _installation_page(wxWizardPageSimple* page);
  void _shortcuts_page(wxWizardPageSimple* page);
  void _review_page(wxWizardPageSimple* page);

  void _browse_folder(wxCommandEvent& event);
  void _browse_exe(wxCommandEvent& event);
  void _changing(wxWizardEvent& event);
  void _changed(wxWizardEvent& event);
  void _finished(wxWizardEvent& event);

  /// The folder the answers give a project whose installation folder is left alone: the
  /// application name under the folder of the chosen scope.
  std::string _folder_for_answers() const;
  /// The installation folder Finish makes: the one given, or the folder of the answers while
  /// the field holds the folder of a new project or the one the answers put there.
  std::string _installation_folder() const;
  /// Moves the installation folder shown along with the name and scope while it holds the
  /// folder they gave it last.
  void _follow_answers();
  std::string _followed_folder;  ///< empty once the folder was given otherwise

  std::string _review_text() const;
  /// Puts the review text into `summary` when it differs, without a change event.
  void _refresh_review();
};

}  // namespace vellumark
