#include "ui/accessibility.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui_harness.h"
#include "ui/report_list.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace vellumark {
namespace {

using testing::accessible_name;
using testing::pump_events;

class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Accessibility test");
    panel = new wxPanel(frame);
  }
  void TearDown() override {
    frame->Destroy();
    pump_events();
  }
  ReportList* three_column_list() {
    auto* list = new ReportList(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxLC_REPORT | wxLC_SINGLE_SEL);
    for (const char* title : {"Name", "Value", "Visibility"}) list->AppendColumn(title);
    return list;
  }
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
};

// The names a screen reader hears, for every control kind whose focus sits on an inner widget.
TEST_F(AccessibilityTest, SetNameReachesTheWidgetThatTakesTheFocus) {
  std::vector<wxWindow*> controls = {
      new wxTextCtrl(panel, wxID_ANY),
      new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE),
      new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                   std::vector<wxString>{"a", "b"}.size(),
                   std::vector<wxString>{"a", "b"}.data()),
      new wxComboBox(panel, wxID_ANY),
      new wxListBox(panel, wxID_ANY),
      new wxCheckListBox(panel, wxID_ANY),
      new wxSpinCtrl(panel, wxID_ANY),
      new wxCheckBox(panel, wxID_ANY, "Box"),
      new wxButton(panel, wxID_ANY, "Press"),
      three_column_list(),
  };
  auto name_of = [](size_t i) { return wxString::FromUTF8("Control " + std::to_string(i) + " é"); };
  for (size_t i = 0; i < controls.size(); ++i) {
    wxWindow* returned = set_name(controls[i], name_of(i));
    EXPECT_EQ(returned, controls[i]);
    EXPECT_EQ(controls[i]->GetName(), name_of(i));
  }
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  for (wxWindow* control : controls) sizer->Add(control);
  panel->SetSizer(sizer);
  testing::show_active(frame);
  EXPECT_TRUE(testing::all_focusable_widgets_named(panel));
  EXPECT_EQ(accessible_name(controls[1]), name_of(1));

  // A later label change or selection leaves the name as it was set.
  static_cast<wxChoice*>(controls[2])->SetSelection(1);
  static_cast<wxButton*>(controls[8])->SetLabel("Other");
  EXPECT_TRUE(testing::all_focusable_widgets_named(panel));
  EXPECT_EQ(accessible_name(controls[8]), name_of(8));
}

TEST_F(AccessibilityTest, NamingAContainerLeavesItsChildrenTheirNames) {
  auto* inner = new wxPanel(panel);
  auto* field = set_name(new wxTextCtrl(inner, wxID_ANY), "Inner field");
  set_name(inner, "Group");
  EXPECT_EQ(accessible_name(field), "Inner field");
  EXPECT_EQ(field->GetName(), "Inner field");
}

#ifdef __WXGTK__

void collect_option_names(GtkWidget* widget, gpointer data) {
  auto& names = *static_cast<std::vector<std::string>*>(data);
  if (GTK_IS_RADIO_BUTTON(widget)) {
    const char* name = atk_object_get_name(gtk_widget_get_accessible(widget));
    names.emplace_back(name ? name : "");
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), collect_option_names, data);
  }
}

// What a screen reader hears for the option buttons of a radio box, sorted (GTK's layout
// lists them in its own order).
std::vector<std::string> option_names(wxRadioBox* box) {
  std::vector<std::string> names;
  collect_option_names(box->GetHandle(), &names);
  std::sort(names.begin(), names.end());
  return names;
}

// Tab from a named editable combo box goes to the next control, not to its drop-down button
// (heard as the combo box a second time); a choice, whose button is all there is, stays a stop.
TEST_F(AccessibilityTest, AnEditableComboBoxIsOneTabStop) {
  const std::vector<wxString> items = {"a", "b"};
  auto* before = set_name(new wxButton(panel, wxID_ANY, "Before"), "Before");
  auto* combo = set_name(new wxComboBox(panel, wxID_ANY, "a", wxDefaultPosition, wxDefaultSize,
                                        2, items.data()),
                         "Editable");
  auto* choice = set_name(
      new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, items.data()), "Fixed");
  auto* after = set_name(new wxButton(panel, wxID_ANY, "After"), "After");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  for (wxWindow* control : std::vector<wxWindow*>{before, combo, choice, after})
    sizer->Add(control);
  panel->SetSizer(sizer);
  testing::show_active(frame);

  GtkWidget* top = frame->GetHandle();
  const auto focused = [&] { return gtk_window_get_focus(GTK_WINDOW(top)); };
  before->SetFocus();
  pump_events();
  std::vector<GtkWidget*> stops;
  for (int i = 0; i < 3; ++i) {
    gtk_widget_child_focus(top, GTK_DIR_TAB_FORWARD);
    stops.push_back(focused());
  }
  EXPECT_EQ(stops[0], combo->GetConnectWidget());
  EXPECT_TRUE(stops[1] == choice->GetHandle() ||
              gtk_widget_is_ancestor(stops[1], choice->GetHandle()));
  EXPECT_EQ(stops[2], after->GetHandle());
}

// The box is heard by its name and each option by its own text (without its mnemonic marker),
// however the box got its name; naming the box again (a later set_name) changes only the box.
TEST_F(AccessibilityTest, RadioBoxOptionsKeepTheirOwnTexts) {
  const std::vector<wxString> options = {"Everyone on this computer", "Only the current &user"};
  auto radio_box = [&] {
    return new wxRadioBox(panel, wxID_ANY, "Who may use it?", wxDefaultPosition, wxDefaultSize,
                          static_cast<int>(options.size()), options.data(), 1, wxRA_SPECIFY_ROWS);
  };
  auto* by_set_name = set_name(radio_box(), "Scope");
  set_name(by_set_name, "Installation scope");
  auto* by_label = radio_box();
  by_label->SetName("");
  ensure_accessible_names(frame);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(by_set_name);
  sizer->Add(by_label);
  panel->SetSizer(sizer);
  testing::show_active(frame);

  const std::vector<std::pair<wxRadioBox*, wxString>> boxes = {
      {by_set_name, "Installation scope"}, {by_label, "Who may use it?"}};
  for (const auto& [box, name] : boxes) {
    EXPECT_EQ(box->GetName(), name);
    EXPECT_EQ(wxString::FromUTF8(atk_object_get_name(gtk_widget_get_accessible(box->GetHandle()))),
              name);
    EXPECT_EQ(option_names(box),
              (std::vector<std::string>{"Everyone on this computer", "Only the current user"}))
        << name;
  }
  EXPECT_TRUE(testing::all_focusable_widgets_named(panel));
}

// ---- What a screen reader is told besides the names (GTK's ATK objects) ----

std::vector<AtkObject*> related(AtkObject* accessible, AtkRelationType type) {
  std::vector<AtkObject*> targets;
  AtkRelationSet* set = atk_object_ref_relation_set(accessible);
  if (AtkRelation* relation = atk_relation_set_get_relation_by_type(set, type)) {
    GPtrArray* array = atk_relation_get_target(relation);
    for (guint i = 0; i < array->len; ++i)
      targets.push_back(static_cast<AtkObject*>(g_ptr_array_index(array, i)));
  }
  g_object_unref(set);
  return targets;
}

int relation_count(wxWindow* window) {
  AtkRelationSet* set = atk_object_ref_relation_set(gtk_widget_get_accessible(window->GetHandle()));
  const int count = atk_relation_set_get_n_relations(set);
  g_object_unref(set);
  return count;
}

struct LabelCheck {
  std::string name;
  std::vector<std::string> foreign_labels;  // texts of the labels that are not the object itself
  int accessibles = 0;                      // accessibles carrying the name
};

void check_labels(GtkWidget* widget, gpointer data) {
  auto& check = *static_cast<LabelCheck*>(data);
  AtkObject* accessible = gtk_widget_get_accessible(widget);
  const char* name = atk_object_get_name(accessible);
  if (name && check.name == name) {
    ++check.accessibles;
    for (AtkObject* label : related(accessible, ATK_RELATION_LABELLED_BY))
      if (label != accessible) check.foreign_labels.emplace_back(atk_object_get_name(label));
  }
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), check_labels, data);
}

// The labels a screen reader would speak instead of the name, on any of the control's widgets
// that carry the name: Orca takes a labelled-by relation before the name and drops the object
// itself from it.
LabelCheck labels_over_name(wxWindow* control) {
  LabelCheck check{control->GetName().utf8_string(), {}, 0};
  check_labels(control->GetHandle(), &check);
  return check;
}

AtkObject* focus_accessible(wxWindow* control) {
  return gtk_widget_get_accessible(control->GetConnectWidget() ? control->GetConnectWidget()
                                                               : control->GetHandle());
}

// wxWidgets relates each control to the static text before it when it lays out the focus
// order; the control is still heard by its name, and only a caption ending in ":" before a
// control that shows no text of its own stays related to it, from the caption's side.
TEST_F(AccessibilityTest, ControlsAreHeardByTheirNamesNotByTheTextBeforeThem) {
  struct Row {
    wxWindow* control;
    bool takes_caption;
  };
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  std::vector<std::pair<wxStaticText*, Row>> rows;
  const auto add = [&](wxWindow* control, bool takes_caption) {
    auto* caption = new wxStaticText(panel, wxID_ANY,
                                     "Caption " + std::to_string(rows.size()) + ":");
    control->MoveAfterInTabOrder(caption);
    set_name(control, "Control " + std::to_string(rows.size()));
    sizer->Add(caption);
    sizer->Add(control);
    rows.push_back({caption, {control, takes_caption}});
  };
  const std::vector<wxString> items = {"a", "b"};
  add(new wxTextCtrl(panel, wxID_ANY, "typed"), true);
  add(new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE), true);
  add(new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, items.data()), true);
  add(new wxComboBox(panel, wxID_ANY, "a", wxDefaultPosition, wxDefaultSize, 2, items.data()),
      true);
  add(three_column_list(), true);
  add(new wxSpinCtrl(panel, wxID_ANY), true);
  add(new wxCheckBox(panel, wxID_ANY, "Box"), false);
  add(new wxButton(panel, wxID_ANY, "Press"), false);
  panel->SetSizer(sizer);
  testing::show_active(frame);

  for (const auto& [caption, row] : rows) {
    const LabelCheck check = labels_over_name(row.control);
    const std::string kind = wxString(row.control->GetClassInfo()->GetClassName()).utf8_string();
    EXPECT_GT(check.accessibles, 0) << kind;
    EXPECT_TRUE(check.foreign_labels.empty()) << kind << " is labelled by "
                                              << check.foreign_labels.front();
    const std::vector<AtkObject*> labelled =
        related(gtk_widget_get_accessible(caption->GetHandle()), ATK_RELATION_LABEL_FOR);
    if (row.takes_caption)
      EXPECT_EQ(labelled, std::vector<AtkObject*>{focus_accessible(row.control)}) << kind;
    else
      EXPECT_EQ(relation_count(caption), 0) << kind;
  }
}

// A named static text (a note) and an unnamed one that is no caption (a step) are heard by their
// texts with the panel around them: they are related to nothing, also after wxWidgets has laid
// out the focus order again. The note's name is its window name and its description. A caption
// keeps captioning its control when it is given a name, and is described by that name.
TEST_F(AccessibilityTest, NotesAndStepsAreReadAsContentAndNotesDescribedByTheirNames) {
  auto* note = set_name(new wxStaticText(panel, wxID_ANY, "Include the quotes."), "Value help");
  auto* name_caption = new wxStaticText(panel, wxID_ANY, "Name:");
  auto* name = set_name(new wxTextCtrl(panel, wxID_ANY), "Constant name");
  auto* step = new wxStaticText(panel, wxID_ANY, "Step 1 of 5. Tell us about it.");
  auto* folder_caption = new wxStaticText(panel, wxID_ANY, "Folder:");
  auto* folder = set_name(new wxTextCtrl(panel, wxID_ANY), "Application folder");
  auto* snippet_caption =
      set_name(new wxStaticText(panel, wxID_ANY, "Pascal code snippet:"), "Snippet label");
  const std::vector<wxString> snippets = {"One", "Two"};
  auto* snippet = set_name(
      new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, snippets.data()),
      "Pascal code snippet");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  for (wxWindow* window : std::vector<wxWindow*>{note, name_caption, name, step, folder_caption,
                                                 folder, snippet_caption, snippet})
    sizer->Add(window);
  panel->SetSizer(sizer);

  const auto check = [&](const char* when) {
    AtkObject* accessible = gtk_widget_get_accessible(note->GetHandle());
    EXPECT_STREQ(atk_object_get_name(accessible), "Include the quotes.") << when;
    EXPECT_STREQ(atk_object_get_description(accessible), "Value help") << when;
    EXPECT_EQ(note->GetName(), "Value help") << when;
    EXPECT_EQ(relation_count(note), 0) << when;
    EXPECT_EQ(relation_count(step), 0) << when;
    EXPECT_EQ(related(gtk_widget_get_accessible(name_caption->GetHandle()), ATK_RELATION_LABEL_FOR),
              std::vector<AtkObject*>{focus_accessible(name)})
        << when;
    EXPECT_EQ(related(gtk_widget_get_accessible(folder_caption->GetHandle()),
                      ATK_RELATION_LABEL_FOR),
              std::vector<AtkObject*>{focus_accessible(folder)})
        << when;
    EXPECT_TRUE(labels_over_name(name).foreign_labels.empty()) << when;
    EXPECT_TRUE(labels_over_name(folder).foreign_labels.empty()) << when;
    AtkObject* snippet_text = gtk_widget_get_accessible(snippet_caption->GetHandle());
    EXPECT_EQ(related(snippet_text, ATK_RELATION_LABEL_FOR),
              std::vector<AtkObject*>{focus_accessible(snippet)})
        << when;
    EXPECT_STREQ(atk_object_get_description(snippet_text), "Snippet label") << when;
    EXPECT_TRUE(labels_over_name(snippet).foreign_labels.empty()) << when;
  };
  testing::show_active(frame);
  check("when shown");
  // A window added later makes wxWidgets relate every text to the next control again.
  sizer->Add(new wxButton(panel, wxID_ANY, "Later"));
  panel->Layout();
  pump_events();
  check("after a later window");
}

// A dialog gets the dialog role and its name alone: the client area inside it has none, so its
// title is not heard a second time. Windows with a role of their own keep it.
TEST_F(AccessibilityTest, DialogsAreDialogsAndTheirTitleIsHeardOnce) {
  wxDialog dialog(nullptr, wxID_ANY, "Add File");
  set_name(&dialog, "Add File");
  AtkObject* window = gtk_widget_get_accessible(dialog.GetHandle());
  EXPECT_EQ(atk_object_get_role(window), ATK_ROLE_FRAME);
  mark_as_dialog(&dialog);
  EXPECT_EQ(atk_object_get_role(window), ATK_ROLE_DIALOG);
  EXPECT_STREQ(atk_object_get_name(window), "Add File");
  const char* client = atk_object_get_name(gtk_widget_get_accessible(dialog.GetConnectWidget()));
  EXPECT_TRUE(!client || !*client) << client;

  wxFileDialog chooser(nullptr, "Choose a file");
  mark_as_dialog(&chooser);
  EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(chooser.GetHandle())),
            ATK_ROLE_FILE_CHOOSER);

  // From now on every dialog of this program is marked when it is shown.
  mark_every_dialog_as_dialog();
  mark_every_dialog_as_dialog();
  auto* later = new wxDialog(nullptr, wxID_ANY, "Later");
  EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(later->GetHandle())), ATK_ROLE_FRAME);
  testing::show_active(later);
  EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(later->GetHandle())), ATK_ROLE_DIALOG);
  later->Destroy();
  pump_events();
}

#endif

TEST_F(AccessibilityTest, TheCheckerFindsAnUnnamedFocusableWidget) {
  set_name(new wxTextCtrl(panel, wxID_ANY), "Named");
  new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
  const auto unnamed = testing::unnamed_focusable_widgets(panel);
  ASSERT_EQ(unnamed.size(), 1u);
  EXPECT_NE(unnamed[0].find("wxTextCtrl"), std::string::npos) << unnamed[0];
}

// The names wxWidgets gives windows nobody named look like names, yet tell the user nothing.
TEST_F(AccessibilityTest, TheCheckerCountsToolkitDefaultNamesAsNoName) {
  for (const char* name : {"text", "button", "panel", "listBox", "choice", "check", "dialog"})
    EXPECT_TRUE(testing::is_default_window_name(name)) << name;
  for (const char* name : {"Application name", "Text field", "Choose a template"})
    EXPECT_FALSE(testing::is_default_window_name(name)) << name;
  set_name(new wxTextCtrl(panel, wxID_ANY), "text");
  set_name(new wxButton(panel, wxID_ANY, "Press"), "Press the button");
  const auto unnamed = testing::unnamed_focusable_widgets(panel);
  ASSERT_EQ(unnamed.size(), 1u);
  EXPECT_NE(unnamed[0].find("wxTextCtrl"), std::string::npos) << unnamed[0];
}

TEST_F(AccessibilityTest, AnnounceSelectionDescribesTheSelectedRow) {
  ReportList* list = three_column_list();
  EXPECT_EQ(announce_selection(list), "No item selected.");
  struct Row {
    const char* cells[3];
    const char* sentence;
  };
  const Row rows[] = {
      {{"alpha", "", "beta"}, "alpha. beta."},
      {{"", "", ""}, "Item selected."},
      {{"Done.", " x ", ""}, "Done..  x ."},  // no trimming, a full stop is added anyway
  };
  for (const Row& row : rows) {
    const long index = list->InsertItem(list->GetItemCount(), row.cells[0]);
    for (int column = 1; column < 3; ++column) list->SetItem(index, column, row.cells[column]);
  }
  EXPECT_EQ(announce_selection(list), "No item selected.");
  for (long index = 0; index < 3; ++index) {
    list->Select(index);
    EXPECT_EQ(announce_selection(list), wxString::FromUTF8(rows[index].sentence)) << index;
  }
}

TEST_F(AccessibilityTest, SetHelpKeepsAnExistingToolTip) {
  auto* plain = new wxTextCtrl(panel, wxID_ANY);
  auto* tipped = new wxTextCtrl(panel, wxID_ANY);
  tipped->SetToolTip("Existing tip");
  EXPECT_EQ(set_help(plain, "Help one"), plain);
  set_help(tipped, "Help two");
  EXPECT_EQ(plain->GetHelpText(), "Help one");
  EXPECT_EQ(plain->GetToolTipText(), "Help one");
  EXPECT_EQ(tipped->GetHelpText(), "Help two");
  EXPECT_EQ(tipped->GetToolTipText(), "Existing tip");
}

TEST_F(AccessibilityTest, FocusFirstChildTakesTheFirstUsableDirectChild) {
  auto* page = new wxPanel(panel);
  auto* disabled = new wxTextCtrl(page, wxID_ANY);
  disabled->Disable();
  auto* hidden = new wxTextCtrl(page, wxID_ANY);
  hidden->Hide();
  auto* holder = new wxPanel(page);
  auto* grandchild = new wxTextCtrl(holder, wxID_ANY);
  holder->Disable();
  auto* other = set_name(new wxTextCtrl(panel, wxID_ANY), "Elsewhere");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(page);
  sizer->Add(other);
  panel->SetSizer(sizer);
  testing::show_active(frame);
  other->SetFocus();
  pump_events();

  // Every direct child is disabled or hidden: nothing moves, though a grandchild could.
  focus_first_child(page);
  pump_events();
  EXPECT_EQ(wxWindow::FindFocus(), other);
  EXPECT_NE(wxWindow::FindFocus(), grandchild);

  // A hidden child that accepts the focus is passed over for a later usable one.
  auto* usable = new wxTextCtrl(page, wxID_ANY);
  page->Layout();
  focus_first_child(page);
  pump_events();
  EXPECT_EQ(wxWindow::FindFocus(), usable);
}

// A window that gives its first focus once it is active (focus_once_active) opens with the
// focus there, wherever the toolkit would have put it itself as it showed the window; a control
// the program focused meanwhile takes it after.
TEST(FirstFocus, AWindowOpensWithTheFocusItGivesOnceActive) {
  struct Case {
    const char* what;
    int given;     // the field that focus_once_active focuses
    int meanwhile;  // the field the program focuses before the window is shown, or -1
    int expected;
  };
  const Case cases[] = {
      {"a field after the first", 1, -1, 1},
      {"the first field", 0, -1, 0},
      {"a field focused meanwhile", 0, 2, 2},
  };
  for (const Case& c : cases) {
    auto* window = new wxFrame(nullptr, wxID_ANY, "First focus");
    auto* content = new wxPanel(window);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    std::vector<wxWindow*> fields;
    for (const char* name : {"First", "Second", "Third"}) {
      fields.push_back(set_name(new wxTextCtrl(content, wxID_ANY), name));
      sizer->Add(fields.back());
    }
    content->SetSizer(sizer);
    window->Fit();
    focus_once_active(window, [field = fields[c.given]] { field->SetFocus(); });
    if (c.meanwhile >= 0) fields[c.meanwhile]->SetFocus();
    testing::show_active(window);
    EXPECT_EQ(testing::focused_window(window), fields[c.expected]) << c.what;
    window->Destroy();
    pump_events();
  }
}

TEST_F(AccessibilityTest, EnsureAccessibleNamesNamesByLabelOrKind) {
  auto* button = new wxButton(panel, wxID_ANY, " &Browse ");
  auto* field = new wxTextCtrl(panel, wxID_ANY);
  auto* combo = new wxComboBox(panel, wxID_ANY);
  auto* choice = new wxChoice(panel, wxID_ANY);
  auto* listbox = new wxListBox(panel, wxID_ANY);
  auto* checklist = new wxCheckListBox(panel, wxID_ANY);
  auto* list = new ReportList(panel, wxID_ANY);
  auto* bare_button = new wxButton(panel, wxID_ANY, "  ");
  auto* checkbox = new wxCheckBox(panel, wxID_ANY, "");
  auto* named = set_name(new wxTextCtrl(panel, wxID_ANY), "Kept");
  auto* defaulted = new wxTextCtrl(panel, wxID_ANY);  // carries the toolkit's default name
  auto* nested_holder = new wxPanel(panel);
  auto* nested = new wxTextCtrl(nested_holder, wxID_ANY);
  set_name(nested_holder, "Holder");
  for (wxWindow* window : std::vector<wxWindow*>{button, field, combo, choice, listbox, checklist,
                                                 list, bare_button, checkbox, nested_holder, nested})
    if (window != nested_holder) window->SetName("");
  const wxString default_name = defaulted->GetName();
  ASSERT_FALSE(default_name.empty());

  ensure_accessible_names(frame);

  const std::vector<std::pair<wxWindow*, wxString>> expected = {
      {button, "Browse"},     {field, "Text field"}, {combo, "Options"},
      {choice, "Options"},    {listbox, "List"},     {checklist, "List"},
      {list, "List"},         {bare_button, "Button"}, {checkbox, ""},
      {named, "Kept"},        {defaulted, default_name}, {nested_holder, "Holder"},
      {nested, "Text field"}, {panel, "panel"}};
  for (const auto& [window, name] : expected) {
    EXPECT_EQ(window->GetName(), name) << window->GetClassInfo()->GetClassName();
    if (!name.empty() && name != default_name && window != panel) {
      EXPECT_EQ(accessible_name(window), name) << window->GetClassInfo()->GetClassName();
    }
  }
  EXPECT_EQ(frame->GetName(), wxString(wxFrameNameStr));  // the window passed in is left alone
}

// A control that fails while its name or label is read or its name is set, with an exception
// of the program's kind or of any other kind.
class Failing : public wxPanel {
 public:
  enum class Step { read_name, read_label, set_name };
  struct NotAStandardException {};
  Failing(wxWindow* parent, Step step, bool standard)
      : wxPanel(parent), step_(step), standard_(standard) {
    SetName("");
    armed_ = true;
  }
  void disarm() { armed_ = false; }
  wxString GetName() const override {
    if (step_ == Step::read_name) fail();
    return wxPanel::GetName();
  }
  wxString GetLabel() const override {
    if (step_ == Step::read_label) fail();
    return "Group";
  }
  void SetName(const wxString& name) override {
    if (step_ == Step::set_name) fail();
    wxPanel::SetName(name);
  }

 private:
  void fail() const {
    if (!armed_) return;
    if (standard_) throw std::runtime_error("toolkit failure");
    throw NotAStandardException{};
  }
  Step step_;
  bool standard_;
  bool armed_ = false;
};

// The failing control keeps its name and its subtree is skipped; its siblings are still named,
// and nothing reaches the caller.
TEST_F(AccessibilityTest, EnsureAccessibleNamesSkipsOnlyTheFailingSubtree) {
  for (const Failing::Step step :
       {Failing::Step::read_name, Failing::Step::read_label, Failing::Step::set_name}) {
    for (const bool standard : {true, false}) {
      auto* holder = new wxPanel(panel);
      auto* broken = new Failing(holder, step, standard);
      auto* below = new wxTextCtrl(broken, wxID_ANY);
      below->SetName("");
      auto* after = new wxTextCtrl(holder, wxID_ANY);
      after->SetName("");
      EXPECT_NO_THROW(ensure_accessible_names(holder));
      broken->disarm();
      const std::string label = "step " + std::to_string(static_cast<int>(step)) +
                                (standard ? ", standard exception" : ", other exception");
      EXPECT_EQ(broken->GetName(), "") << label;
      EXPECT_EQ(below->GetName(), "") << label;
      EXPECT_EQ(after->GetName(), "Text field") << label;
    }
  }
}

// What a screen reader meets: names, roles, the rows of a list with their cell texts and the
// check boxes with their states.
VELLUMARK_ATSPI_WINDOW(named_controls) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Named controls");
  auto* panel = new wxPanel(frame);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(set_name(new wxTextCtrl(panel, wxID_ANY), "Application name"));
  sizer->Add(set_name(new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                     wxTE_MULTILINE),
                      "Description"));
  sizer->Add(set_name(new wxChoice(panel, wxID_ANY), "Compression"));
  auto* list = set_name(new ReportList(panel, wxID_ANY, wxDefaultPosition, wxSize(400, 150),
                                       wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER),
                        "Flags available choices");
  list->InsertColumn(0, "Choice", wxLIST_FORMAT_LEFT, 300);
  list->EnableCheckBoxes(true);
  list->InsertItem(0, "Ignore file version information (ignoreversion)");
  list->InsertItem(1, "Include files in subfolders (recursesubdirs)");
  list->CheckItem(1, true);
  list->Select(0);
  sizer->Add(list, 1, wxEXPAND);
  auto* entries = set_name(new ReportList(panel, wxID_ANY, wxDefaultPosition, wxSize(400, 100),
                                          wxLC_REPORT | wxLC_SINGLE_SEL),
                           "Files entries");
  entries->InsertColumn(0, "Source", wxLIST_FORMAT_LEFT, 200);
  entries->InsertColumn(1, "Destination", wxLIST_FORMAT_LEFT, 200);
  entries->InsertItem(0, "app.exe");
  entries->SetItem(0, 1, "{app}");
  sizer->Add(entries, 1, wxEXPAND);
  panel->SetSizer(sizer);
  frame->SetSize(600, 500);
  return frame;
}

TEST(AtspiTest, AScreenReaderHearsNamesRowsAndCheckStates) {
  const testing::AtspiDump dump = testing::atspi_dump("named_controls", "Named controls");
  VELLUMARK_REQUIRE_ATSPI(dump);
  ASSERT_EQ(dump.exit_code, 0) << dump.errors << dump.tree;
  const std::string& tree = dump.tree;
  auto has = [&](const std::string& part) { return tree.find(part) != std::string::npos; };
  EXPECT_TRUE(has("[text] 'Application name'")) << tree;
  EXPECT_TRUE(has("'Description'")) << tree;
  EXPECT_TRUE(has("'Compression'")) << tree;
  EXPECT_TRUE(has("[table] 'Flags available choices'")) << tree;
  EXPECT_TRUE(has("[table cell] 'Ignore file version information (ignoreversion)'")) << tree;
  EXPECT_TRUE(has("[table cell] 'Include files in subfolders (recursesubdirs)'")) << tree;
  // Each row has a check-box cell before its text; only the second row's is checked.
  const size_t first = tree.find("'Ignore file version");
  const size_t second = tree.find("'Include files");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  const std::string between = tree.substr(first, second - first);
  EXPECT_NE(between.find("[table cell] '' FOCUSABLE CHECKED"), std::string::npos) << tree;
  EXPECT_EQ(tree.substr(0, first).find("CHECKED"), std::string::npos) << tree;
  // A list without check boxes shows its column headers and cells only.
  const size_t entries = tree.find("[table] 'Files entries'");
  ASSERT_NE(entries, std::string::npos) << tree;
  const std::string rest = tree.substr(entries);
  EXPECT_NE(rest.find("[table column header] 'Source'"), std::string::npos) << rest;
  EXPECT_NE(rest.find("[table cell] 'app.exe'"), std::string::npos) << rest;
  EXPECT_NE(rest.find("[table cell] '{app}'"), std::string::npos) << rest;
  EXPECT_EQ(rest.find("[table cell] ''"), std::string::npos) << rest;
}

}  // namespace
}  // namespace vellumark
