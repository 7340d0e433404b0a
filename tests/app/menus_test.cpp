// The menu bar, the command ids, the accelerators reaching their commands from the keyboard,
// and the menu items bound so far.
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stockitem.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <set>

#include "app_fixture.h"

namespace vellumark {
namespace {

using testing::ExpectMessageBox;

class MenusTest : public testing::SharedMainFrameTest {
 protected:
  // The ids of the menu commands the frame received while `keys` ran.
  std::vector<int> commands_during(const std::vector<int>& ids, const std::function<void()>& keys) {
    std::vector<int> received;
    auto record = [&](wxCommandEvent& event) { received.push_back(event.GetId()); };
    for (int id : ids) frame->Bind(wxEVT_MENU, record, id);
    keys();
    for (int id : ids) frame->Unbind(wxEVT_MENU, record, id);
    return received;
  }
};

// Menu, label (with its key after a tab), id, kind; a separator is an empty label.
struct Item {
  const char* label;
  int MainFrame::*id;  // nullptr: the stock id below
  int stock;
  wxItemKind kind = wxITEM_NORMAL;
};

// The letter after the "&" of a menu label, upper case; 0 without one.
wxChar mnemonic(const wxString& label) {
  const size_t at = label.find('&');
  if (at == wxString::npos || at + 1 >= label.size()) return 0;
  return static_cast<wxChar>(wxToupper(static_cast<wxChar>(label[at + 1])));
}

// Each label reads as written below, without its mnemonic marker; each title and each item has
// a mnemonic of its own, the items' letters told apart within their menu.
TEST_F(MenusTest, FourMenusHoldTheirItemsInOrderEachWithAMnemonicOfItsOwn) {
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), 4u);
  const char* titles[] = {"File", "View", "Build", "Help"};
  const wxChar title_keys[] = {'F', 'V', 'B', 'H'};
  const std::vector<std::vector<Item>> menus = {
      {{"New blank project\tCtrl+N", nullptr, wxID_NEW},
       {"New with setup wizard...", &MainFrame::ID_WIZARD, 0},
       {"New from template...", &MainFrame::ID_TEMPLATE, 0},
       {"Open project...\tCtrl+O", nullptr, wxID_OPEN},
       {"Close project and show welcome", &MainFrame::ID_CLOSE_PROJECT, 0},
       {"Import ISS...", &MainFrame::ID_IMPORT_ISS, 0},
       {"Import application folder...", &MainFrame::ID_BULK_IMPORT, 0},
       {"Save\tCtrl+S", nullptr, wxID_SAVE},
       {"Save as...\tCtrl+Shift+S", nullptr, wxID_SAVEAS},
       {"", nullptr, wxID_SEPARATOR, wxITEM_SEPARATOR},
       {"Duplicate project...", &MainFrame::ID_DUPLICATE_PROJECT, 0},
       {"Open project backup...", &MainFrame::ID_RESTORE_BACKUP, 0},
       {"", nullptr, wxID_SEPARATOR, wxITEM_SEPARATOR},
       {"Make project paths portable", &MainFrame::ID_MAKE_PORTABLE, 0},
       {"Resolve project paths to absolute", &MainFrame::ID_RESOLVE_PATHS, 0},
       {"", nullptr, wxID_SEPARATOR, wxITEM_SEPARATOR},
       {"Exit\tAlt+F4", nullptr, wxID_EXIT}},
      {{"Basic mode", &MainFrame::ID_BASIC, 0, wxITEM_RADIO},
       {"Advanced mode", &MainFrame::ID_ADVANCED, 0, wxITEM_RADIO}},
      {{"Validate\tF7", &MainFrame::ID_VALIDATE, 0},
       {"Preview ISS\tCtrl+P", &MainFrame::ID_PREVIEW, 0},
       {"Generate ISS\tCtrl+G", &MainFrame::ID_GENERATE, 0},
       {"Compile\tCtrl+B", &MainFrame::ID_COMPILE, 0},
       {"Run installer", &MainFrame::ID_RUN, 0},
       {"Jump to first error\tF8", &MainFrame::ID_FIRST_ERROR, 0},
       {"Next compiler error\tF9", &MainFrame::ID_NEXT_ERROR, 0},
       {"Previous compiler error\tShift+F9", &MainFrame::ID_PREVIOUS_ERROR, 0},
       {"", nullptr, wxID_SEPARATOR, wxITEM_SEPARATOR},
       {"Project preflight report\tCtrl+F8", &MainFrame::ID_PROJECT_REPORT, 0},
       {"First validation issue\tCtrl+F9", &MainFrame::ID_FIRST_VALIDATION, 0},
       {"Next validation issue\tCtrl+F10", &MainFrame::ID_NEXT_VALIDATION, 0},
       {"Previous validation issue\tCtrl+Shift+F10", &MainFrame::ID_PREVIOUS_VALIDATION, 0},
       {"Save build log...", &MainFrame::ID_SAVE_BUILD_LOG, 0},
       {"Clean generated files...", &MainFrame::ID_CLEAN_OUTPUT, 0}},
      {{"Open diagnostic log", &MainFrame::ID_OPEN_LOG, 0},
       {"About", &MainFrame::ID_ABOUT, 0}},
  };
  for (size_t m = 0; m < menus.size(); ++m) {
    EXPECT_EQ(bar->GetMenuLabelText(m), titles[m]);
    EXPECT_EQ(mnemonic(bar->GetMenuLabel(m)), title_keys[m]) << titles[m];
    const wxMenu* menu = bar->GetMenu(m);
    ASSERT_EQ(menu->GetMenuItemCount(), menus[m].size()) << titles[m];
    std::set<wxChar> letters;
    for (size_t i = 0; i < menus[m].size(); ++i) {
      const Item& want = menus[m][i];
      const wxMenuItem* item = menu->FindItemByPosition(i);
      EXPECT_EQ(item->GetKind(), want.kind) << titles[m] << " " << i;
      if (want.kind == wxITEM_SEPARATOR) continue;
      // The label with its key after the tab, as shown, the marker taken out.
      wxString shown = item->GetItemLabel();
      shown.Replace("&", "", false);
      EXPECT_EQ(shown, want.label) << titles[m] << " " << i;
      EXPECT_EQ(item->GetId(), want.id ? frame->*want.id : want.stock) << want.label;
      const wxChar letter = mnemonic(item->GetItemLabel());
      EXPECT_TRUE(wxIsalnum(letter)) << want.label << ": no mnemonic";
      EXPECT_TRUE(!letter || letters.insert(letter).second)
          << want.label << ": the mnemonic " << wxString(letter, 1) << " is taken in "
          << titles[m];
      EXPECT_TRUE(item->GetHelp().empty() || wxIsStockID(item->GetId())) << want.label;
    }
  }
  // Walking the menus leaves the status text as it is, stock help texts included.
  frame->set_status("Ready.");
  for (int id : {static_cast<int>(wxID_NEW), frame->ID_WIZARD}) {
    wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, id);
    frame->ProcessWindowEvent(highlight);
    EXPECT_EQ(frame->status->GetStatusText(), "Ready.") << id;
  }
}

// Alt and a title's letter open its menu, and an item's letter then chooses the item, from the
// category list and from a field alike.
TEST_F(MenusTest, AltAndTheMenuLetterThenTheItemLetterReachTheCommand) {
  const std::tuple<int, int, int> cases[] = {
      {'F', 'A', wxID_SAVEAS},
      {'V', 'A', frame->ID_ADVANCED},
      {'B', 'L', frame->ID_CLEAN_OUTPUT},
      {'H', 'O', frame->ID_OPEN_LOG},
  };
  std::vector<int> ids;
  for (const auto& one : cases) ids.push_back(std::get<2>(one));
  frame->_apply_interface_mode("Basic", false);
  for (wxWindow* focus : {static_cast<wxWindow*>(frame->category_list),
                          static_cast<wxWindow*>(frame->app_name)}) {
    frame->_focus_on_page(focus);
    testing::pump_events();
    for (const auto& [title, item, id] : cases) {
      std::vector<int> received;
      auto record = [&](wxCommandEvent& event) { received.push_back(event.GetId()); };
      for (int each : ids) frame->Bind(wxEVT_MENU, record, each);
      testing::press(title, wxMOD_ALT);
      testing::press(item);
      testing::wait_until([&] { return !received.empty(); });
      for (int each : ids) frame->Unbind(wxEVT_MENU, record, each);
      // The command was caught before it acted: the mode's radio item goes back to Basic.
      frame->GetMenuBar()->Check(frame->ID_BASIC, true);
      EXPECT_EQ(received, std::vector<int>{id})
          << "Alt+" << char(title) << " " << char(item) << " in " << focus->GetName();
    }
  }
}

TEST_F(MenusTest, TheOwnIdsAreReservedInTheirOrderAndKeptForTheWindow) {
  const std::vector<int> ids = {
      frame->ID_WIZARD, frame->ID_TEMPLATE, frame->ID_CLOSE_PROJECT, frame->ID_IMPORT_ISS,
      frame->ID_BULK_IMPORT, frame->ID_DUPLICATE_PROJECT, frame->ID_RESTORE_BACKUP,
      frame->ID_MAKE_PORTABLE, frame->ID_RESOLVE_PATHS, frame->ID_VALIDATE, frame->ID_PREVIEW,
      frame->ID_GENERATE, frame->ID_COMPILE, frame->ID_RUN, frame->ID_FIRST_ERROR,
      frame->ID_NEXT_ERROR, frame->ID_PREVIOUS_ERROR, frame->ID_BASIC, frame->ID_ADVANCED,
      frame->ID_PROJECT_REPORT, frame->ID_SAVE_BUILD_LOG, frame->ID_CLEAN_OUTPUT,
      frame->ID_FIRST_VALIDATION, frame->ID_NEXT_VALIDATION, frame->ID_PREVIOUS_VALIDATION,
      frame->ID_OPEN_LOG, frame->ID_ABOUT};
  ASSERT_EQ(frame->_menu_id_refs.size(), ids.size());
  for (size_t i = 0; i < ids.size(); ++i)
    EXPECT_EQ(frame->_menu_id_refs[i].GetValue(), ids[i]) << i;
  EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());
}

// Each of the fifteen keys reaches its command once, from the category list and from a text
// field alike; GTK's own F10 keys do not get in the way.
TEST_F(MenusTest, EveryAcceleratorReachesItsCommandFromTheKeyboard) {
  const std::vector<std::tuple<int, int, int>> keys = {
      {'N', wxMOD_CONTROL, wxID_NEW},
      {'O', wxMOD_CONTROL, wxID_OPEN},
      {'S', wxMOD_CONTROL, wxID_SAVE},
      {'S', wxMOD_CONTROL | wxMOD_SHIFT, wxID_SAVEAS},
      {'P', wxMOD_CONTROL, frame->ID_PREVIEW},
      {'G', wxMOD_CONTROL, frame->ID_GENERATE},
      {'B', wxMOD_CONTROL, frame->ID_COMPILE},
      {WXK_F7, wxMOD_NONE, frame->ID_VALIDATE},
      {WXK_F8, wxMOD_NONE, frame->ID_FIRST_ERROR},
      {WXK_F9, wxMOD_NONE, frame->ID_NEXT_ERROR},
      {WXK_F9, wxMOD_SHIFT, frame->ID_PREVIOUS_ERROR},
      {WXK_F8, wxMOD_CONTROL, frame->ID_PROJECT_REPORT},
      {WXK_F9, wxMOD_CONTROL, frame->ID_FIRST_VALIDATION},
      {WXK_F10, wxMOD_CONTROL, frame->ID_NEXT_VALIDATION},
      {WXK_F10, wxMOD_CONTROL | wxMOD_SHIFT, frame->ID_PREVIOUS_VALIDATION},
  };
  std::vector<int> ids;
  for (const auto& key : keys) ids.push_back(std::get<2>(key));
  frame->_apply_interface_mode("Basic", false);
  wxPanel* page = frame->pages.at("Project");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  wxTextCtrl* field = frame->_text(page, sizer, "Test field", "Test field");
  page->SetSizer(sizer);
  page->Layout();
  for (wxWindow* focus : {static_cast<wxWindow*>(frame->category_list), static_cast<wxWindow*>(field)}) {
    focus->SetFocus();
    testing::pump_events();
    for (const auto& [key, modifiers, id] : keys) {
      const auto received = commands_during(ids, [&] { testing::press(key, modifiers); });
      EXPECT_EQ(received, std::vector<int>{id}) << "key " << key << " modifiers " << modifiers
                                                << " in " << focus->GetName();
    }
  }
  // Shift+F10 in a field still opens its constants menu.
  bool menu_opened = false;
  field->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    if (!menu_opened) wxTheApp->CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
    menu_opened = true;
    event.Skip();
  });
  field->SetFocus();
  testing::press(WXK_F10, wxMOD_SHIFT);
  EXPECT_TRUE(testing::wait_until([&] { return menu_opened; }));
  field->GetContainingSizer()->Clear(true);
  page->SetSizer(nullptr);
}

TEST_F(MenusTest, ExitAndAltF4AskTheWindowToClose) {
  frame->dirty = true;
  frame->category_list->SetFocus();
  wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
  wxTEST_DIALOG(frame->ProcessWindowEvent(exit), ExpectMessageBox("Vellumark 1.0", wxCANCEL));
  wxTEST_DIALOG(testing::press(WXK_F4, wxMOD_ALT), ExpectMessageBox("Vellumark 1.0", wxCANCEL));
  EXPECT_TRUE(frame->IsShown());
  frame->dirty = false;
}

}  // namespace
}  // namespace vellumark
