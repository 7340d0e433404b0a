// The commands of the entry list pages and the Cleanup page: add, edit, duplicate, remove and
// reorder entries of the project's lists, adding and editing through the entry editor.
//
// They change `project` in place, redraw the lists, mark the project changed and say what they
// did. They leave the keyboard focus where it was, and show no message box: a missing
// selection or a move past an end is only spoken.
#include <algorithm>
#include <optional>
#include <utility>

#include "app/main_frame.h"
#include "platform/text.h"

namespace vellumark {

namespace {

// The word in the editor's title: the section without its trailing letters s ("Files": "File").
std::string title_word(std::string section) {
  while (!section.empty() && section.back() == 's') section.pop_back();
  return section;
}

// The editor of the Cleanup lists, the same for both.
EntryMapping cleanup_editor() {
  return {.list = {},
          .captions = {{"entry_type", "Type"}, {"name", "Name"}},
          .choices = {{"entry_type", {"files", "filesandordirs", "dirifempty"}}},
          .file_fields = {}};
}

// Shows the entry editor on `record`; the edited record when the user confirms.
template <class R>
std::optional<R> edit_in_dialog(wxWindow* parent, const std::string& title, const R& record,
                                const EntryMapping& editor,
                                std::map<std::string, std::vector<TokenChoice>> names = {}) {
  DataclassDialog<R> dialog(parent, wxString::FromUTF8(title), record, editor.captions,
                            editor.choices, editor.file_fields, std::move(names));
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.get_value();
}

// The selected row of `list` when it names one of `count` entries, else -1.
long selected_entry(const ReportList* list, size_t count) {
  const long row = list->GetFirstSelected();
  return row >= 0 && static_cast<size_t>(row) < count ? row : -1;
}

// The same, after saying "Nothing selected." when there is none.
long selected_or_say(MainFrame& frame, const ReportList* list, size_t count) {
  const long row = selected_entry(list, count);
  if (row < 0) frame.speaker.say("Nothing selected.");
  return row;
}

// A change is done: the lists show it, `row` of `list` is selected when it is one (and made the
// list's current row, so the keyboard and a screen reader go on from the entry the command
// worked on), the project is marked changed, and `phrase` is said.
void show_change(MainFrame& frame, const char* phrase, ReportList* list = nullptr,
                 long row = -1) {
  frame._refresh_lists();
  if (list && row >= 0) {
    list->Select(row);
    list->Focus(row);
    list->EnsureVisible(row);
  }
  frame.dirty = true;
  frame.speaker.say(phrase);
}

// What a picker offers for these entries: their names without the white space around them
// (blank ones left out), each labelled with its description, or with the name when it has none.
std::vector<TokenChoice> labelled(const auto& entries) {
  std::vector<TokenChoice> choices;
  for (const auto& entry : entries) {
    std::string token = trim(entry.name);
    if (token.empty()) continue;
    std::string label = trim(entry.description);
    choices.emplace_back(token, label.empty() ? token : std::move(label));
  }
  return choices;
}

}  // namespace

EntryMapping MainFrame::_mapping(const std::string& section) const {
  const auto found = std::find_if(ENTRY_SECTIONS.begin(), ENTRY_SECTIONS.end(),
                                  [&](const EntrySection& row) { return row.name == section; });
  if (found == ENTRY_SECTIONS.end())
    throw MissingKeyError("There is no entry list page " + section + ".");
  return {.list = std::string(_section_list(section).project_list),
          .captions = found->captions,
          .choices = found->choices,
          .file_fields = found->file_fields};
}

std::map<std::string, std::vector<TokenChoice>> MainFrame::_entry_multi_choices() const {
  return {{"tasks", labelled(project.tasks)},
          {"components", labelled(project.components)},
          {"types", labelled(project.types)}};
}

void MainFrame::on_entry_add(wxCommandEvent&, const std::string& section, const std::string&) {
  const EntryMapping mapping = _mapping(section);
  visit_entry_list(project, mapping.list, [&](auto& entries) {
    using Entry = typename std::decay_t<decltype(entries)>::value_type;
    const auto added = edit_in_dialog(this, "Add " + title_word(section), Entry{}, mapping,
                                      _entry_multi_choices());
    if (!added) return;
    entries.push_back(*added);
    show_change(*this, "Added.");
  });
}

void MainFrame::on_entry_edit(wxCommandEvent&, const std::string& section, const std::string&) {
  const EntryMapping mapping = _mapping(section);
  ReportList* list = _list_for(section);
  visit_entry_list(project, mapping.list, [&](auto& entries) {
    const long i = selected_or_say(*this, list, entries.size());
    if (i < 0) return;
    const auto edited = edit_in_dialog(this, "Edit " + title_word(section), entries[i], mapping,
                                       _entry_multi_choices());
    if (!edited) return;
    entries[i] = *edited;
    show_change(*this, "Updated.", list, i);
  });
}

void MainFrame::on_entry_duplicate(wxCommandEvent&, const std::string& section,
                                   const std::string&) {
  ReportList* list = _list_for(section);
  visit_entry_list(project, _mapping(section).list, [&](auto& entries) {
    const long i = selected_or_say(*this, list, entries.size());
    if (i < 0) return;
    auto copy = entries[i];
    entries.insert(entries.begin() + i + 1, std::move(copy));
    show_change(*this, "Duplicated.", list, i + 1);
  });
}

void MainFrame::on_entry_remove(wxCommandEvent&, const std::string& section, const std::string&) {
  ReportList* list = _list_for(section);
  visit_entry_list(project, _mapping(section).list, [&](auto& entries) {
    const long i = selected_or_say(*this, list, entries.size());
    if (i < 0) return;
    entries.erase(entries.begin() + i);
    show_change(*this, "Removed.");
  });
}

void MainFrame::_move(const std::string& section, int delta) {
  ReportList* list = _list_for(section);
  visit_entry_list(project, _mapping(section).list, [&](auto& entries) {
    const long i = selected_entry(list, entries.size());
    const long j = i + delta;
    if (i < 0 || j < 0 || static_cast<size_t>(j) >= entries.size()) {
      speaker.say("Cannot move.");
      return;
    }
    std::swap(entries[i], entries[j]);
    show_change(*this, "Moved.", list, j);
  });
}

void MainFrame::on_entry_up(wxCommandEvent&, const std::string& section, const std::string&) {
  _move(section, -1);
}

void MainFrame::on_entry_down(wxCommandEvent&, const std::string& section, const std::string&) {
  _move(section, 1);
}

void MainFrame::_cleanup_action(const std::string& section, const std::string& action) {
  const EntryList& shown =
      _entry_list(section == "InstallDelete" ? "install_delete_list" : "uninstall_delete_list");
  ReportList* list = this->*shown.control;
  visit_entry_list(project, shown.project_list, [&](auto& entries) {
    using Entry = typename std::decay_t<decltype(entries)>::value_type;
    long i = -1;
    if (action != "add") {
      i = selected_or_say(*this, list, entries.size());
      if (i < 0) return;
      if (action == "remove") {
        entries.erase(entries.begin() + i);
        show_change(*this, "Removed.");
        return;
      }
    }
    const auto edited =
        edit_in_dialog(this, "Cleanup entry", i < 0 ? Entry{} : entries[i], cleanup_editor());
    if (!edited) return;
    if (i < 0)
      entries.push_back(*edited);
    else
      entries[i] = *edited;
    show_change(*this, i < 0 ? "Added." : "Updated.");
  });
}

}  // namespace vellumark
