// The entry list pages and the Cleanup page, and the redraw of their lists from the project.
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "app/main_frame.h"
#include "platform/text.h"
#include "ui/accessibility.h"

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
                       shown.columns[k].width);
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

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  for (const ListCommand& command : LIST_COMMANDS) {
    auto* button = set_name(new wxButton(page, wxID_ANY, command.label),
                            button_name(command.label, name));
    button->Bind(wxEVT_BUTTON, [this, name, action = std::string(command.action),
                                handler = command.handler](wxCommandEvent& event) {
      (this->*handler)(event, name, action);
    });
    buttons->Add(button, 0, wxRIGHT, 6);
  }
  sizer->Add(buttons, 0, wxALL, 7);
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
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (const auto& [label_text, action_word] : CLEANUP_COMMANDS) {
      const std::string label = label_text, action = action_word;
      auto* button = set_name(new wxButton(page, wxID_ANY, wx(label)), button_name(label, title));
      button->Bind(wxEVT_BUTTON,
                   [this, section, action](wxCommandEvent&) { _cleanup_action(section, action); });
      buttons->Add(button, 0, wxRIGHT, 6);
    }
    sizer->Add(buttons, 0, wxALL, 7);
    // Enter or a double click on a row edits it, as on the other list pages.
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED,
               [this, section](wxListEvent&) { _cleanup_action(section, "edit"); });
  }
  page->SetSizer(sizer);
}

void MainFrame::_refresh_lists() {
  for (const EntryList& shown : ENTRY_LISTS) {
    ReportList* list = this->*shown.control;
    // Frozen, the list takes its rows in one go: told to the view row by row, thousands of
    // rows would each cost a walk of the whole list.
    wxWindowUpdateLocker frozen(list);
    list->DeleteAllItems();
    visit_entry_list(std::as_const(project), shown.project_list, [&](const auto& entries) {
      auto cell = [&](const auto& entry, size_t column) {
        return wx(std::get<std::string>(get_field(entry, shown.columns[column].field)));
      };
      for (const auto& entry : entries) {
        const long row = list->InsertItem(list->GetItemCount(), cell(entry, 0));
        for (size_t k = 1; k < shown.columns.size(); ++k)
          list->SetItem(row, static_cast<int>(k), cell(entry, k));
      }
    });
  }
}

}  // namespace vellumark
