// The transfer between the page controls and the project: one table pairs each value-carrying
// control with the project field it edits and says how the value crosses; _collect, _load and
// the field-to-control lookup all read it.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <variant>

#include "app/main_frame.h"
#include "platform/text.h"

namespace vellumark {

namespace {

/// How a value crosses between control and project.
enum class Conversion {
  text,          ///< the control's text, stripped of white space at both ends on the way in
  choice,        ///< the selected item's text
  check,         ///< checked or not
  whole_number,  ///< decimal text in the control, a whole number in the project
};

using ControlSlot =
    std::variant<wxTextCtrl* MainFrame::*, wxComboBox* MainFrame::*,
                 MultiValueEditor* MainFrame::*, ScriptDefinesEditor* MainFrame::*,
                 wxChoice* MainFrame::*, wxCheckBox* MainFrame::*>;
using FieldSlot = std::variant<std::string Project::*, bool Project::*, std::int64_t Project::*>;

struct TransferRow {
  ControlSlot control;  ///< the MainFrame attribute holding the control
  FieldSlot field;      ///< the Project field it edits
  Conversion conversion;
};

// The row makers tie each conversion to the control and field types it works on.
template <class Control>
constexpr TransferRow text(Control* MainFrame::*control, std::string Project::*field) {
  return {control, field, Conversion::text};
}
constexpr TransferRow choice(wxChoice* MainFrame::*control, std::string Project::*field) {
  return {control, field, Conversion::choice};
}
constexpr TransferRow check(wxCheckBox* MainFrame::*control, bool Project::*field) {
  return {control, field, Conversion::check};
}
constexpr TransferRow whole_number(wxTextCtrl* MainFrame::*control,
                                   std::int64_t Project::*field) {
  return {control, field, Conversion::whole_number};
}

/// The control that `slot` names in `frame`; nullptr before its page is built.
wxWindow* control_in(MainFrame& frame, const ControlSlot& slot) {
  return std::visit([&frame](auto member) -> wxWindow* { return frame.*member; }, slot);
}

// Every value-carrying control of the pages, in transfer order. The project fields missing here
// (the entry lists, the preserved sections and a few settings no page shows) are never
// transferred: they keep what the project file, template, wizard or import gave them.
using F = MainFrame;
using P = Project;
const TransferRow TRANSFER_ROWS[] = {
    text(&F::app_name, &P::app_name),
    text(&F::app_version, &P::app_version),
    text(&F::app_id, &P::app_id),
    text(&F::project_notes, &P::project_notes),
    text(&F::publisher, &P::publisher),
    text(&F::publisher_url, &P::publisher_url),
    text(&F::support_url, &P::support_url),
    text(&F::default_dir, &P::default_dir),
    text(&F::default_group, &P::default_group),
    text(&F::main_exe, &P::main_executable),
    text(&F::arch_allowed, &P::architectures_allowed),
    text(&F::arch_mode, &P::architectures_install_mode),
    text(&F::min_version, &P::min_version),
    text(&F::setup_icon, &P::setup_icon_file),
    text(&F::wizard_image, &P::wizard_image_file),
    text(&F::wizard_small, &P::wizard_small_image_file),
    text(&F::license_file, &P::license_file),
    text(&F::info_before, &P::info_before_file),
    text(&F::info_after, &P::info_after_file),
    text(&F::installer_launch_sound, &P::installer_launch_sound),
    text(&F::installer_complete_sound, &P::installer_complete_sound),
    text(&F::iscc, &P::iscc_path),
    text(&F::output_dir, &P::output_dir),
    text(&F::output_name, &P::output_base_filename),
    text(&F::compression_threads, &P::compression_threads),
    text(&F::defines, &P::preprocessor_defines),
    text(&F::script_defines, &P::script_defines),
    text(&F::sign_name, &P::sign_tool_name),
    text(&F::sign_command, &P::sign_command),
    text(&F::custom_setup, &P::custom_setup_directives),
    text(&F::custom_sections, &P::custom_iss_sections),
    text(&F::code_section, &P::code_section),
    choice(&F::privileges, &P::privileges),
    choice(&F::wizard_style, &P::wizard_style),
    choice(&F::disable_group, &P::disable_program_group_page),
    choice(&F::profile, &P::build_profile),
    choice(&F::compression, &P::compression),
    check(&F::uninstallable, &P::uninstallable),
    check(&F::close_apps, &P::close_applications),
    check(&F::restart_apps, &P::restart_applications),
    check(&F::disable_ready, &P::disable_ready_page),
    check(&F::allow_no_icons, &P::allow_no_icons),
    check(&F::solid, &P::solid_compression),
    check(&F::disk_spanning, &P::disk_spanning),
    check(&F::use_setup_ldr, &P::use_setup_ldr),
    check(&F::verbose, &P::verbose_build),
    check(&F::sign_enabled, &P::sign_enabled),
    check(&F::sign_uninstaller, &P::signed_uninstaller),
    whole_number(&F::sign_retries, &P::sign_retry_count),
    whole_number(&F::sign_delay, &P::sign_retry_delay),
};

// Text in and out of the text-carrying controls, without a change event.
std::string text_of(const wxTextCtrl* field) { return field->GetValue().utf8_string(); }
std::string text_of(const wxComboBox* field) { return field->GetValue().utf8_string(); }
std::string text_of(const MultiValueEditor* editor) { return editor->GetValue(); }
std::string text_of(const ScriptDefinesEditor* editor) { return editor->GetValue(); }

void set_editor_value(wxTextCtrl* field, const std::string& value) {
  field->ChangeValue(wxString::FromUTF8(value));
}
void set_editor_value(wxComboBox* field, const std::string& value) {
  field->ChangeValue(wxString::FromUTF8(value));
}
void set_editor_value(MultiValueEditor* editor, const std::string& value) {
  editor->ChangeValue(value);
}
void set_editor_value(ScriptDefinesEditor* editor, const std::string& value) {
  editor->ChangeValue(value);
}

/// An attribute holding a control that text_of and set_editor_value serve; the row makers give
/// text rows no other.
template <class Member>
concept TextSlot = requires(MainFrame& frame, Member member) { text_of(frame.*member); };

template <class Value>
Value& field_of(Project& project, const FieldSlot& slot) {
  return project.*std::get<Value Project::*>(slot);
}

// A choice value the list does not hold (hand-edited, older or imported projects hold many:
// "lzma2/ultra64", "none", "modern dynamic") is shown as an extra item of that list, so that it
// is seen, and stored back unchanged; the next _load removes the item again. The item carries
// this mark as its client data.
char unknown_item_mark;

void drop_unknown_item(wxChoice* choice) {
  const unsigned count = choice->GetCount();
  if (count > 0 && choice->HasClientUntypedData() &&
      choice->GetClientData(count - 1) == &unknown_item_mark)
    choice->Delete(count - 1);
}

void show_choice_value(wxChoice* choice, const std::string& value) {
  drop_unknown_item(choice);
  const wxString text = wxString::FromUTF8(value);
  if (text.empty())
    choice->SetSelection(wxNOT_FOUND);
  else if (!choice->SetStringSelection(text))
    choice->SetSelection(choice->Append(text, &unknown_item_mark));
}

}  // namespace

void MainFrame::_collect() {
  bool numbers_readable = true;
  size_t text_row = 0;
  for (const TransferRow& row : TRANSFER_ROWS) {
    switch (row.conversion) {
      case Conversion::text: {
        std::string text;
        std::visit(
            [&](auto member) {
              if constexpr (TextSlot<decltype(member)>) text = text_of(this->*member);
            },
            row.control);
        if (text_row < _loaded_texts.size() && _loaded_texts[text_row].second == text)
          text = _loaded_texts[text_row].first;
        ++text_row;
        field_of<std::string>(project, row.field) = trim(text);
        break;
      }
      case Conversion::choice:
        field_of<std::string>(project, row.field) =
            (this->*std::get<wxChoice * MainFrame::*>(row.control))
                ->GetStringSelection()
                .utf8_string();
        break;
      case Conversion::check:
        field_of<bool>(project, row.field) =
            (this->*std::get<wxCheckBox * MainFrame::*>(row.control))->GetValue();
        break;
      case Conversion::whole_number: {
        // The numbers are one step: the first text that is no whole number ends it, silently,
        // leaving that field and the ones after it as they were.
        if (!numbers_readable) break;
        const auto number = parse_whole_number(
            trim(text_of(this->*std::get<wxTextCtrl * MainFrame::*>(row.control))));
        if (number)
          field_of<std::int64_t>(project, row.field) = *number;
        else
          numbers_readable = false;
        break;
      }
    }
  }
}

void MainFrame::_load() {
  // The compiler field proposes a compiler when the project names none; the proposal reaches
  // the project with the next _collect.
  const std::string compiler = project.iscc_path.empty() ? _find_iscc() : project.iscc_path;
  _loaded_texts.clear();
  for (const TransferRow& row : TRANSFER_ROWS) {
    switch (row.conversion) {
      case Conversion::text: {
        const std::string& value = std::get<std::string Project::*>(row.field) == &Project::iscc_path
                                       ? compiler
                                       : field_of<std::string>(project, row.field);
        std::visit(
            [&](auto member) {
              if constexpr (TextSlot<decltype(member)>) {
                set_editor_value(this->*member, value);
                _loaded_texts.emplace_back(value, text_of(this->*member));
              }
            },
            row.control);
        break;
      }
      case Conversion::choice:
        show_choice_value(this->*std::get<wxChoice * MainFrame::*>(row.control),
                          field_of<std::string>(project, row.field));
        break;
      case Conversion::check:
        (this->*std::get<wxCheckBox * MainFrame::*>(row.control))
            ->SetValue(field_of<bool>(project, row.field));
        break;
      case Conversion::whole_number:
        set_editor_value(this->*std::get<wxTextCtrl * MainFrame::*>(row.control),
                         std::to_string(field_of<std::int64_t>(project, row.field)));
        break;
    }
  }
  _refresh_lists();
  dirty = false;
  _title();
}

wxWindow* MainFrame::_control_of_field(std::string_view field) {
  const auto* info = find_field<Project>(field);
  if (!info) return nullptr;
  for (const TransferRow& row : TRANSFER_ROWS) {
    const bool same = std::visit(
        [&](auto member) {
          const auto* held = std::get_if<decltype(member)>(&info->member);
          return held && *held == member;
        },
        row.field);
    if (same) return control_in(*this, row.control);
  }
  return nullptr;
}

void MainFrame::_mark_project_changes() {
  // On the controls themselves: the change events of every other control of the window, the
  // build log's lines among them, never reach the change marking. A control made of others (a
  // combo box, an editor panel) hears theirs too, as they pass up to it.
  for (const TransferRow& row : TRANSFER_ROWS)
    if (wxWindow* control = control_in(*this, row.control))
      for (const auto& type : {wxEVT_TEXT, wxEVT_CHECKBOX, wxEVT_CHOICE})
        control->Bind(type, &MainFrame::on_changed, this);
}

}  // namespace vellumark
