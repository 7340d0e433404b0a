#pragma once
// The program's one main window.
//
// Its state lives here, in one place: the state attributes first, in the order the constructor
// creates them, then the window parts, grouped by the builder that creates them. Its operations
// live in the source files of their concern, so a behaviour is found from its name:
//
//   main_frame.cpp        construction, the start-up action, loading a project file, _ready
//   settings.cpp          interface modes, the settings file, the recent projects
//   autosave.cpp          the periodic autosave and its file
//   closing.cpp           window title, unsaved-changes prompt, closing
//   help.cpp              context help (F1), the diagnostic log, About
//   menus.cpp             menu bar, command ids, accelerators, menu bindings
//   layout.cpp            category list, page book, Tab into a page, change marking
//   pages/factories.cpp   the control factories every page is built with
//   pages/<page>.cpp      the page builders (one file per page or page group);
//                         pages/transfer.cpp moves values between the controls and `project`;
//                         pages/entry_lists.cpp and entry_commands.cpp: the entry lists' table
//                         and their commands
//   commands/<group>.cpp  the commands, one file per command group
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/progdlg.h>  // wxGenericProgressDialog as well
#include <wx/simplebook.h>
#include <wx/timer.h>
#include <wx/treebase.h>
#include <wx/weakref.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checks/build_errors.h"
#include "checks/build_plan.h"
#include "checks/validation_navigator.h"
#include "model/model.h"
#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/process.h"
#include "platform/staging_folder.h"
#include "platform/use_mark.h"
#include "ui/constants.h"
#include "ui/dialogs.h"
#include "ui/report_list.h"
#include "ui/report_tree.h"
#include "ui/speech.h"
#include "ui/status_bar.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxGauge;
class wxListEvent;
class wxSizer;
class wxStaticText;
class wxTextCtrl;

namespace vellumark {

/// The constructor's parameters, all optional: `MainFrame({.startup_action = "open",
/// .startup_path = path})`.
struct MainFrameArgs {
  std::string startup_mode = "Basic";        ///< interface mode, applied after the action
  std::string startup_action = "new";        ///< "new", "wizard", "template" or "open"
  std::string startup_path;                  ///< the project file for "open"
  std::optional<std::string> startup_template;  ///< a name of TEMPLATES for "template"
  std::optional<std::string> config_path;    ///< the settings file; none or empty: none
};

/// Options of the text-field factory `_text`, named at the call:
/// `_text(page, sizer, "Main executable", "Main executable", {.browse = true})`.
struct TextFieldOptions {
  bool browse = false;     ///< a "Browse..." button after a single-line field
  bool multiline = false;  ///< a multi-line field below its label
  /// Groups of the constants menu: none offers every group, an empty list none.
  std::optional<std::vector<std::string>> constant_groups;
  /// Field actions listed first in the constants menu.
  std::optional<FieldActions> extra_menu_items;
  /// Filter of the Browse button's file dialog ("description|pattern"); empty: none.
  wxString browse_wildcard;
};

class MainFrame;

/// A column of an entry list: its title, its width in pixels and the entry field it shows.
struct EntryColumn {
  const char* title;
  int width;
  std::string_view field;
};

/// One of the eleven entry lists: the window attribute that holds its control, the `Project`
/// list it shows (a field name of `Project`) and its columns, left to right.
struct EntryList {
  std::string_view attr;
  ReportList* MainFrame::*control;
  std::string_view project_list;
  std::vector<EntryColumn> columns;
};

/// How the entry editor is set up for one list page (a section): the captions of the fields
/// (field name to caption), the values suggested in them and the fields with browse buttons.
struct EntrySection {
  std::string_view name;
  std::map<std::string, std::string> captions;
  std::map<std::string, std::vector<std::string>> choices;
  FileFields file_fields;
};

/// Calls `fn` with the `Project` list named `name` (`files`, `tasks`, ...): a
/// std::vector of its entry record, const when `project` is.
template <class P, class F>
void visit_entry_list(P& project, std::string_view name, F&& fn) {
  const auto* field = find_field<std::remove_const_t<P>>(name);
  if (!field || field->kind != FieldKind::EntryList)
    throw MissingKeyError("There is no entry list " + std::string(name) + " in a project.");
  visit_field(project, *field, [&](auto& member) {
    using Member = std::decay_t<decltype(member)>;
    if constexpr (requires { Member::value_type::record_name; }) fn(member);
  });
}

/// What the add and edit commands of a section work with: the `Project` list (its element type
/// is the record type) and the editor's captions, choices and file fields (fresh copies).
struct EntryMapping {
  std::string list;
  std::map<std::string, std::string> captions;
  std::map<std::string, std::vector<std::string>> choices;
  FileFields file_fields;
};

/// All that a build's worker thread shares with the window that started it. The worker may
/// outlive the window (closing during a build destroys it while the compiler still runs), so it
/// holds this and never the window: it reads the cancel flag, keeps the running compiler here
/// for the window to end, and reaches the window only through post, which does nothing once the
/// window has let go.
class BuildChannel {
 public:
  explicit BuildChannel(MainFrame* frame) : frame_(frame) {}

  /// Set on the GUI thread to cancel the build; the worker reads it.
  std::atomic<bool> cancel{false};
  /// The running compiler, set and cleared by the worker; the window ends it.
  std::atomic<std::shared_ptr<Process>> process;
  /// The running build's own folder, where the compiler writes, set and cleared by the worker;
  /// the window discards it when it goes during the build.
  std::atomic<std::shared_ptr<StagingFolder>> output;

  /// Queues `call` to run with the window on the GUI thread, after everything posted before it.
  /// Does nothing once the window has let go.
  void post(std::function<void(MainFrame&)> call);
  /// The window is going: nothing is posted from now on. Waits for a post under way.
  void detach();

 private:
  std::mutex mutex_;
  MainFrame* frame_;
};

/// True when the compiler builds `build` quiet ("/Qp"), reporting nothing of its success: unless
/// the build is verbose, and always when it signs.
bool quiet_compile(const Project& build);

/// The compiler's argument list for building `build` (a project copy with its profile applied)
/// by `plan` into `output_folder`, program first: the compiler in Windows form, "/Qp" unless
/// the build is verbose, "/D" and each token of the defines, "/S" with the sign tool and its
/// command (each double quote as ISCC's "$q"), "/O" and the output folder, the script. A build
/// that signs is always quiet, whatever its verbose setting: a verbose compiler prints the sign
/// command, password and all.
std::vector<std::string> compiler_command_line(const Project& build, const BuildPlan& plan,
                                               const std::string& output_folder);

/// Removes the build folders that builds of programs killed meanwhile left in the output folder
/// `output_dir` (a build's own folder, ".vellumark-build-" and random digits, holds what its
/// compiler writes until it is proved whole); never one in use by a build that runs.
void remove_abandoned_build_folders(const std::string& output_dir) noexcept;

/// Whether the script at `path` is one this program wrote (is_generated_script); none when the
/// system says nothing is there. Throws OsError, with the system's reason, when it cannot be
/// read: a script the program cannot read is not taken for the user's own.
std::optional<bool> script_written_by_this_program(const std::string& path);

/// How a build ended, as its worker hands it to the window.
struct BuildOutcome {
  int exit_code = -1;  ///< the compiler's; -1 when none was obtained
  /// Why the build failed otherwise than by its exit code (the compiler could not start, its
  /// setup program is missing, ...); empty when it did not.
  std::string error;
  /// The user cancelled the build before it had succeeded.
  bool cancelled = false;
  /// The setup program, in its place in the output folder: set only for a build that succeeded.
  std::optional<std::string> installer;
};

/// Why an autosave that a running window still writes is neither opened, offered for recovery
/// nor deleted.
inline constexpr const char* AUTOSAVE_IN_USE =
    "a running window of this program is still writing its unsaved work there.";

/// The number of `issues` of severity "Error"; the rest are warnings.
std::ptrdiff_t error_count(const std::vector<ValidationIssue>& issues);
/// The display() text of every issue, in order, one a line: the text of the validation boxes.
std::string issues_text(const std::vector<ValidationIssue>& issues);

class MainFrame : public wxFrame {
 public:
  /// The fifteen categories in page order: a page's index in `book` is its index here.
  static constexpr std::array<std::string_view, 15> ALL_CATEGORIES = {
      "Project",  "Appearance", "Files", "Shortcuts", "Types",     "Components", "Tasks",
      "Registry", "Run",        "Uninstall Run",     "Cleanup",   "Languages",  "Build",
      "Signing",  "Advanced"};
  /// The categories listed in the "Basic" mode.
  static constexpr std::array<std::string_view, 6> BASIC_CATEGORIES = {
      "Project", "Appearance", "Files", "Shortcuts", "Build", "Signing"};
  /// Context help texts keyed by accessible name (help.cpp).
  static const std::vector<std::pair<std::string, std::string>> help_map;

  /// Builds the window hidden, with the start-up action applied; the caller shows it.
  explicit MainFrame(const MainFrameArgs& args = {});
  ~MainFrame() override;

  // ---- State, in the order the constructor creates it ----
  Project project;                            ///< the edited project
  std::optional<std::string> project_path;    ///< its file; none while untitled
  std::optional<std::string> generated_iss;   ///< the last generated or imported script
  std::optional<std::string> last_installer;  ///< setup program of the last good build
  Speaker speaker;                            ///< status speech of every command
  bool dirty = false;                         ///< the project has unsaved changes
  std::string interface_mode;                 ///< "Basic" or "Advanced" once applied
  std::optional<std::string> config_path;     ///< the settings file
  std::vector<BuildError> build_errors;       ///< compiler errors of the build log
  int build_error_index = -1;                 ///< the current compiler error; -1: none
  std::vector<wxTreeItemId> build_error_tree_items;  ///< one tree item per error
  std::string last_build_source;              ///< script text of the last build
  ValidationNavigator validation_nav;         ///< the validation issue cursor
  bool build_running = false;                 ///< a build is running (GUI thread only)
  /// What the build worker shares with the window; the two attributes after it live there.
  std::shared_ptr<BuildChannel> build_channel = std::make_shared<BuildChannel>(this);
  /// The running compiler; set and cleared by the build worker, ended by on_close and Cancel.
  std::atomic<std::shared_ptr<Process>>& build_process = build_channel->process;
  /// Shown while a build runs; none again once it is destroyed, by whomever. The generic
  /// dialog on every system: Windows' own progress dialog is a task dialog of another thread,
  /// which the program cannot name for a screen reader and which always shows a Cancel button.
  wxWeakRef<wxGenericProgressDialog> build_progress_dialog;
  /// Set to cancel the build; the worker reads it.
  std::atomic<bool>& build_cancel_event = build_channel->cancel;
  /// The control that had the focus when the build started: it has it again after a build that
  /// leaves no error to show.
  wxWeakRef<wxWindow> build_focus;
  bool is_closing = false;                    ///< the window is closing, for good
  /// The diagnostic log file; set by the start-up sequence on the windows it creates.
  std::optional<std::string> log_path;
  /// The project file as this window last read or wrote it (opened, saved, recovered for), with
  /// the digest of its content then (bytes_digest): a save asks before it replaces that file once
  /// its content on disk is another, as another window's save makes it. A digest tells on every
  /// file system, where a file's times are whole seconds and its number comes back with the next
  /// save alike.
  std::optional<std::pair<std::string, std::string>> project_file_seen;
  /// An autosave file this window wrote: the digest of what it wrote there, and its mark, held
  /// while the file holds this window's unsaved work, so that no other program offers it for
  /// recovery or removes it meanwhile.
  struct WrittenAutosave {
    std::string digest;
    std::optional<UseMark> mark;
  };
  /// The autosave files this window wrote. Saving or closing the project removes its autosave
  /// only while that is still what this window wrote, and no other window holds its mark:
  /// another window editing the same project writes the same file, and its unsaved work stays
  /// there.
  std::map<std::string, WrittenAutosave> autosaves_written;

  // ---- Window parts, by the builder that creates them ----
  // _build_menu (menus.cpp): the reserved ids and the program's own command ids.
  std::vector<wxWindowIDRef> _menu_id_refs;
  int ID_WIZARD = wxID_NONE, ID_TEMPLATE = wxID_NONE, ID_CLOSE_PROJECT = wxID_NONE,
      ID_IMPORT_ISS = wxID_NONE, ID_BULK_IMPORT = wxID_NONE, ID_DUPLICATE_PROJECT = wxID_NONE,
      ID_RESTORE_BACKUP = wxID_NONE, ID_MAKE_PORTABLE = wxID_NONE, ID_RESOLVE_PATHS = wxID_NONE,
      ID_VALIDATE = wxID_NONE, ID_PREVIEW = wxID_NONE, ID_GENERATE = wxID_NONE,
      ID_COMPILE = wxID_NONE, ID_RUN = wxID_NONE, ID_FIRST_ERROR = wxID_NONE,
      ID_NEXT_ERROR = wxID_NONE, ID_PREVIOUS_ERROR = wxID_NONE, ID_BASIC = wxID_NONE,
      ID_ADVANCED = wxID_NONE, ID_PROJECT_REPORT = wxID_NONE, ID_SAVE_BUILD_LOG = wxID_NONE,
      ID_CLEAN_OUTPUT = wxID_NONE, ID_FIRST_VALIDATION = wxID_NONE,
      ID_NEXT_VALIDATION = wxID_NONE, ID_PREVIOUS_VALIDATION = wxID_NONE,
      ID_OPEN_LOG = wxID_NONE, ID_ABOUT = wxID_NONE;

  // _build_ui (layout.cpp).
  ReportList* category_list = nullptr;  ///< "Installer categories"
  wxSimplebook* book = nullptr;         ///< "Category pages", one page per category
  std::map<std::string, wxPanel*> pages;  ///< category name -> page, filled by _new_page

  // Project page (pages/project_page.cpp).
  wxTextCtrl *app_name = nullptr, *app_version = nullptr, *app_id = nullptr,
             *project_notes = nullptr, *publisher = nullptr, *publisher_url = nullptr,
             *support_url = nullptr, *default_dir = nullptr, *default_group = nullptr,
             *main_exe = nullptr;
  wxChoice* privileges = nullptr;
  MultiValueEditor *arch_allowed = nullptr, *arch_mode = nullptr;
  wxComboBox* min_version = nullptr;
  wxCheckBox *uninstallable = nullptr, *close_apps = nullptr, *restart_apps = nullptr;

  // Appearance page (pages/appearance_page.cpp).
  wxChoice *wizard_style = nullptr, *disable_group = nullptr;
  wxCheckBox *disable_ready = nullptr, *allow_no_icons = nullptr;
  wxTextCtrl *setup_icon = nullptr, *wizard_image = nullptr, *wizard_small = nullptr,
             *license_file = nullptr, *info_before = nullptr, *info_after = nullptr,
             *installer_launch_sound = nullptr, *installer_complete_sound = nullptr;

  // Entry list pages and the Cleanup page (pages/list_pages.cpp).
  ReportList *files_list = nullptr, *shortcuts_list = nullptr, *types_list = nullptr,
             *components_list = nullptr, *tasks_list = nullptr, *registry_list = nullptr,
             *run_list = nullptr, *uninstall_run_list = nullptr, *languages_list = nullptr,
             *install_delete_list = nullptr, *uninstall_delete_list = nullptr;

  // Build page (pages/build_page.cpp).
  wxTextCtrl* iscc = nullptr;
  wxChoice* profile = nullptr;
  wxTextCtrl *output_dir = nullptr, *output_name = nullptr;
  wxChoice* compression = nullptr;
  wxTextCtrl* compression_threads = nullptr;
  wxCheckBox *solid = nullptr, *disk_spanning = nullptr, *use_setup_ldr = nullptr;
  wxTextCtrl* defines = nullptr;
  wxCheckBox* verbose = nullptr;
  std::map<wxString, wxButton*> build_action_buttons;  ///< button text -> button
  wxStaticText* build_progress_label = nullptr;
  wxGauge* build_progress = nullptr;
  std::unique_ptr<wxTimer> build_progress_timer;
  wxTextCtrl* build_log = nullptr;
  ReportTree* build_error_tree = nullptr;
  wxTreeItemId build_error_root;

  // Signing page (pages/signing_advanced_pages.cpp).
  wxCheckBox* sign_enabled = nullptr;
  wxTextCtrl *sign_name = nullptr, *sign_command = nullptr;
  wxCheckBox* sign_uninstaller = nullptr;
  wxTextCtrl *sign_retries = nullptr, *sign_delay = nullptr;

  // Advanced page (pages/signing_advanced_pages.cpp).
  ScriptDefinesEditor* script_defines = nullptr;
  wxTextCtrl *custom_setup = nullptr, *custom_sections = nullptr, *code_section = nullptr;
  wxChoice* pascal_snippet = nullptr;

  // The constructor.
  StatusBar* status = nullptr;               ///< "Application status"
  std::unique_ptr<wxTimer> autosave_timer;   ///< 60-second autosave tick

  // ---- Construction and project loading (main_frame.cpp) ----
  void _apply_startup_action(const std::string& action, const std::string& path,
                             const std::optional<std::string>& template_name);
  bool _load_project_file(const std::string& path, bool remember = true, bool adopt_path = true);
  /// Runs the project wizard; finished, its project replaces the open one, untitled and unsaved.
  /// False when the user cancelled it, with the open project left as it was.
  bool _run_wizard();
  void _ready();
  /// Shows `text` in the status bar, where a screen reader reads it too.
  void set_status(const wxString& text);

  // ---- Interface modes, settings file, recent projects (settings.cpp) ----
  std::span<const std::string_view> _visible_categories() const;
  void _apply_interface_mode(const std::string& mode, bool announce = true);
  /// Fills the category list with the visible categories, the first selected and its page shown.
  void _list_categories();
  void _save_preferences();
  void _remember_recent(const std::string& path);

  // ---- Periodic autosave (autosave.cpp) ----
  std::string _autosave_path();
  /// The autosave file of another project file (none: the untitled project).
  std::string _autosave_path_of(const std::optional<std::string>& project_file);
  void on_autosave(wxTimerEvent& event);
  /// Removes the autosave file of the project file, when it is still the one this window
  /// wrote (autosaves_written).
  void _clear_autosave();
  /// Removes the autosave file of another project file, as _clear_autosave does.
  void _clear_autosave_of(const std::optional<std::string>& project_file);
  /// The window holds the work recovered from `autosave`, which belongs to `project_file`
  /// (none: untitled): that becomes the project file, the work counts as unsaved, and the
  /// autosave as this window's own, which saving the work removes.
  void _adopt_recovered_work(const std::string& autosave,
                             const std::optional<std::string>& project_file);
  /// Removes what builds of this project left in its output folder when their program was
  /// killed (remove_abandoned_build_folders); nothing for a project without a file.
  void _remove_abandoned_builds() noexcept;

  // ---- Title, unsaved-changes prompt, closing (closing.cpp) ----
  bool _discard();
  void _title();
  void on_close(wxCloseEvent& event);

  // ---- Context help, diagnostic log, About (help.cpp) ----
  void on_char_hook(wxKeyEvent& event);
  void show_context_help();
  void on_open_log(wxCommandEvent& event);
  void on_about(wxCommandEvent& event);

  // ---- Menus, accelerators, bindings (menus.cpp) ----
  void _build_menu();

  // ---- Layout and category navigation (layout.cpp) ----
  void _build_ui();
  int _selected_category_index() const;
  bool _select_category(std::string_view category, bool focus_list = false);
  void _show_selected_category();
  /// Shows the page that holds `control`, with its category selected, then gives `control` the
  /// focus; every command that focuses a control of a page goes through it, so the focus never
  /// lands on a hidden page. A page the current mode does not list gets no focus: the category
  /// list keeps it.
  void _focus_on_page(wxWindow* control);
  /// Shows page `index` of the book. When the focus was on the page that is hidden now, it goes
  /// to the category list, unless the caller focuses a control of the new page first.
  void _show_page(size_t index);
  void on_category(wxListEvent& event);
  wxWindow* _first_focusable_descendant(wxWindow* window);
  void on_category_key(wxKeyEvent& event);
  /// The change marking, bound to the controls that edit the project (_mark_project_changes):
  /// a change event from one marks the project changed; the program's own controls (the build
  /// log, dialogs, choosers) send it none.
  void on_changed(wxCommandEvent& event);

  // ---- Page control factories (pages/factories.cpp) ----
  wxPanel* _new_page(const std::string& name);
  wxTextCtrl* _text(wxWindow* page, wxSizer* sizer, const wxString& label, const wxString& name,
                    const TextFieldOptions& options = {});
  wxChoice* _choice(wxWindow* page, wxSizer* sizer, const wxString& label, const wxString& name,
                    const std::vector<wxString>& values);
  wxComboBox* _editable_choice(wxWindow* page, wxSizer* sizer, const wxString& label,
                               const wxString& name, const std::vector<wxString>& values);
  MultiValueEditor* _multi_value(wxWindow* page, wxSizer* sizer, const wxString& label,
                                 const wxString& name, const std::vector<TokenChoice>& values);
  wxCheckBox* _check(wxWindow* page, wxSizer* sizer, const wxString& label,
                     const wxString& name = {});
  void _set_text_value(wxWindow* control, const wxString& value);
  void _browse(wxTextCtrl* ctrl, const wxString& label, const wxString& wildcard = {});

  // ---- Page builders, called by _build_ui in ALL_CATEGORIES order (pages/) ----
  void _project_page();     // pages/project_page.cpp
  void _appearance_page();  // pages/appearance_page.cpp
  /// An entry list page; its list attribute and columns come from ENTRY_LISTS.
  void _list_page(const std::string& name);  // pages/list_pages.cpp
  void _cleanup_page();                      // pages/list_pages.cpp
  void _build_page();       // pages/build_page.cpp
  void _signing_page();     // pages/signing_advanced_pages.cpp
  void _advanced_page();    // pages/signing_advanced_pages.cpp

  // ---- Field actions of the Project page (pages/project_page.cpp) ----
  /// "Generate new application ID": a new id written into `control` as an edit.
  void _new_application_id(wxWindow* control);
  /// "Copy application ID": the text of `control`, as it stands, onto the clipboard.
  void _copy_control_value(wxWindow* control);
  /// "Use application name": the trimmed application name written into `control` as an edit.
  void _use_application_name(wxWindow* control);

  // ---- Build page (pages/build_page.cpp) ----
  /// A path of ISCC.exe to propose (search path, program files, the wine prefix), or "".
  std::string _find_iscc() const;

  // ---- Advanced page (pages/signing_advanced_pages.cpp) ----
  /// "Insert snippet": the chosen Pascal snippet into the Code section at the caret.
  void on_insert_pascal_snippet(wxCommandEvent& event);

  // ---- Entry lists: their table, commands and display (pages/entry_lists.cpp,
  //      pages/entry_commands.cpp, pages/list_pages.cpp) ----
  /// The eleven entry lists in display order, which is also their pages' order.
  static const std::vector<EntryList> ENTRY_LISTS;
  /// The nine list pages, whose names are the sections of the entry commands.
  static const std::vector<EntrySection> ENTRY_SECTIONS;
  /// The row of ENTRY_LISTS whose attribute is `attr`.
  static const EntryList& _entry_list(std::string_view attr);
  /// The row of ENTRY_LISTS of a list page's list.
  static const EntryList& _section_list(const std::string& section);
  EntryMapping _mapping(const std::string& section) const;
  /// The list control of a list page: the attribute named after the page.
  ReportList* _list_for(const std::string& section) const;
  /// The names the task, component and type pickers offer: (name, description) pairs of the
  /// project's tasks, components and types.
  std::map<std::string, std::vector<TokenChoice>> _entry_multi_choices() const;
  void on_entry_add(wxCommandEvent& event, const std::string& section, const std::string& action);
  void on_entry_edit(wxCommandEvent& event, const std::string& section, const std::string& action);
  void on_entry_duplicate(wxCommandEvent& event, const std::string& section,
                          const std::string& action);
  void on_entry_remove(wxCommandEvent& event, const std::string& section,
                       const std::string& action);
  void _move(const std::string& section, int delta);
  void on_entry_up(wxCommandEvent& event, const std::string& section, const std::string& action);
  void on_entry_down(wxCommandEvent& event, const std::string& section, const std::string& action);
  /// Add, edit or remove on a Cleanup list; `section` is "InstallDelete" or "UninstallDelete".
  void _cleanup_action(const std::string& section, const std::string& action);
  /// Redraws the eleven entry lists from `project`; no row is selected afterwards.
  void _refresh_lists();

  // ---- Transfer between the pages and the project (pages/transfer.cpp) ----
  void _collect();
  void _load();
  /// The control that edits the project field `field` ("app_name", as the project file and
  /// validation issues name it), or nullptr for a field no page control carries.
  wxWindow* _control_of_field(std::string_view field);
  /// Binds on_changed to the change events of each control that edits a project field, once
  /// the pages are built.
  void _mark_project_changes();
  /// Per text row, in transfer order: the text _load gave the control and the text the control
  /// showed right after. While a control still shows that, _collect stores the given text: an
  /// editor that rewrites what it shows (token order, #define spacing) changes nothing the user
  /// did not touch.
  std::vector<std::pair<std::string, std::string>> _loaded_texts;

  // ---- Compile command (commands/compile.cpp) ----
  void on_compile(wxCommandEvent& event);

  // ---- Build worker and build state (commands/build_runner.cpp) ----
  /// Enters or leaves the building state: gauge, progress dialog, pulse timer, the build
  /// commands, category list and pages, status text.
  void _set_build_running(bool running);
  /// One pulse of the gauge and the progress dialog; Cancel in the dialog ends the build.
  void _on_build_progress_timer(wxTimerEvent& event);
  /// The worker thread: runs the compiler, which writes into `output_folder` (the folder the
  /// command line names, made here), posts each output line, puts the setup program in its place
  /// once the build has proved it whole, and then posts the outcome. `quiet`: the command line
  /// tells the compiler not to report its success (quiet_compile). Static: it reaches the window
  /// only through `channel`.
  static void _compile_worker(std::shared_ptr<BuildChannel> channel,
                              std::vector<std::string> command_line, bool quiet, BuildPlan plan,
                              std::string output_folder);
  /// Appends one piece of output to the build log (posted by the worker).
  void _append_build_log(const std::string& text);
  /// The outcome of a build (posted by the worker): the closing line, the box, speech, and the
  /// focus, decided here for every way a build ends.
  void _compile_done(const BuildOutcome& outcome);
  /// Asks the worker to stop and ends the compiler it runs, if it still runs; a failure to end
  /// it is logged. For closing during a build and for Cancel in the progress dialog.
  void _stop_compiler();
  /// The window is being destroyed: the worker posts nothing more, its compiler ends and the
  /// progress dialog goes.
  void _release_build();
  /// True while the progress timer's handler runs: the dialog's pulse lets timers fire again.
  bool _pulsing = false;

  // ---- Compiler-error list and navigation (commands/compiler_errors.cpp) ----
  /// Parses the whole build log again into `build_errors` and rebuilds the error tree.
  void _refresh_build_errors();
  /// The same with the errors of `log`, a build log's text: none for an empty one, as after a
  /// build that did not fail.
  void _show_build_errors(const std::string& log);
  /// The tree's selection: the selected error becomes the current one, told in the status bar.
  void on_build_error_selected(wxTreeEvent& event);
  /// Enter or a double click on an error opens it.
  void on_build_error_activated(wxTreeEvent& event);
  /// F8, F9 and Shift+F9: the first, next and previous compiler error, opened.
  void on_first_error(wxCommandEvent& event);
  void on_next_error(wxCommandEvent& event);
  void on_previous_error(wxCommandEvent& event);
  /// Opens the current error: the compiled script at its line, or a message box when the error
  /// names no line of that script. Does nothing without a current error.
  void _open_current_build_error();
  /// The modal view of the script of the last build with line `line_number` (from 1) selected.
  void _show_iss_at_line(int line_number, const wxString& message = wxEmptyString,
                         const wxString& position = "Compiler error");
  /// Forgets the build output of the project shown before: the build log, the compiler errors
  /// and the script of the last build. For every command that puts another project in place.
  void _clear_build_output();

  // ---- Generate, run installer, output folder, build log, clean-up (commands/outputs.cpp) ----
  /// Ctrl+G: validates, then writes the script (no build profile) to a file the user chooses,
  /// which later compiles and the output commands use.
  void on_generate(wxCommandEvent& event);
  void on_run(wxCommandEvent& event);
  void on_open_output(wxCommandEvent& event);
  void on_save_build_log(wxCommandEvent& event);
  /// Deletes, once confirmed, the script (only when the program wrote it) and the installer that
  /// the pages name.
  void on_clean_output(wxCommandEvent& event);

  // ---- Project file commands (commands/project_files.cpp) ----
  void on_project_wizard(wxCommandEvent& event);
  void on_template(wxCommandEvent& event);
  void on_new(wxCommandEvent& event);
  void on_open(wxCommandEvent& event);
  void on_close_project(wxCommandEvent& event);
  void on_save(wxCommandEvent& event);
  void on_save_as(wxCommandEvent& event);
  bool _save(const std::string& path);
  /// Before a save writes over `path`: true unless it is the project file this window last read
  /// or wrote (project_file_seen) and its content has changed on disk since, and the user chose
  /// not to overwrite it. Every save of the project (Save, Save As, Duplicate, the save of the
  /// unsaved-changes prompt) passes here.
  bool _may_overwrite_project_file(const std::string& path);
  /// Notes the project file `path` as it is on disk now (project_file_seen); none when the
  /// system cannot tell.
  void _note_project_file(const std::string& path);
  bool _save_project_file(const std::string& path, bool adopt_path = true,
                          bool clear_autosave = true);
  /// Writes the collected project to `path` (a project file or an autosave). Paths kept
  /// relative are written relative to that file's folder, taken from where the pages show them.
  /// Returns the bytes_digest of what it wrote.
  std::string _write_project(const std::string& path);
  /// Makes `path` the project file. Paths the pages show relative to the former file's folder
  /// are made absolute first when the folder changes, so that they keep naming the same files.
  /// Needs the pages collected; `dirty` and the title stay as they are.
  void _adopt_project_path(const std::string& path);

  // ---- Project path and backup commands (commands/project_paths.cpp) ----
  /// A copy of `project` whose paths are all absolute: when `paths_relative_to_project` is set
  /// and the project has a file, its relative paths are resolved against the file's folder;
  /// otherwise a plain copy. Every reader of files on disk (validation of files, the build
  /// plan, generation) and every write of the project to another place starts from it, as the
  /// relative paths the pages show name files beside the project file only. Throws OsError
  /// when a path cannot be resolved.
  Project _project_with_absolute_paths() const;
  void on_duplicate_project(wxCommandEvent& event);
  void on_make_portable(wxCommandEvent& event);
  void on_resolve_paths(wxCommandEvent& event);
  void on_restore_backup(wxCommandEvent& event);

  // ---- Script import and folder import (commands/import.cpp) ----
  void on_import_iss(wxCommandEvent& event);
  void on_bulk_import(wxCommandEvent& event);

  // ---- Validation view and issue navigation (commands/validation_view.cpp) ----
  /// Every issue of the project as the pages show it (collected first), files checked.
  std::vector<ValidationIssue> validate_project();
  /// F7 and the Validate button: on_validate() with the event unread.
  void on_validate(wxCommandEvent& event);
  /// Shows every issue in one box and speaks the counts; true when no issue is an error.
  bool on_validate();
  void _refresh_validation_issues();
  void on_first_validation(wxCommandEvent& event);
  void on_next_validation(wxCommandEvent& event);
  void on_previous_validation(wxCommandEvent& event);
  /// Shows the issue's page when its category is listed, moves the focus there, and writes
  /// and speaks the issue; "No validation issues." when there is none.
  void _open_validation_issue(const std::optional<ValidationIssue>& issue);
  /// Focuses the control of `field` (a project field, or an entry: "files[3]") when `page`
  /// holds it, with the entry's row selected; else the page's first control.
  void _focus_issue_field(wxWindow* page, const std::string& field);
  /// "2 errors. 1 warnings.": the counts of `issues`, the plural words whatever they are.
  static std::string _spoken_counts(const std::vector<ValidationIssue>& issues);

  // ---- Preview and preflight report (commands/preview_report.cpp) ----
  void on_preview(wxCommandEvent& event);
  void on_project_report(wxCommandEvent& event);
};

}  // namespace vellumark
