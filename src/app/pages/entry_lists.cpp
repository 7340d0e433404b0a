// The entry lists in one table: which attribute holds each list control, which project list it
// shows and in which columns, and how the entry editor is set up for each list page. The pages,
// the entry commands and the redraw all read these tables.
#include <algorithm>

#include "app/main_frame.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace vellumark {

// Each row names the attribute, the frame member that holds the list control, the project list it
// shows, and its columns as title, width and entry field. Each width goes through scaled_to_text
// when make_list adds the column. Each column's field must name a text member of the entry type,
// or the redraw throws MissingKeyError. _refresh_lists walks every row in this order and
// dereferences each member, so every list's page must be built before the first redraw.
const std::vector<EntryList> MainFrame::ENTRY_LISTS = {
    {"files_list", &MainFrame::files_list, "files",
     {{"Source", 330, "source"},
      {"Destination", 160, "destination"},
      {"Code signing", 190, "sign_mode"},
      {"Flags", 200, "flags"}}},
    {"shortcuts_list", &MainFrame::shortcuts_list, "shortcuts",
     {{"Name", 250, "name"}, {"Location", 190, "location"}, {"Target", 320, "filename"}}},
    {"types_list", &MainFrame::types_list, "types",
     {{"Name", 180, "name"}, {"Description", 380, "description"}, {"Flags", 200, "flags"}}},
    {"components_list", &MainFrame::components_list, "components",
     {{"Name", 180, "name"}, {"Description", 380, "description"}, {"Types", 200, "types"}}},
    {"tasks_list", &MainFrame::tasks_list, "tasks",
     {{"Name", 180, "name"},
      {"Description", 300, "description"},
      {"Group description", 260, "group_description"},
      {"Flags", 180, "flags"}}},
    {"registry_list", &MainFrame::registry_list, "registry",
     {{"Root", 100, "root"},
      {"Subkey", 330, "subkey"},
      {"Name", 180, "value_name"},
      {"Data", 260, "value_data"}}},
    {"run_list", &MainFrame::run_list, "run",
     {{"Program", 320, "filename"}, {"Parameters", 260, "parameters"}, {"Flags", 220, "flags"}}},
    {"uninstall_run_list", &MainFrame::uninstall_run_list, "uninstall_run",
     {{"Program", 320, "filename"}, {"Parameters", 260, "parameters"}, {"Flags", 220, "flags"}}},
    {"install_delete_list", &MainFrame::install_delete_list, "install_delete",
     {{"Type", 160, "entry_type"}, {"Name", 620, "name"}}},
    {"uninstall_delete_list", &MainFrame::uninstall_delete_list, "uninstall_delete",
     {{"Type", 160, "entry_type"}, {"Name", 620, "name"}}},
    {"languages_list", &MainFrame::languages_list, "languages",
     {{"Name", 180, "name"},
      {"Messages file", 360, "messages_file"},
      {"Licence", 250, "license_file"}}},
};

namespace {

// Shared by the Run and Uninstall Run sections, so both editors show the same captions.
const std::map<std::string, std::string> RUN_CAPTIONS = {
    {"filename", "Program"},
    {"parameters", "Parameters"},
    {"working_dir", "Working directory"},
    {"description", "Description"},
    {"flags", "Flags"},
    {"status_message", "Status message"},
    {"tasks", "Tasks"},
    {"components", "Components"}};

}  // namespace

// One row per entry list page, found by its exact name through _mapping, which throws
// MissingKeyError on a miss. Each row holds the editor's caption for each field and the fixed
// value sets for fields chosen from a list. It also holds the file fields, given either as a list
// of names or as a map from field name to a string. The two Cleanup lists have no row here: their
// editor comes from cleanup_editor.
const std::vector<EntrySection> MainFrame::ENTRY_SECTIONS = {
    {"Files",
     {{"source", "Source file or folder"},
      {"destination", "Destination"},
      {"flags", "Flags"},
      {"tasks", "Tasks"},
      {"components", "Components"},
      {"check", "Check expression"},
      {"recursive", "Include subfolders"},
      {"sign_mode", "Code signing"}},
     {{"sign_mode", {"Do not sign", "Sign file", "Sign only if unsigned"}}},
     std::map<std::string, std::string>{{"source", "file_or_dir"}}},
    {"Shortcuts",
     {{"name", "Shortcut name"},
      {"filename", "Program or file to open"},
      {"location", "Create shortcut in"},
      {"parameters", "Command-line arguments (optional)"},
      {"working_dir", "Start in folder"},
      {"icon_filename", "Shortcut icon file (optional)"},
      {"tasks", "Only when these tasks are selected"},
      {"components", "Only when these components are selected"}},
     {},
     std::vector<std::string>{"icon_filename"}},
    {"Types",
     {{"name", "Name"},
      {"description", "Description"},
      {"flags", "Flags"},
      {"types", "Types"},
      {"components", "Components"},
      {"tasks", "Tasks"}},
     {},
     {}},
    {"Components",
     {{"name", "Name"},
      {"description", "Description"},
      {"flags", "Flags"},
      {"types", "Types"},
      {"components", "Parent components"},
      {"tasks", "Tasks"}},
     {},
     {}},
    {"Tasks",
     {{"name", "Name"},
      {"description", "Description"},
      {"group_description", "Group description"},
      {"flags", "Flags"},
      {"types", "Types"},
      {"components", "Components"},
      {"tasks", "Parent tasks"}},
     {},
     {}},
    {"Registry",
     {{"root", "Root"},
      {"subkey", "Subkey"},
      {"value_type", "Value type"},
      {"value_name", "Value name"},
      {"value_data", "Value data"},
      {"flags", "Flags"},
      {"tasks", "Tasks"},
      {"components", "Components"}},
     {{"root", {"HKCU", "HKLM", "HKCR", "HKU", "HKA"}},
      {"value_type", {"none", "string", "expandsz", "multisz", "dword", "qword", "binary"}}},
     {}},
    {"Run", RUN_CAPTIONS, {}, std::vector<std::string>{"filename"}},
    {"Uninstall Run", RUN_CAPTIONS, {}, std::vector<std::string>{"filename"}},
    {"Languages",
     {{"name", "Language name"},
      {"messages_file", "Messages file"},
      {"license_file", "Licence file"},
      {"info_before_file", "Info before file"},
      {"info_after_file", "Info after file"}},
     {},
     std::vector<std::string>{"messages_file", "license_file", "info_before_file",
                              "info_after_file"}},
};

// A linear search over the few rows. The result refers into the static table, so it stays valid
// for the program's life. A misspelt name throws instead of yielding a missing control.
const EntryList& MainFrame::_entry_list(std::string_view attr) {
  const auto found = std::find_if(ENTRY_LISTS.begin(), ENTRY_LISTS.end(),
                                  [attr](const EntryList& list) { return list.attr == attr; });
  if (found == ENTRY_LISTS.end())
    throw MissingKeyError("There is no entry list " + std::string(attr) + ".");
  return *found;
}

// Maps a page name to its row of ENTRY_LISTS, so a page's attribute must follow this naming for
// its page to be found.
const EntryList& MainFrame::_section_list(const std::string& section) {
  // The attribute is named after the page: lower case, blanks as underscores.
  std::string attr = to_lower(section);
  // Example: "Uninstall Run" becomes "uninstall run", then "uninstall_run", then
  // "uninstall_run_list". Only blanks are replaced, so a page name with other punctuation finds no
  // row and _entry_list throws.
  std::replace(attr.begin(), attr.end(), ' ', '_');
  return _entry_list(attr + "_list");
}

}  // namespace vellumark
