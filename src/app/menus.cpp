// The menu bar (File, View, Build, Help), the program's command ids, the accelerator table and
// the one place that says which handler a menu item or key reaches.
#include <wx/accel.h>
#include <wx/menu.h>

#include <functional>

#include "app/main_frame.h"
#include "ui/accessibility.h"

namespace vellumark {

// Fills in the ID_ members, builds the bar, binds each id to its handler and installs the
// accelerator table, in that order: items, bindings and keys all read the ID_ values, so the
// reservation loop must run first.
void MainFrame::_build_menu() {
  // Drops the references kept by an earlier call, so each call starts a fresh set and the list
  // holds one reference per reserved id.
  _menu_id_refs.clear();
  auto new_menu_id = [this] {
    // The wxWindowIDRef kept in _menu_id_refs holds the reservation for as long as the frame keeps
    // the list, so wxWidgets hands the id to nothing else.
    _menu_id_refs.emplace_back(wxIdManager::ReserveId());
    // back() is the reference just added; its value is narrowed to int to fit the ID_ members.
    return static_cast<int>(_menu_id_refs.back().GetValue());
  };
  // Reserved in this order; the menus below append their items in menu order.
  for (int* id : {&ID_WIZARD, &ID_TEMPLATE, &ID_CLOSE_PROJECT, &ID_IMPORT_ISS, &ID_BULK_IMPORT,
                  &ID_DUPLICATE_PROJECT, &ID_RESTORE_BACKUP, &ID_MAKE_PORTABLE, &ID_RESOLVE_PATHS,
                  &ID_VALIDATE, &ID_PREVIEW, &ID_GENERATE, &ID_COMPILE, &ID_RUN, &ID_FIRST_ERROR,
                  &ID_NEXT_ERROR, &ID_PREVIOUS_ERROR, &ID_BASIC, &ID_ADVANCED, &ID_PROJECT_REPORT,
                  &ID_SAVE_BUILD_LOG, &ID_CLEAN_OUTPUT, &ID_FIRST_VALIDATION, &ID_NEXT_VALIDATION,
                  &ID_PREVIOUS_VALIDATION, &ID_OPEN_LOG, &ID_ABOUT})
    *id = new_menu_id();

  // Stock ids such as wxID_NEW, wxID_SAVE and wxID_EXIT are left out of the loop above, since
  // wxWidgets already defines them.
  auto* bar = new wxMenuBar;
  auto* file = new wxMenu;
  // The text after the tab is the shortcut shown beside the item; the same key also appears in the
  // accelerator table below.
  file->Append(wxID_NEW, "&New blank project\tCtrl+N");
  file->Append(ID_WIZARD, "New with setup &wizard...");
  file->Append(ID_TEMPLATE, "New from &template...");
  file->Append(wxID_OPEN, "&Open project...\tCtrl+O");
  file->Append(ID_CLOSE_PROJECT, "&Close project and show welcome");
  file->Append(ID_IMPORT_ISS, "&Import ISS...");
  file->Append(ID_BULK_IMPORT, "Import application &folder...");
  file->Append(wxID_SAVE, "&Save\tCtrl+S");
  file->Append(wxID_SAVEAS, "Save &as...\tCtrl+Shift+S");
  file->AppendSeparator();
  file->Append(ID_DUPLICATE_PROJECT, "&Duplicate project...");
  file->Append(ID_RESTORE_BACKUP, "Open project &backup...");
  file->AppendSeparator();
  file->Append(ID_MAKE_PORTABLE, "&Make project paths portable");
  file->Append(ID_RESOLVE_PATHS, "&Resolve project paths to absolute");
  file->AppendSeparator();
  // Alt+F4 is only shown here; the accelerator table has no entry for it.
  file->Append(wxID_EXIT, "E&xit\tAlt+F4");

  // The Build menu is created here but goes on the bar only after View, and it gets more items
  // further down.
  auto* build = new wxMenu;
  build->Append(ID_VALIDATE, "&Validate\tF7");
  build->Append(ID_PREVIEW, "&Preview ISS\tCtrl+P");
  build->Append(ID_GENERATE, "&Generate ISS\tCtrl+G");
  build->Append(ID_COMPILE, "&Compile\tCtrl+B");
  build->Append(ID_RUN, "&Run installer");
  build->Append(ID_FIRST_ERROR, "&Jump to first error\tF8");
  build->Append(ID_NEXT_ERROR, "&Next compiler error\tF9");
  build->Append(ID_PREVIOUS_ERROR, "Previous compiler &error\tShift+F9");

  auto* view = new wxMenu;
  // Consecutive radio items form one group: choosing one unchecks the other.
  view->AppendRadioItem(ID_BASIC, "&Basic mode");
  view->AppendRadioItem(ID_ADVANCED, "&Advanced mode");
  // The bar shows menus in the order they are appended, so File and View come before Build and
  // Help whatever order they were created in.
  bar->Append(file, "&File");
  bar->Append(view, "&View");

  auto* help = new wxMenu;
  // Build is still off the bar here, so these items join it before it is appended.
  build->AppendSeparator();
  // The validation keys reuse F8 to F10 with Ctrl, apart from the compiler-error keys F8, F9 and
  // Shift+F9.
  build->Append(ID_PROJECT_REPORT, "Project pre&flight report\tCtrl+F8");
  build->Append(ID_FIRST_VALIDATION, "F&irst validation issue\tCtrl+F9");
  build->Append(ID_NEXT_VALIDATION, "Ne&xt validation issue\tCtrl+F10");
  build->Append(ID_PREVIOUS_VALIDATION, "Previo&us validation issue\tCtrl+Shift+F10");
  build->Append(ID_SAVE_BUILD_LOG, "&Save build log...");
  build->Append(ID_CLEAN_OUTPUT, "C&lean generated files...");
  help->Append(ID_OPEN_LOG, "&Open diagnostic log");
  help->Append(ID_ABOUT, "&About");
  bar->Append(build, "&Build");
  bar->Append(help, "&Help");
  SetMenuBar(bar);
  // No item has a help text for the status bar. The stock items bring wxWidgets' own, and an
  // item highlighted without one would blank the status text: menus leave the bar alone.
  SetStatusBarPane(-1);
  // Heard on entering the menus; the toolkit leaves the bar nameless.
  set_name(bar, "Main menu");

  // Every menu item's handler, in menu order.
  using Handler = std::function<void(wxCommandEvent&)>;
  // Wraps a member handler in a std::function that captures this, so member handlers and the
  // inline lambdas below share one Handler type in the table.
  auto command = [this](void (MainFrame::*handler)(wxCommandEvent&)) -> Handler {
    return [this, handler](wxCommandEvent& event) { (this->*handler)(event); };
  };
  // An item whose id is not in this table gets no handler from this method; Basic and Advanced
  // pass their mode name as a string.
  const std::pair<int, Handler> bindings[] = {
      {wxID_NEW, command(&MainFrame::on_new)},
      {ID_WIZARD, command(&MainFrame::on_project_wizard)},
      {ID_TEMPLATE, command(&MainFrame::on_template)},
      {wxID_OPEN, command(&MainFrame::on_open)},
      {ID_CLOSE_PROJECT, command(&MainFrame::on_close_project)},
      {ID_IMPORT_ISS, command(&MainFrame::on_import_iss)},
      {ID_BULK_IMPORT, command(&MainFrame::on_bulk_import)},
      {wxID_SAVE, command(&MainFrame::on_save)},
      {wxID_SAVEAS, command(&MainFrame::on_save_as)},
      {ID_DUPLICATE_PROJECT, command(&MainFrame::on_duplicate_project)},
      {ID_RESTORE_BACKUP, command(&MainFrame::on_restore_backup)},
      {ID_MAKE_PORTABLE, command(&MainFrame::on_make_portable)},
      {ID_RESOLVE_PATHS, command(&MainFrame::on_resolve_paths)},
      {wxID_EXIT, [this](wxCommandEvent&) { Close(); }},
      {ID_BASIC, [this](wxCommandEvent&) { _apply_interface_mode("Basic"); }},
      {ID_ADVANCED, [this](wxCommandEvent&) { _apply_interface_mode("Advanced"); }},
      {ID_VALIDATE, command(&MainFrame::on_validate)},
      {ID_PREVIEW, command(&MainFrame::on_preview)},
      {ID_GENERATE, command(&MainFrame::on_generate)},
      {ID_COMPILE, command(&MainFrame::on_compile)},
      {ID_RUN, command(&MainFrame::on_run)},
      {ID_FIRST_ERROR, command(&MainFrame::on_first_error)},
      {ID_NEXT_ERROR, command(&MainFrame::on_next_error)},
      {ID_PREVIOUS_ERROR, command(&MainFrame::on_previous_error)},
      {ID_PROJECT_REPORT, command(&MainFrame::on_project_report)},
      {ID_FIRST_VALIDATION, command(&MainFrame::on_first_validation)},
      {ID_NEXT_VALIDATION, command(&MainFrame::on_next_validation)},
      {ID_PREVIOUS_VALIDATION, command(&MainFrame::on_previous_validation)},
      {ID_SAVE_BUILD_LOG, command(&MainFrame::on_save_build_log)},
      {ID_CLEAN_OUTPUT, command(&MainFrame::on_clean_output)},
      {ID_OPEN_LOG, command(&MainFrame::on_open_log)},
      {ID_ABOUT, command(&MainFrame::on_about)},
  };
  // Each Bind matches only wxEVT_MENU with that id, and accelerator keys send wxEVT_MENU with the
  // same ids, so a key and its item reach the same handler.
  for (const auto& [id, handler] : bindings)
    Bind(wxEVT_MENU, handler, id);
  // Exit calls Close(), which raises this close event too, so the window's close button and the
  // menu both end in on_close.
  Bind(wxEVT_CLOSE_WINDOW, &MainFrame::on_close, this);
  // Also while the build's progress dialog holds the window: closing is the way out of a build
  // that never ends.
  take_close_requests_while_disabled(this);

  // Each entry's id equals a menu item's id, so the key runs that item's handler. Items without a
  // key, such as Run, are left out.
  wxAcceleratorEntry keys[] = {
      {wxACCEL_CTRL, 'N', wxID_NEW},
      {wxACCEL_CTRL, 'O', wxID_OPEN},
      {wxACCEL_CTRL, 'S', wxID_SAVE},
      {wxACCEL_CTRL | wxACCEL_SHIFT, 'S', wxID_SAVEAS},
      {wxACCEL_CTRL, 'P', ID_PREVIEW},
      {wxACCEL_CTRL, 'G', ID_GENERATE},
      {wxACCEL_CTRL, 'B', ID_COMPILE},
      {wxACCEL_NORMAL, WXK_F7, ID_VALIDATE},
      {wxACCEL_NORMAL, WXK_F8, ID_FIRST_ERROR},
      {wxACCEL_NORMAL, WXK_F9, ID_NEXT_ERROR},
      {wxACCEL_SHIFT, WXK_F9, ID_PREVIOUS_ERROR},
      {wxACCEL_CTRL, WXK_F8, ID_PROJECT_REPORT},
      {wxACCEL_CTRL, WXK_F9, ID_FIRST_VALIDATION},
      {wxACCEL_CTRL, WXK_F10, ID_NEXT_VALIDATION},
      {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_F10, ID_PREVIOUS_VALIDATION},
  };
  // The count comes from std::size, so adding an entry needs no other edit: 15 entries give a
  // table of 15.
  SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(keys)), keys));
}

}  // namespace vellumark
