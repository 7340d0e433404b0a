#include "window_walk.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <sstream>

#include "app/main_frame.h"
#include "app/recovery_dialog.h"
#include "app/startup_dialog.h"
#include "ui/wizard.h"

namespace vellumark::window_walk {

namespace {

std::string utf8(const wxString& text) { return text.utf8_string(); }

std::string what(const wxWindow* window) {
  const wxString name = window->GetName();
  return utf8(wxString(window->GetClassInfo()->GetClassName())) +
         (name.empty() ? std::string() : " '" + utf8(name) + "'");
}

std::string text_of(const wxRect& rect) {
  std::ostringstream out;
  out << "(" << rect.x << ", " << rect.y << ", " << rect.width << " x " << rect.height << ")";
  return out.str();
}

std::string text_of(const wxSize& size) {
  std::ostringstream out;
  out << size.x << " x " << size.y;
  return out.str();
}

// Controls that scroll what they hold, and so may be smaller than all of it.
bool scrolls_its_content(const wxWindow* control) {
  if (dynamic_cast<const ReportList*>(control) || dynamic_cast<const ReportTree*>(control) ||
      dynamic_cast<const wxListBox*>(control))
    return true;
  const auto* text = dynamic_cast<const wxTextCtrl*>(control);
  return text && text->IsMultiLine();
}

// The characters a single-line field shows at the least, so that a value (a path) can be read
// in it rather than a few letters at a time.
constexpr int READABLE_COLUMNS = 25;

// The least a control must measure to show what it holds: a list or a multi-line field three
// lines of its text (or the minimum the program gives it, when larger); a single-line field
// (a text field or a combo box) a line of its text and READABLE_COLUMNS characters; any other
// control its best size.
wxSize needed_size(wxWindow* control) {
  const int line = control->GetCharHeight();
  if (scrolls_its_content(control)) {
    const wxSize minimum = control->GetMinSize();
    return {std::max(minimum.x, 10 * control->GetCharWidth()), std::max(minimum.y, 3 * line)};
  }
  if (dynamic_cast<wxTextCtrl*>(control) || dynamic_cast<wxComboBox*>(control))
    return {READABLE_COLUMNS * control->GetCharWidth(), line + 2};
  return control->GetBestSize();
}

// Why `control` cannot be seen whole or used, as it lies now; empty when it can.
std::string out_of_sight_now(wxWindow* control) {
  const wxRect shown = extents(control);
  for (wxWindow* holder = control->GetParent(); holder; holder = holder->GetParent()) {
    const wxRect area = visible_area(holder);
    if (!area.Contains(shown))
      return "it lies at " + text_of(shown) + ", out of " + text_of(area) +
             ", the visible part of " + what(holder);
    if (holder->IsTopLevel()) break;
  }
  const wxSize need = needed_size(control);
  if (shown.width < need.x || shown.height < need.y)
    return "it measures " + text_of(shown.GetSize()) + ", less than the " + text_of(need) +
           " it needs";
  return {};
}

// Checks the control with the focus; true while it lies inside `scope`.
bool check_focus(wxWindow* scope, Walk& walk, const std::string& how) {
  wxWindow* focused = focused_window(wxGetTopLevelParent(scope));
  if (!focused || (focused != scope && !scope->IsDescendant(focused))) return false;
  ++walk.stops;
  walk.reached.insert(focused);
  const std::string fault = out_of_sight(focused);
  if (!fault.empty()) walk.fault(how + " to " + what(focused) + ": " + fault);
  return true;
}

// Moves the focus with Tab (Shift+Tab when `backward`) from the control that has it, checking
// each control it reaches, until it comes back to where it began or leaves `scope`.
void walk_with_tab(wxWindow* scope, bool backward, Walk& walk) {
  const std::string key = backward ? "Shift+Tab" : "Tab";
  wxWindow* top = wxGetTopLevelParent(scope);
  wxWindow* start = focused_window(top);
  wxWindow* previous = start;
  std::set<wxWindow*> seen;
  int kept = 0;
  for (int presses = 0; presses < 400; ++presses) {
    press_tab(backward);
    wxWindow* focused = focused_window(top);
    // A control made of several widgets may keep the focus for a key, not for more.
    if (focused == previous && ++kept < 3) continue;
    kept = 0;
    if (focused == start || !seen.insert(focused).second) return;
    previous = focused;
    if (!check_focus(scope, walk, key)) return;
  }
  walk.fault(key + " never came back to where it began");
}

// The static texts inside `window` that show cut: narrower or lower than their text.
void check_texts(wxWindow* window, Walk& walk) {
  for (wxWindow* child : window->GetChildren()) {
    if (!child->IsShownOnScreen() || child->IsTopLevel()) continue;
    if (auto* text = dynamic_cast<wxStaticText*>(child)) {
      const wxRect shown = extents(text);
      const wxSize best = text->GetBestSize();
      if (shown.width < best.x || shown.height < best.y)
        walk.fault("the text \"" + utf8(text->GetLabel()) + "\" measures " +
                   text_of(shown.GetSize()) + ", less than its " + text_of(best));
    }
    check_texts(child, walk);
  }
}

// The buttons that end `window`, or move a wizard on, wherever they are inside it.
void collect_ending_buttons(wxWindow* window, std::vector<wxWindow*>& found) {
  for (wxWindow* child : window->GetChildren()) {
    const int id = child->GetId();
    if (dynamic_cast<wxButton*>(child) && child->IsShown() &&
        (id == wxID_OK || id == wxID_CANCEL || id == wxID_FORWARD || id == wxID_BACKWARD))
      found.push_back(child);
    collect_ending_buttons(child, found);
  }
}

}  // namespace

void collect_focusable(wxWindow* window, std::vector<wxWindow*>& found) {
  for (wxWindow* child : window->GetChildren()) {
    if (!child->IsShown() || !child->IsEnabled() || child->IsTopLevel()) continue;
    if (child->AcceptsFocusFromKeyboard())
      found.push_back(child);
    else
      collect_focusable(child, found);
  }
}

::testing::AssertionResult nothing_wrong(const std::vector<Walk>& walks) {
  size_t faults = 0, stops = 0;
  for (const Walk& walk : walks) {
    faults += walk.faults.size();
    stops += walk.stops;
  }
  if (faults == 0) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure()
                 << faults << " faults in " << stops << " focus stops:";
  for (const Walk& walk : walks)
    for (const auto& line : walk.faults) failure << "\n  " << line;
  return failure;
}

::testing::AssertionResult nothing_wrong(const Walk& walk) {
  return nothing_wrong(std::vector<Walk>{walk});
}

std::string out_of_sight(wxWindow* control) {
  wait_until_idle();
  return out_of_sight_now(control);
}

void check_dialog(wxTopLevelWindow* dialog, Walk& walk) {
  make_active(dialog);
  wait_until([&] { return focused_window(dialog) != nullptr; });
  wait_until_idle();
  const int index = wxDisplay::GetFromWindow(dialog);
  const wxRect screen =
      wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
  if (!screen.Contains(dialog->GetScreenRect()))
    walk.fault("the dialog lies at " + text_of(dialog->GetScreenRect()) + ", out of the screen " +
               text_of(screen));
  std::vector<wxWindow*> buttons;
  collect_ending_buttons(dialog, buttons);
  for (wxWindow* button : buttons) {
    const std::string fault = out_of_sight(button);
    if (!fault.empty()) walk.fault("its button " + what(button) + ": " + fault);
  }
  check_texts(dialog, walk);
  check_focus(dialog, walk, "opening");
  walk_with_tab(dialog, false, walk);
  walk_with_tab(dialog, true, walk);
}

Walk check_modal(const std::string& where, const std::function<void()>& open) {
  Walk walk{where};
  bool checked = false;
  wxTheApp->CallAfter([&] {
    wait_until([] { return modal_dialog() != nullptr; });
    wxDialog* dialog = modal_dialog();
    if (!dialog) return;
    check_dialog(dialog, walk);
    checked = true;
    if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
  });
  open();
  if (!checked) walk.fault("no dialog opened");
  return walk;
}

void prepare(MainFrame* frame) {
  frame->_apply_interface_mode("Advanced", false);
  frame->project.types = {{.name = "full", .description = "Full installation"},
                          {.name = "compact", .description = "Compact installation"}};
  frame->project.components = {{.name = "main", .description = "Main program files"},
                               {.name = "help", .description = "Help files"}};
  frame->project.tasks = {{.name = "desktopicon", .description = "Create a desktop icon"},
                          {.name = "quicklaunch", .description = "Quick launch icon"}};
}

Walk walk_pages(MainFrame* frame, const std::string& size) {
  Walk walk{"at " + size};
  for (size_t index = 0; index < frame->book->GetPageCount(); ++index) {
    wxWindow* page = frame->book->GetPage(index);
    walk.where = "at " + size + ", page " + utf8(frame->book->GetPageText(index));
    if (!frame->_select_category(MainFrame::ALL_CATEGORIES[index])) continue;
    wait_until_idle();
    check_texts(page, walk);
    std::vector<wxWindow*> controls;
    collect_focusable(page, controls);
    if (controls.empty()) continue;
    frame->_focus_on_page(controls.front());
    walk.reached.clear();
    check_focus(page, walk, "first control");
    walk_with_tab(page, false, walk);
    for (wxWindow* control : controls)
      if (std::none_of(walk.reached.begin(), walk.reached.end(), [&](wxWindow* reached) {
            return reached == control || control->IsDescendant(reached);
          }))
        walk.fault("Tab never reaches " + what(control));
    frame->_focus_on_page(controls.back());
    check_focus(page, walk, "last control");
    walk_with_tab(page, true, walk);
  }
  return walk;
}

std::vector<Walk> walk_editors(MainFrame* frame) {
  std::vector<Walk> walks;
  for (const char* section : {"Files", "Shortcuts", "Types", "Components", "Tasks", "Registry",
                              "Run", "Uninstall Run", "Languages"}) {
    walks.push_back(check_modal(std::string("the editor of ") + section, [&] {
      wxCommandEvent event;
      frame->on_entry_add(event, section, "add");
    }));
  }
  walks.push_back(check_modal("the editor of Cleanup",
                              [&] { frame->_cleanup_action("InstallDelete", "add"); }));
  walks.push_back(
      check_modal("the script constant dialog", [&] { frame->script_defines->_on_add(); }));
  return walks;
}

std::vector<Walk> walk_wizard(MainFrame* frame) {
  std::vector<Walk> walks;
  // One run for each page, each run short.
  for (size_t page = 0; page < 5; ++page) {
    auto* wizard = new ProjectWizard(frame, std::make_shared<Project>());
    walks.push_back({"the wizard's page " + std::to_string(page + 1)});
    Walk& walk = walks.back();
    bool checked = false;
    wizard->CallAfter([&] {
      if (page > 0) wizard->ShowPage(wizard->pages[page]);
      wait_until_idle();
      check_dialog(wizard, walk);
      checked = true;
      wizard->EndModal(wxID_CANCEL);
    });
    wizard->RunWizard(wizard->first_page());
    wizard->Destroy();
    if (!checked) walk.fault("it did not open");
  }
  return walks;
}

std::vector<Walk> walk_start_up_dialogs() {
  // Either may be the first window of the program: both are made before either is shown.
  RecoveryDialog recovery(
      nullptr, {{"Untitled project", "Z:\\data\\autosaves\\untitled.autosave.json"},
                {"app.json", "Z:\\data\\autosaves\\project-0123456789abcdef.autosave.json"}});
  StartupDialog startup(nullptr, {"Z:\\projects\\alpha.json", "Z:\\projects\\beta.json"},
                        "Basic");
  return {check_modal("the recovery dialog", [&] { recovery.ShowModal(); }),
          check_modal("the start-up dialog", [&] { startup.ShowModal(); })};
}

std::vector<Walk> walk_views(MainFrame* frame) {
  wxCommandEvent event;
  return {check_modal("the preflight report", [&] { frame->on_project_report(event); }),
          check_modal("the preview", [&] { frame->on_preview(event); }),
          check_modal("the error view", [&] {
            frame->_show_iss_at_line(3, "Unknown identifier 'NoSuchFunction'", "Error 1 of 1");
          })};
}

}  // namespace vellumark::window_walk
