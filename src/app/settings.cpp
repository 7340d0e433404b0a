// Interface modes, and what the window writes into the settings file: its mode and the projects
// it opens and saves.
#include <wx/menu.h>

#include <algorithm>

#include "app/main_frame.h"
#include "model/settings.h"

namespace vellumark {

// Only "Basic" gives BASIC_CATEGORIES; any other value, including an empty one, gives
// ALL_CATEGORIES.
std::span<const std::string_view> MainFrame::_visible_categories() const {
  if (interface_mode == "Basic") return BASIC_CATEGORIES;
  return ALL_CATEGORIES;
}

void MainFrame::_apply_interface_mode(const std::string& mode, bool announce) {
  // An unknown mode falls back to "Basic", so the menu check, the saved file and the announcement
  // only ever see the two known modes.
  interface_mode = mode == "Basic" || mode == "Advanced" ? mode : "Basic";
  _list_categories();
  if (wxMenuBar* bar = GetMenuBar()) bar->Check(interface_mode == "Basic" ? ID_BASIC : ID_ADVANCED, true);
  // Saved on every call, even when the mode is unchanged.
  _save_preferences();
  if (announce) speaker.say(interface_mode + " mode.");
}

void MainFrame::_list_categories() {
  const auto visible = _visible_categories();
  category_list->DeleteAllItems();
  for (const auto category : visible)
    category_list->InsertItem(category_list->GetItemCount(),
                              wxString::FromUTF8(std::string(category)));
  if (!visible.empty()) {
    category_list->Select(0);
    category_list->Focus(0);
    category_list->EnsureVisible(0);
    // _show_page takes an index into ALL_CATEGORIES, so the first visible category is looked up in
    // the full list: in Basic mode, the position of BASIC_CATEGORIES' first entry.
    const auto page = std::find(ALL_CATEGORIES.begin(), ALL_CATEGORIES.end(), visible.front());
    _show_page(static_cast<size_t>(page - ALL_CATEGORIES.begin()));
  }
}

void MainFrame::_save_preferences() {
  // Without a config path nothing is written, and the mode still holds for this session.
  if (config_path) save_mode(*config_path, interface_mode);
}

void MainFrame::_remember_recent(const std::string& path) {
  // The current interface mode is passed along with the project path.
  if (config_path) remember_recent_project(*config_path, path, interface_mode);
}

}  // namespace vellumark
