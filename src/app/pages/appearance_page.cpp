// The Appearance page: wizard style, program group and Ready pages, Start menu shortcuts, the
// setup icon, wizard images, licence and information files, and the two optional sounds.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/main_frame.h"
#include "ui/accessibility.h"
#include "ui/wrapping.h"

namespace vellumark {

// Adds the page's controls top to bottom; each helper puts its control into sizer and returns it,
// and the result is kept in a frame member.
void MainFrame::_appearance_page() {
  wxPanel* page = _new_page("Appearance");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // The options appear in the listed order.
  wizard_style = _choice(page, sizer, "Wizard style", "Wizard style", {"modern", "classic"});
  disable_group =
      _choice(page, sizer, "Program group page", "Program group page", {"auto", "yes", "no"});
  disable_ready = _check(page, sizer, "Disable Ready page");
  allow_no_icons = _check(page, sizer, "Allow no Start menu shortcuts");
  // The six file fields share one options value, and each one gets a browse button.
  const TextFieldOptions file = {.browse = true};
  setup_icon = _text(page, sizer, "Setup icon", "Setup icon", file);
  wizard_image = _text(page, sizer, "Wizard image", "Wizard image", file);
  wizard_small = _text(page, sizer, "Small wizard image", "Small wizard image", file);
  license_file = _text(page, sizer, "Licence file", "Licence file", file);
  info_before = _text(page, sizer, "Info before file", "Info before file", file);
  info_after = _text(page, sizer, "Info after file", "Info after file", file);
  auto* note = set_name(new WrappingText(page,
                                          "Optional WAV sounds can play when Setup opens and "
                                          "when installation completes."),
                        "Installer sounds help");
  read_note_with_its_panel(note);
  // wxEXPAND stretches the note to the page width, with a 7-pixel border on the left, right and
  // top.
  sizer->Add(note, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 7);
  // Setup embeds only WAV files: the chooser lists nothing else.
  const TextFieldOptions sound = {.browse = true, .browse_wildcard = "Wave audio (*.wav)|*.wav"};
  // The visible label names the WAV format, while the second string leaves it out.
  installer_launch_sound =
      _text(page, sizer, "Installer launch sound (WAV)", "Installer launch sound", sound);
  installer_complete_sound =
      _text(page, sizer, "Installation complete sound (WAV)", "Installation complete sound", sound);
  // SetSizer hands the sizer to the page, which then lays out every control added above.
  page->SetSizer(sizer);
}

}  // namespace vellumark
