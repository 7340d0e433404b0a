#pragma once
// The program's tree control: text items under one hidden root, single selection, with the
// calls and events of wxTreeCtrl.
//
// On Windows it is wxTreeCtrl itself: the native tree view is accessible. On GTK, wxTreeCtrl is
// drawn by wxWidgets and a screen reader sees no items at all, so there the tree is a
// wxDataViewCtrl (a GtkTreeView) over a model of its own that speaks wxTreeCtrl's language: the
// items reach AT-SPI as the rows of a one-column table named like the tree, with their selected
// state. (As a tree table, Orca would announce the first item without the tree's name.)
//
// What it does, the same on both platforms (the program uses nothing else of either base):
//   - The root (AddRoot, once) is never shown, whatever the style says: wxTR_HIDE_ROOT always
//     holds. Its children are the tree's items, always in view and in the order appended.
//     On GTK the items are leaves: AppendItem takes the root as parent only, so no item is
//     announced as expandable or collapsed.
//   - One item at most is selected (wxTR_SINGLE).
//   - Item ids (wxTreeItemId) stay valid until DeleteChildren removes their item.
// Events (wxTreeEvent; GetItem() is the item, GetOldItem() the one selected before):
//   wxEVT_TREE_SEL_CHANGED    the selection changed, by the user (arrow keys, a click) or by
//                             SelectItem, at once and before SelectItem returns (nothing when
//                             the item already was selected); GetItem() is not IsOk() when
//                             SelectItem(item, false) left nothing selected. Unselect, UnselectAll and DeleteChildren
//                             drop the selection without it.
//   wxEVT_TREE_ITEM_ACTIVATED Enter or a double click on an item.
// Windows also sends wxEVT_TREE_SEL_CHANGING before a change; GTK does not: bind only the two
// events above.
#include <wx/treectrl.h>

#ifdef __WXGTK__
#include <wx/dataview.h>
#endif

namespace vellumark {

inline constexpr long REPORT_TREE_STYLE = wxTR_HIDE_ROOT | wxTR_HAS_BUTTONS | wxTR_SINGLE;

#ifdef __WXGTK__

class ReportTree : public wxDataViewCtrl {
 public:
  ReportTree(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = REPORT_TREE_STYLE,
             const wxString& name = wxASCII_STR(wxTreeCtrlNameStr));

  /// The window name; the column header, hidden but still met by a screen reader, gets it too.
  void SetName(const wxString& name) override;

  // Items.
  wxTreeItemId AddRoot(const wxString& text);
  wxTreeItemId GetRootItem() const;
  /// Appends a child of `parent`, which must be the root, and returns its id.
  wxTreeItemId AppendItem(const wxTreeItemId& parent, const wxString& text);
  /// Removes every child of `item` (of the root: every item); the root stays.
  void DeleteChildren(const wxTreeItemId& item);
  wxString GetItemText(const wxTreeItemId& item) const;
  size_t GetChildrenCount(const wxTreeItemId& item, bool recursively = true) const;

  // Selection and scrolling.
  /// Selects `item` (or, with `select` false, unselects it) and makes it the keyboard's current
  /// item; sends wxEVT_TREE_SEL_CHANGED when that changed the selection.
  void SelectItem(const wxTreeItemId& item, bool select = true);
  wxTreeItemId GetSelection() const;
  bool IsSelected(const wxTreeItemId& item) const;
  void Unselect();
  void UnselectAll() override;
  void EnsureVisible(const wxTreeItemId& item);

 private:
  class Model;

  // wxDataViewCtrl's own selection calls, which send no tree event: the tree's are above.
  using wxDataViewCtrl::Select;
  using wxDataViewCtrl::Unselect;

  bool is_item(const wxTreeItemId& item) const;
  void set_cursor(const wxTreeItemId& item);
  void ensure_cursor();
  void send_selection_changed(wxTreeItemId old_item);
  void on_selection_changed(wxDataViewEvent& event);
  void on_activated(wxDataViewEvent& event);

  Model* model_ = nullptr;        // owned through wxWidgets' reference count
  wxTreeItemId selected_;         // the item the last selection event reported
  bool quiet_ = false;            // the program is changing the view: no selection news
};

#else

class ReportTree : public wxTreeCtrl {
 public:
  ReportTree(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = REPORT_TREE_STYLE,
             const wxString& name = wxASCII_STR(wxTreeCtrlNameStr))
      : wxTreeCtrl(parent, id, pos, size, (style | wxTR_HIDE_ROOT) & ~wxTR_MULTIPLE,
                   wxDefaultValidator, name) {}
};

#endif

}  // namespace vellumark
