// The Project page: the application's identity, folders, main executable, privileges,
// architectures, minimum Windows version, uninstall and restart options and the project notes,
// with the field actions of the Application ID and Start menu group fields.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dataobj.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/main_frame.h"
#include "platform/text.h"
#include "ui/accessibility.h"
#include "ui/text_field.h"
#include "ui/text_size.h"

namespace vellumark {

namespace {

// The Inno Setup tokens the two architecture rows offer, each with what it means.
const std::vector<TokenChoice> ARCHITECTURE_CHOICES = {
    {"x86compatible", "32-bit x86 applications, including emulated x86"},
    {"x64compatible", "x64 applications, including compatible Arm64 systems"},
    {"arm64", "Native Arm64 Windows"},
    {"win64", "Any 64-bit Windows system"},
    {"x86os", "32-bit x86 Windows only"},
    {"x64os", "x64 Windows only"},
};

const std::vector<TokenChoice> INSTALL_64BIT_CHOICES = {
    {"x64compatible", "Use 64-bit install mode where x64 binaries can run"},
    {"arm64", "Use 64-bit install mode on native Arm64 Windows"},
    {"win64", "Use 64-bit install mode on any 64-bit Windows"},
    {"x64os", "Use 64-bit install mode on x64 Windows only"},
};

const std::vector<wxString> MIN_WINDOWS_VERSION_CHOICES = {"", "6.1sp1", "6.2", "6.3", "10.0"};

}  // namespace

void MainFrame::_project_page() {
  wxPanel* page = _new_page("Project");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto action = [this](void (MainFrame::*method)(wxWindow*)) -> FieldAction {
    return [this, method](wxWindow* control) { (this->*method)(control); };
  };

  app_name = _text(page, sizer, "Application name", "Application name");
  app_version = _text(page, sizer, "Version", "Application version");
  app_id = _text(page, sizer, "Application ID", "Application ID",
                 {.constant_groups = std::vector<std::string>{},
                  .extra_menu_items = FieldActions{
                      {"Generate new application ID", action(&MainFrame::_new_application_id)},
                      {"Copy application ID", action(&MainFrame::_copy_control_value)}}});
  // Free notes for the user, not script text: the control's own context menu, no constants.
  sizer->Add(new wxStaticText(page, wxID_ANY, "Project notes:"), 0, wxLEFT | wxTOP, 7);
  project_notes = set_name(new TextField(page, wxEmptyString, wxTE_MULTILINE), "Project notes");
  // Five lines at least, whatever room the page has.
  project_notes->SetMinSize(wxSize(-1, text_lines_height(project_notes, 5)));
  sizer->Add(project_notes, 1, wxEXPAND | wxALL, 7);
  publisher = _text(page, sizer, "Publisher", "Publisher");
  publisher_url = _text(page, sizer, "Publisher website", "Publisher website");
  support_url = _text(page, sizer, "Support website", "Support website");
  default_dir = _text(page, sizer, "Install directory", "Default install directory");
  default_group =
      _text(page, sizer, "Start menu group", "Default Start menu group",
            {.constant_groups = std::vector<std::string>{"User folders", "Automatic shell folders"},
             .extra_menu_items = FieldActions{
                 {"Use application name", action(&MainFrame::_use_application_name)}}});
  main_exe = _text(page, sizer, "Main executable", "Main executable", {.browse = true});
  privileges = _choice(page, sizer, "Privileges", "Required privileges", {"admin", "lowest"});
  arch_allowed = _multi_value(page, sizer, "Architectures allowed", "Architectures allowed",
                              ARCHITECTURE_CHOICES);
  arch_mode = _multi_value(page, sizer, "64-bit install mode", "64-bit install mode",
                           INSTALL_64BIT_CHOICES);
  min_version = _editable_choice(page, sizer, "Minimum Windows version",
                                 "Minimum Windows version", MIN_WINDOWS_VERSION_CHOICES);
  uninstallable = _check(page, sizer, "Create an uninstaller");
  close_apps = _check(page, sizer, "Close applications using installed files");
  restart_apps = _check(page, sizer, "Restart applications after installation");
  page->SetSizer(sizer);
}

void MainFrame::_new_application_id(wxWindow* control) {
  _set_text_value(control, wxString::FromUTF8(new_app_id()));
}

void MainFrame::_copy_control_value(wxWindow* control) {
  auto* field = dynamic_cast<wxTextEntry*>(control);
  if (!field || !wxTheClipboard->Open()) return;
  // Closed whatever happens once it was opened, so a failure cannot keep it from others.
  struct CloseClipboard {
    ~CloseClipboard() { wxTheClipboard->Close(); }
  } close;
  wxTheClipboard->SetData(new wxTextDataObject(field->GetValue()));
  wxTheClipboard->Flush();
}

void MainFrame::_use_application_name(wxWindow* control) {
  _set_text_value(control, wxString::FromUTF8(trim(app_name->GetValue().utf8_string())));
}

}  // namespace vellumark
