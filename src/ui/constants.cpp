/*
 * Supplies the Inno Setup vocabulary to the editing windows and the menus and pickers that use it.
 * The tables hold the constant groups, the flag token lists and one label per token.
 * friendly_flag_choices pairs tokens with those labels and falls back to title_case.
 * bind_constant_menu hooks the context-menu event of a text field or combo box. Each request then
 * builds a fresh menu through make_constant_menu, whose items call insert_at_caret to edit the
 * text and queue a wxEVT_TEXT. choose_flags is a separate modal path: it ticks the tokens already
 * present in a text and returns the ticked ones joined again.
 */
#include "ui/constants.h"

#include <wx/choicdlg.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <set>

#include <unicode/uchar.h>

#include "platform/text.h"
#include "ui/accessibility.h"

namespace vellumark {

// Group names double as filter keys, both for make_constant_menu and for the list of destination
// groups in the dialogs, so renaming a group means renaming it in both places.
const std::vector<ConstantGroup> CONSTANT_GROUPS = {
    {"Application locations",
     {{"Application folder", "{app}"},
      {"Source media", "{src}"},
      {"Temporary folder", "{tmp}"},
      {"Installer folder", "{srcexe}"}}},
    {"Program files",
     {{"Automatic Program Files", "{autopf}"},
      {"32-bit Program Files", "{pf32}"},
      {"64-bit Program Files", "{pf64}"},
      {"Common Files", "{commoncf}"}}},
    {"User folders",
     {{"User profile", "{userprofile}"},
      {"Local application data", "{localappdata}"},
      {"Roaming application data", "{userappdata}"},
      {"Documents", "{userdocs}"},
      {"Desktop", "{userdesktop}"},
      {"Start menu", "{userstartmenu}"},
      {"Programs menu", "{userprograms}"},
      {"Startup folder", "{userstartup}"}}},
    {"Automatic shell folders",
     {{"Automatic desktop", "{autodesktop}"},
      {"Automatic programs menu", "{autoprograms}"},
      {"Automatic Start menu", "{autostartmenu}"},
      {"Automatic startup folder", "{autostartup}"},
      {"Automatic application data", "{autoappdata}"},
      {"Automatic local application data", "{autolocalappdata}"}}},
    {"System locations",
     {{"Windows folder", "{win}"},
      {"System folder", "{sys}"},
      {"32-bit system folder", "{syswow64}"},
      {"Common application data", "{commonappdata}"},
      {"Fonts folder", "{fonts}"}}},
    {"Runtime values",
     {{"Computer name", "{computername}"},
      {"User name", "{username}"},
      {"Language", "{language}"},
      {"Installer executable", "{srcexe}"},
      {"Installer drive", "{sd}"}}},
};

// Each list is shown in this order by choose_flags and the flag editors. A token may sit in more
// than one list, as "unchecked" does in RUN_FLAGS and NAME_ENTRY_FLAGS.
const std::vector<std::string> FILE_FLAGS = {
    "ignoreversion",       "recursesubdirs", "createallsubdirs",  "overwritereadonly",
    "restartreplace",      "sharedfile",     "uninsneveruninstall", "onlyifdoesntexist",
    "external",            "dontcopy",       "nocompression",     "solidbreak",
    "touch"};

const std::vector<std::string> RUN_FLAGS = {
    "nowait",           "waituntilidle",     "shellexec", "postinstall",
    "skipifsilent",     "runascurrentuser",  "runasoriginaluser", "runhidden",
    "runmaximized",     "runminimized",      "unchecked"};

const std::vector<std::string> REGISTRY_FLAGS = {
    "createvalueifdoesntexist", "deletekey",       "deletevalue",
    "dontcreatekey",            "noerror",         "preservestringtype",
    "uninsclearvalue",          "uninsdeletekey",  "uninsdeletekeyifempty",
    "uninsdeletevalue"};

const std::vector<std::string> NAME_ENTRY_FLAGS = {
    "checkablealone", "checkedonce", "dontinheritcheck", "exclusive",
    "fixed",          "restart",     "unchecked",        "disablenouninstallwarning"};

// Map keys are unique, so a token shared by two lists, such as "unchecked", has one label for
// both. Lookups are case-sensitive: "IgnoreVersion" finds nothing here and is title-cased instead.
const std::map<std::string, std::string> FLAG_LABELS = {
    // File entries
    {"ignoreversion", "Ignore file version information"},
    {"recursesubdirs", "Include files in subfolders"},
    {"createallsubdirs", "Create empty subfolders too"},
    {"overwritereadonly", "Overwrite read-only files"},
    {"restartreplace", "Replace files after restart when needed"},
    {"sharedfile", "Treat as a shared system file"},
    {"uninsneveruninstall", "Never remove during uninstall"},
    {"onlyifdoesntexist", "Copy only when destination does not exist"},
    {"external", "Read from external source during installation"},
    {"dontcopy", "Do not copy automatically"},
    {"nocompression", "Store without compression"},
    {"solidbreak", "Start a new solid-compression block"},
    {"touch", "Update the destination timestamp"},
    // Programs run after installation or at uninstallation
    {"nowait", "Do not wait for the program to finish"},
    {"waituntilidle", "Wait until the program is idle"},
    {"shellexec", "Open using the Windows shell"},
    {"postinstall", "Offer to run after installation"},
    {"skipifsilent", "Skip during silent installation"},
    {"runascurrentuser", "Run as the current user"},
    {"runasoriginaluser", "Run as the original user"},
    {"runhidden", "Run with its window hidden"},
    {"runmaximized", "Run maximized"},
    {"runminimized", "Run minimized"},
    {"unchecked", "Not selected by default"},
    // Registry entries
    {"createvalueifdoesntexist", "Create value only when it does not exist"},
    {"deletekey", "Delete the registry key before writing"},
    {"deletevalue", "Delete the registry value before writing"},
    {"dontcreatekey", "Do not create a missing registry key"},
    {"noerror", "Ignore registry errors"},
    {"preservestringtype", "Preserve the existing registry string type"},
    {"uninsclearvalue", "Clear the value during uninstall"},
    {"uninsdeletekey", "Delete the key during uninstall"},
    {"uninsdeletekeyifempty", "Delete the key during uninstall if empty"},
    {"uninsdeletevalue", "Delete the value during uninstall"},
    // Install types, components and tasks
    {"checkablealone", "Allow selection without child items"},
    {"checkedonce", "Select by default only on first install"},
    {"dontinheritcheck", "Do not inherit checked state"},
    {"exclusive", "Allow only one sibling choice"},
    {"fixed", "Prevent the user from changing this choice"},
    {"restart", "Selection requires a restart"},
    {"disablenouninstallwarning", "Suppress the no-uninstaller warning"},
};

namespace {

// The constant stands in the column where menus show key combinations ("name<TAB>{app}").
// GTK menus read the text after a tab only as a key combination and drop anything else, which
// would hide the constant from sight and from the screen reader: there it follows the name.
wxString constant_item_text(const NamedConstant& named) {
#ifdef __WXGTK__
  const char* separator = " ";
#else
  const char* separator = "\t";
#endif
  // On GTK the item reads "Application folder {app}"; elsewhere it reads "Application
  // folder\t{app}", which puts the constant in the accelerator column.
  return wxString::FromUTF8(named.friendly_name + separator + named.constant);
}

// Both wxTextCtrl and wxComboBox are wxTextEntry. Any other window yields nullptr, and that is how
// bind_constant_menu and insert_at_caret skip such windows.
wxTextEntry* text_entry(wxWindow* control) {
  if (auto* text = wxDynamicCast(control, wxTextCtrl)) return text;
  if (auto* combo = wxDynamicCast(control, wxComboBox)) return combo;
  return nullptr;
}

}  // namespace

// Works on decoded code points, so letters outside ASCII are recognised and cased by ICU one code
// point at a time. Any non-letter (a digit, a blank, a converted underscore) resets the state, so
// the next letter goes upper case. For example, "RUN_as" gives "Run As".
std::string title_case(const std::string& text) {
  std::u32string out;
  bool after_letter = false;
  for (char32_t c : decode_utf8(text, true)) {
    if (c == U'_') c = U' ';
    const bool letter = u_isalpha(static_cast<UChar32>(c));
    if (letter)
      c = static_cast<char32_t>(after_letter ? u_tolower(static_cast<UChar32>(c))
                                             : u_toupper(static_cast<UChar32>(c)));
    after_letter = letter;
    out.push_back(c);
  }
  return encode_utf8(out);
}

std::vector<std::pair<std::string, std::string>> friendly_flag_choices(
    const std::vector<std::string>& tokens) {
  std::vector<std::pair<std::string, std::string>> choices;
  choices.reserve(tokens.size());
  for (const std::string& token : tokens) {
    // Only an exact match counts. A token that is missing or differs in case, such as "Touch", is
    // title-cased and stays "Touch".
    auto it = FLAG_LABELS.find(token);
    choices.emplace_back(token, it != FLAG_LABELS.end() ? it->second : title_case(token));
  }
  return choices;
}

void insert_at_caret(wxWindow* control, const wxString& value) {
  wxTextEntry* entry = text_entry(control);
  // Read-only fields are left as they are, and so are windows that are neither text fields nor
  // combo boxes.
  if (!entry || !entry->IsEditable()) return;
  long start = 0, end = 0;
  // With no selection, both ends come back as the caret position, so the splice below becomes a
  // plain insertion.
  entry->GetSelection(&start, &end);
  const wxString old_value = entry->GetValue();
  const long length = static_cast<long>(old_value.length());
  // Clamping keeps Left and Mid inside the text. For "C:\x" with the last character selected (3 to
  // 4), inserting "{app}" gives "C:\{app}" and puts the caret at 3 + 5 = 8.
  start = std::clamp(start, 0L, length);
  end = std::clamp(end, start, length);
  const wxString new_value = old_value.Left(start) + value + old_value.Mid(end);
  // ChangeValue sends no wxEVT_TEXT, so the event is built by hand below and exactly one reaches
  // the handlers.
  entry->ChangeValue(new_value);
  entry->SetInsertionPoint(start + static_cast<long>(value.length()));
  auto* event = new wxCommandEvent(wxEVT_TEXT, control->GetId());
  event->SetEventObject(control);
  event->SetString(new_value);
  // wxQueueEvent takes ownership of the heap event and delivers it later, after the menu that
  // called this has closed.
  wxQueueEvent(control, event);
}

std::unique_ptr<wxMenu> make_constant_menu(wxWindow* control,
                                           const std::optional<std::vector<std::string>>& group_names,
                                           const std::optional<FieldActions>& extra_items) {
  auto menu = std::make_unique<wxMenu>();
  const wxTextEntry* entry = text_entry(control);
  // A window that is not a text entry counts as editable here, so its submenus stay enabled.
  const bool entry_editable = !entry || entry->IsEditable();
  const bool has_extras = extra_items && !extra_items->empty();
  if (has_extras) {
    for (const auto& [label, action] : *extra_items) {
      wxMenuItem* item = menu->Append(wxID_ANY, label);
      // The action is copied into the lambda, so it outlives extra_items. The handler is bound on
      // the menu by the item's own id.
      menu->Bind(wxEVT_MENU, [control, action = action](wxCommandEvent&) { action(control); },
                 item->GetId());
    }
  }
  // No separator when group_names is an empty list, because no submenu follows it then. A nullopt
  // group_names means every group.
  if (has_extras && (!group_names || !group_names->empty())) menu->AppendSeparator();
  // Consulted only when group_names is given. Names that match no group simply never match.
  const std::set<std::string> allowed =
      group_names ? std::set<std::string>(group_names->begin(), group_names->end())
                  : std::set<std::string>();
  for (const ConstantGroup& group : CONSTANT_GROUPS) {
    // Walking the table rather than group_names keeps table order and ignores repeated names.
    if (group_names && !allowed.count(group.name)) continue;
    auto* submenu = new wxMenu;
    for (const NamedConstant& named : group.constants) {
      const wxString constant = wxString::FromUTF8(named.constant);
      wxMenuItem* item = submenu->Append(wxID_ANY, constant_item_text(named));
      // constant is captured by value, so each item inserts its own text long after the loop has
      // moved on.
      submenu->Bind(wxEVT_MENU,
                    [control, constant](wxCommandEvent&) { insert_at_caret(control, constant); },
                    item->GetId());
    }
    // A read-only field (one that keeps a value too long to edit) takes no constant.
    menu->AppendSubMenu(submenu, wxString::FromUTF8(group.name))->Enable(entry_editable);
  }
  return menu;
}

namespace {

// Builds the menu afresh, pops it up where the pointer is and waits: the chosen item's action
// has run when this returns, and the menu is gone.
void show_menu(wxWindow* control, const std::optional<std::vector<std::string>>& group_names,
               const std::optional<FieldActions>& extra_items) {
  // A fresh menu per request reflects whether the field is editable at that moment.
  std::unique_ptr<wxMenu> menu = make_constant_menu(control, group_names, extra_items);
  select_first_item_when_shown(menu.get());
  control->PopupMenu(menu.get());
}

}  // namespace

void bind_constant_menu(wxWindow* control, std::optional<std::vector<std::string>> group_names,
                        std::optional<FieldActions> extra_items) {
  // Windows without a text entry get no handler and keep their own context menu.
  if (!text_entry(control)) return;
  // The event is not skipped: the control's own menu (undo, cut, copy, paste) does not appear.
  control->Bind(wxEVT_CONTEXT_MENU, [control, group_names, extra_items](wxContextMenuEvent&) {
    // The lambda holds its own copies of the optionals, so the caller's vectors may go away after
    // binding.
    show_menu(control, group_names, extra_items);
  });
}

std::optional<std::string> choose_flags(wxWindow* parent, const std::string& current,
                                        const std::vector<std::string>& choices,
                                        const wxString& title) {
  std::set<std::string> chosen;
  // Tokens are lowered, so "IgnoreVersion" in current ticks "ignoreversion". Repeated tokens
  // collapse in the set.
  for (const std::string& token : split_tokens(current)) chosen.insert(to_lower(token));
  std::vector<wxString> items;
  wxArrayInt ticked;
  for (size_t i = 0; i < choices.size(); ++i) {
    items.push_back(wxString::FromUTF8(choices[i]));
    // Index i of ticked refers to the same choice as index i of items and of choices.
    if (chosen.count(to_lower(choices[i]))) ticked.Add(static_cast<int>(i));
  }
  wxMultiChoiceDialog dialog(parent, "Choose one or more options:", title,
                             static_cast<int>(items.size()), items.data());
  apply_accessible_name(&dialog, title);
  mark_as_dialog(&dialog);
  dialog.SetSelections(ticked);
  // Cancel gives nullopt, which differs from an empty selection, so callers can leave the field
  // untouched.
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  std::vector<std::string> result;
  // Only choices come back. A token in current that is not among them, such as "foo" in "touch
  // foo", is missing from the result.
  for (int index : dialog.GetSelections()) result.push_back(choices[static_cast<size_t>(index)]);
  return join_tokens(result);
}

}  // namespace vellumark
