// The window's content: the category list beside the page book, the page builders in their
// order, keeping list and book in step, Tab from the list into the shown page, and the
// window-wide change marking.
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <algorithm>

#include "app/main_frame.h"
#include "ui/accessibility.h"
#include "ui/scrolled_page.h"
#include "ui/text_size.h"
#include "ui/wrapping.h"

namespace vellumark {

namespace {

size_t page_index(std::string_view category) {
  return static_cast<size_t>(
      std::find(MainFrame::ALL_CATEGORIES.begin(), MainFrame::ALL_CATEGORIES.end(), category) -
      MainFrame::ALL_CATEGORIES.begin());
}

}  // namespace

void MainFrame::_build_ui() {
  auto* main_panel = set_name(new wxPanel(this), "Main content");

  auto* categories_panel = set_name(new wxPanel(main_panel), "Categories panel");
  auto* categories_sizer = new wxBoxSizer(wxVERTICAL);
  categories_sizer->Add(new wxStaticText(categories_panel, wxID_ANY, "Categories"), 0, wxALL, 8);
  category_list = set_name(new ReportList(categories_panel, wxID_ANY, wxDefaultPosition,
                                          wxDefaultSize,
                                          wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER),
                           "Installer categories");
  category_list->InsertColumn(0, "Category", wxLIST_FORMAT_LEFT,
                              scaled_to_text(category_list, 220));
  int longest_name = 0;
  for (const auto category : ALL_CATEGORIES) {
    const wxString name = wxString::FromUTF8(std::string(category));
    category_list->InsertItem(category_list->GetItemCount(), name);
    longest_name = std::max(longest_name, category_list->GetTextExtent(name).x);
  }
  // The list is as wide as its column, and has a scroll bar beside it when the window is short:
  // the list's own idea of its width cuts the longer names on GTK. Where the window is narrow it
  // gives way to the page, down to the width of its longest name within the cell's margins.
  const int beside_column = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, category_list) + 4;
  const int least_column = longest_name + text_cells(category_list, 2, 0).x;
  category_list->SetMinSize(wxSize(least_column + beside_column, -1));
  category_list->Bind(wxEVT_SIZE, [this, least_column, beside_column](wxSizeEvent& event) {
    category_list->SetColumnWidth(0, std::max(least_column, event.GetSize().x - beside_column));
    event.Skip();
  });
  category_list->Select(0);
  category_list->Focus(0);
  category_list->EnsureVisible(0);
  categories_sizer->Add(category_list, 1, wxEXPAND | wxALL, 8);
  categories_panel->SetSizer(categories_sizer);
  // At its least, and with its column at the width it was designed at.
  const int panel_least = categories_sizer->CalcMin().x;
  const int panel_wanted = panel_least - least_column + scaled_to_text(category_list, 220);

  book = set_name(new wxSimplebook(main_panel), "Category pages");
  pages.clear();
  _project_page();
  _appearance_page();
  _list_page("Files");
  _list_page("Shortcuts");
  _list_page("Types");
  _list_page("Components");
  _list_page("Tasks");
  _list_page("Registry");
  _list_page("Run");
  _list_page("Uninstall Run");
  _cleanup_page();
  _list_page("Languages");
  _build_page();
  _signing_page();
  _advanced_page();

  // The page gets the least width the widest page needs, with its scroll bar beside it; the
  // category list what is left, up to its own width.
  auto* content = new SplitRow([this] {
    int widest = 0;
    for (size_t index = 0; index < book->GetPageCount(); ++index)
      if (auto* page = dynamic_cast<ScrolledPage*>(book->GetPage(index)))
        widest = std::max(widest, page->narrowest_width());
    return widest + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, book);
  });
  content->add_side(categories_panel, panel_least, panel_wanted, wxEXPAND);
  content->add_main(book, wxEXPAND | wxALL, 8);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(content, 1, wxEXPAND);
  main_panel->SetSizer(outer);
  fit_text_fields(main_panel);

  category_list->Bind(wxEVT_LIST_ITEM_SELECTED, &MainFrame::on_category, this);
  category_list->Bind(wxEVT_CHAR_HOOK, &MainFrame::on_category_key, this);
  _mark_project_changes();
  Bind(wxEVT_CHAR_HOOK, &MainFrame::on_char_hook, this);
}

int MainFrame::_selected_category_index() const {
  return static_cast<int>(category_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

bool MainFrame::_select_category(std::string_view category, bool focus_list) {
  const auto visible = _visible_categories();
  const auto found = std::find(visible.begin(), visible.end(), category);
  if (found == visible.end()) return false;
  const long row = found - visible.begin();
  category_list->Select(row);
  category_list->Focus(row);
  category_list->EnsureVisible(row);
  _show_page(page_index(category));
  if (focus_list) category_list->SetFocus();
  return true;
}

void MainFrame::_show_page(size_t index) {
  book->ChangeSelection(index);
  // Checked once the command that changed the page is done, and the calls it posted (it may
  // still focus a control of the new page). A focus left on the hidden page would take every key
  // with it, Tab and the menus included.
  CallAfter([this] {
    CallAfter([this] {
      wxWindow* focused = FindFocus();
      const bool lost =
          focused ? book->IsDescendant(focused) && !focused->IsShownOnScreen() : IsActive();
      if (lost && category_list->IsEnabled()) category_list->SetFocus();
    });
  });
}

void MainFrame::_focus_on_page(wxWindow* control) {
  wxWindow* page = control;
  while (page && page->GetParent() != book) page = page->GetParent();
  const int index = page ? book->FindPage(page) : wxNOT_FOUND;
  if (index == wxNOT_FOUND || static_cast<size_t>(index) >= ALL_CATEGORIES.size()) {
    control->SetFocus();
    return;
  }
  if (!_select_category(ALL_CATEGORIES[static_cast<size_t>(index)])) {
    category_list->SetFocus();
    return;
  }
  page->Layout();
  control->SetFocus();
  // Also when the control had the focus already, and so was told nothing new.
  if (auto* scrolled = dynamic_cast<ScrolledPage*>(page)) scrolled->show_control(control);
}

void MainFrame::_show_selected_category() {
  const int row = _selected_category_index();
  const auto visible = _visible_categories();
  if (row < 0 || static_cast<size_t>(row) >= visible.size()) return;
  const size_t wanted = page_index(visible[static_cast<size_t>(row)]);
  if (book->GetSelection() == static_cast<int>(wanted)) return;
  _show_page(wanted);
  book->Layout();
  Layout();
}

void MainFrame::on_category(wxListEvent& event) {
  _show_selected_category();
  event.Skip();
}

wxWindow* MainFrame::_first_focusable_descendant(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (child->IsShownOnScreen() && child->IsEnabled() && child->AcceptsFocusFromKeyboard())
      return child;
    if (wxWindow* inner = _first_focusable_descendant(child)) return inner;
  }
  return nullptr;
}

void MainFrame::on_category_key(wxKeyEvent& event) {
  if (event.GetKeyCode() != WXK_TAB) {
    event.Skip();
    return;
  }
  if (!event.ShiftDown()) {
    if (wxWindow* page = book->GetCurrentPage()) {
      if (wxWindow* target = _first_focusable_descendant(page)) {
        target->SetFocus();
        return;
      }
    }
  }
  category_list->GetParent()->Navigate(
      wxNavigationKeyEvent::FromTab |
      (event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward));
}

void MainFrame::on_changed(wxCommandEvent& event) {
  dirty = true;
  event.Skip();
}

}  // namespace vellumark
