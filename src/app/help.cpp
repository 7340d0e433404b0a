// Context help on F1 (with any modifier), the diagnostic log and the About box.
#include <wx/msgdlg.h>

#include "app/main_frame.h"
#include "model/app_info.h"
#include "model/diagnostics.h"
#include "platform/host_fs.h"
#include "platform/shell.h"
#include "ui/message_box.h"

namespace vellumark {

// Keys are accessible names given to controls, matched exactly against the focused window and its
// ancestors by show_context_help. A control renamed elsewhere loses its help unless its key here
// is renamed too. Lookup is in order, so the first matching pair wins.
const std::vector<std::pair<std::string, std::string>> MainFrame::help_map = {
    {"Installer categories",
     "Choose a project area. Basic mode shows common settings; Advanced shows every section."},
    {"Files entries",
     "Files copied by the installer. Add a file or folder, destination, flags, tasks, and "
     "components."},
    {"Types entries",
     "Installation Types define named installation configurations such as Full, Compact, or "
     "Custom. Components can be associated with one or more Types."},
    {"Files to delete during installation entries",
     "Cleanup rules applied during installation. Use files for files only, filesandordirs for "
     "either, or dirifempty to remove only an empty directory."},
    {"Files to delete during uninstall entries",
     "Cleanup rules applied during uninstall. Use files for files only, filesandordirs for "
     "either, or dirifempty to remove only an empty directory."},
    {"Build log", "Compiler output. Press F8 to jump to the first detected error."},
    {"Script constants (#define)",
     "Compile-time constants used by inline expressions such as {#MyAppName}. Enter one #define "
     "directive per line. These are written before [Setup]."},
    {"Compiler /D defines",
     "Optional compiler-command-line definitions passed to ISCC as /Dname=value. These are "
     "separate from #define directives stored in the script."},
    {"Additional ISS sections", "Raw sections preserved during import or entered manually."},
    {"Pascal Script Code section",
     "Advanced Pascal Script inserted into the generated Code section."},
    {"Signing command",
     "Command used by Inno Setup to sign the generated installer, uninstaller, and any Files "
     "entries marked for code signing. The default uses Microsoft SignTool with automatic "
     "certificate selection and SHA-256. Add your timestamp options if required. Do not store "
     "passwords here."},
    {"Application ID", "Stable identifier used to recognise upgrades. Do not change it after release."},
    {"Architectures allowed",
     "Choose the processor architectures on which Setup may run. Known values are checkboxes; "
     "unusual imported expressions can stay in Other or advanced values."},
    {"64-bit install mode",
     "Choose architectures that should use 64-bit registry and system locations. Leave all "
     "boxes clear for 32-bit install mode."},
    {"Minimum Windows version",
     "Minimum supported Windows version. Common Inno Setup version numbers are offered, but you "
     "can type a custom value for imported or advanced scripts."},
    {"Installer launch sound",
     "Optional WAV file played when the installer window opens. The sound is embedded in Setup "
     "and does not need to be shipped separately."},
    {"Installation complete sound",
     "Optional WAV file played when the successful installation reaches the Finished page. The "
     "sound is embedded in Setup and does not need to be shipped separately."},
    {"Parameters",
     "Command-line arguments passed to the selected program. You can use Inno Setup constants "
     "such as {app}. Example: --config \"{app}\\settings.ini\""},
};

namespace {

// Searches help_map in order and returns a pointer into the static table, which stays valid for
// the program's life. Returns nullptr when no key equals `name`.
const std::string* help_text(const std::string& name) {
  for (const auto& [key, text] : MainFrame::help_map)
    if (key == name) return &text;
  return nullptr;
}

}  // namespace

// The frame's char hook (bound in _build_ui) sees keys before the focused control does. F1 shows
// help with any modifiers held and is consumed.
void MainFrame::on_char_hook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_F1) {
    show_context_help();
    return;
  }
  // Without Skip, every other key, accelerators included, would stop here and never reach the
  // focused control.
  event.Skip();
}

void MainFrame::show_context_help() {
  wxWindow* focused = wxWindow::FindFocus();
  // With no focused window the name is empty, which selects the "Control" and "current control"
  // fallbacks below.
  const std::string own_name = focused ? focused->GetName().utf8_string() : "";
  // Some help belongs to a composite control whose inner list or field takes the focus (the
  // multi-value editors): the nearest named ancestor with help speaks for it.
  std::string name = own_name;
  const std::string* text = help_text(name);
  // The walk stops at the first ancestor that has help, at the frame itself, or at the top of the
  // hierarchy. Example: a focused child with an unlisted name whose parent is named "Build log"
  // gets that parent's text and the title "Help: Build log".
  for (wxWindow* up = focused ? focused->GetParent() : nullptr; !text && up && up != this;
       up = up->GetParent()) {
    // The assignment inside the condition is deliberate. `name` changes only on a match, so a walk
    // that finds nothing keeps the focused control's own name for the fallback text.
    if ((text = help_text(up->GetName().utf8_string()))) name = up->GetName().utf8_string();
  }
  // Example: a focused control named "Output folder" with no help on itself or any ancestor gives
  // "Output folder. No additional help is available yet."
  const std::string message =
      text ? *text : (name.empty() ? "Control" : name) + ". No additional help is available yet.";
  message_box(wxString::FromUTF8(message),
              wxString::FromUTF8("Help: " + (name.empty() ? "current control" : name)),
              wxOK | wxICON_INFORMATION, this);
  // The modal box takes the focus away. It is handed back once the current event is done, and only
  // to a window not already being destroyed.
  if (focused && !focused->IsBeingDeleted()) focused->CallAfter([focused] { focused->SetFocus(); });
}

void MainFrame::on_open_log(wxCommandEvent&) {
  // One the system cannot look at is opened all the same: the failure says why.
  if (log_path && !log_path->empty() && look_at(*log_path).kind != PathLook::Kind::nothing) {
    try {
      shell_open(*log_path);
    } catch (const std::exception& error) {
      // A failure from shell_open is logged with its trace, then shown to the user with the
      // exception's own text. The early return keeps the "No diagnostic log" message for an unset
      // or empty path, or one where nothing is there.
      log_error_with_trace("Could not open the diagnostic log");
      message_box(wxString::FromUTF8("The diagnostic log could not be opened.\n\n" +
                                     std::string(error.what())),
                  "Diagnostics", wxOK | wxICON_ERROR);
    }
    return;
  }
  message_box("No diagnostic log is available.", "Diagnostics", wxOK | wxICON_INFORMATION);
}

void MainFrame::on_about(wxCommandEvent&) {
  // The version is joined into a std::string and converted with FromUTF8, so non-ASCII text in it
  // displays intact.
  message_box(wxString::FromUTF8("Vellumark " + APP_VERSION +
                                 "\n\nAn accessibility-first project builder for Inno Setup."),
              "About Vellumark", wxOK | wxICON_INFORMATION);
}

}  // namespace vellumark
