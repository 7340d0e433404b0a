/*
 * Builds the entry-editing dialogs and two composite field editors. DataclassDialogBase turns a
 * list of typed fields into one control per field, in the same order, and keeps (name, control)
 * pairs that _read_fields pairs up with the fields by index. MultiValueEditor splits a
 * blank-separated token text between a check list of known tokens and a free text field, then
 * joins them back. ScriptDefinesEditor keeps a list of parsed or raw define lines and edits them
 * through ScriptDefineDialog. Both editors announce user changes by posting a wxEVT_CHECKBOX or
 * wxEVT_TEXT from themselves, and both fill from SetValue without posting.
 */
#include "ui/dialogs.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>

#include "platform/host_fs.h"
#include "platform/text.h"
#include "platform/win_path.h"
#include "ui/accessibility.h"
#include "ui/constants.h"
#include "ui/fitted_dialog.h"
#include "ui/message_box.h"
#include "ui/scrolled_page.h"
#include "ui/text_field.h"
#include "ui/text_size.h"
#include "ui/wrapping.h"

namespace vellumark {

namespace {

// The toolkit turns a text that is not valid UTF-8 into an empty one; a stray byte is shown
// (and read back) as U+FFFD instead, so the rest of the value survives.
wxString wx(std::string_view text) {
  const std::string valid = utf8_lossy(text);
  return wxString::FromUTF8(valid.data(), valid.size());
}
std::string utf8(const wxString& text) { return text.utf8_string(); }

// A static text that shows `text` as written: an "&" is not a mnemonic prefix.
wxStaticText* make_text(wxWindow* parent, const wxString& text) {
  // Without the escape, "Save & exit" would lose its "&" and underline the letter that follows it.
  return new wxStaticText(parent, wxID_ANY, wxControl::EscapeMnemonics(text));
}

// The standard OK and Cancel buttons of `dialog`, OK the default one, in the order and places
// the system gives them.
wxStdDialogButtonSizer* make_ok_cancel_row(wxDialog* dialog) {
  auto* row = new wxStdDialogButtonSizer;
  auto* ok = new wxButton(dialog, wxID_OK);
  ok->SetDefault();
  row->AddButton(ok);
  row->AddButton(new wxButton(dialog, wxID_CANCEL));
  // The sizer places and orders the buttons only on Realize, so both must be added before that
  // call.
  row->Realize();
  return row;
}

// A folder as the file pattern that takes all of it: its normal form, a backslash and "*"
// (a drive root, which already ends in a backslash, gets only the "*").
std::string folder_pattern(std::string_view folder) {
  // When the normal form is "C:\Data" the pattern is "C:\Data\*". When it is the root "C:\" the
  // pattern is "C:\*", with no doubled backslash.
  std::string path = normalize_win_path(folder);
  if (!ends_with(path, "\\")) path += '\\';
  return path + "*";
}

// The text of a field control: a token list, a combo box or a text field.
std::string control_text(const wxWindow* control) {
  // The multi-value editor is a panel, not a text entry, so it is tried first. Any other window,
  // such as a checkbox, gives the empty text.
  if (auto* editor = dynamic_cast<const MultiValueEditor*>(control)) return editor->GetValue();
  if (auto* entry = dynamic_cast<const wxTextEntry*>(control)) return utf8(entry->GetValue());
  return {};
}

// Puts `text` into a field control with the control's event-raising SetValue.
void set_control_text(wxWindow* control, const std::string& text) {
  if (auto* editor = dynamic_cast<MultiValueEditor*>(control))
    editor->SetValue(text);
  else if (auto* entry = dynamic_cast<wxTextEntry*>(control))
    entry->SetValue(wx(text));
}

// Numbers come out in decimal (42 as "42") and bools as "True" or "False".
std::string field_text(const FieldValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  return std::get<bool>(value) ? "True" : "False";
}

}  // namespace

// ---- MultiValueEditor ----

namespace {

// Row i of the list, tokens[i] and readable[i] always describe the same choice. Every index in
// MultiValueEditor relies on this.
std::vector<std::string> choice_tokens(const std::vector<TokenChoice>& choices) {
  std::vector<std::string> tokens;
  for (const auto& choice : choices) tokens.push_back(choice.first);
  return tokens;
}

std::vector<std::string> choice_rows(const std::vector<TokenChoice>& choices) {
  std::vector<std::string> rows;
  // A row reads, for example, "Include files in subfolders (recursesubdirs)".
  for (const auto& [token, label] : choices) rows.push_back(label + " (" + token + ")");
  return rows;
}

// Used only when the list has no native checkboxes: the row text itself carries the state, and
// _is_checked reads it back. "Not checked: " does not start with "Checked:", so the two cannot be
// confused.
constexpr std::string_view CHECKED_PREFIX = "Checked: ";
constexpr std::string_view UNCHECKED_PREFIX = "Not checked: ";

}  // namespace

MultiValueEditor::MultiValueEditor(wxWindow* parent, const std::string& label,
                                   const std::string& value,
                                   const std::vector<TokenChoice>& choices)
    : MultiValueEditor(parent, label, value, choices, true) {}

MultiValueEditor::MultiValueEditor(wxWindow* parent, const std::string& label,
                                   const std::string& value,
                                   const std::vector<TokenChoice>& choices,
                                   bool allow_native_checkboxes)
    : wxPanel(parent), tokens(choice_tokens(choices)), readable(choice_rows(choices)) {
  set_name(this, wx(label));

  auto* caption = make_text(this, wx(label + ":"));
  checks = set_name(new ReportList(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER),
                    wx(label + " available choices"));
  checks->InsertColumn(0, "Choice", wxLIST_FORMAT_LEFT, scaled_to_text(checks, 560));
  // As narrow as its layout needs: the rows scroll sideways inside the list.
  checks->SetMinSize(wxSize(text_cells(checks, 20, 0).x, 0));
  // Three rows for short lists and four for longer ones. The 13 file flags show 4 rows and scroll;
  // 2 choices still reserve the height of 3.
  show_rows(std::clamp(static_cast<int>(readable.size()), 3, 4));

  _native_checkboxes = false;
  if (allow_native_checkboxes) {
    // EnableCheckBoxes returns false where the list cannot show checkboxes. In that case, or on an
    // exception, the editor falls back to the text prefixes.
    try {
      _native_checkboxes = checks->EnableCheckBoxes(true);
    } catch (const std::exception&) {
      _native_checkboxes = false;
    }
  }
  // Rows go in bare. In text mode their prefix appears only once SetValue runs _set_checked on
  // each row, so SetValue must come after the rows exist.
  for (const auto& row : readable) checks->InsertItem(checks->GetItemCount(), wx(row));

  checks->Bind(wxEVT_KEY_DOWN, &MultiValueEditor::_on_list_key, this);
  checks->Bind(wxEVT_SET_FOCUS, &MultiValueEditor::_on_list_focus, this);
  checks->Bind(wxEVT_LIST_ITEM_SELECTED, &MultiValueEditor::_on_list_selected, this);
  // Check and uncheck notifications share one handler. In text mode neither fires.
  checks->Bind(wxEVT_LIST_ITEM_CHECKED, &MultiValueEditor::_on_native_check_changed, this);
  checks->Bind(wxEVT_LIST_ITEM_UNCHECKED, &MultiValueEditor::_on_native_check_changed, this);

  auto* other = make_text(this, "Other or advanced values:");
  custom = set_name(new TextField(this), wx(label + " other or advanced values"));
  // The free field offers every constant group.
  bind_constant_menu(custom);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(caption, 0, wxBOTTOM, 4);
  sizer->Add(checks, 0, wxEXPAND | wxBOTTOM, 6);
  sizer->Add(other, 0, wxBOTTOM, 4);
  sizer->Add(custom, 0, wxEXPAND);
  SetSizer(sizer);

  // Splits value between the checks and the free field without posting a change.
  SetValue(value);
}

void MultiValueEditor::show_rows(int rows) {
  // Keeps the current minimum width and changes only the height.
  checks->SetMinSize(wxSize(checks->GetMinSize().x, list_rows_height(checks, rows)));
}

wxString MultiValueEditor::_display_text(long index, bool checked) const {
  const wxString row = wx(readable[static_cast<std::size_t>(index)]);
  if (_native_checkboxes) return row;
  return wx(checked ? CHECKED_PREFIX : UNCHECKED_PREFIX) + row;
}

bool MultiValueEditor::_is_checked(long index) const {
  if (_native_checkboxes) {
    try {
      // An error counts as unchecked, so GetValue leaves that token out rather than failing.
      return checks->IsItemChecked(index);
    } catch (const std::exception&) {
      return false;
    }
  }
  return checks->GetItemText(index).StartsWith("Checked:");
}

void MultiValueEditor::_set_checked(long index, bool checked) {
  if (_native_checkboxes)
    checks->CheckItem(index, checked);
  else
    checks->SetItem(index, 0, _display_text(index, checked));
}

void MultiValueEditor::_select_index(long index) {
  // Requests are clamped. Up on row 0 asks for -1 and stays on row 0; End on an empty list asks
  // for -1 and returns at the count check.
  const long count = checks->GetItemCount();
  if (count == 0) return;
  index = std::clamp(index, 0L, count - 1);
  const long selected = checks->GetFirstSelected();
  if (selected >= 0 && selected != index) checks->Select(selected, false);
  checks->Select(index, true);
  checks->Focus(index);
  checks->EnsureVisible(index);
  // Remembered so that focus or a key can restore this row once the list has lost its selection.
  _last_index = index;
}

void MultiValueEditor::_emit_change() {
  // Uses the panel's id and the panel as object, so a parent handles this editor like a checkbox
  // change. Posting defers delivery until the current handler returns.
  wxCommandEvent event(wxEVT_CHECKBOX, GetId());
  event.SetEventObject(this);
  wxPostEvent(this, event);
}

void MultiValueEditor::SetValue(const std::string& value) {
  // Matching ignores case. With choices ignoreversion and touch, "IgnoreVersion foo touch" checks
  // both rows and leaves "foo" in the free field; GetValue then gives "ignoreversion touch foo".
  const std::vector<std::string> given = split_tokens(value);
  std::vector<std::string> lowered_choices;
  for (const auto& token : tokens) lowered_choices.push_back(to_lower(token));
  std::set<std::string> lowered_given;
  for (const auto& token : given) lowered_given.insert(to_lower(token));

  // The check list reports CheckItem as a check notification; while filling, that is not a
  // change made by the user.
  _filling = true;
  // The flag is cleared on the error path too. Otherwise every later check by the user would go
  // unannounced.
  try {
    for (std::size_t row = 0; row < tokens.size(); ++row)
      _set_checked(static_cast<long>(row), lowered_given.count(lowered_choices[row]) > 0);
  } catch (...) {
    _filling = false;
    throw;
  }
  _filling = false;

  // Unknown tokens keep their spelling and order. Known tokens, even when repeated, end up only as
  // checks.
  std::vector<std::string> others;
  for (const auto& token : given)
    if (std::find(lowered_choices.begin(), lowered_choices.end(), to_lower(token)) ==
        lowered_choices.end())
      others.push_back(token);
  // ChangeValue, so the free field raises no text event during the fill.
  custom->ChangeValue(wx(join_tokens(others)));

  // Runs only when nothing is selected, so a refill keeps the user's row.
  if (checks->GetItemCount() > 0 && checks->GetFirstSelected() < 0) _select_index(0);
}

// Same as SetValue: neither announces a change.
void MultiValueEditor::ChangeValue(const std::string& value) { SetValue(value); }

// Checked tokens come first, in list order and spelled as in the choices, followed by the free
// field's tokens as typed.
std::string MultiValueEditor::GetValue() const {
  std::vector<std::string> values;
  for (std::size_t row = 0; row < tokens.size(); ++row)
    if (_is_checked(static_cast<long>(row))) values.push_back(tokens[row]);
  for (auto& token : split_tokens(utf8(custom->GetValue()))) values.push_back(std::move(token));
  return join_tokens(values);
}

void MultiValueEditor::_on_list_key(wxKeyEvent& event) {
  const long count = checks->GetItemCount();
  long current = checks->GetFirstSelected();
  // After a refill or a loss of selection no row may be selected, so the remembered row is
  // selected again first and the key acts on it.
  if (current < 0) {
    current = _last_index;
    _select_index(current);
  }
  switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_SPACE:
      // On an empty list there is no row to toggle.
      if (current >= 0 && current < count) {
        _set_checked(current, !_is_checked(current));
        _select_index(current);
        // In native mode the list's own check notification posts the change.
        if (!_native_checkboxes) _emit_change();
      }
      return;
    case WXK_UP:
      _select_index(current - 1);
      return;
    case WXK_DOWN:
      _select_index(current + 1);
      return;
    case WXK_HOME:
      _select_index(0);
      return;
    case WXK_END:
      _select_index(count - 1);
      return;
    // Other keys, Tab among them, keep their default handling.
    default:
      event.Skip();
  }
}

// Gives the list a selected row whenever it takes focus, so keyboard commands always have a
// target.
void MultiValueEditor::_on_list_focus(wxFocusEvent& event) {
  if (checks->GetFirstSelected() < 0) _select_index(_last_index);
  event.Skip();
}

void MultiValueEditor::_on_list_selected(wxListEvent& event) {
  // Selection by the mouse updates the remembered row too.
  _last_index = event.GetIndex();
  event.Skip();
}

void MultiValueEditor::_on_native_check_changed(wxListEvent& event) {
  // Ignored while SetValue fills the list. Otherwise a click on a native box, or a keyboard toggle
  // through CheckItem, announces the change here.
  if (!_filling) {
    _last_index = event.GetIndex();
    _emit_change();
  }
  event.Skip();
}

// ---- DataclassDialog ----

namespace {

constexpr const char* SHORTCUT_EXPLANATION =
    "Create a shortcut for the installed application. Choose where the shortcut will appear, "
    "then specify the program or file it should open.";
constexpr const char* SHORTCUT_ARGUMENTS_HINT =
    "Optional arguments passed to the program when this shortcut is opened. Leave blank "
    "unless the program needs command-line options.";

// Destination fields offer the folder constants only, not the runtime values.
const std::vector<std::string> DESTINATION_GROUPS = {
    "Application locations", "Program files", "User folders", "Automatic shell folders",
    "System locations"};

}  // namespace

// Adds the fields in order, one control each. The stored file_fields map goes from field name to
// browse mode.
DataclassDialogBase::DataclassDialogBase(
    wxWindow* parent, const wxString& title, std::string_view record_name,
    const std::vector<Field>& fields, std::map<std::string, std::string> labels,
    std::map<std::string, std::vector<std::string>> choices, const FileFields& file_fields,
    std::map<std::string, std::vector<TokenChoice>> multi_choices)
    : wxDialog(parent, wxID_ANY, title),
      labels(std::move(labels)),
      choices(std::move(choices)),
      file_fields(file_fields.modes),
      multi_choices(std::move(multi_choices)),
      _record_name(record_name),
      _fields(fields) {
  set_name(this, title);
  mark_as_dialog(this);

  ScrolledPage* area = dialog_content(this, title + " fields");
  _area = area;
  _area_sizer = new wxBoxSizer(wxVERTICAL);

  // Only the shortcut record gets the explanation above its fields and the arguments hint.
  const bool shortcut = _record_name == ShortcutEntry::record_name;
  if (shortcut) {
    auto* note = set_name(new WrappingText(_area, SHORTCUT_EXPLANATION),
                          "Shortcut dialog explanation");
    // Read once, with the fields the focus enters, not again with the dialog around them.
    read_note_with_its_panel(note);
    _area_sizer->Add(note, 0, wxEXPAND | wxALL, 7);
  }
  for (const auto& field : _fields) {
    _add_field(field);
    if (shortcut && field.name == "parameters") {
      auto* hint = set_name(new WrappingText(_area, SHORTCUT_ARGUMENTS_HINT),
                            "Shortcut command-line arguments help");
      // _controls.back() is the parameters control just added, so the hint is read together with
      // that field.
      read_note_with_control(hint, _controls.back().second);
      _area_sizer->Add(hint, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 14);
    }
  }
  _area->SetSizer(_area_sizer);
  // As wide as the entry editor was designed, as high as its fields: the buttons below them,
  // outside the part that scrolls when the screen is too small.
  fit_dialog(this, area,
             {.buttons = make_ok_cancel_row(this),
              .wanted = wxSize(scaled_to_text(this, 720), wxDefaultCoord)});

  ensure_accessible_names(this);

  // A multi-value editor is a panel, so focus goes to its list instead, putting the keyboard on a
  // row. The call is queued rather than run inside the constructor.
  if (!_controls.empty()) {
    wxWindow* first = _controls.front().second;
    if (auto* editor = dynamic_cast<MultiValueEditor*>(first)) first = editor->checks;
    CallAfter([first] { focus_on_opening(first); });
  }
}

void DataclassDialogBase::_add_field(const Field& field) {
  const std::string& key = field.name;
  const auto given_label = labels.find(key);
  // Without a given label the key is title-cased: "source_dir" shows as "Source Dir".
  const std::string label = given_label != labels.end() ? given_label->second : title_case(key);
  const wxString label_text = wx(label);

  wxWindow* control = nullptr;
  // The order of these tests decides the control: a bool becomes a checkbox even when its name is
  // "flags" or it has multi choices.
  if (const bool* state = std::get_if<bool>(&field.value)) {
    auto* box = set_name(
        new WrappingCheckBox(_area, wxControl::EscapeMnemonics(label_text)), label_text);
    box->SetValue(*state);
    _area_sizer->Add(box, 0, wxEXPAND | wxALL, 7);
    control = box;
  } else if (key == "flags" || multi_choices.count(key)) {
    // The "flags" field takes its rows from this record's flag list, labelled by
    // friendly_flag_choices. Other multi-choice fields use the rows supplied for them.
    const std::vector<TokenChoice> rows = key == "flags"
                                              ? friendly_flag_choices(_flag_choices())
                                              : multi_choices.at(key);
    auto* editor = new MultiValueEditor(_area, label, field_text(field.value), rows);
    _area_sizer->Add(editor, 0, wxEXPAND | wxALL, 7);
    control = editor;
  } else {
    wxStaticText* caption = make_text(_area, label_text + ":");
    wxControl* entry = nullptr;
    // A field with a choice list gets a ChoiceField offering every constant group. Only the
    // "destination" text field is limited to the folder groups.
    if (const auto items = choices.find(key); items != choices.end()) {
      std::vector<wxString> texts;
      for (const auto& item : items->second) texts.push_back(wx(item));
      auto* combo =
          set_name(new ChoiceField(_area, wx(field_text(field.value)), texts), label_text + " choices");
      bind_constant_menu(combo);
      entry = combo;
    } else {
      auto* text = set_name(new TextField(_area, wx(field_text(field.value))), label_text);
      if (key == "destination")
        bind_constant_menu(text, DESTINATION_GROUPS);
      else
        bind_constant_menu(text);
      entry = text;
    }
    control = entry;

    std::vector<wxWindow*> buttons;
    // Browse buttons appear only for fields listed in file_fields. Mode "file_or_dir" gives a file
    // button and a folder button; any other mode gives one button that passes the mode on.
    if (const auto mode = file_fields.find(key); mode != file_fields.end()) {
      const wxString lowered = wx(to_lower(label));
      auto add_button = [&](const wxString& text, const wxString& name,
                            const std::string& browse_mode) {
        auto* button = set_name(new wxButton(_area, wxID_ANY, text), name);
        // The handler captures the entry itself, so the chosen path goes straight into it.
        button->Bind(wxEVT_BUTTON, [this, control, label_text, browse_mode](wxCommandEvent&) {
          _browse(control, label_text, browse_mode);
        });
        buttons.push_back(button);
      };
      if (mode->second == "file_or_dir") {
        add_button("File...", "Browse for " + lowered + " file", "file");
        add_button("Folder...", "Browse for " + lowered + " folder", "dir");
      } else {
        add_button("Browse...", "Browse for " + lowered, mode->second);
      }
    }
    // The label beside the field, or above it where the dialog is too narrow for both.
    _area_sizer->Add(field_row(caption, entry, buttons), 0, wxEXPAND | wxALL, 7);
  }
  // _controls grows in field order with exactly one pair per field, and _read_fields pairs them
  // with _fields by index.
  _controls.emplace_back(key, control);
}

// The first match wins. A name without a control gives nullptr.
wxWindow* DataclassDialogBase::control(std::string_view field) const {
  for (const auto& [name, window] : _controls)
    if (name == field) return window;
  return nullptr;
}

// Any record other than file, run or registry entries gets the install type, component and task
// flags.
const std::vector<std::string>& DataclassDialogBase::_flag_choices() const {
  if (_record_name == FileEntry::record_name) return FILE_FLAGS;
  if (_record_name == RunEntry::record_name) return RUN_FLAGS;
  if (_record_name == RegistryEntry::record_name) return REGISTRY_FLAGS;
  return NAME_ENTRY_FLAGS;
}

void DataclassDialogBase::_browse(wxWindow* control, const wxString& label,
                                  const std::string& mode) {
  const wxString message = "Choose " + label;
  std::string chosen;
  // Only "dir" opens a folder chooser. Every other mode opens a file chooser with the default
  // wildcard.
  if (mode == "dir") {
    wxDirDialog chooser(this, message, wxString(), wxDD_DEFAULT_STYLE);
    set_name(&chooser, message);
    if (chooser.ShowModal() != wxID_OK) return;
    const std::optional<std::string> folder = path_from_chooser(chooser.GetPath(), this);
    // When path_from_chooser gives nothing, the field is left unchanged.
    if (!folder) return;
    // A chosen folder becomes its pattern, so "C:\Data" gives "C:\Data\*".
    chosen = folder_pattern(*folder);
  } else {
    wxFileDialog chooser(this, message, wxString(), wxString(),
                         wxASCII_STR(wxFileSelectorDefaultWildcardStr), wxFD_OPEN);
    set_name(&chooser, message);
    if (chooser.ShowModal() != wxID_OK) return;
    const std::optional<std::string> file = path_from_chooser(chooser.GetPath(), this);
    if (!file) return;
    chosen = *file;
  }
  // set_control_text uses SetValue, so the field's change handlers see the new path.
  set_control_text(control, chosen);
}

void DataclassDialogBase::_choose_flags(wxWindow* control) {
  // Tokens in the field that are not flags of this record do not survive an OK, because
  // choose_flags returns only its own choices. Cancel leaves the field as it was.
  if (const auto chosen = choose_flags(this, control_text(control), _flag_choices(),
                                       "Choose flags"))
    set_control_text(control, *chosen);
}

std::vector<DataclassDialogBase::Field> DataclassDialogBase::_read_fields() const {
  std::vector<Field> result;
  for (std::size_t i = 0; i < _fields.size(); ++i) {
    const Field& previous = _fields[i];
    // Index i of _controls holds the control made for _fields[i].
    const wxWindow* window = _controls[i].second;
    FieldValue value;
    if (std::holds_alternative<bool>(previous.value)) {
      value = static_cast<const wxCheckBox*>(window)->GetValue();
    } else if (std::holds_alternative<std::int64_t>(previous.value)) {
      // When parse_whole_number yields nothing, the field keeps its previous number instead of
      // failing.
      value = parse_whole_number(trim(control_text(window))).value_or(
          std::get<std::int64_t>(previous.value));
    } else {
      // Text values are stored trimmed of surrounding blanks.
      std::string text = trim(control_text(window));
      if (_record_name == FileEntry::record_name && previous.name == "source" && !text.empty()) {
        // A folder as the source means the whole folder.
        try {
          // If the existence check throws, the text is kept as typed.
          if (is_directory(text)) text = folder_pattern(text);
        } catch (const std::exception&) {
        }
      }
      value = std::move(text);
    }
    result.push_back({previous.name, std::move(value)});
  }
  return result;
}

// ---- ScriptDefineDialog ----

namespace {

struct Visibility {
  const char* text;
  const char* scope;
};
// Choice position i stands for VISIBILITIES[i]. Default writes no scope word.
constexpr Visibility VISIBILITIES[] = {
    {"Default", ""}, {"Public", "public"}, {"Protected", "protected"}, {"Private", "private"}};

}  // namespace

ScriptDefineDialog::ScriptDefineDialog(wxWindow* parent, const std::string& scope_text,
                                       const std::string& name_text,
                                       const std::string& value_text)
    : wxDialog(parent, wxID_ANY, "Script constant") {
  set_name(this, "Script constant");
  mark_as_dialog(this);
  ScrolledPage* panel = dialog_content(this, wxEmptyString);
  auto* sizer = new wxBoxSizer(wxVERTICAL);

  sizer->Add(make_text(panel, "Name:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  name = set_name(new TextField(panel, wx(name_text)), "Constant name");
  sizer->Add(name, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

  sizer->Add(make_text(panel, "Value or expression:"), 0, wxLEFT | wxRIGHT, 10);
  value = set_name(new TextField(panel, wx(value_text)), "Constant value or expression");
  bind_constant_menu(value);
  sizer->Add(value, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

  auto* help = set_name(new WrappingText(panel,
                                          "For text values include the quotes, for example "
                                          "\"1.0\". Expressions such as "
                                          "GetDateTimeString(...) can also be used."),
                        "Script constant value help");
  sizer->Add(help, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(make_text(panel, "Visibility:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  std::vector<wxString> items;
  for (const auto& visibility : VISIBILITIES) items.push_back(visibility.text);
  scope = set_name(new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                items.size(), items.data()),
                   "Constant visibility");
  // An unknown or empty scope falls back to Default at position 0. Matching ignores case, so
  // "PUBLIC" selects Public.
  int selection = 0;
  const std::string lowered = to_lower(scope_text);
  for (int i = 0; i < static_cast<int>(std::size(VISIBILITIES)); ++i)
    if (lowered == VISIBILITIES[i].scope) selection = i;
  scope->SetSelection(selection);
  row->Add(scope, 1);
  sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

  panel->SetSizer(sizer);
  fit_dialog(this, panel,
             {.buttons = make_ok_cancel_row(this),
              .buttons_border = 10,
              .wanted = wxSize(scaled_to_text(this, 560), wxDefaultCoord)});

  ensure_accessible_names(this);
  CallAfter([this] { focus_on_opening(name); });
}

ParsedDefine ScriptDefineDialog::get_value() const {
  const int selection = scope->GetSelection();
  // GetSelection may return wxNOT_FOUND (-1). That value, or any other out of range, means no
  // scope.
  const bool chosen = selection >= 0 && selection < static_cast<int>(std::size(VISIBILITIES));
  // Name and value are trimmed. Whether the name is valid is left to the caller.
  return {chosen ? VISIBILITIES[selection].scope : "", trim(utf8(name->GetValue())),
          trim(utf8(value->GetValue()))};
}

// ---- ScriptDefinesEditor ----

namespace {

// A name that reads back as itself whatever value follows: a letter or underscore, then word
// characters, and not one of the visibility words. Anything else would be read back as another
// constant: "#define My App 1" as "My", "#define private Build 2" as "Build" (and the compiler
// refuses "#define public 1").
bool is_constant_name(const std::string& name) {
  // Round-trips the name through the same parser SetValue uses, so a name accepted here comes back
  // as a structured define with that name.
  const auto parsed = parse_define("#define " + name + " x");
  return parsed && parsed->scope.empty() && parsed->name == name && parsed->value == "x";
}

}  // namespace

ScriptDefinesEditor::ScriptDefinesEditor(wxWindow* parent, const std::string& value)
    : wxPanel(parent) {
  set_name(this, "Script constants");
  auto* sizer = new wxBoxSizer(wxVERTICAL);

  auto* help = set_name(new WrappingText(this,
                                          "Script constants are compile-time values used by "
                                          "expressions such as {#MyAppName}. They are written "
                                          "before [Setup]."),
                        "Script constants help");
  read_note_with_its_panel(help);
  sizer->Add(help, 0, wxEXPAND | wxBOTTOM, 6);

  list = set_name(new ReportList(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxLC_REPORT | wxLC_SINGLE_SEL),
                  "Script constants list");
  list->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, scaled_to_text(list, 220));
  list->InsertColumn(1, "Value or expression", wxLIST_FORMAT_LEFT, scaled_to_text(list, 390));
  list->InsertColumn(2, "Visibility", wxLIST_FORMAT_LEFT, scaled_to_text(list, 100));
  // As narrow as the page needs: the columns scroll sideways inside the list.
  list->SetMinSize(wxSize(text_cells(list, 20, 0).x, scaled_to_text(list, 170)));
  sizer->Add(list, 1, wxEXPAND | wxBOTTOM, 6);

  // A row that wraps where the page is too narrow for it.
  auto* buttons = new WrappingRow;
  // Each button calls its member through a pointer-to-member, one table row per command.
  const std::pair<const char*, void (ScriptDefinesEditor::*)()> commands[] = {
      {"Add", &ScriptDefinesEditor::_on_add},
      {"Edit", &ScriptDefinesEditor::_on_edit},
      {"Remove", &ScriptDefinesEditor::_on_remove}};
  for (const auto& [label, command] : commands) {
    auto* button = set_name(new wxButton(this, wxID_ANY, label),
                            wxString(label) + " script constant");
    button->Bind(wxEVT_BUTTON, [this, command](wxCommandEvent&) { (this->*command)(); });
    buttons->Add(button, 0, wxRIGHT | wxBOTTOM, 6);
  }
  sizer->Add(buttons, 0, wxEXPAND);
  SetSizer(sizer);

  // Activating a row, for example by double-clicking, opens it for editing.
  list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { _on_edit(); });
  list->Bind(wxEVT_KEY_DOWN, &ScriptDefinesEditor::_on_key, this);

  SetValue(value);
}

void ScriptDefinesEditor::SetValue(const std::string& value) {
  _entries.clear();
  for (const auto& line : split_lines(value)) {
    if (trim(line).empty()) continue;
    auto parsed = parse_define(line);
    // Lines that fail to parse, or for which value_joins_name holds, are kept raw with trailing
    // blanks trimmed, and GetValue writes them back as stored. Blank lines are not kept.
    if (parsed && !value_joins_name(line))
      _entries.emplace_back(std::move(*parsed));
    else
      _entries.emplace_back(RawDefineLine{trim_right(line)});
  }
  _refresh();
}

void ScriptDefinesEditor::ChangeValue(const std::string& value) { SetValue(value); }

std::string ScriptDefinesEditor::GetValue() const {
  std::vector<std::string> lines;
  std::set<std::string> seen;
  for (const auto& entry : _entries) {
    if (const auto* raw = std::get_if<RawDefineLine>(&entry)) {
      lines.push_back(raw->raw);
      continue;
    }
    const auto& define = std::get<ParsedDefine>(entry);
    // Names are compared case-insensitively and only the first define of a name is written: with
    // "MyApp" before "myapp", the second is dropped. Raw lines are never checked.
    if (!seen.insert(to_lower(define.name)).second) continue;
    lines.push_back(format_define(define.scope, define.name, define.value));
  }
  // The lines are joined with "\n", so blank lines dropped by SetValue do not come back.
  return join(lines, "\n");
}

void ScriptDefinesEditor::_refresh(long select) {
  // The list is rebuilt from _entries each time, so row i is always _entries[i].
  list->DeleteAllItems();
  for (const auto& entry : _entries) {
    const long row = list->InsertItem(list->GetItemCount(), wxString());
    if (const auto* raw = std::get_if<RawDefineLine>(&entry)) {
      // Raw lines show a fixed name, their text as the value, and no visibility.
      list->SetItem(row, 0, "Preserved raw line");
      list->SetItem(row, 1, wx(raw->raw));
    } else {
      const auto& define = std::get<ParsedDefine>(entry);
      list->SetItem(row, 0, wx(define.name));
      list->SetItem(row, 1, wx(define.value));
      list->SetItem(row, 2, define.scope.empty() ? wxString("Default") : wx(define.scope));
    }
  }
  const long count = list->GetItemCount();
  if (count == 0) return;
  // The default -1 selects row 0, and an index past the end selects the last row.
  const long row = std::clamp(select < 0 ? 0L : select, 0L, count - 1);
  list->Select(row);
  list->Focus(row);
  list->EnsureVisible(row);
}

long ScriptDefinesEditor::_selected() const { return list->GetFirstSelected(); }

// define is overwritten only when the dialog is accepted with a valid name. On cancel or a refused
// name it stays as passed and the dialog is not reopened.
bool ScriptDefinesEditor::_ask(ParsedDefine& define) {
  ScriptDefineDialog dialog(this, define.scope, define.name, define.value);
  if (dialog.ShowModal() != wxID_OK) return false;
  const ParsedDefine chosen = dialog.get_value();
  if (chosen.name.empty()) {
    message_box("Enter a constant name.", "Script constant", wxOK | wxICON_WARNING, this);
    return false;
  }
  if (!is_constant_name(chosen.name)) {
    message_box(
        "A constant name starts with a letter or an underscore, followed by letters, digits "
        "or underscores, and is not public, protected or private.",
        "Script constant", wxOK | wxICON_WARNING, this);
    return false;
  }
  define = chosen;
  return true;
}

void ScriptDefinesEditor::_on_add() {
  ParsedDefine define;
  if (!_ask(define)) return;
  _entries.emplace_back(std::move(define));
  // The new define goes last and is selected.
  _refresh(static_cast<long>(_entries.size()) - 1);
  _announce_change();
}

void ScriptDefinesEditor::_on_edit() {
  const long row = _selected();
  if (row < 0 || row >= static_cast<long>(_entries.size())) return;
  DefineEntry& entry = _entries[static_cast<std::size_t>(row)];
  // Raw lines have no fields to edit, so only removal applies to them.
  if (std::holds_alternative<RawDefineLine>(entry)) {
    message_box(
        "This is an unstructured preserved line. Remove it and add a structured constant if "
        "you want to replace it.",
        "Preserved line", wxOK | wxICON_INFORMATION, this);
    return;
  }
  ParsedDefine define = std::get<ParsedDefine>(entry);
  if (!_ask(define)) return;
  // Compared before the move, so an OK without edits posts no change.
  const bool changed = define != std::get<ParsedDefine>(entry);
  entry = std::move(define);
  _refresh(row);
  if (changed) _announce_change();
}

void ScriptDefinesEditor::_on_remove() {
  const long row = _selected();
  if (row < 0 || row >= static_cast<long>(_entries.size())) return;
  _entries.erase(_entries.begin() + row);
  // Selects the row that moved up into the gap, or the new last row. Removing index 2 of 3 selects
  // index 1; removing the only row passes -1 and leaves nothing selected.
  _refresh(std::min(row, static_cast<long>(_entries.size()) - 1));
  _announce_change();
}

void ScriptDefinesEditor::_on_key(wxKeyEvent& event) {
  switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      _on_edit();
      return;
    case WXK_DELETE:
      _on_remove();
      return;
    default:
      event.Skip();
  }
}

// Posted from this panel, so a parent treats an add, edit or remove like a text field edit.
void ScriptDefinesEditor::_announce_change() {
  wxCommandEvent event(wxEVT_TEXT, GetId());
  event.SetEventObject(this);
  wxPostEvent(this, event);
}

}  // namespace vellumark
