// Accessible names, notes, the dialog role and focus on GTK, through ATK.
//
// What a screen reader hears on GTK is what ATK answers for each widget: its name, description,
// role and the relations between labels and controls. The toolkit window name (SetName) is not
// among them, so everything here works on the ATK objects of the widgets and on GTK's signals.
#include "ui/accessibility.h"

#include <wx/menu.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <gtk/gtk.h>

#include <memory>
#include <unordered_set>
#include <vector>

namespace vellumark {

namespace {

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

bool is_panel_note(wxWindow* text) {
  GtkWidget* label = text->GetHandle();
  return label && g_object_get_data(G_OBJECT(label), PANEL_NOTE_KEY);
}

bool is_static_text(wxWindow* window) { return wxDynamicCast(window, wxStaticText) != nullptr; }

// Controls that show no text of their own take their caption from a static text before them.
bool takes_caption(wxWindow* control) {
  return wxDynamicCast(control, wxControl) && !is_static_text(control) &&
         control->GetLabel().empty();
}

// The static texts right before `control`: the last one is its caption when it ends in ":" and
// the control shows no text of its own, whether or not it was given a name (a named caption is
// still described by its name); the others are read as content. A note that labels its panel
// keeps doing so. A caption related to nothing would be read with every panel around it, far
// from the control it names.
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
    const bool caption = last && takes_caption(control) && !is_panel_note(text) &&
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

bool is_editable_combo(GtkWidget* widget) {
  return GTK_IS_COMBO_BOX(widget) && gtk_combo_box_get_has_entry(GTK_COMBO_BOX(widget));
}

void keep_one_tab_stop(GtkWidget* combo) {
  if (is_editable_combo(combo))
    gtk_container_forall(GTK_CONTAINER(combo), no_button_tab_stops, nullptr);
}

// The key whose press the toolkit is handling now, or 0 when no key press is.
guint key_being_handled() {
  GdkEvent* current = gtk_get_current_event();
  if (!current) return 0;
  const guint key = current->type == GDK_KEY_PRESS ? current->key.keyval : 0;
  gdk_event_free(current);
  return key;
}

// wxWidgets moves the focus between the option buttons of a radio box on an arrow key without
// choosing the option reached, which the screen reader then calls "not selected": in a radio
// group an arrow chooses as it moves, on every platform. The option is chosen while the focus
// arrives, so that the screen reader hears it selected at once.
gboolean choose_on_arrow(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  GObject* object = static_cast<GObject*>(g_value_get_object(&params[0]));
  if (!GTK_IS_RADIO_BUTTON(object)) return TRUE;
  switch (key_being_handled()) {
    case GDK_KEY_Up: case GDK_KEY_Down: case GDK_KEY_Left: case GDK_KEY_Right:
    case GDK_KEY_KP_Up: case GDK_KEY_KP_Down: case GDK_KEY_KP_Left: case GDK_KEY_KP_Right:
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(object), TRUE);
      break;
    default:
      break;
  }
  return TRUE;  // stays installed
}

// A screen reader says a panel's role after its name: a panel named "Categories panel" would be
// heard as "Categories panel panel". What it is told leaves that last word out.
wxString heard_name(GtkWidget* widget, const wxString& name) {
  const wxString word = " panel";
  if (atk_object_get_role(gtk_widget_get_accessible(widget)) != ATK_ROLE_PANEL ||
      !name.Lower().EndsWith(word) || name.length() == word.length())
    return name;
  return name.Left(name.length() - word.length());
}

void name_control(wxWindow* control, const wxString& name) {
  GtkWidget* top = control->GetHandle();
  if (!top) return;
  keep_one_tab_stop(top);
  const wxString heard = heard_name(top, name);
  const wxScopedCharBuffer utf8 = heard.utf8_str();
  AtkNaming naming{utf8.data(), {}, wxDynamicCast(control, wxRadioBox) != nullptr, {}};
  if (control->IsTopLevel()) {
    // The client area inside is no part of what the window is called.
    name_accessible(gtk_widget_get_accessible(top), naming);
    return;
  }
  for (wxWindow* child : control->GetChildren())
    if (child->GetHandle()) naming.foreign.insert(child->GetHandle());
  // The field of an editable combo box is what a screen reader announces, as an "editable combo
  // box", and by the name. The box around it is said before it when the focus comes from
  // elsewhere, as the field's surroundings: named too, it would say the same words twice. So the
  // box has an empty name (not none: GTK would call it by its chosen item).
  const bool editable_combo = is_editable_combo(top);
  if (editable_combo) atk_object_set_name(gtk_widget_get_accessible(top), "");
  name_widget(top, naming, !editable_combo);
  GtkWidget* connect = control->GetConnectWidget();
  if (connect && connect != top) name_accessible(gtk_widget_get_accessible(connect), naming);
  // Heard by this name, not by the static text that wxWidgets relates to it: the control is
  // labelled by itself. A screen reader finds no other label and speaks the name; a relation
  // naming nobody would not do, as GTK reads the first target of a labelled-by relation
  // unchecked (for a keyboard shortcut) and crashes on an empty one.
  for (AtkObject* accessible : naming.named)
    set_relation(accessible, ATK_RELATION_LABELLED_BY, accessible);
  // A radio box is heard by the question its frame shows and by its name: the frame's text
  // labels the box. Related to nothing, the text would be read with the box and again with
  // every panel around it.
  if (naming.keep_option_names && GTK_IS_FRAME(top))
    if (GtkWidget* question = gtk_frame_get_label_widget(GTK_FRAME(top))) {
      AtkObject* box = gtk_widget_get_accessible(top);
      AtkObject* text = gtk_widget_get_accessible(question);
      set_relation(text, ATK_RELATION_LABEL_FOR, box);
      set_relation(box, ATK_RELATION_LABELLED_BY, text);
    }
  relate_texts_before(control, gtk_widget_get_accessible(connect ? connect : top));
}

// A static text keeps its content as what is heard; the name describes it.
void name_note(wxWindow* text, const wxString& name) {
  GtkWidget* label = text->GetHandle();
  if (!label) return;
  atk_object_set_description(gtk_widget_get_accessible(label), name.utf8_str());
  free_text(text);
}

void name_atk_objects(wxWindow* control, const wxString& name) {
  if (is_static_text(control))
    name_note(control, name);
  else
    name_control(control, name);
}

}  // namespace

void apply_accessible_name(wxWindow* control, const wxString& name) {
  control->SetName(name);
  name_atk_objects(control, name);
}

void read_note_with_its_panel(wxWindow* note) {
  GtkWidget* label = note->GetHandle();
  wxWindow* panel = note->GetParent();
  if (!label || !panel || !panel->GetHandle()) return;
  g_object_set_data(G_OBJECT(label), PANEL_NOTE_KEY, GINT_TO_POINTER(1));
  AtkObject* text = gtk_widget_get_accessible(label);
  AtkObject* holder = gtk_widget_get_accessible(panel->GetHandle());
  set_relation(text, ATK_RELATION_LABEL_FOR, holder);
  set_relation(holder, ATK_RELATION_LABELLED_BY, text);
}

void read_note_with_control(wxWindow* note, wxWindow* control) {
  GtkWidget* label = note->GetHandle();
  if (!label || !GTK_IS_LABEL(label)) return;
  g_object_set_data(G_OBJECT(label), PANEL_NOTE_KEY, GINT_TO_POINTER(1));  // kept related
  AtkObject* text = gtk_widget_get_accessible(label);
  const gchar* said = gtk_label_get_text(GTK_LABEL(label));
  // The control's widget and the one inside it that takes the focus (a multi-line field's text
  // view), as they are named.
  for (GtkWidget* widget : {control->GetHandle(), control->GetConnectWidget()}) {
    if (!widget) continue;
    AtkObject* described = gtk_widget_get_accessible(widget);
    atk_object_set_description(described, said);
    set_relation(described, ATK_RELATION_DESCRIBED_BY, text);
    set_relation(text, ATK_RELATION_DESCRIPTION_FOR, described);
  }
}

namespace {

void select_first_item(GtkWidget* menu, gpointer) {
  gtk_menu_shell_select_first(GTK_MENU_SHELL(menu), FALSE);
}

}  // namespace

void select_first_item_when_shown(wxMenu* menu) {
  if (menu->m_menu) g_signal_connect(menu->m_menu, "show", G_CALLBACK(select_first_item), nullptr);
}

void mark_as_dialog(wxTopLevelWindow* window) {
  if (!window || !window->GetHandle()) return;
  AtkObject* accessible = gtk_widget_get_accessible(window->GetHandle());
  if (atk_object_get_role(accessible) == ATK_ROLE_FRAME)
    atk_object_set_role(accessible, ATK_ROLE_DIALOG);
}

namespace {

// Selects the whole text of `entry` with the caret kept at the end of the text where it stands
// (the selection grows from the other end towards it; a caret inside the text goes to the end):
// a caret that moves as the focus arrives makes Orca take the field in silently, and the focus
// is then never told.
void select_all_keeping_caret(GtkEditable* entry) {
  const gint caret = gtk_editable_get_position(entry);
  if (caret == 0)
    gtk_editable_select_region(entry, -1, 0);
  else
    gtk_editable_select_region(entry, 0, -1);
}

// The window a dialog or page opens in (select_on_opening), until the focus arrives in it;
// cleared by GLib when the widget goes.
GtkWidget* opening = nullptr;

void expect_opening(GtkWidget* widget) {
  if (opening)
    g_object_remove_weak_pointer(G_OBJECT(opening), reinterpret_cast<gpointer*>(&opening));
  opening = widget;
  if (opening) g_object_add_weak_pointer(G_OBJECT(opening), reinterpret_cast<gpointer*>(&opening));
}

// A single-line field reached with Tab selects its text, as GTK and Windows do by default, so
// that typing replaces it; so does the field a dialog or page opens on. It is selected while the
// focus arrives, before the screen reader can ask what the field holds: Orca then says the name,
// the role and the value with its selection at once. Selected any later, the selection would be
// news of its own, and the value heard a second time whenever Orca had read the field before the
// selection came. A click or a command that focuses the field keeps the caret where it is.
gboolean select_on_tab(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  GObject* object = static_cast<GObject*>(g_value_get_object(&params[0]));
  // The wait for an opening ends where the focus arrives in the window that opens.
  GtkWidget* widget = GTK_WIDGET(object);
  const bool opened = opening && (widget == opening || gtk_widget_is_ancestor(widget, opening));
  if (opened) expect_opening(nullptr);
  if (!GTK_IS_ENTRY(object)) return TRUE;
  const guint key = key_being_handled();
  const bool by_tab = key == GDK_KEY_Tab || key == GDK_KEY_ISO_Left_Tab || key == GDK_KEY_KP_Tab;
  if (by_tab || opened) select_all_keeping_caret(GTK_EDITABLE(object));
  return TRUE;
}

// The single-line entry of `control` that takes its focus, or nullptr.
GtkWidget* field_entry(wxWindow* control) {
  GtkWidget* widget = control->GetHandle();
  if (widget && is_editable_combo(widget)) widget = gtk_bin_get_child(GTK_BIN(widget));
  return widget && GTK_IS_ENTRY(widget) ? widget : nullptr;
}

}  // namespace

void speak_field_names_on_focus() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (GtkSettings* settings = gtk_settings_get_default())
    g_object_set(settings, "gtk-entry-select-on-focus", FALSE, nullptr);
  const guint focus_in = g_signal_lookup("focus-in-event", GTK_TYPE_WIDGET);
  g_signal_add_emission_hook(focus_in, 0, select_on_tab, nullptr, nullptr);
  g_signal_add_emission_hook(focus_in, 0, choose_on_arrow, nullptr, nullptr);
}

void select_on_opening(wxWindow* window) { expect_opening(window->GetHandle()); }

void focus_on_opening(wxWindow* control) {
  GtkWidget* entry = field_entry(control);
  if (entry && gtk_widget_has_focus(entry)) {
    // The focus is there already, and no news of it is coming.
    select_all_keeping_caret(GTK_EDITABLE(entry));
    return;
  }
  select_on_opening(control);
  control->SetFocus();
}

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

// Whether the program asked for `widget` to take the focus (SetFocus on the control it belongs
// to, which wxWidgets keeps as the focus to come), rather than the toolkit itself: as it shows
// a window, GTK gives its first control in the order of where the controls lie then, and
// before the window is laid out that may be any of them.
bool asked_by_program(GtkWidget* widget) {
  wxWindow* asked = wxWindow::FindFocus();
  if (!asked) return false;
  for (GtkWidget* own : {asked->GetHandle(), asked->GetConnectWidget()})
    if (own && (own == widget || gtk_widget_is_ancestor(widget, own))) return true;
  return false;
}

void refuse_focus(GtkWindow* window, GtkWidget* widget, gpointer data) {
  if (!widget) return;
  if (asked_by_program(widget)) static_cast<HeldFocus*>(data)->ask(widget);
  g_signal_stop_emission_by_name(window, "set-focus");
}

}  // namespace

void take_close_requests_while_disabled(wxTopLevelWindow* window) {
  static gulong hook = 0;
  if (!hook)
    hook = g_signal_add_emission_hook(g_signal_lookup("delete-event", GTK_TYPE_WIDGET), 0,
                                      on_delete_event, nullptr, nullptr);
  std::erase_if(closable_while_disabled, [](const auto& known) { return !known; });
  closable_while_disabled.emplace_back(window);
}

void focus_once_active(wxTopLevelWindow* window, std::function<void()> focus) {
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
  window->CallAfter([focus = std::move(focus)] { focus(); });
}

}  // namespace vellumark
