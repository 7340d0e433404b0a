// The entry list pages and the Cleanup page, and the redraw of their lists from the project.
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <variant>

#include "app/main_frame.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "ui/accessibility.h"
#include "ui/text_size.h"
#include "ui/wrapping.h"

namespace vellumark {

namespace {

wxString wx(const std::string& text) { return wxString::FromUTF8(text); }

// The accessible name of a command button: its label without the trailing full stops, then
// what it works on ("Add..." on the Uninstall Run page: "Add uninstall run entry").
wxString button_name(std::string label, const std::string& subject) {
  while (!label.empty() && label.back() == '.') label.pop_back();
  return wx(label + " " + to_lower(subject) + " entry");
}

ReportList* make_list(wxWindow* page, const wxString& name, const EntryList& shown) {
  auto* list = set_name(new ReportList(page, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxLC_REPORT | wxLC_SINGLE_SEL),
                        name);
  for (size_t k = 0; k < shown.columns.size(); ++k)
    list->InsertColumn(static_cast<long>(k), shown.columns[k].title, wxLIST_FORMAT_LEFT,
                       scaled_to_text(list, shown.columns[k].width));
  // The page's width, not the sum of the columns (which the native list of Windows asks for):
  // wider columns scroll sideways inside the list, where its right edge stays in sight.
  list->SetMinSize(wxSize(text_cells(list, 25, 0).x, -1));
  return list;
}

// The buttons of a list page: label, action word and command.
struct ListCommand {
  const char* label;
  const char* action;
  void (MainFrame::*handler)(wxCommandEvent&, const std::string&, const std::string&);
};
const ListCommand LIST_COMMANDS[] = {{"Add...", "add", &MainFrame::on_entry_add},
                                     {"Edit...", "edit", &MainFrame::on_entry_edit},
                                     {"Duplicate", "duplicate", &MainFrame::on_entry_duplicate},
                                     {"Remove", "remove", &MainFrame::on_entry_remove},
                                     {"Move up", "up", &MainFrame::on_entry_up},
                                     {"Move down", "down", &MainFrame::on_entry_down}};

// The buttons of a Cleanup list: label and action word.
const std::pair<const char*, const char*> CLEANUP_COMMANDS[] = {
    {"Add...", "add"}, {"Edit...", "edit"}, {"Remove", "remove"}};

// The text field each column of `shown` displays, as members of `Entry`.
template <class Entry>
std::vector<std::string Entry::*> text_members(const EntryList& shown) {
  std::vector<std::string Entry::*> members;
  for (const EntryColumn& column : shown.columns) {
    const FieldInfo<Entry>* field = find_field<Entry>(column.field);
    const auto* member = field ? std::get_if<std::string Entry::*>(&field->member) : nullptr;
    if (!member)
      throw MissingKeyError("The list " + std::string(shown.attr) + " has no text field " +
                            std::string(column.field) + ".");
    members.push_back(*member);
  }
  return members;
}

// Makes `list` show `entries`, one row each, and leaves no row selected. Only the rows that
// differ are told to the list: the entries before and after them are as the list shows them
// already, so one command's change is a row or two in a list of any length. A change of many
// rows (a project opened or imported) fills the list anew in one go instead; the current row is
// then the first, as it is after any change.
template <class Entry>
void show_entries(ReportList& list, const std::vector<Entry>& entries,
                  const std::vector<std::string Entry::*>& members) {
  auto shows = [&](long row, const Entry& entry) {
    for (size_t k = 0; k < members.size(); ++k)
      if (!list.cell_is(row, static_cast<int>(k), entry.*members[k])) return false;
    return true;
  };
  auto cells = [&](const Entry& entry) {
    std::vector<std::string> texts;
    texts.reserve(members.size());
    for (const auto member : members) texts.push_back(entry.*member);
    return texts;
  };
  const long new_count = static_cast<long>(entries.size());
  long first = 0, old_end = list.GetItemCount(), new_end = new_count;
  while (first < old_end && first < new_end && shows(first, entries[first])) ++first;
  while (old_end > first && new_end > first && shows(old_end - 1, entries[new_end - 1])) {
    --old_end;
    --new_end;
  }
  for (long row = list.GetFirstSelected(); row >= 0; row = list.GetNextSelected(row))
    list.Select(row, false);
  const long changed = std::max(old_end, new_end) - first;
  if (changed == 0) return;

  // Each row told to the view costs it a step; a new fill costs one pass over every row.
  if (changed > 64 && changed * 16 > new_count) {
    // Frozen, the list takes its rows in one go.
    wxWindowUpdateLocker frozen(&list);
    list.DeleteAllItems();
    for (const Entry& entry : entries) list.insert_item_utf8(list.GetItemCount(), cells(entry));
    return;
  }
  const long common = std::min(old_end, new_end);
  for (long row = first; row < common; ++row)
    for (size_t k = 0; k < members.size(); ++k)
      if (!list.cell_is(row, static_cast<int>(k), entries[row].*members[k]))
        list.set_cell_utf8(row, static_cast<int>(k), entries[row].*members[k]);
  for (long row = old_end; row > common; --row) list.DeleteItem(row - 1);
  for (long row = common; row < new_end; ++row) list.insert_item_utf8(row, cells(entries[row]));
  list.Focus(0);
}

}  // namespace

ReportList* MainFrame::_list_for(const std::string& section) const {
  return this->*_section_list(section).control;
}

void MainFrame::_list_page(const std::string& name) {
  wxPanel* page = _new_page(name);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  const EntryList& shown = _section_list(name);
  ReportList* list = make_list(page, wx(name + " entries"), shown);
  this->*shown.control = list;
  sizer->Add(list, 1, wxEXPAND | wxALL, 7);

  // The buttons wrap onto a further line where the page is too narrow for them.
  auto* buttons = new WrappingRow;
  for (const ListCommand& command : LIST_COMMANDS) {
    auto* button = set_name(new wxButton(page, wxID_ANY, command.label),
                            button_name(command.label, name));
    button->Bind(wxEVT_BUTTON, [this, name, action = std::string(command.action),
                                handler = command.handler](wxCommandEvent& event) {
      (this->*handler)(event, name, action);
    });
    buttons->Add(button, 0, wxRIGHT | wxBOTTOM, 6);
  }
  sizer->Add(buttons, 0, wxEXPAND | wxALL, 7);
  page->SetSizer(sizer);
  list->Bind(wxEVT_LIST_ITEM_ACTIVATED,
             [this, name](wxListEvent& event) { on_entry_edit(event, name, "edit"); });
}

void MainFrame::_cleanup_page() {
  wxPanel* page = _new_page("Cleanup");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  const std::pair<std::string, std::string_view> lists[] = {
      {"Files to delete during installation", "install_delete_list"},
      {"Files to delete during uninstall", "uninstall_delete_list"}};
  for (const auto& [title, attr] : lists) {
    sizer->Add(new wxStaticText(page, wxID_ANY, wx(title + ":")), 0, wxALL, 7);
    const EntryList& shown = _entry_list(attr);
    ReportList* list = make_list(page, wx(title + " entries"), shown);
    this->*shown.control = list;
    sizer->Add(list, 1, wxEXPAND | wxLEFT | wxRIGHT, 7);

    const std::string section = starts_with(attr, "install_") ? "InstallDelete" : "UninstallDelete";
    auto* buttons = new WrappingRow;
    for (const auto& [label_text, action_word] : CLEANUP_COMMANDS) {
      const std::string label = label_text, action = action_word;
      auto* button = set_name(new wxButton(page, wxID_ANY, wx(label)), button_name(label, title));
      button->Bind(wxEVT_BUTTON,
                   [this, section, action](wxCommandEvent&) { _cleanup_action(section, action); });
      buttons->Add(button, 0, wxRIGHT | wxBOTTOM, 6);
    }
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 7);
    // Enter or a double click on a row edits it, as on the other list pages.
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED,
               [this, section](wxListEvent&) { _cleanup_action(section, "edit"); });
  }
  page->SetSizer(sizer);
}

void MainFrame::_refresh_lists() {
  for (const EntryList& shown : ENTRY_LISTS) {
    ReportList& list = *(this->*shown.control);
    visit_entry_list(std::as_const(project), shown.project_list, [&](const auto& entries) {
      using Entry = typename std::decay_t<decltype(entries)>::value_type;
      show_entries(list, entries, text_members<Entry>(shown));
    });
  }
}

}  // namespace vellumark
