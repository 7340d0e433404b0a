#include "ui/accessibility.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/cshelp.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/text.h"
#include "ui/report_list.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace vellumark {

namespace {

#ifdef __WXGTK__

// ---- Names of the ATK objects ----

struct AtkNaming {
  const char* name;
  // Widgets of child windows: they belong to other controls, which carry their own names.
  std::unordered_set<GtkWidget*> foreign;
  // The option buttons of a radio box are heard by their own texts; under the box's name a
  // screen-reader user could not tell them apart.
  bool keep_option_names = false;
  // Every accessible that got the name, for the relations that make it the one heard.
  std::vector<AtkObject*> named;
};

void name_inner_widgets(GtkWidget* widget, gpointer data);

void name_accessible(AtkObject* accessible, AtkNaming& naming) {
  atk_object_set_name(accessible, naming.name);
  naming.named.push_back(accessible);
}

void name_widget(GtkWidget* widget, AtkNaming& naming, bool always) {
  if (always || gtk_widget_get_can_focus(widget))
    name_accessible(gtk_widget_get_accessible(widget), naming);
  // gtk_container_forall also reaches internal children (the button inside a choice), which
  // gtk_container_get_children does not list.
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), name_inner_widgets, &naming);
}

void name_inner_widgets(GtkWidget* widget, gpointer data) {
  auto& naming = *static_cast<AtkNaming*>(data);
  if (naming.foreign.count(widget)) return;
  if (naming.keep_option_names && GTK_IS_RADIO_BUTTON(widget)) return;
  name_widget(widget, naming, false);
}

// ---- Relations between static texts and controls ----

void drop_relations(AtkObject* accessible, AtkRelationType type) {
  AtkRelationSet* set = atk_object_ref_relation_set(accessible);
  while (AtkRelation* old = atk_relation_set_get_relation_by_type(set, type))
    atk_relation_set_remove(set, old);
  g_object_unref(set);
}

// Replaces the relations of `type` of `accessible` by one naming `target`. ATK keeps the set;
// GTK adds its own relation of a type only while the set holds none of that type, so the one
// given here stays.
void set_relation(AtkObject* accessible, AtkRelationType type, AtkObject* target) {
  drop_relations(accessible, type);
  AtkRelationSet* set = atk_object_ref_relation_set(accessible);
  AtkRelation* relation = atk_relation_new(&target, 1, type);
  atk_relation_set_add(set, relation);
  g_object_unref(relation);
  g_object_unref(set);
}

constexpr const char* FREE_TEXT_KEY = "vellumark-free-text";
constexpr const char* NOTE_KEY = "vellumark-note";
constexpr const char* PANEL_NOTE_KEY = "vellumark-panel-note";

void keep_free(GObject* label, GParamSpec*, gpointer) {
  if (gtk_label_get_mnemonic_widget(GTK_LABEL(label)))
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), nullptr);
}

// A static text that labels nothing: wxWidgets makes it the mnemonic label of the next control
// whenever it lays out the focus order again (at idle time, after windows were added), so the
// label is freed each time that happens, before anything can ask for its relations.
void free_text(wxWindow* text) {
  GtkWidget* label = text->GetHandle();
  if (!label || !GTK_IS_LABEL(label)) return;
  if (!g_object_get_data(G_OBJECT(label), FREE_TEXT_KEY)) {
    g_object_set_data(G_OBJECT(label), FREE_TEXT_KEY, GINT_TO_POINTER(1));
    g_signal_connect(label, "notify::mnemonic-widget", G_CALLBACK(keep_free), nullptr);
  }
  keep_free(G_OBJECT(label), nullptr, nullptr);
  // A panel's note keeps labelling its panel.
  if (!g_object_get_data(G_OBJECT(label), PANEL_NOTE_KEY))
    drop_relations(gtk_widget_get_accessible(label), ATK_RELATION_LABEL_FOR);
}

bool is_note(wxWindow* text) {
  GtkWidget* label = text->GetHandle();
  return label && g_object_get_data(G_OBJECT(label), NOTE_KEY);
}

bool is_static_text(wxWindow* window) { return wxDynamicCast(window, wxStaticText) != nullptr; }

// Controls that show no text of their own take their caption from a static text before them.
bool takes_caption(wxWindow* control) {
  return wxDynamicCast(control, wxControl) && !is_static_text(control) &&
         control->GetLabel().empty();
}

// The static texts right before `control`: the last one is its caption when it ends in ":" and
// the control shows no text of its own; the others, and the notes, are read as content.
void relate_texts_before(wxWindow* control, AtkObject* target) {
  wxWindow* parent = control->GetParent();
  if (!parent) return;
  const wxWindowList& siblings = parent->GetChildren();
  auto at = siblings.Find(control);
  if (!at) return;
  bool last = true;
  for (auto node = at->GetPrevious(); node && is_static_text(node->GetData());
       node = node->GetPrevious(), last = false) {
    wxWindow* text = node->GetData();
    const wxString shown = text->GetLabel();
    const bool caption = last && takes_caption(control) && !is_note(text) &&
                         shown.Strip(wxString::both).EndsWith(":");
    if (caption)
      set_relation(gtk_widget_get_accessible(text->GetHandle()), ATK_RELATION_LABEL_FOR, target);
    else
      free_text(text);
  }
}

// An editable combo box is two Tab stops on GTK, its field and its drop-down button, and a
// screen reader announces both as the same combo box. The field alone stays one: Alt+Down in it
// opens the list all the same.
void no_button_tab_stops(GtkWidget* widget, gpointer) {
  if (GTK_IS_TOGGLE_BUTTON(widget))
    gtk_widget_set_can_focus(widget, FALSE);
  else if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), no_button_tab_stops, nullptr);
}

void keep_one_tab_stop(GtkWidget* combo) {
  if (GTK_IS_COMBO_BOX(combo) && gtk_combo_box_get_has_entry(GTK_COMBO_BOX(combo)))
    gtk_container_forall(GTK_CONTAINER(combo), no_button_tab_stops, nullptr);
}

void name_control(wxWindow* control, const wxString& name) {
  GtkWidget* top = control->GetHandle();
  if (!top) return;
  keep_one_tab_stop(top);
  const wxScopedCharBuffer utf8 = name.utf8_str();
  AtkNaming naming{utf8.data(), {}, wxDynamicCast(control, wxRadioBox) != nullptr, {}};
  if (control->IsTopLevel()) {
    // The client area inside is no part of what the window is called.
    name_accessible(gtk_widget_get_accessible(top), naming);
    return;
  }
  for (wxWindow* child : control->GetChildren())
    if (child->GetHandle()) naming.foreign.insert(child->GetHandle());
  name_widget(top, naming, true);
  GtkWidget* connect = control->GetConnectWidget();
  if (connect && connect != top) name_accessible(gtk_widget_get_accessible(connect), naming);
  // Heard by this name, not by the static text that wxWidgets relates to it: the control is
  // labelled by itself. A screen reader finds no other label and speaks the name; a relation
  // naming nobody would not do, as GTK reads the first target of a labelled-by relation
  // unchecked (for a keyboard shortcut) and crashes on an empty one.
  for (AtkObject* accessible : naming.named)
    set_relation(accessible, ATK_RELATION_LABELLED_BY, accessible);
  relate_texts_before(control, gtk_widget_get_accessible(connect ? connect : top));
}

// A static text keeps its content as what is heard; the name describes it.
void name_note(wxWindow* text, const wxString& name) {
  GtkWidget* label = text->GetHandle();
  if (!label) return;
  g_object_set_data(G_OBJECT(label), NOTE_KEY, GINT_TO_POINTER(1));
  atk_object_set_description(gtk_widget_get_accessible(label), name.utf8_str());
  free_text(text);
}

void name_atk_objects(wxWindow* control, const wxString& name) {
  if (is_static_text(control))
    name_note(control, name);
  else
    name_control(control, name);
}

#endif

// The name a window without name and label gets from its kind; empty for other kinds.
// Tested in this order: a combo box is also a text entry, and on some ports a choice.
wxString name_by_kind(wxWindow* window) {
  if (dynamic_cast<ReportList*>(window) || wxDynamicCast(window, wxListCtrl)) return "List";
  if (wxDynamicCast(window, wxListBox)) return "List";
  if (wxDynamicCast(window, wxChoice) || wxDynamicCast(window, wxComboBox)) return "Options";
  if (wxDynamicCast(window, wxTextCtrl)) return "Text field";
  if (wxDynamicCast(window, wxButton)) return "Button";
  return {};
}

wxString without_ampersands(const wxString& text) {
  wxString out;
  for (wxUniChar c : text)
    if (c != '&') out += c;
  return out;
}

}  // namespace

#ifndef __WXMSW__  // Windows: accessibility_windows.cpp
void apply_accessible_name(wxWindow* control, const wxString& name) {
  control->SetName(name);
#ifdef __WXGTK__
  name_atk_objects(control, name);
#endif
}
#endif

void read_note_with_its_panel(wxWindow* note) {
#ifdef __WXGTK__
  GtkWidget* label = note->GetHandle();
  wxWindow* panel = note->GetParent();
  if (!label || !panel || !panel->GetHandle()) return;
  g_object_set_data(G_OBJECT(label), PANEL_NOTE_KEY, GINT_TO_POINTER(1));
  AtkObject* text = gtk_widget_get_accessible(label);
  AtkObject* holder = gtk_widget_get_accessible(panel->GetHandle());
  set_relation(text, ATK_RELATION_LABEL_FOR, holder);
  set_relation(holder, ATK_RELATION_LABELLED_BY, text);
#else
  (void)note;
#endif
}

#ifdef __WXGTK__
namespace {

void header_buttons_unfocusable(GtkWidget* widget, gpointer) {
  if (GTK_IS_TREE_VIEW(widget)) {
    GList* columns = gtk_tree_view_get_columns(GTK_TREE_VIEW(widget));
    // GTK lets the focus onto a header only when it can be clicked; wxWidgets makes every
    // header clickable again whenever it sets a column up, so each is kept from it for good.
    constexpr const char* KEPT_KEY = "vellumark-header-kept";
    for (GList* column = columns; column; column = column->next) {
      GObject* object = G_OBJECT(column->data);
      gtk_tree_view_column_set_clickable(GTK_TREE_VIEW_COLUMN(object), FALSE);
      if (g_object_get_data(object, KEPT_KEY)) continue;
      g_object_set_data(object, KEPT_KEY, GINT_TO_POINTER(1));
      g_signal_connect(object, "notify::clickable",
                       G_CALLBACK(+[](GObject* changed, GParamSpec*, gpointer) {
                         auto* view_column = GTK_TREE_VIEW_COLUMN(changed);
                         if (gtk_tree_view_column_get_clickable(view_column))
                           gtk_tree_view_column_set_clickable(view_column, FALSE);
                       }),
                       nullptr);
    }
    g_list_free(columns);
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), header_buttons_unfocusable, nullptr);
  }
}

void select_first_item(GtkWidget* menu, gpointer) {
  gtk_menu_shell_select_first(GTK_MENU_SHELL(menu), FALSE);
}

}  // namespace
#endif

void no_header_tab_stops(wxWindow* list) {
#ifdef __WXGTK__
  if (GtkWidget* widget = list->GetHandle()) header_buttons_unfocusable(widget, nullptr);
#else
  (void)list;
#endif
}

void select_first_item_when_shown(wxMenu* menu) {
#ifdef __WXGTK__
  if (menu->m_menu) g_signal_connect(menu->m_menu, "show", G_CALLBACK(select_first_item), nullptr);
#else
  (void)menu;
#endif
}

#ifndef __WXMSW__  // Windows: accessibility_windows.cpp
void mark_as_dialog(wxTopLevelWindow* window) {
#ifdef __WXGTK__
  if (!window || !window->GetHandle()) return;
  AtkObject* accessible = gtk_widget_get_accessible(window->GetHandle());
  if (atk_object_get_role(accessible) == ATK_ROLE_FRAME)
    atk_object_set_role(accessible, ATK_ROLE_DIALOG);
#else
  (void)window;
#endif
}
#endif

namespace {

// Sees every event of the program before its handlers do; only the showing of a dialog matters.
class DialogRoleFilter : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_SHOW)
      if (auto* dialog = wxDynamicCast(event.GetEventObject(), wxDialog)) mark_as_dialog(dialog);
    return Event_Skip;
  }
};

}  // namespace

void mark_every_dialog_as_dialog() {
  static DialogRoleFilter* filter = nullptr;
  if (filter) return;
  filter = new DialogRoleFilter;
  wxEvtHandler::AddFilter(filter);
}

#ifdef __WXGTK__
namespace {

gboolean select_all_once_heard(gpointer data) {
  GtkWidget* entry = GTK_WIDGET(data);
  // The caret stays where it is (the selection grows from the end of the text towards it): a
  // caret that moves makes Orca take the field in silently, before the focus is told.
  if (gtk_widget_has_focus(entry)) {
    GtkEditable* editable = GTK_EDITABLE(entry);
    const gint caret = gtk_editable_get_position(editable);
    if (caret == 0) gtk_editable_select_region(editable, -1, 0);
    else gtk_editable_select_region(editable, 0, -1);
  }
  g_object_unref(entry);
  return G_SOURCE_REMOVE;
}

// A single-line field reached with Tab selects its text, as GTK and Windows do by default, so
// that typing replaces it; only after the focus has been told, so that the screen reader has
// announced the field by its name first. A click or a command that focuses the field keeps the
// caret where it is.
gboolean select_on_tab(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  GObject* object = static_cast<GObject*>(g_value_get_object(&params[0]));
  if (!GTK_IS_ENTRY(object)) return TRUE;
  GdkEvent* current = gtk_get_current_event();
  bool by_tab = false;
  if (current && current->type == GDK_KEY_PRESS) {
    const guint key = current->key.keyval;
    by_tab = key == GDK_KEY_Tab || key == GDK_KEY_ISO_Left_Tab || key == GDK_KEY_KP_Tab;
  }
  if (current) gdk_event_free(current);
  if (by_tab) g_idle_add(select_all_once_heard, g_object_ref(object));
  return TRUE;
}

}  // namespace
#endif

#ifndef __WXMSW__  // Windows: accessibility_windows.cpp
void speak_field_names_on_focus() {
#ifdef __WXGTK__
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (GtkSettings* settings = gtk_settings_get_default())
    g_object_set(settings, "gtk-entry-select-on-focus", FALSE, nullptr);
  g_signal_add_emission_hook(g_signal_lookup("focus-in-event", GTK_TYPE_WIDGET), 0, select_on_tab,
                             nullptr, nullptr);
#endif
}
#endif

#ifdef __WXGTK__
namespace {

// The windows that take close requests while disabled.
std::vector<wxWeakRef<wxTopLevelWindow>> closable_while_disabled;

// Runs before the toolkit's own handler of every close request ("delete-event") of the
// program. That handler drops the request of a disabled window, so this one hands it on, once
// the event is over. A modal dialog holds GTK's grab, which keeps its owner's close requests
// from being emitted at all: while one shows, nothing comes here.
gboolean on_delete_event(GSignalInvocationHint*, guint n_params, const GValue* params, gpointer) {
  if (n_params < 1) return TRUE;
  const auto* widget = static_cast<GtkWidget*>(g_value_get_object(&params[0]));
  for (const auto& window : closable_while_disabled) {
    if (!window || window->GetHandle() != widget || window->IsEnabled() || window->IsBeingDeleted())
      continue;
    window->CallAfter([window = wxWeakRef<wxTopLevelWindow>(window)] {
      if (window && !window->IsBeingDeleted()) window->Close();
    });
  }
  return TRUE;  // stays installed
}

// A window held from focusing its controls until it is active (see focus_once_active), and the
// control last asked to take the focus meanwhile.
struct HeldFocus {
  std::function<void()> focus;
  gulong refusing = 0;
  GtkWidget* asked = nullptr;  // cleared by GLib when the widget goes

  void ask(GtkWidget* widget) {
    if (asked) g_object_remove_weak_pointer(G_OBJECT(asked), reinterpret_cast<gpointer*>(&asked));
    asked = widget;
    if (asked) g_object_add_weak_pointer(G_OBJECT(asked), reinterpret_cast<gpointer*>(&asked));
  }
};

void refuse_focus(GtkWindow* window, GtkWidget* widget, gpointer data) {
  if (!widget) return;
  static_cast<HeldFocus*>(data)->ask(widget);
  g_signal_stop_emission_by_name(window, "set-focus");
}

}  // namespace
#endif

void take_close_requests_while_disabled(wxTopLevelWindow* window) {
#ifdef __WXGTK__
  static gulong hook = 0;
  if (!hook)
    hook = g_signal_add_emission_hook(g_signal_lookup("delete-event", GTK_TYPE_WIDGET), 0,
                                      on_delete_event, nullptr, nullptr);
  std::erase_if(closable_while_disabled, [](const auto& known) { return !known; });
  closable_while_disabled.emplace_back(window);
#else
  (void)window;
#endif
}

void focus_once_active(wxTopLevelWindow* window, std::function<void()> focus) {
#ifdef __WXGTK__
  GtkWidget* widget = window->GetHandle();
  if (widget && GTK_IS_WINDOW(widget) && !gtk_window_has_toplevel_focus(GTK_WINDOW(widget))) {
    auto held = std::make_shared<HeldFocus>();
    held->focus = std::move(focus);
    held->refusing = g_signal_connect(widget, "set-focus", G_CALLBACK(refuse_focus), held.get());
    window->Bind(wxEVT_ACTIVATE, [window, widget, held](wxActivateEvent& event) {
      event.Skip();
      if (!event.GetActive() || !held->focus) return;
      // Once the activation has been handled, and so told. A control a command asked to focus
      // meanwhile gets the focus after `focus` has run, as it would have without the wait.
      window->CallAfter([widget, held] {
        if (!held->refusing) return;
        g_signal_handler_disconnect(widget, held->refusing);
        held->refusing = 0;
        const auto run = std::move(held->focus);
        held->focus = nullptr;
        if (run) run();
        if (GtkWidget* asked = held->asked) {
          held->ask(nullptr);
          gtk_widget_grab_focus(asked);
        }
      });
    });
    return;
  }
#endif
  window->CallAfter([focus = std::move(focus)] { focus(); });
}

void apply_help(wxWindow* control, const wxString& help_text) {
  // Without a help provider wxWidgets drops help texts silently.
  if (!wxHelpProvider::Get()) wxHelpProvider::Set(new wxSimpleHelpProvider);
  control->SetHelpText(help_text);
  if (control->GetToolTipText().empty()) control->SetToolTip(help_text);
}

wxString announce_selection(const ReportList* list_control) {
  const long row = list_control->GetFirstSelected();
  if (row < 0) return "No item selected.";
  wxString sentence;
  for (int column = 0; column < list_control->column_count(); ++column) {
    const wxString text = list_control->GetItemText(row, column);
    if (text.empty()) continue;
    if (!sentence.empty()) sentence += ". ";
    sentence += text;
  }
  return sentence.empty() ? wxString("Item selected.") : sentence + ".";
}

void focus_first_child(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (child->AcceptsFocus() && child->IsShownOnScreen() && child->IsEnabled()) {
      child->SetFocus();
      return;
    }
  }
}

void ensure_accessible_names(wxWindow* window) {
  // Copy the list first: naming never adds or removes children, but a failure half-way through
  // must not leave an iterator into a list that changed.
  const std::vector<wxWindow*> children(window->GetChildren().begin(),
                                        window->GetChildren().end());
  for (wxWindow* child : children) {
    try {
      if (child->GetName().empty()) {
        const std::string label = trim(child->GetLabel().utf8_string());
        wxString name = label.empty() ? name_by_kind(child)
                                      : without_ampersands(wxString::FromUTF8(label));
        if (!name.empty()) apply_accessible_name(child, name);
      }
      ensure_accessible_names(child);
    } catch (...) {
      // One broken control, whatever it throws, must not leave the rest of the dialog unnamed.
    }
  }
}

}  // namespace vellumark
