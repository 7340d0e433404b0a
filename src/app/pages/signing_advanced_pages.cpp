// The Signing page (code signing of installer and uninstaller) and the Advanced page (#define
// constants, extra [Setup] directives, extra sections, the [Code] section), with the insertion
// of ready-made Pascal snippets into the [Code] section.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/main_frame.h"
#include "platform/text.h"
#include "script/pascal_snippets.h"
#include "ui/accessibility.h"
#include "ui/wrapping.h"

namespace vellumark {

void MainFrame::_signing_page() {
  wxPanel* page = _new_page("Signing");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sign_enabled = _check(page, sizer, "Digitally sign generated installer EXE");
  sign_name = _text(page, sizer, "Signing tool name", "Signing tool name");
  sign_command = _text(page, sizer, "Signing command", "Signing command");
  sign_uninstaller = _check(page, sizer, "Digitally sign uninstaller EXE");
  sign_retries = _text(page, sizer, "Retry count", "Signing retry count");
  sign_delay = _text(page, sizer, "Retry delay milliseconds", "Signing retry delay");
  auto* note = set_name(new WrappingText(page, "Passwords should not be stored in the project."),
                        "Signing security note");
  read_note_with_its_panel(note);
  sizer->Add(note, 0, wxEXPAND | wxALL, 7);
  page->SetSizer(sizer);
}

void MainFrame::_advanced_page() {
  wxPanel* page = _new_page("Advanced");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  script_defines = new ScriptDefinesEditor(page);
  sizer->Add(script_defines, 1, wxEXPAND | wxALL, 7);
  const TextFieldOptions multiline = {.multiline = true};
  custom_setup =
      _text(page, sizer, "Additional Setup directives", "Additional Setup directives", multiline);
  custom_sections =
      _text(page, sizer, "Additional ISS sections", "Additional ISS sections", multiline);
  code_section =
      _text(page, sizer, "Pascal Script Code section", "Pascal Script Code section", multiline);

  // The chooser and its button go onto further lines where the page is too narrow for them.
  auto* row = new WrappingRow;
  row->Add(set_name(new wxStaticText(page, wxID_ANY, "Pascal code snippet:"),
                    "Pascal code snippet label"),
           0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  std::vector<wxString> names;
  for (const auto& name : snippet_names()) names.push_back(wxString::FromUTF8(name));
  pascal_snippet = set_name(new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         static_cast<int>(names.size()), names.data()),
                            "Pascal code snippet");
  if (!names.empty()) pascal_snippet->SetSelection(0);
  row->Add(pascal_snippet, 1, wxRIGHT, 8);
  auto* insert = set_name(new wxButton(page, wxID_ANY, "Insert snippet"),
                          "Insert selected Pascal code snippet");
  insert->Bind(wxEVT_BUTTON, &MainFrame::on_insert_pascal_snippet, this);
  row->Add(insert, 0);
  sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
  page->SetSizer(sizer);
}

void MainFrame::on_insert_pascal_snippet(wxCommandEvent&) {
  const wxString name = pascal_snippet->GetStringSelection();
  if (name.empty()) {
    speaker.say("No Pascal snippet selected.");
    return;
  }
  // A section that keeps a line too long to edit here shows a notice, not the code.
  if (!code_section->IsEditable()) {
    speaker.say("The Code section is read-only: a line is too long to edit here.");
    return;
  }
  const wxString snippet =
      wxString::FromUTF8(trim_right(get_snippet(name.utf8_string())));
  long start = 0, end = 0;
  code_section->GetSelection(&start, &end);
  const wxString text = code_section->GetValue();
  const wxString before = text.Left(static_cast<size_t>(start));
  const wxString after = text.Mid(static_cast<size_t>(end));
  // One empty line between the snippet and the text around it, never a second one, and
  // nothing at the very start or end of the section.
  wxString separator_before, separator_after;
  if (start > 0 && !before.EndsWith("\n\n")) separator_before = before.EndsWith("\n") ? "\n" : "\n\n";
  if (static_cast<size_t>(end) < text.length() && !after.StartsWith("\n\n"))
    separator_after = after.StartsWith("\n") ? "\n" : "\n\n";
  const wxString inserted = separator_before + snippet + separator_after;
  code_section->Replace(start, end, inserted);
  code_section->SetInsertionPoint(start + static_cast<long>(inserted.length()));
  _focus_on_page(code_section);
  dirty = true;
  speaker.say(name.utf8_string() + " inserted.");
}

}  // namespace vellumark
