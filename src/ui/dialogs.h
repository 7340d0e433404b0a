#pragma once
// The reusable editors: the token-list editor, the entry editor dialog built from a record's
// field table, and the editor of the script's #define constants with its one-constant dialog.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "model/model.h"
#include "script/script_defines.h"
#include "ui/report_list.h"

class wxListEvent;

namespace vellumark {

/// A choice of a token list: the token and its readable label.
using TokenChoice = std::pair<std::string, std::string>;

/// Keyboard-first multi-value editor with a list-style checkbox surface.
///
/// Edits one token list (flags, tasks, components, ...): the known tokens are the rows of a
/// check list, which is one tab stop (Up, Down, Home and End move, Space and Enter toggle, Tab
/// leaves); any other token goes into the text field below it. Every toggle made by the user
/// posts a wxEVT_CHECKBOX command event from the panel; SetValue and ChangeValue post nothing.
class MultiValueEditor : public wxPanel {
 public:
  MultiValueEditor(wxWindow* parent, const std::string& label, const std::string& value,
                   const std::vector<TokenChoice>& choices);

  /// Checks the rows named in `value` (letter case ignored) and puts the other tokens into
  /// the text field, without a change event.
  void SetValue(const std::string& value);
  /// The same as SetValue: the silent fill that generic loaders call on text fields.
  void ChangeValue(const std::string& value);
  /// The checked tokens in choice order (as the choices write them), then the typed tokens.
  std::string GetValue() const;

  /// Makes the check list high enough to show `rows` rows (at first three or four).
  void show_rows(int rows);

  /// True when the rows show the toolkit's check boxes; false when the check state is written
  /// into the row text ("Checked: ..." / "Not checked: ...").
  bool native_checkboxes() const { return _native_checkboxes; }

  const std::vector<std::string> tokens;    // the choice tokens, in row order
  const std::vector<std::string> readable;  // "Label (token)" per row
  ReportList* checks = nullptr;             // the check list
  wxTextCtrl* custom = nullptr;             // the tokens that are not among the choices

 protected:
  /// `allow_native_checkboxes` false keeps the editor in text mode, as on a list that cannot
  /// show check boxes.
  MultiValueEditor(wxWindow* parent, const std::string& label, const std::string& value,
                   const std::vector<TokenChoice>& choices, bool allow_native_checkboxes);

 private:
  wxString _display_text(long index, bool checked) const;
  bool _is_checked(long index) const;
  void _set_checked(long index, bool checked);
  void _select_index(long index);
  void _emit_change();

  void _on_list_key(wxKeyEvent& event);
  void _on_list_focus(wxFocusEvent& event);
  void _on_list_selected(wxListEvent& event);
  void _on_native_check_changed(wxListEvent& event);

  long _last_index = 0;
  bool _native_checkboxes = false;
  bool _filling = false;  // inside SetValue: check notifications are the loader's, not the user's
};

/// Which fields of the entry editor get browse buttons, and of which kind: "file" (one
/// "Browse..." button), "dir" (one "Browse..." button choosing a folder) or "file_or_dir"
/// ("File..." and "Folder..."). Any other mode behaves like "file". A list of field names gives
/// each the mode "file".
struct FileFields {
  FileFields() = default;
  FileFields(std::map<std::string, std::string> field_modes) : modes(std::move(field_modes)) {}
  FileFields(const std::vector<std::string>& field_names) {
    for (const auto& name : field_names) modes[name] = "file";
  }
  std::map<std::string, std::string> modes;
};

/// The record-independent part of DataclassDialog: builds the controls from a list of field
/// names and values and reads them back.
class DataclassDialogBase : public wxDialog {
 public:
  /// The control made for `field` (for a token list its MultiValueEditor), or nullptr.
  wxWindow* control(std::string_view field) const;
  /// The controls in field order.
  const std::vector<std::pair<std::string, wxWindow*>>& controls() const { return _controls; }

  const std::map<std::string, std::string> labels;
  const std::map<std::string, std::vector<std::string>> choices;
  const std::map<std::string, std::string> file_fields;
  const std::map<std::string, std::vector<TokenChoice>> multi_choices;

  /// The flag tokens this record type offers.
  const std::vector<std::string>& _flag_choices() const;
  /// Runs the file chooser (or, for mode "dir", the folder chooser) and puts the chosen path
  /// into `control`, a folder as "folder\*"; a cancelled chooser leaves it alone.
  void _browse(wxWindow* control, const wxString& label, const std::string& mode = "file");
  /// Opens the flag picker on `control`'s value and puts a confirmed choice into it.
  void _choose_flags(wxWindow* control);

 protected:
  struct Field {
    std::string name;
    FieldValue value;
  };
  DataclassDialogBase(wxWindow* parent, const wxString& title, std::string_view record_name,
                      const std::vector<Field>& fields,
                      std::map<std::string, std::string> labels,
                      std::map<std::string, std::vector<std::string>> choices,
                      const FileFields& file_fields,
                      std::map<std::string, std::vector<TokenChoice>> multi_choices);
  /// The new value of every field, in field order, read from the controls.
  std::vector<Field> _read_fields() const;

 private:
  void _add_field(const Field& field);

  const std::string _record_name;
  const std::vector<Field> _fields;  // the values shown, as given
  wxWindow* _area = nullptr;
  wxSizer* _area_sizer = nullptr;
  std::vector<std::pair<std::string, wxWindow*>> _controls;
};

/// Native-control editor. Known values are choices; arbitrary values remain editable.
///
/// Edits one entry record of type R: one control per field of R's field table, in field
/// order. get_value() builds a new record from the controls; the record given is never
/// changed. Defined for the eight entry records.
template <class R>
class DataclassDialog : public DataclassDialogBase {
 public:
  DataclassDialog(wxWindow* parent, const wxString& title, const R& instance,
                  std::map<std::string, std::string> labels = {},
                  std::map<std::string, std::vector<std::string>> choices = {},
                  const FileFields& file_fields = {},
                  std::map<std::string, std::vector<TokenChoice>> multi_choices = {})
      : DataclassDialogBase(parent, title, R::record_name, fields_of(instance),
                            std::move(labels), std::move(choices), file_fields,
                            std::move(multi_choices)),
        instance(instance) {}

  /// A new record holding the controls' values; validates nothing.
  R get_value() const {
    R record{};
    for (const auto& field : _read_fields()) set_field(record, field.name, field.value);
    return record;
  }

  const R instance;

 private:
  static std::vector<Field> fields_of(const R& record) {
    std::vector<Field> fields;
    for (const auto& info : R::fields())
      fields.push_back({std::string(info.name), get_field(record, info.name)});
    return fields;
  }
};

/// Edit one ISPP #define without requiring the user to type directive syntax.
class ScriptDefineDialog : public wxDialog {
 public:
  explicit ScriptDefineDialog(wxWindow* parent, const std::string& scope = "",
                              const std::string& name = "", const std::string& value = "");

  /// (scope, name, value) from the controls: the scope of the chosen visibility, name and
  /// value trimmed. Validates nothing.
  ParsedDefine get_value() const;

  wxTextCtrl* name = nullptr;
  wxTextCtrl* value = nullptr;
  wxChoice* scope = nullptr;
};

/// A line of the #define text that is not a #define line, kept as it stands.
struct RawDefineLine {
  std::string raw;
  bool operator==(const RawDefineLine&) const = default;
};
/// One row of the #define editor: a structured constant or a preserved raw line.
using DefineEntry = std::variant<ParsedDefine, RawDefineLine>;

/// List-style editor for script-level ISPP #define constants.
///
/// Shows the #define text as a list of constants with Add, Edit and Remove; other non-blank
/// lines stay in place as preserved raw lines. Every Add, Edit or Remove that changes the list
/// posts a wxEVT_TEXT command event from the panel, so the window holding it sees the change;
/// SetValue and ChangeValue post nothing.
class ScriptDefinesEditor : public wxPanel {
 public:
  explicit ScriptDefinesEditor(wxWindow* parent, const std::string& value = "");

  /// Replaces the entries by those read from the #define text `value`.
  void SetValue(const std::string& value);
  /// The same as SetValue.
  void ChangeValue(const std::string& value);
  /// The entries as #define text: the first constant of each name (letter case ignored) and
  /// every raw line, LF-joined, no final line break.
  std::string GetValue() const;

  const std::vector<DefineEntry>& entries() const { return _entries; }

  ReportList* list = nullptr;

  void _refresh(long select = -1);
  long _selected() const;
  void _on_add();
  void _on_edit();
  void _on_remove();

 private:
  void _on_key(wxKeyEvent& event);
  /// Asks for the constant in a ScriptDefineDialog; false when cancelled or refused.
  bool _ask(ParsedDefine& define);
  void _announce_change();

  std::vector<DefineEntry> _entries;
};

}  // namespace vellumark
