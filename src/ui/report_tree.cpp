#include "ui/report_tree.h"

#ifdef __WXGTK__

#include <gtk/gtk.h>

#include <memory>
#include <vector>

namespace vellumark {

// The items, as the data view reads them: the root's children, all leaves. The id of an item is
// the address of its node; the root's id is the address of the root's node, which the view never
// sees (to the view the root is the invisible top, wxDataViewItem()).
class ReportTree::Model : public wxDataViewModel {
 public:
  struct Node {
    wxString text;
  };

  Node root;
  bool has_root = false;
  std::vector<std::unique_ptr<Node>> items;

  wxTreeItemId root_id() { return wxTreeItemId(&root); }

  static wxDataViewItem view_item(const wxTreeItemId& item) { return wxDataViewItem(item.GetID()); }

  // The position of `item` among the items, or -1 for anything else (the root, a deleted item).
  int index_of(const wxTreeItemId& item) const {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].get() == item.GetID()) return static_cast<int>(i);
    return -1;
  }

  // A flat model makes the view a table to a screen reader. A tree table would be announced by
  // its item alone: Orca does not say a tree table's name when the focus enters it.
  bool IsListModel() const override { return true; }

  unsigned GetColumnCount() const override { return 1; }
  wxString GetColumnType(unsigned) const override { return "string"; }
  void GetValue(wxVariant& value, const wxDataViewItem& item, unsigned) const override {
    value = static_cast<const Node*>(item.GetID())->text;
  }
  bool SetValue(const wxVariant&, const wxDataViewItem&, unsigned) override { return false; }
  wxDataViewItem GetParent(const wxDataViewItem&) const override { return wxDataViewItem(); }
  bool IsContainer(const wxDataViewItem& item) const override { return !item.IsOk(); }
  unsigned GetChildren(const wxDataViewItem& item, wxDataViewItemArray& children) const override {
    if (item.IsOk()) return 0;
    for (const auto& node : items) children.Add(wxDataViewItem(node.get()));
    return static_cast<unsigned>(items.size());
  }
};

ReportTree::ReportTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       long, const wxString& name)
    : wxDataViewCtrl(parent, id, pos, size, wxDV_SINGLE | wxDV_NO_HEADER, wxDefaultValidator,
                     name),
      model_(new Model) {
  // Scroll bars drawn beside the rows, not only while the mouse pointer moves over the tree.
  if (GTK_IS_SCROLLED_WINDOW(GetHandle()))
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(GetHandle()), FALSE);
  AssociateModel(model_);
  model_->DecRef();  // the control holds the only reference
  AppendTextColumn(name, 0);
  Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, &ReportTree::on_selection_changed, this);
  Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &ReportTree::on_activated, this);
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    ensure_cursor();
    event.Skip();
  });
}

void ReportTree::SetName(const wxString& name) {
  wxDataViewCtrl::SetName(name);
  GetColumn(0)->SetTitle(name);
}

wxTreeItemId ReportTree::AddRoot(const wxString& text) {
  wxCHECK_MSG(!model_->has_root, wxTreeItemId(), "the tree has a root already");
  model_->has_root = true;
  model_->root.text = text;
  return model_->root_id();
}

wxTreeItemId ReportTree::GetRootItem() const {
  return model_->has_root ? model_->root_id() : wxTreeItemId();
}

bool ReportTree::is_item(const wxTreeItemId& item) const {
  return item.IsOk() && model_->index_of(item) >= 0;
}

wxTreeItemId ReportTree::AppendItem(const wxTreeItemId& parent, const wxString& text) {
  wxCHECK_MSG(model_->has_root && parent == model_->root_id(), wxTreeItemId(),
              "items are appended to the root");
  model_->items.push_back(std::make_unique<Model::Node>(Model::Node{text}));
  const wxTreeItemId item(model_->items.back().get());
  model_->ItemAdded(wxDataViewItem(), Model::view_item(item));
  ensure_cursor();
  return item;
}

void ReportTree::DeleteChildren(const wxTreeItemId& item) {
  if (!model_->has_root || item != model_->root_id()) return;  // items have no children
  // The nodes live until the view has forgotten them: it may still read them while it does.
  std::vector<std::unique_ptr<Model::Node>> gone;
  gone.swap(model_->items);
  wxDataViewItemArray deleted;
  for (const auto& node : gone) deleted.Add(wxDataViewItem(node.get()));
  quiet_ = true;
  model_->ItemsDeleted(wxDataViewItem(), deleted);
  quiet_ = false;
  selected_ = wxTreeItemId();
}

wxString ReportTree::GetItemText(const wxTreeItemId& item) const {
  if (model_->has_root && item == model_->root_id()) return model_->root.text;
  return is_item(item) ? static_cast<const Model::Node*>(item.GetID())->text : wxString();
}

size_t ReportTree::GetChildrenCount(const wxTreeItemId& item, bool) const {
  return model_->has_root && item == model_->root_id() ? model_->items.size() : 0;
}

void ReportTree::SelectItem(const wxTreeItemId& item, bool select) {
  wxCHECK_RET(is_item(item), "no such item in the tree");
  if (IsSelected(item) == select) return;
  const wxTreeItemId before = GetSelection();
  if (select) {
    set_cursor(item);  // in a single-selection view the cursor's row is the selected one
  } else {
    quiet_ = true;
    wxDataViewCtrl::Unselect(Model::view_item(item));
    quiet_ = false;
  }
  // GTK reports no selection change made by the program; wxTreeCtrl does.
  send_selection_changed(before);
}

wxTreeItemId ReportTree::GetSelection() const {
  return wxTreeItemId(wxDataViewCtrl::GetSelection().GetID());
}

bool ReportTree::IsSelected(const wxTreeItemId& item) const {
  return is_item(item) && wxDataViewCtrl::IsSelected(Model::view_item(item));
}

void ReportTree::Unselect() { UnselectAll(); }

void ReportTree::UnselectAll() {
  quiet_ = true;
  wxDataViewCtrl::UnselectAll();
  quiet_ = false;
  selected_ = wxTreeItemId();
}

void ReportTree::EnsureVisible(const wxTreeItemId& item) {
  wxCHECK_RET(is_item(item), "no such item in the tree");
  wxDataViewCtrl::EnsureVisible(Model::view_item(item));
}

void ReportTree::set_cursor(const wxTreeItemId& item) {
  GtkTreePath* path = gtk_tree_path_new_from_indices(model_->index_of(item), -1);
  quiet_ = true;
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(GtkGetTreeView()), path, nullptr, FALSE);
  quiet_ = false;
  gtk_tree_path_free(path);
}

void ReportTree::ensure_cursor() {
  // A GtkTreeView without a cursor selects its first row when it gets the focus; a tree control
  // only shows where the focus is. A cursor on the first item, without selecting it, keeps the
  // selection the program's.
  GtkTreeView* view = GTK_TREE_VIEW(GtkGetTreeView());
  GtkTreePath* cursor = nullptr;
  gtk_tree_view_get_cursor(view, &cursor, nullptr);
  if (cursor) {
    gtk_tree_path_free(cursor);
    return;
  }
  if (model_->items.empty()) return;
  const wxTreeItemId selected = GetSelection();
  set_cursor(wxTreeItemId(model_->items.front().get()));
  quiet_ = true;
  wxDataViewCtrl::UnselectAll();
  if (selected.IsOk()) wxDataViewCtrl::Select(Model::view_item(selected));
  quiet_ = false;
}

void ReportTree::send_selection_changed(wxTreeItemId old_item) {
  selected_ = GetSelection();
  wxTreeEvent event(wxEVT_TREE_SEL_CHANGED, GetId());
  event.SetEventObject(this);
  event.SetItem(selected_);
  event.SetOldItem(old_item);
  HandleWindowEvent(event);
}

void ReportTree::on_selection_changed(wxDataViewEvent& event) {
  event.Skip();
  if (quiet_ || GetSelection() == selected_) return;
  send_selection_changed(selected_);
}

void ReportTree::on_activated(wxDataViewEvent& event) {
  event.Skip();
  const wxTreeItemId item(event.GetItem().GetID());
  if (!is_item(item)) return;
  wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, GetId());
  activated.SetEventObject(this);
  activated.SetItem(item);
  HandleWindowEvent(activated);
}

}  // namespace vellumark

#endif
