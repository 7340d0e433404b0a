#pragma once
// The Inno Setup vocabulary the editing windows offer, so that nobody has to remember how a
// constant or a flag is spelled: the named directory and runtime constants (a context menu on
// text fields inserts them at the caret) and the flag tokens of the four kinds of entries with
// a readable label for each.
#include <wx/menu.h>
#include <wx/string.h>
#include <wx/window.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellumark {

/// One constant of the menu: what the user reads and what goes into the field.
struct NamedConstant {
  std::string friendly_name;
  std::string constant;  // inserted exactly as written, braces included
};

/// A submenu of the constants menu.
struct ConstantGroup {
  std::string name;
  std::vector<NamedConstant> constants;
};

/// The six groups of constants, in menu order.
extern const std::vector<ConstantGroup> CONSTANT_GROUPS;

/// Flag tokens, in the order the entry editor lists them.
extern const std::vector<std::string> FILE_FLAGS;        // file entries
extern const std::vector<std::string> RUN_FLAGS;         // programs run after install / at uninstall
extern const std::vector<std::string> REGISTRY_FLAGS;    // registry entries
extern const std::vector<std::string> NAME_ENTRY_FLAGS;  // install types, components, tasks
/// A readable label for every token of the four lists (exact, case-sensitive keys).
extern const std::map<std::string, std::string> FLAG_LABELS;

/// `text` with "_" as blanks, a letter after a letter in lower case and every other letter in
/// upper case ("working_dir" gives "Working Dir", "x64compatible" "X64Compatible").
std::string title_case(const std::string& text);

/// (token, label) for each token, in order: the label from FLAG_LABELS, or else the token in
/// title case.
std::vector<std::pair<std::string, std::string>> friendly_flag_choices(
    const std::vector<std::string>& tokens);

/// Replaces the selected text of a text field or combo box (its text part) with `value`, as if
/// typed: the caret goes behind it, and a wxEVT_TEXT event from the control is posted (queued)
/// so that windows tracking changes see the insertion. Without a selection the value goes in
/// at the caret.
void insert_at_caret(wxWindow* control, const wxString& value);

/// An extra action of the constants menu: a label and what choosing it does with the control.
using FieldAction = std::function<void(wxWindow*)>;
using FieldActions = std::vector<std::pair<wxString, FieldAction>>;

/// Add a keyboard-accessible context menu of named Inno constants and field actions.
/// Only text fields and combo boxes get it (any other window is left alone); the menu replaces
/// the control's own context menu and is built anew on each request (right button, the menu
/// key, Shift+F10). `group_names`: the groups to offer, none meaning all six, names matching no
/// group ignored, table order kept; `extra_items` come first, then a separator when groups are
/// asked for.
void bind_constant_menu(wxWindow* control,
                        std::optional<std::vector<std::string>> group_names = std::nullopt,
                        std::optional<FieldActions> extra_items = std::nullopt);

/// The menu bind_constant_menu shows for `control`: the extra items, the separator, and one
/// submenu per allowed group whose items read "friendly name<TAB>constant" and insert the
/// constant at the caret of `control` when chosen.
std::unique_ptr<wxMenu> make_constant_menu(wxWindow* control,
                                           const std::optional<std::vector<std::string>>& group_names,
                                           const std::optional<FieldActions>& extra_items);

/// A modal picker of several tokens: `choices` ticked where `current` (blank-separated) holds
/// them, letter case ignored. Returns the ticked choices joined by blanks, in list order and as
/// written in `choices` (the empty text when none is ticked), or nothing when cancelled.
std::optional<std::string> choose_flags(wxWindow* parent, const std::string& current,
                                        const std::vector<std::string>& choices,
                                        const wxString& title);

}  // namespace vellumark
