/*
 * Drives DataclassDialog, the editor that builds one control per field of a record, through
 * construction, labels, sizing, keyboard focus, modal OK and Cancel, value normalization, browse
 * buttons and the flag picker, and checks what a screen reader is given and hears. Counter adds a
 * record with a whole-number field; text_of and set_text read and write a field whether it is a
 * plain text entry or a MultiValueEditor, click sends a button's own command event, and find_named
 * finds windows by name. ChooserAnswer and FlagPickerAnswer are modal dialog hooks that register
 * in their constructors and unregister in their destructors, so each answers only the dialogs
 * opened while it exists. The AT-SPI and Orca tests build named windows through
 * VELLUMARK_ATSPI_WINDOW and compare the accessibility tree or the spoken transcript with expected
 * fragments.
 */
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/checklst.h>
#include <wx/choicdlg.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "gui_harness.h"
#include "orca_listen.h"
#include "platform/host_fs.h"
#include "support/test_support.h"
#include "ui/accessibility.h"
#include "ui/constants.h"
#include "ui/dialogs.h"
#include "ui/scrolled_page.h"
#include "ui/text_size.h"

namespace vellumark {

// A record with a whole-number field, which no entry record has, to read numbers back.
struct Counter {
  std::string name = "n";
  // 3 is the value the whole-number test expects to survive any text that does not read as a
  // number.
  std::int64_t count = 3;
  bool enabled = false;
  static constexpr std::string_view record_name = "Counter";
  // The table is a function-local static, built once on first use; each entry names a field, gives
  // its kind and points at the member it stands for.
  static const FieldTable<Counter>& fields() {
    static const FieldTable<Counter> table = {{"name", FieldKind::Text, &Counter::name},
                                              {"count", FieldKind::WholeNumber, &Counter::count},
                                              {"enabled", FieldKind::Boolean, &Counter::enabled}};
    return table;
  }
  // The defaulted comparison lets EXPECT_EQ compare whole records.
  bool operator==(const Counter&) const = default;
};

namespace {

using testing::accessible_name;
using testing::Heard;
using testing::pump_events;

// Fixed choices keyed by field name; giving sign_mode a list turns its control into a combo box.
const std::map<std::string, std::vector<std::string>> SIGN_MODES = {
    {"sign_mode", {"Do not sign", "Sign file", "Sign only if unsigned"}}};
// Each choice pairs a token with its label; the accessibility tests expect rows read as the label
// followed by the token in parentheses.
const std::vector<TokenChoice> PROJECT_TASKS = {{"desktopicon", "Create a desktop icon"},
                                                {"quicklaunch", "Quick launch icon"}};

std::string text_of(wxWindow* control) {
  // A MultiValueEditor already returns std::string, so only a plain text entry needs converting
  // from wxString to UTF-8.
  if (auto* editor = dynamic_cast<MultiValueEditor*>(control)) return editor->GetValue();
  return dynamic_cast<wxTextEntry*>(control)->GetValue().utf8_string();
}

// Both branches use ChangeValue, which sends no text event.
void set_text(wxWindow* control, const std::string& text) {
  if (auto* editor = dynamic_cast<MultiValueEditor*>(control))
    editor->ChangeValue(text);
  else
    dynamic_cast<wxTextEntry*>(control)->ChangeValue(wxString::FromUTF8(text));
}

// Clicks a button the way the toolkit does: its command event, from the button itself.
void click(wxWindow* button) {
  // The event carries the button's id and the button as its source, as a real click does, so
  // handlers bound either way react; ProcessEvent runs them before returning.
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

// Searches depth-first and includes the root itself, returning the first window with that name or
// nullptr.
wxWindow* find_named(wxWindow* root, const wxString& name) {
  if (root->GetName() == name) return root;
  for (wxWindow* child : root->GetChildren())
    if (wxWindow* found = find_named(child, name)) return found;
  return nullptr;
}

// Answers the next file or folder chooser inside its own modal loop: picks `host_path` and
// accepts, or cancels when there is no path.
class ChooserAnswer : public wxModalDialogHook {
 public:
  explicit ChooserAnswer(std::optional<std::string> host_path) : path_(std::move(host_path)) {
    Register();
  }
  ~ChooserAnswer() override { Unregister(); }
  // Other dialogs get wxID_NONE at once and run normally; only file and folder choosers are
  // recorded and answered.
  int Enter(wxDialog* dialog) override {
    if (!dynamic_cast<wxDirDialog*>(dialog) && !dynamic_cast<wxFileDialog*>(dialog))
      return wxID_NONE;
    if (auto* dir = dynamic_cast<wxDirDialog*>(dialog)) messages.push_back(dir->GetMessage());
    if (auto* file = dynamic_cast<wxFileDialog*>(dialog)) messages.push_back(file->GetMessage());
    names.push_back(dialog->GetName());
    // The answer is posted to run once the chooser's modal loop is handling events; answering
    // here, before the dialog has been shown, could not select anything in it.
    dialog->CallAfter([this, dialog] { answer(dialog); });
    // wxID_NONE lets the chooser be shown modally as usual.
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}
  std::vector<wxString> messages, names;

 private:
  void answer(wxDialog* dialog) {
#ifdef __WXGTK__
    // On GTK these dialogs are native file chooser dialogs, so the handle can be driven through
    // the GtkFileChooser calls.
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog->GetHandle());
    if (!path_) {
      // The cancel response ends the chooser as cancelled, leaving the field unchanged.
      gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
      return;
    }
    const bool file = !dynamic_cast<wxDirDialog*>(dialog);
    if (file) {
      gtk_file_chooser_set_filename(chooser, path_->c_str());
    } else {
      // A folder chooser is pointed at the folder itself rather than at a file in it.
      gtk_file_chooser_set_current_folder(chooser, path_->c_str());
    }
    // The chooser loads folders in the background: wait until it holds the path. Once it has
    // loaded the folder it opened on, it selects that folder's first row, and that may come
    // after the file asked for above was selected: a file chooser that shows the file's folder
    // with another row selected is asked again (the folder loaded, it selects at once).
    const std::string folder = std::filesystem::path(*path_).parent_path().string();
    // Polled until the chooser reports the wanted path; a file chooser that already shows the
    // file's folder with another row selected is set again, and then selects at once.
    testing::wait_until([&] {
      gchar* chosen = gtk_file_chooser_get_filename(chooser);
      const bool ready = chosen && *path_ == chosen;
      if (file && !ready && chosen && std::filesystem::path(chosen).parent_path() == folder)
        gtk_file_chooser_set_filename(chooser, path_->c_str());
      // gtk_file_chooser_get_filename returns a newly allocated string, freed on every poll.
      g_free(chosen);
      return ready;
    });
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
#else
    // Elsewhere the dialog is ended with the result alone; no path is set in it.
    dialog->EndModal(path_ ? wxID_OK : wxID_CANCEL);
#endif
  }
  std::optional<std::string> path_;
};

class DataclassDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { frame = new wxFrame(nullptr, wxID_ANY, "Entry lists"); }
  void TearDown() override {
    // Destroy only schedules deletion; pumping completes it before the next test.
    frame->Destroy();
    pump_events();
  }
  wxFrame* frame = nullptr;
};

TEST_F(DataclassDialogTest, FieldsBecomeControlsInFieldOrder) {
  // Designated initializers leave every other field at its default, such as flags, which the
  // dialog is expected to show as ignoreversion.
  const FileEntry entry{.source = "bin\\app.exe", .tasks = "desktopicon", .sign_mode = "Sign file"};
  // The arguments after the record are labels, fixed choices, browse modes and token choices;
  // flags is given a browse mode and token choices here, and the checks below expect both to be
  // ignored.
  DataclassDialog dialog(frame, "Add File", entry, {{"source", "Source file or folder"}},
                         SIGN_MODES,
                         std::map<std::string, std::string>{{"source", "file_or_dir"},
                                                            {"destination", "dir"},
                                                            {"check", "file"},
                                                            {"recursive", "dir"},
                                                            {"flags", "file"}},
                         {{"tasks", PROJECT_TASKS}, {"flags", PROJECT_TASKS}});
  EXPECT_EQ(dialog.GetTitle(), "Add File");
  EXPECT_EQ(dialog.GetName(), "Add File");
  // The fields in the part that scrolls, OK and Cancel below it, outside it.
  auto* area = dynamic_cast<ScrolledPage*>(dialog.GetChildren().front());
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->GetName(), "Add File fields");
  for (const int id : {wxID_OK, wxID_CANCEL}) {
    ASSERT_NE(dialog.FindWindow(id), nullptr) << id;
    // The buttons are children of the dialog, not of the scrolling area, so they stay in place
    // while the fields scroll.
    EXPECT_EQ(dialog.FindWindow(id)->GetParent(), &dialog) << id;
  }

  std::vector<std::string> order;
  for (const auto& [name, control] : dialog.controls()) order.push_back(name);
  // controls() iterates in this order, which the test expects to be the record's field order.
  EXPECT_EQ(order, (std::vector<std::string>{"source", "destination", "flags", "tasks",
                                             "components", "check", "recursive", "sign_mode"}));

  // The flags come from the file flag table whatever multi_choices says about "flags".
  auto* flags = dynamic_cast<MultiValueEditor*>(dialog.control("flags"));
  ASSERT_NE(flags, nullptr);
  // The tokens are the file flag table even though token choices were given for flags.
  EXPECT_EQ(flags->tokens, FILE_FLAGS);
  EXPECT_EQ(flags->GetValue(), "ignoreversion");
  EXPECT_EQ(flags->GetName(), "Flags");
  auto* tasks = dynamic_cast<MultiValueEditor*>(dialog.control("tasks"));
  ASSERT_NE(tasks, nullptr);
  EXPECT_EQ(tasks->tokens, (std::vector<std::string>{"desktopicon", "quicklaunch"}));
  EXPECT_EQ(tasks->GetValue(), "desktopicon");

  auto* recursive = dynamic_cast<wxCheckBox*>(dialog.control("recursive"));
  ASSERT_NE(recursive, nullptr);
  EXPECT_FALSE(recursive->GetValue());
  EXPECT_EQ(recursive->GetLabel(), "Recursive");
  // A field with fixed choices becomes a combo box showing the record's value.
  auto* sign_mode = dynamic_cast<wxComboBox*>(dialog.control("sign_mode"));
  ASSERT_NE(sign_mode, nullptr);
  EXPECT_EQ(sign_mode->GetValue(), "Sign file");
  EXPECT_EQ(sign_mode->GetCount(), 3u);
  for (const char* field : {"source", "destination", "components", "check"})
    EXPECT_NE(dynamic_cast<wxTextCtrl*>(dialog.control(field)), nullptr) << field;
  EXPECT_EQ(text_of(dialog.control("source")), "bin\\app.exe");

  // What a screen reader announces for each control.
  EXPECT_EQ(accessible_name(dialog.control("source")), "Source file or folder");
  EXPECT_EQ(accessible_name(dialog.control("check")), "Check");
  EXPECT_EQ(accessible_name(dialog.control("recursive")), "Recursive");
  EXPECT_EQ(accessible_name(sign_mode), "Sign Mode choices");
  EXPECT_EQ(accessible_name(tasks->checks), "Tasks available choices");
  // A file_or_dir field gets two buttons, told apart by a file or folder suffix after the label.
  for (const char* name : {"Browse for source file or folder file",
                           "Browse for source file or folder folder", "Browse for destination",
                           "Browse for check"})
    EXPECT_NE(find_named(&dialog, name), nullptr) << name;
  // Browse modes of check boxes and token lists have no effect.
  EXPECT_EQ(find_named(&dialog, "Browse for recursive"), nullptr);
  EXPECT_EQ(find_named(&dialog, "Browse for flags"), nullptr);
  // Every control that can take the focus must carry a name, or a screen reader would have nothing
  // to announce.
  EXPECT_TRUE(testing::all_focusable_widgets_named(&dialog));
}

TEST_F(DataclassDialogTest, TabWalksFieldByFieldThenOkAndCancel) {
  const FileEntry entry{};
  // With no labels given, the source is labelled Source, so its browse buttons drop the or folder
  // part.
  DataclassDialog dialog(frame, "Add File", entry, {}, SIGN_MODES,
                         std::map<std::string, std::string>{{"source", "file_or_dir"}});
  testing::show_active(&dialog);
  auto* flags = dynamic_cast<MultiValueEditor*>(dialog.control("flags"));
  auto* tasks_field = dialog.control("tasks");
  std::vector<wxWindow*> expected = {dialog.control("source"),
                                     find_named(&dialog, "Browse for source file"),
                                     find_named(&dialog, "Browse for source folder"),
                                     dialog.control("destination"),
                                     flags->checks,
                                     flags->custom,
                                     tasks_field,
                                     dialog.control("components"),
                                     dialog.control("check"),
                                     dialog.control("recursive"),
                                     dialog.control("sign_mode"),
                                     dialog.FindWindow(wxID_OK),
                                     dialog.FindWindow(wxID_CANCEL)};
  // The posted call gave the first field the focus. Tab then visits every control once; on GTK
  // the drop-down button of a combo box is a stop of its own, which belongs to no window, and
  // the button row keeps the platform's order of OK and Cancel.
  std::vector<wxWindow*> seen = {wxWindow::FindFocus()};
  auto seen_both_buttons = [&] {
    return std::count(seen.begin(), seen.end(), dialog.FindWindow(wxID_OK)) &&
           std::count(seen.begin(), seen.end(), dialog.FindWindow(wxID_CANCEL));
  };
  // At most 30 presses, stopping once both buttons have been reached, so a focus that never
  // reaches them ends the loop instead of hanging.
  for (int i = 0; i < 30 && !seen_both_buttons(); ++i) {
    wxUIActionSimulator().Char(WXK_TAB);
    pump_events(10);
    wxWindow* focus = wxWindow::FindFocus();
    // A press that leaves the focus where it was, or on no window, adds nothing, which is how a
    // GTK combo box's drop-down stop is passed over.
    if (focus && focus != seen.back()) seen.push_back(focus);
  }
  ASSERT_EQ(seen.size(), expected.size());
  // All stops before the button row must match in order.
  EXPECT_TRUE(std::equal(expected.begin(), expected.end() - 2, seen.begin()));
  // OK and Cancel may come in either order, following the platform.
  EXPECT_TRUE(std::is_permutation(expected.end() - 2, expected.end(), seen.end() - 2));
  // Hidden before the stack-allocated dialog goes out of scope.
  dialog.Hide();
}

// Tab into a filled single-line field selects its text, so that typing replaces it: in the Add
// File dialog, in a multi-value editor's other values, in another entry's editor.
TEST_F(DataclassDialogTest, TabIntoAFilledFieldSelectsItsText) {
  // customflag is no file flag, so it is expected in the editor's field for other values.
  const FileEntry file{.source = "bin\\app.exe", .flags = "ignoreversion customflag"};
  DataclassDialog add_file(frame, "Add File", file, {}, SIGN_MODES);
  const RegistryEntry key{.subkey = "Software\\Demo", .value_name = "Path"};
  DataclassDialog edit_key(frame, "Edit Registry", key);
  auto* flags = dynamic_cast<MultiValueEditor*>(add_file.control("flags"));
  ASSERT_NE(flags, nullptr);
  ASSERT_EQ(flags->custom->GetValue(), "customflag");
  const std::pair<wxDialog*, wxWindow*> cases[] = {{&add_file, add_file.control("destination")},
                                                   {&add_file, flags->custom},
                                                   {&edit_key, edit_key.control("value_name")}};
  for (const auto& [dialog, field] : cases) {
    SCOPED_TRACE(field->GetName().utf8_string());
    testing::show_active(dialog);
    pump_events(10);
    auto* text = dynamic_cast<wxTextCtrl*>(field);
    ASSERT_NE(text, nullptr);
    // tab_into_and_type is expected to return the field's text after typing; Q alone means the old
    // text was selected and replaced.
    EXPECT_EQ(testing::tab_into_and_type(text, "Q"), "Q");
  }
  add_file.Hide();
  edit_key.Hide();
}

// A dialog that opens on a filled field opens with its text selected, as Tab would leave it, so
// that typing replaces it: the entry editor on its first field, the constant's dialog on its name.
TEST_F(DataclassDialogTest, AFilledFieldADialogOpensOnHasItsTextSelected) {
  // Each made as it is about to open, as the program does.
  const std::function<std::pair<wxDialog*, wxWindow*>()> cases[] = {
      [&]() -> std::pair<wxDialog*, wxWindow*> {
        // Allocated with new because each dialog is destroyed with Destroy at the end of its
        // iteration.
        auto* dialog = new DataclassDialog(frame, "Edit File", FileEntry{.source = "bin\\app.exe"});
        return {dialog, dialog->control("source")};
      },
      [&]() -> std::pair<wxDialog*, wxWindow*> {
        // The last argument is the define's value; the name field holds AppVer, which typing is
        // expected to replace.
        auto* dialog = new ScriptDefineDialog(frame, "public", "AppVer", "\"1.0\"");
        return {dialog, dialog->name};
      }};
  for (const auto& make : cases) {
    const auto [dialog, field] = make();
    SCOPED_TRACE(field->GetName().utf8_string());
    testing::show_active(dialog);
    pump_events(10);
    auto* text = dynamic_cast<wxTextCtrl*>(field);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(wxWindow::FindFocus(), text);
    // Typing goes to the focused field; Zed alone means the whole old text was selected.
    wxUIActionSimulator().Text("Zed");
    pump_events(10);
    EXPECT_EQ(text->GetValue(), "Zed");
    dialog->Destroy();
    // Pumping completes the destruction before the next dialog is built.
    pump_events();
  }
}

TEST_F(DataclassDialogTest, LabelsDefaultToTheFieldNameInTitleCase) {
  // The name label comes from the labels map; every other label is the field name with underscores
  // as spaces and each word capitalized, as working_dir becomes Working Dir.
  DataclassDialog shortcut(frame, "Add Shortcut", ShortcutEntry{}, {{"name", "Shortcut name"}});
  DataclassDialog language(frame, "Add Language", LanguageEntry{});
  const std::pair<wxWindow*, const char*> cases[] = {
      {shortcut.control("name"), "Shortcut name"},
      {shortcut.control("working_dir"), "Working Dir"},
      {shortcut.control("icon_filename"), "Icon Filename"},
      {language.control("installer_complete_sound"), "Installer Complete Sound"},
      {language.control("messages_file"), "Messages File"}};
  for (const auto& [control, label] : cases) {
    EXPECT_EQ(accessible_name(control), label);
    // The visible caption stands before the control in its row.
    wxWindowList& siblings = control->GetParent()->GetChildren();
    // The visible caption must be the sibling right before the control, with the label and a
    // colon.
    auto at = std::find(siblings.begin(), siblings.end(), control);
    ASSERT_NE(at, siblings.begin());
    auto* caption = dynamic_cast<wxStaticText*>(*std::prev(at));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetLabel(), wxString(label) + ":");
  }
}

// The editor takes its size from its fields: as wide as it was designed at the text size it
// shows, as high as its fields with OK and Cancel below them, no room to spare below the buttons
// and nothing left to scroll to while the screen has room.
TEST_F(DataclassDialogTest, TheEditorIsAsHighAsItsFieldsAndItsButtons) {
  // Held through the base class, so dialogs for different record types can share one loop.
  std::vector<std::unique_ptr<DataclassDialogBase>> dialogs;
  dialogs.push_back(std::make_unique<DataclassDialog<LanguageEntry>>(frame, "Add Language",
                                                                     LanguageEntry{}));
  dialogs.push_back(std::make_unique<DataclassDialog<ShortcutEntry>>(frame, "Add Shortcut",
                                                                     ShortcutEntry{}));
  dialogs.push_back(std::make_unique<DataclassDialog<FileEntry>>(
      frame, "Add File", FileEntry{}, std::map<std::string, std::string>{}, SIGN_MODES,
      FileFields{}, std::map<std::string, std::vector<TokenChoice>>{{"tasks", PROJECT_TASKS}}));
  for (const auto& dialog : dialogs) {
    SCOPED_TRACE(dialog->GetTitle().utf8_string());
    // The width is 720 scaled to the dialog's text size.
    EXPECT_EQ(dialog->GetSize().x, scaled_to_text(dialog.get(), 720));
    auto* area = dynamic_cast<ScrolledPage*>(dialog->GetChildren().front());
    ASSERT_NE(area, nullptr);
    const wxSize shown = area->GetClientSize();
    // The shown height equals the content's height at the shown width, so nothing is left to
    // scroll.
    EXPECT_EQ(shown.y, area->content_size(shown.x).y);
    wxWindow* ok = dialog->FindWindow(wxID_OK);
    ASSERT_NE(ok, nullptr);
    const int below_buttons = dialog->GetClientSize().y - ok->GetRect().GetBottom();
    // At most 16 pixels are allowed between the OK button's bottom and the dialog's client bottom.
    EXPECT_LE(below_buttons, 2 * 8) << "pixels below the buttons";
  }
}

TEST_F(DataclassDialogTest, OnlyTheShortcutDialogExplainsItselfAndItsArguments) {
  DataclassDialog shortcut(frame, "Add Shortcut", ShortcutEntry{});
  auto* area = dynamic_cast<ScrolledPage*>(shortcut.GetChildren().front());
  ASSERT_NE(area, nullptr);
  const wxSizerItemList& items = area->GetSizer()->GetChildren();
  ASSERT_FALSE(items.empty());
  // The explanation is the scrolling area's first sizer item.
  EXPECT_EQ(items.front()->GetWindow()->GetName(), "Shortcut dialog explanation");
  // The hint is the item right after the row that holds the parameters field.
  wxWindow* parameters = shortcut.control("parameters");
  // GetItem with true searches nested sizers, so the row holding the parameters field is found
  // however deep the field sits in it.
  auto row = std::find_if(items.begin(), items.end(), [&](wxSizerItem* item) {
    return item->IsSizer() && item->GetSizer()->GetItem(parameters, true) != nullptr;
  });
  ASSERT_NE(row, items.end());
  ASSERT_NE(std::next(row), items.end());
  // The hint must be a window item directly after that row.
  wxWindow* hint = (*std::next(row))->GetWindow();
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->GetName(), "Shortcut command-line arguments help");
  EXPECT_TRUE(hint->GetLabel().StartsWith("Optional arguments passed to the program"));

  DataclassDialog run(frame, "Add Run entry", RunEntry{});
  // A run entry has a parameters field too, but the test expects neither note in its dialog.
  EXPECT_EQ(find_named(&run, "Shortcut dialog explanation"), nullptr);
  EXPECT_EQ(find_named(&run, "Shortcut command-line arguments help"), nullptr);
}

TEST_F(DataclassDialogTest, FlagTablesFollowTheRecordType) {
  // Builds a dialog for the given record type and returns its flag tokens by value, so they
  // outlive the dialog local to the lambda.
  auto flag_tokens = [&](auto record) {
    DataclassDialog dialog(frame, "Flags", record);
    return dynamic_cast<MultiValueEditor*>(dialog.control("flags"))->tokens;
  };
  EXPECT_EQ(flag_tokens(FileEntry{}), FILE_FLAGS);
  EXPECT_EQ(flag_tokens(RunEntry{}), RUN_FLAGS);
  EXPECT_EQ(flag_tokens(RegistryEntry{}), REGISTRY_FLAGS);
  EXPECT_EQ(flag_tokens(TaskEntry{}), NAME_ENTRY_FLAGS);
  // Task entries and name-and-description entries share one flag table.
  EXPECT_EQ(flag_tokens(NameDescriptionEntry{}), NAME_ENTRY_FLAGS);
}

TEST_F(DataclassDialogTest, OkInsideTheModalLoopReturnsANewRecordAndKeepsTheGivenOne) {
  testing::AllowModalDialogs allow;
  const RunEntry entry{.filename = "{app}\\app.exe", .flags = "nowait", .tasks = "desktopicon"};
  DataclassDialog dialog(frame, "Edit Run entry", entry, {}, {},
                         std::vector<std::string>{"filename"}, {{"tasks", PROJECT_TASKS}});
  wxWindow* focused = nullptr;
  // Runs once ShowModal's loop is handling events, so it sees the focus as the open dialog set it.
  dialog.CallAfter([&] {
    focused = wxWindow::FindFocus();
    set_text(dialog.control("filename"), "  {app}\\other.exe ");
    set_text(dialog.control("parameters"), "/silent");
    // Expected back as nowait postinstall custom: known tokens lowercased and put in table order,
    // the unknown custom kept at the end, the double space gone.
    set_text(dialog.control("flags"), "postinstall NOWAIT  custom");
    set_text(dialog.control("tasks"), "quicklaunch");
    click(dialog.FindWindow(wxID_OK));
  });
  // click ends the modal loop with OK from inside it.
  ASSERT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(focused, dialog.control("filename"));
  const RunEntry expected{.filename = "{app}\\other.exe",
                          .parameters = "/silent",
                          .flags = "nowait postinstall custom",
                          .tasks = "quicklaunch"};
  // Leading and trailing spaces are trimmed from filename.
  EXPECT_EQ(dialog.get_value(), expected);
  // The given record stays as it was; get_value builds a new one from the controls.
  EXPECT_EQ(dialog.instance, entry);
}

// Values longer than their fields edit (an imported source of 99,999 letters, flags with a
// token of 70,000) come back whole when the user edits another field; the long ones are
// read-only.
TEST_F(DataclassDialogTest, ValuesTooLongForTheirFieldsComeBackWholeWhenAnotherIsEdited) {
  testing::AllowModalDialogs allow;
  // 99,999 and 70,000 characters are the sizes the existing comment describes as longer than their
  // fields edit.
  const FileEntry entry{.source = std::string(99999, 'x'),
                        .flags = "ignoreversion " + std::string(70000, 'y'),
                        .sign_mode = std::string(70000, 'z')};
  // The long sign_mode value is not among these two choices.
  DataclassDialog dialog(frame, "Edit File entry", entry, {},
                         {{"sign_mode", {"Do not sign", "Sign"}}});
  dialog.CallAfter([&] {
    auto* source = dynamic_cast<wxTextEntry*>(dialog.control("source"));
    // A value too long for its field is expected to be shown read-only.
    EXPECT_FALSE(source->IsEditable());
    source->SetInsertionPointEnd();
    set_text(dialog.control("destination"), "{app}\\bin");
    click(dialog.FindWindow(wxID_OK));
  });
  ASSERT_EQ(dialog.ShowModal(), wxID_OK);
  const FileEntry got = dialog.get_value();
  EXPECT_EQ(got.destination, "{app}\\bin");
  // Compared whole, told by their sizes: a failure would print the values.
  for (const auto& [kept, given] : {std::pair{got.source, entry.source},
                                    std::pair{got.flags, entry.flags},
                                    std::pair{got.sign_mode, entry.sign_mode}})
    EXPECT_TRUE(kept == given) << kept.size() << " bytes instead of " << given.size();
}

TEST_F(DataclassDialogTest, CancelEndsTheLoopWithoutChangingAnything) {
  testing::AllowModalDialogs allow;
  const DeleteEntry entry{.name = "{app}\\cache"};
  DataclassDialog dialog(frame, "Edit cleanup entry", entry, {},
                         {{"entry_type", {"files", "filesandordirs", "dirifempty"}}});
  dialog.CallAfter([&] {
    // The edit is made before Cancel, so an unchanged record shows that Cancel discarded it.
    set_text(dialog.control("name"), "{app}\\other");
    click(dialog.FindWindow(wxID_CANCEL));
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
  EXPECT_EQ(dialog.instance, entry);
}

TEST_F(DataclassDialogTest, TypingAndEnterOnTheKeyboardAlone) {
  testing::AllowModalDialogs allow;
  // An empty name leaves nothing selected, so the typed text becomes the whole value.
  DataclassDialog dialog(frame, "Add Language", LanguageEntry{.name = ""});
  dialog.CallAfter([&] {
    wxUIActionSimulator simulator;
    simulator.Text("dutch");
    pump_events(10);
    simulator.Char(WXK_RETURN);  // OK is the default button
  });
  ASSERT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(dialog.get_value(), (LanguageEntry{.name = "dutch"}));
}

TEST_F(DataclassDialogTest, EscapeCancels) {
  testing::AllowModalDialogs allow;
  DataclassDialog dialog(frame, "Add Language", LanguageEntry{});
  // Escape is sent once the modal loop runs and ends it with Cancel.
  dialog.CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
  EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
}

// Answers the flag picker inside its modal loop: notes the ticked rows, ticks the given ones
// instead and presses OK.
class FlagPickerAnswer : public wxModalDialogHook {
 public:
  // Registers in its constructor, so the picker must be opened while the object exists.
  explicit FlagPickerAnswer(std::vector<int> rows) : rows_(std::move(rows)) { Register(); }
  ~FlagPickerAnswer() override { Unregister(); }
  int Enter(wxDialog* dialog) override {
    // Any other dialog is left to run normally.
    auto* picker = dynamic_cast<wxMultiChoiceDialog*>(dialog);
    if (!picker) return wxID_NONE;
    title = picker->GetTitle();
    // Posted to the picker, so the rows are read and ticked only once its modal loop runs.
    picker->CallAfter([this, picker] {
      for (wxWindow* child : picker->GetChildren()) {
        auto* list = dynamic_cast<wxCheckListBox*>(child);
        if (!list) continue;
        for (unsigned row = 0; row < list->GetCount(); ++row) {
          if (list->IsChecked(row)) ticked_at_start.push_back(static_cast<int>(row));
          // Each row is ticked exactly when its index is among the wanted rows, so rows ticked at
          // the start and not asked for are unticked.
          list->Check(row, std::count(rows_.begin(), rows_.end(), static_cast<int>(row)) > 0);
        }
      }
      // OK ends the picker from inside its own loop.
      click(picker->FindWindow(wxID_OK));
    });
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}
  std::vector<int> ticked_at_start;
  wxString title;

 private:
  std::vector<int> rows_;
  // Held as a member, so modal dialogs stay allowed for as long as the hook exists.
  testing::AllowModalDialogs allow_;
};

TEST_F(DataclassDialogTest, TheFlagPickerFillsAFieldWithTheRecordsFlags) {
  DataclassDialog dialog(frame, "Edit Run entry", RunEntry{.flags = "nowait extra"});
  wxWindow* flags = dialog.control("flags");
  FlagPickerAnswer answer({3, 10});  // postinstall, unchecked
  // Called directly on the flags control, without clicking any button, and returns once the picker
  // has been answered.
  dialog._choose_flags(flags);
  EXPECT_EQ(answer.title, "Choose flags");
  // nowait is row 0 and the only row ticked at first; extra matches no row.
  EXPECT_EQ(answer.ticked_at_start, std::vector<int>{0});  // nowait
  // The field is replaced with the ticked rows alone, so extra is not kept.
  EXPECT_EQ(text_of(flags), "postinstall unchecked");
}

// In the check list Enter toggles the row; it does not press the default button.
TEST_F(DataclassDialogTest, FirstFieldThatIsATokenListGetsTheFocusInItsCheckList) {
  testing::AllowModalDialogs allow;
  DataclassDialog dialog(frame, "Add Task", TaskEntry{}, {}, {},
                         {}, {{"name", PROJECT_TASKS}});
  wxWindow* focused = nullptr;
  bool open_after_keys = false;
  dialog.CallAfter([&] {
    focused = wxWindow::FindFocus();
    wxUIActionSimulator keys;
    // Traced: Return ticks desktopicon, Down moves to quicklaunch, numpad Enter ticks it and Space
    // unticks it again, leaving only desktopicon.
    for (int key : {WXK_RETURN, WXK_DOWN, WXK_NUMPAD_ENTER, WXK_SPACE}) {
      keys.Char(key);
      pump_events(10);
    }
    // Still modal means neither Enter key pressed the default button.
    open_after_keys = dialog.IsModal();
    if (open_after_keys) dialog.EndModal(wxID_OK);
  });
  dialog.ShowModal();
  auto* editor = dynamic_cast<MultiValueEditor*>(dialog.control("name"));
  ASSERT_NE(editor, nullptr);
  // The first field is a token list, so the focus goes to its check list rather than to its field
  // for other values.
  EXPECT_EQ(focused, editor->checks);
  EXPECT_TRUE(open_after_keys);
  EXPECT_EQ(dialog.get_value().name, "desktopicon");
}

TEST_F(DataclassDialogTest, ValuesComeBackTrimmedAndInNormalForm) {
  const TaskEntry entry{.name = "  desktop  ",
                        .description = "\tCreate an icon ",
                        .flags = "Exclusive  fixed extra",
                        .types = " full  compact "};
  DataclassDialog dialog(frame, "Edit Task", entry);
  // name and description are trimmed at both ends, flags are lowercased with extra spaces dropped
  // and extra kept, while types keeps its inner double space: only its ends are trimmed.
  EXPECT_EQ(dialog.get_value(), (TaskEntry{.name = "desktop",
                                           .description = "Create an icon",
                                           .flags = "exclusive fixed extra",
                                           .types = "full  compact"}));

  const FileEntry file{.sign_mode = "  Custom mode "};
  DataclassDialog with_choices(frame, "Edit File", file, {}, SIGN_MODES);
  auto* combo = dynamic_cast<wxComboBox*>(with_choices.control("sign_mode"));
  EXPECT_EQ(combo->GetValue(), "  Custom mode ");  // shown even though it is no choice
  // A combo box shows a value that is no choice as it stands, but get_value trims it.
  EXPECT_EQ(with_choices.get_value().sign_mode, "Custom mode");

  // A stray byte that is no UTF-8 stands as U+FFFD instead of emptying the field.
  DataclassDialog stray(frame, "Edit Language", LanguageEntry{.name = "d\xffutch"});
  // The stray byte becomes one replacement character and the rest of the name is kept.
  EXPECT_EQ(stray.get_value().name, "d\uFFFDutch");
}

TEST_F(DataclassDialogTest, ASourceNamingAFolderBecomesAPatternForAllOfIt) {
  // win() and host() give the same place in the two path forms, the one the dialog shows and the
  // one the host uses.
  vellumark::testing::TempDir dir;
  create_directories(dir.win("App"));
  vellumark::testing::write_file(dir.host() / "a.txt", "x");
  const std::string app = dir.win("App");
  const std::pair<std::string, std::string> cases[] = {
      {app, app + "\\*"},
      {"  " + app + "\\ ", app + "\\*"},
      {dir.win() + "/App//", app + "\\*"},
      {app + "\\*", app + "\\*"},
      {dir.win("a.txt"), dir.win("a.txt")},
      {dir.win("missing"), dir.win("missing")},
      {"Q:\\nowhere", "Q:\\nowhere"},
      {"Z:\\", "Z:\\*"},
      {"   ", ""},
  };
  for (const auto& [typed, expected] : cases) {
    DataclassDialog dialog(frame, "Edit File", FileEntry{.source = typed});
    EXPECT_EQ(dialog.get_value().source, expected) << typed;
  }
  // Only the source of a file entry: a folder to delete stays as typed.
  DataclassDialog deletion(frame, "Edit cleanup entry", DeleteEntry{.name = app});
  // The delete entry's name is a folder too but stays as typed, since only a file entry's source
  // becomes a pattern.
  EXPECT_EQ(deletion.get_value().name, app);
}

TEST_F(DataclassDialogTest, AWholeNumberThatDoesNotReadKeepsThePreviousValue) {
  const std::pair<const char*, std::int64_t> cases[] = {
      {"12", 12},  {" -4 ", -4},    {"+7", 7},   {"abc", 3},
      {"", 3},     {"1.5", 3},      {"--2", 3},  {"99999999999999999999", 3},
      {"+", 3},    {"+-1", 3},
  };
  for (const auto& [typed, expected] : cases) {
    // A fresh dialog per case, so each typed value starts again from the default 3.
    DataclassDialog dialog(frame, "Counter", Counter{});
    EXPECT_EQ(text_of(dialog.control("count")), "3");
    set_text(dialog.control("count"), typed);
    EXPECT_EQ(dialog.get_value(), (Counter{.count = expected})) << typed;
  }
}

#ifdef __WXGTK__

// GTK only, as ChooserAnswer sets the chosen path only in its GTK branch.
TEST_F(DataclassDialogTest, BrowseButtonsPutTheChosenPathIntoTheField) {
  testing::AllowModalDialogs allow;
  vellumark::testing::TempDir dir;
  create_directories(dir.win("App"));
  vellumark::testing::write_file(dir.host() / "a.txt", "x");
  const std::string app_host = (dir.host() / "App").string();
  DataclassDialog dialog(frame, "Add File", FileEntry{}, {{"source", "Source file or folder"}},
                         {}, std::map<std::string, std::string>{{"source", "file_or_dir"},
                                                                {"destination", "dir"},
                                                                {"check", "odd mode"}});
  testing::show_active(&dialog);
  wxWindow* source = dialog.control("source");
  int text_events = 0;
  // Counts text events, so the chosen path must arrive as an event and not only as a silent
  // change.
  source->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { ++text_events; });

  {
    // Each block's hook unregisters at its end, so it answers only the chooser its own click
    // opens.
    ChooserAnswer answer(app_host);
    click(find_named(&dialog, "Browse for source file or folder folder"));
    // A chosen folder becomes a pattern for all of it, so \* is appended to the folder's Windows
    // form.
    EXPECT_EQ(text_of(source), dir.win("App") + "\\*");
    ASSERT_EQ(answer.messages.size(), 1u);
    // The prompt and the dialog's name are both Choose followed by the field's label.
    EXPECT_EQ(answer.messages[0], "Choose Source file or folder");
    EXPECT_EQ(answer.names[0], "Choose Source file or folder");
  }
  EXPECT_GE(text_events, 1);
  {
    ChooserAnswer answer((dir.host() / "a.txt").string());
    click(find_named(&dialog, "Browse for source file or folder file"));
    EXPECT_EQ(text_of(source), dir.win("a.txt"));
  }
  {
    ChooserAnswer answer(std::nullopt);  // cancelled
    click(find_named(&dialog, "Browse for source file or folder folder"));
    // A cancelled chooser leaves the field's previous value.
    EXPECT_EQ(text_of(source), dir.win("a.txt"));
  }
  {
    ChooserAnswer answer(std::string("/"));  // a drive root gets only the "*"
    click(find_named(&dialog, "Browse for destination"));
    // The host root / is expected to come back as Z:\*, a drive root with only the \* added.
    EXPECT_EQ(text_of(dialog.control("destination")), "Z:\\*");
  }
  {
    // An unknown mode chooses a file.
    ChooserAnswer answer((dir.host() / "a.txt").string());
    click(find_named(&dialog, "Browse for check"));
    // The odd mode opens a file chooser, so the chosen file goes in as it is.
    EXPECT_EQ(text_of(dialog.control("check")), dir.win("a.txt"));
  }
  dialog.Hide();
}

#endif

// The entry dialog as a screen reader meets it.
// Three token lists, each with its field for other values under the same visible caption.
VELLUMARK_ATSPI_WINDOW(file_entry_dialog) {
  // The dialog has no parent and is handed to the window macro, which returns it to the harness.
  auto* dialog = new DataclassDialog(
      nullptr, "Add File",
      FileEntry{.flags = "ignoreversion touch", .tasks = "quicklaunch", .components = "main extra"},
      {{"source", "Source file or folder"}}, SIGN_MODES,
      std::map<std::string, std::string>{{"source", "file_or_dir"}},
      {{"tasks", PROJECT_TASKS},
       {"components", {{"main", "Main program files"}, {"help", "Help files"}}}});
  return dialog;
}

TEST(DataclassDialogAtspiTest, AScreenReaderHearsEveryFieldRowAndCheckState) {
  const testing::AtspiDump dump = testing::atspi_dump("file_entry_dialog", "Add File");
  VELLUMARK_REQUIRE_ATSPI(dump);
  // A failing tree is printed with the dump's errors, so the cause is visible.
  ASSERT_EQ(dump.exit_code, 0) << dump.errors << dump.tree;
  const std::string& tree = dump.tree;
  // Checks only that each fragment appears somewhere in the printed tree.
  auto has = [&](const std::string& part) { return tree.find(part) != std::string::npos; };
  for (const char* part :
       {"[dialog] 'Add File'", "[panel] 'Add File fields'", "[text] 'Source file or folder'",
        "[push button] 'Browse for source file or folder file'",
        "[push button] 'Browse for source file or folder folder'", "[text] 'Destination'",
        "[table] 'Flags available choices'",
        "[table cell] 'Ignore file version information (ignoreversion)'",
        "[table cell] 'Update the destination timestamp (touch)'",
        "[text] 'Flags other or advanced values'", "[table] 'Tasks available choices'",
        "[table cell] 'Quick launch icon (quicklaunch)'", "[table] 'Components available choices'",
        "[text] 'Components other or advanced values'", "[check box] 'Recursive'",
        "'Sign Mode choices'", "[push button] 'OK'", "[push button] 'Cancel'"})
    EXPECT_TRUE(has(part)) << part << "\n" << tree;
  // Four rows are checked: ignoreversion and touch among the flags, quicklaunch in the tasks,
  // main in the components.
  std::size_t checked = 0;
  // Searching from one past each match counts every CHECKED state, including states on consecutive
  // rows.
  for (std::size_t at = tree.find(" CHECKED"); at != std::string::npos;
       at = tree.find(" CHECKED", at + 1))
    ++checked;
  // Four matches: ignoreversion and touch among the flags, quicklaunch in the tasks, main in the
  // components.
  EXPECT_EQ(checked, 4u) << tree;
}

// What Orca says while the dialog is gone through with the keyboard: every field by its name,
// the three fields for other values told apart, the rows with their states (also after Space
// has toggled one).
TEST(DataclassDialogOrca, EveryFieldIsHeardByItsNameAndEveryRowWithItsState) {
  // Each step names the key to press and the phrases expected to be spoken after it; an empty key
  // stands for what is said as the dialog opens.
  const std::vector<Heard> steps = {
      {"", {"Add File dialog", "Add File fields panel", "Source file or folder text"}},
      {"Tab", {"Browse for source file or folder file push button"}},
      {"Tab", {"Browse for source file or folder folder push button"}},
      {"Tab", {"Destination text", "{app}"}},
      {"shift+Tab", {"Browse for source file or folder folder push button"}},
      {"Tab", {"Destination text", "{app}"}},
      {"Tab", {"Flags panel", "Flags available choices", "check box checked",
               "Ignore file version information (ignoreversion)"}},
      {"Down", {"check box not checked", "Include files in subfolders (recursesubdirs)"}},
      {"space", {}},
      {"Up", {"check box checked", "Ignore file version information (ignoreversion)"}},
      {"Down", {"check box checked", "Include files in subfolders (recursesubdirs)"}},
      {"Tab", {"Flags other or advanced values text"}},
      {"Tab", {"Tasks panel", "Tasks available choices", "check box not checked",
               "Create a desktop icon (desktopicon)"}},
      {"Tab", {"Tasks other or advanced values text"}},
      {"Tab", {"Components panel", "Components available choices", "check box checked",
               "Main program files (main)"}},
      {"Tab", {"Components other or advanced values text", "extra"}},
      {"Tab", {"Check text"}},
      {"Tab", {"Recursive check box not checked"}},
      {"Tab", {"Sign Mode choices", "Do not sign"}, {"Do not sign"}},
      {"shift+Tab", {"Recursive check box not checked"}},
      {"Tab", {"Sign Mode choices", "Do not sign"}},
      {"shift+Tab", {"Recursive check box not checked"}},
      {"shift+Tab", {"Check text"}},
      {"shift+Tab", {"Components other or advanced values text", "extra"}},
  };
  const testing::OrcaTranscript heard =
      testing::orca_listen("file_entry_dialog", "Add File", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(testing::heard_as_expected(
      heard, steps,
      {"Other or advanced values", "Source file or folder:", "Destination:", "Flags:", "Tasks:",
       "Components:", "frame", "dialog dialog"}));
}

// An entry's editor opens on its filled first field with the text selected: heard once, by the
// field's name and its selected value, and typing replaces it.
VELLUMARK_ATSPI_WINDOW(edit_file_dialog) {
  return new DataclassDialog(nullptr, "Edit File", FileEntry{.source = "bin\\app.exe"});
}

TEST(DataclassDialogOrca, AnEditorOpensOnItsFilledFirstFieldSelected) {
  // type:Zed stands for typing the text; nothing is expected to be spoken after it or after the
  // first Tab.
  const std::vector<Heard> steps = {
      {"", {"Edit File dialog", "Source text", "bin\\app.exe selected"}},
      {"type:Zed", {}},
      {"Tab", {}},
      {"shift+Tab", {"Source text", "Zed selected"}},
  };
  const testing::OrcaTranscript heard = testing::orca_listen("edit_file_dialog", "Edit File", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(testing::heard_as_expected(heard, steps, {"Zedbin", "dialog dialog"}));
  // The selected source is expected to be spoken only once in the whole transcript.
  EXPECT_EQ(testing::times_said(heard.said_after(-1), "bin\\app.exe"), 1u) << heard.log;
}

// A shortcut's editor explains itself once, as the focus enters its fields, and not again with
// the dialog; the hint about the arguments is heard with their field, each time it is reached,
// and with nothing else.
VELLUMARK_ATSPI_WINDOW(add_shortcut_dialog) {
  // Parameters gets the label Arguments, the name the spoken steps below use for that field.
  return new DataclassDialog(nullptr, "Add Shortcut", ShortcutEntry{},
                             {{"name", "Shortcut name"}, {"parameters", "Arguments"}});
}

TEST(DataclassDialogOrca, TheShortcutNotesAreHeardOnceWhereTheyBelong) {
  const std::string explanation = "Create a shortcut for the installed application.";
  const std::string hint = "Optional arguments passed to the program when this shortcut";
  const std::vector<Heard> steps = {
      {"", {"Add Shortcut dialog", explanation, "Add Shortcut fields panel", "Shortcut name text"}},
      {"Tab", {"Filename text"}},
      {"Tab", {"Location text"}},
      {"Tab", {"Arguments text", hint}},
      {"Tab", {"Working Dir text"}},
      {"shift+Tab", {"Arguments text", hint}},
  };
  const testing::OrcaTranscript heard =
      testing::orca_listen("add_shortcut_dialog", "Add Shortcut", steps);
  VELLUMARK_REQUIRE_ORCA(heard);
  EXPECT_TRUE(testing::heard_as_expected(heard, steps, {"dialog dialog"}));
  // The explanation is heard once, as the focus first enters the fields.
  EXPECT_EQ(testing::times_said(heard.said(), explanation), 1u) << heard.log;
  // The hint is heard twice, once for each of the two visits to the Arguments field in the steps.
  EXPECT_EQ(testing::times_said(heard.said(), hint), 2u) << heard.log;
}

}  // namespace
}  // namespace vellumark
