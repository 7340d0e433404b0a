// Interface modes, the settings file the window writes, and the recent-projects rule.
#include <spdlog/spdlog.h>
#include <wx/menu.h>

#include <algorithm>

#include "app/app.h"
#include "app/main_frame.h"
#include "model/diagnostics.h"
#include "model/storage.h"
#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/win_path.h"

namespace vellumark {

namespace {

constexpr size_t RECENT_LIMIT = 10;

}  // namespace

std::span<const std::string_view> MainFrame::_visible_categories() const {
  if (interface_mode == "Basic") return BASIC_CATEGORIES;
  return ALL_CATEGORIES;
}

void MainFrame::_apply_interface_mode(const std::string& mode, bool announce) {
  interface_mode = mode == "Basic" || mode == "Advanced" ? mode : "Basic";
  _list_categories();
  if (wxMenuBar* bar = GetMenuBar()) bar->Check(interface_mode == "Basic" ? ID_BASIC : ID_ADVANCED, true);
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
    const auto page = std::find(ALL_CATEGORIES.begin(), ALL_CATEGORIES.end(), visible.front());
    _show_page(static_cast<size_t>(page - ALL_CATEGORIES.begin()));
  }
}

void update_settings(const std::string& config_path, const std::string& failure,
                     const std::function<bool(nlohmann::ordered_json&)>& edit) {
  try {
    // Read as found: a file that is not a JSON object stops the write, so it is never lost.
    nlohmann::ordered_json settings = read_json(config_path);
    if (!edit(settings)) return;
    create_directories(WinPath::parse(config_path).parent().str());
    atomic_write_json(config_path, settings);
  } catch (...) {
    log_error_with_trace(failure + " " + config_path);
  }
}

void MainFrame::_save_preferences() {
  if (!config_path) return;
  update_settings(*config_path, "Could not save preferences to",
                  [this](nlohmann::ordered_json& settings) {
                    const auto recent = settings.find("recent_projects");
                    settings = {{"mode", interface_mode},
                                {"recent_projects", recent != settings.end()
                                                        ? *recent
                                                        : nlohmann::ordered_json::array()}};
                    return true;
                  });
}

void MainFrame::_remember_recent(const std::string& path) {
  if (!config_path) return;
  update_settings(*config_path, "Could not update recent projects in",
                  [&](nlohmann::ordered_json& settings) {
                    nlohmann::ordered_json record = {{"mode", interface_mode},
                                                     {"recent_projects", nlohmann::json::array()}};
                    for (const auto& [key, value] : settings.items()) record[key] = value;
                    if (!record["recent_projects"].is_array())
                      throw BadArgumentError("\"recent_projects\" is not a list");
                    nlohmann::ordered_json recent = nlohmann::json::array({path});
                    for (const auto& entry : record["recent_projects"]) {
                      if (recent.size() == RECENT_LIMIT) break;
                      if (!(entry.is_string() && entry.get<std::string>() == path))
                        recent.push_back(entry);
                    }
                    record["recent_projects"] = recent;
                    record["mode"] = interface_mode;
                    settings = std::move(record);
                    return true;
                  });
}

}  // namespace vellumark
