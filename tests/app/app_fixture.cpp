/*
 * Test helpers for main-window tests. AppSandbox points the program's environment at a temporary
 * folder and a fake speech server; open_main_frame and close_main_frame build and destroy a window
 * against it. The dialog expectations check a modal dialog, record what it showed into an answer
 * object and answer it. kill_while_writing checks files left by killed writers, AsOrdinaryUser
 * drops root, and SharedMainFrameTest keeps one sandbox and window per suite.
 */
#include "app_fixture.h"
#include "dialog_answers.h"

#include <wx/app.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/radiobox.h>
#include <wx/toplevel.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include "model/diagnostics.h"
#include "model/storage.h"
#include "platform/host_fs.h"
#include "platform/win_path.h"

namespace vellumark::testing {

// Members are built in declaration order, so runtime_ is computed only after the ScopedEnv members
// have set APPDATA, XDG_CONFIG_HOME and SPEECHD_ADDRESS; moving runtime_ above them in the header
// would read the real environment.
AppSandbox::AppSandbox()
    : speech_((dir_.host() / "speech.sock").string()),
      appdata_("APPDATA", std::nullopt),
      config_home_("XDG_CONFIG_HOME", (dir_.host() / "config").string()),
      speech_address_("SPEECHD_ADDRESS", speech_.address()),
      runtime_(get_runtime_paths()) {
  // The work folder backs win() and host(), which name files outside the data folder.
  std::filesystem::create_directories(dir_.host() / "work");
  log_path_ = configure_logging(runtime_.logs_dir);
}

std::string AppSandbox::log() const { return read_file(to_host(log_path_)); }

MainFrame* open_main_frame(AppSandbox& sandbox, MainFrameArgs args) {
  // An empty config_path falls back to the sandbox's settings file, so no test reads the real one.
  if (!args.config_path) args.config_path = sandbox.settings_path();
  auto* frame = new MainFrame(args);
  show_active(frame);
  // Processes pending events so that the window is past its first step before the test touches it.
  pump_events();
  return frame;
}

void close_main_frame(MainFrame*& frame) {
  if (!frame) return;
  // A test may have closed the window itself, and the events processed since may already have
  // deleted it: only a window still on the toolkit's list may be touched.
  if (wxTopLevelWindows.Find(frame) && !wxTheApp->IsScheduledForDestruction(frame))
    frame->Destroy();
  frame = nullptr;
  // Processes events so that the deferred destruction happens now, before the next test or the
  // sandbox goes.
  pump_events();
}

std::string write_project(const std::string& path, const Project& project) {
  project.save(path);
  return path;
}

void press(int key, int modifiers) {
  wxUIActionSimulator keys;
  keys.Char(key, modifiers);
  // Unlike pump_events, this waits until the simulated key has been handled.
  handle_events();
}

// Only std::exception is caught; any other thrown type propagates to the test.
std::string error_of(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "no error";
}

int ExpectCommandFileDialog::OnInvoked(wxFileDialog* dialog) const {
  EXPECT_EQ(dialog->GetMessage(), message_);
  EXPECT_EQ(dialog->GetName(), name_) << "of the dialog " << message_;
  EXPECT_EQ(accessible_name(dialog), name_) << "of the dialog " << message_;
  EXPECT_EQ(dialog->GetWildcard(), wildcard_) << "of the dialog " << message_;
  // Only these five style bits are compared, so other style flags the dialog carries do not
  // matter.
  EXPECT_EQ(dialog->GetWindowStyle() & (wxFD_OPEN | wxFD_SAVE | wxFD_OVERWRITE_PROMPT |
                                        wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE),
            style_)
      << "of the dialog " << message_;
  EXPECT_EQ(dialog->GetFilename(), "") << "of the dialog " << message_;
  EXPECT_TRUE(dynamic_cast<MainFrame*>(dialog->GetParent())) << "parent of the dialog " << message_;
  return ExpectFileDialog::OnInvoked(dialog);
}

int ExpectWizard::OnInvoked(ProjectWizard* wizard) const {
  // A null app name answers with Cancel and leaves the wizard untouched.
  if (!app_name_) return wxID_CANCEL;
  wizard->app_name->SetValue(app_name_);
  return wxID_OK;
}

int ExpectStartup::OnInvoked(StartupDialog* dialog) const {
  for (unsigned i = 0; i < dialog->recent->GetCount(); ++i)
    answer_->shown_recent.push_back(dialog->recent->GetString(i).utf8_string());
  answer_->shown_mode = dialog->get_mode();
  // What was shown is recorded before this check, so a cancelled dialog still reports its recent
  // list and mode.
  if (answer_->close) return wxID_CANCEL;
  dialog->mode->SetStringSelection(answer_->mode);
  dialog->action = answer_->action;
  dialog->selected_path = answer_->path;
  return wxID_OK;
}

int ExpectRecovery::OnInvoked(RecoveryDialog* dialog) const {
  for (long row = 0; row < dialog->projects->GetItemCount(); ++row)
    answer_->rows.emplace_back(dialog->projects->GetItemText(row, 0).utf8_string(),
                               dialog->projects->GetItemText(row, 1).utf8_string());
  // The hook runs while the dialog is still modal, letting a test act during it.
  if (answer_->while_shown) answer_->while_shown();
  // A negative index means "discard": the flag is set and the dialog cancelled.
  if (answer_->recover < 0) {
    dialog->discard_requested = true;
    return wxID_CANCEL;
  }
  dialog->selected_index = answer_->recover;
  return wxID_OK;
}

void kill_while_writing(const std::string& builder, const std::string& file, int rounds,
                        const std::function<void()>& check) {
  // The fixed seed repeats the same kill moments on every run, each between 0 and 200 ms after the
  // file appears.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> moment(0, 200);
  for (int round = 0; round < rounds; ++round) {
    const int child = start_window_process(builder);
    ASSERT_GT(child, 0);
    // Waiting for the file makes the kill land during writing rather than during startup.
    ASSERT_TRUE(wait_until([&] { return path_exists(file); }));
    // A random moment of the writing is the point: nothing marks one.
    std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
    kill(child, SIGKILL);
    // Reaping the child ensures it is gone before check reads what it left.
    waitpid(child, nullptr, 0);
    check();
  }
  // The next save of the file removes the temporary files the killed writers left beside it
  // (its backup's included); a write of another file leaves them, as they are not its own.
  // Only the file's own count: the program writes its settings beside it while it saves, and a
  // writer killed in that write leaves the settings' temporary file to the next settings write.
  const WinPath folder = WinPath::parse(file).parent();
  // For "app.json" the prefix is "app.json.", matching that file's temporaries and its backup's,
  // but not the settings' temporaries.
  const std::string own = WinPath::parse(file).name() + ".";
  Project::load(file).save(file);
  std::vector<std::string> temporaries;
  for (const auto& item : std::filesystem::directory_iterator(to_host(folder.str()))) {
    const std::string name = item.path().filename().string();
    if (item.path().extension() == ".tmp" && name.starts_with(own)) temporaries.push_back(name);
  }
  EXPECT_TRUE(temporaries.empty()) << ::testing::PrintToString(temporaries);
}

// The group is changed before the user, because after seteuid drops root the process may no longer
// call setegid.
AsOrdinaryUser::AsOrdinaryUser() : root_(geteuid() == 0) {
  if (root_) {
    EXPECT_TRUE(setegid(65534) == 0 && seteuid(65534) == 0);
  }
}

AsOrdinaryUser::~AsOrdinaryUser() {
  if (root_) {
    // Restored in reverse order: the user first, to regain the right to set the group.
    EXPECT_TRUE(seteuid(0) == 0 && setegid(0) == 0);
  }
}

void AsOrdinaryUser::let_search(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  // Walks from folder up to, but not including, the root; for /a/b/c it visits c, b and a, and
  // only adds the bit where it is missing.
  for (fs::path at = folder; !at.empty() && at != at.root_path(); at = at.parent_path())
    if ((fs::status(at).permissions() & fs::perms::others_exec) == fs::perms::none)
      fs::permissions(at, fs::perms::others_exec, fs::perm_options::add);
}

void choose(MainFrame* frame, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(frame);
  // The command is processed synchronously; no menu is shown.
  frame->ProcessWindowEvent(event);
}

std::vector<std::string> context_menu(wxWindow* control, const std::string& choose) {
  std::vector<std::string> labels;
  bool opened = false;
  auto read = [&](wxMenuEvent& event) {
    wxMenu* menu = event.GetMenu();
    // Only the first menu opened is read, so submenus opening later add nothing.
    if (!opened && menu) {
      opened = true;
      for (const wxMenuItem* item : menu->GetMenuItems()) {
        const std::string label =
            item->IsSeparator() ? "---" : item->GetItemLabelText().utf8_string();
        labels.push_back(label);
        if (!choose.empty() && label == choose) {
          wxCommandEvent chosen(wxEVT_MENU, item->GetId());
          chosen.SetEventObject(menu);
          menu->ProcessEvent(chosen);
        }
      }
      // Escape is queued to run after this handler, closing the menu once its items have been
      // read.
      wxTheApp->CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
    }
    event.Skip();
  };
  control->Bind(wxEVT_MENU_OPEN, read);
  control->GetParent()->Layout();
  give_focus(control);
  press(WXK_F10, wxMOD_SHIFT);
  // pump_events then delivers the Escape and any chosen command before the handler, which captures
  // locals by reference, is unbound.
  wait_until([&] { return opened; });
  pump_events();
  control->Unbind(wxEVT_MENU_OPEN, read);
  return labels;
}

int ExpectBrowseDialog::OnInvoked(wxFileDialog* dialog) const {
  EXPECT_EQ(dialog->GetMessage(), message_);
  EXPECT_EQ(dialog->GetName(), message_);
  EXPECT_EQ(dialog->GetWildcard(), wildcard_);
  EXPECT_TRUE(dialog->HasFlag(wxFD_OPEN));
  return wxID_CANCEL;
}

AppSandbox* SharedMainFrameTest::sandbox = nullptr;
MainFrame* SharedMainFrameTest::frame = nullptr;

// Both pointers stay null outside a suite's run.
void SharedMainFrameTest::SetUpTestSuite() {
  sandbox = new AppSandbox;
  frame = open_main_frame(*sandbox);
}

void SharedMainFrameTest::TearDownTestSuite() {
  close_main_frame(frame);
  // The sandbox is deleted only after the window is gone, as the window uses its folders and
  // environment.
  delete sandbox;
  sandbox = nullptr;
}

}  // namespace vellumark::testing
