#pragma once
// What every main-window test needs: a fresh data folder for the program, and a main window
// built against it.
//
//   TEST_F(MainFrameTest, Something) { ... frame->... sandbox.spoken() ... }   // a window a test
//   class PagesTest : public SharedMainFrameTest {};                           // a window a suite
//   TEST_F(PagesTest, Something) { ... }
//
// The sandbox points the storage folders (get_runtime_paths: XDG_CONFIG_HOME, APPDATA unset) at
// a temporary folder, the diagnostic log into that folder, and the speech output at a fake speech
// server, whose record says what the program spoke. Message boxes are answered with wxTEST_DIALOG and ExpectMessageBox (harness).
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "gui_harness.h"
#include "model/runtime_paths.h"
#include "support/fake_speech_server.h"
#include "support/test_support.h"

namespace vellumark::testing {

class AppSandbox {
 public:
  AppSandbox();
  AppSandbox(const AppSandbox&) = delete;
  AppSandbox& operator=(const AppSandbox&) = delete;

  /// The storage folders the program decides inside the sandbox (created).
  const RuntimePaths& runtime() const { return runtime_; }
  /// The settings file (not created).
  const std::string& settings_path() const { return runtime_.settings_file; }
  /// Windows path of `name` in a folder of the sandbox outside the data folder (for projects).
  std::string win(const std::string& name) const { return dir_.win("work\\" + name); }
  /// Host path of the same.
  std::filesystem::path host(const std::string& name) const { return dir_.host() / "work" / name; }

  /// The diagnostic log's text so far.
  std::string log() const;

  /// What the program spoke since the sandbox was made or since clear_spoken.
  std::vector<std::string> spoken() { return speech_.spoken(); }
  void clear_spoken() { speech_.clear(); }

 private:
  TempDir dir_;
  FakeSpeechServer speech_;
  ScopedEnv appdata_;
  ScopedEnv config_home_;
  ScopedEnv speech_address_;
  RuntimePaths runtime_;
  std::string log_path_;
};

/// A main window built against the sandbox (its settings file unless `args` names another),
/// shown, active, and past its first step (_ready).
MainFrame* open_main_frame(AppSandbox& sandbox, MainFrameArgs args = {});
/// Destroys the window at once, without the close prompt, and sets `frame` to nullptr.
void close_main_frame(MainFrame*& frame);

/// Saves `project` as a project file at the Windows path `path` and returns the path.
std::string write_project(const std::string& path, const Project& project = Project());

/// Presses a key with modifiers (wxMOD_CONTROL, wxMOD_SHIFT, ...) in the active window, as the
/// user does, and waits until the program has handled it (handle_events).
void press(int key, int modifiers = wxMOD_NONE);

/// The message of the error `operation` throws, or "no error".
std::string error_of(const std::function<void()>& operation);

/// Opens the context menu of `control` with Shift+F10, as the user does, and returns its
/// top-level labels (a separator as "---"); when `choose` names one of them, that item is chosen
/// before the menu closes. The control must be shown.
std::vector<std::string> context_menu(wxWindow* control, const std::string& choose = "");

/// Expects the file dialog of a Browse button and checks its message (title), its name and its
/// filter; answers it with Cancel.
class ExpectBrowseDialog : public wxExpectModalBase<wxFileDialog, ExpectBrowseDialog> {
 public:
  ExpectBrowseDialog(wxString message, wxString wildcard)
      : message_(std::move(message)), wildcard_(std::move(wildcard)) {}

 protected:
  int OnInvoked(wxFileDialog* dialog) const override;

 private:
  wxString message_, wildcard_;
};

/// A command's file dialog as the command must show it: its message (the title), its name,
/// filter and style, and no preset folder or file name; answered as ExpectFileDialog does.
class ExpectCommandFileDialog : public ExpectFileDialog {
 public:
  ExpectCommandFileDialog(wxString message, wxString name, wxString wildcard, long style,
                          const std::optional<std::filesystem::path>& host_path)
      : ExpectFileDialog(host_path ? std::optional(host_path->string()) : std::nullopt),
        message_(std::move(message)),
        name_(std::move(name)),
        wildcard_(std::move(wildcard)),
        style_(style) {}

 protected:
  int OnInvoked(wxFileDialog* dialog) const override;

 private:
  wxString message_, name_, wildcard_;
  long style_;
};

/// Kills a program at random moments while it writes `file` over and over: `rounds` times,
/// starts the window builder `builder` (start_window_process), waits until `file` exists, kills
/// the program with SIGKILL after a random while and then runs `check` on what it left. At the
/// end, one more save of `file` must leave no temporary file in its folder of any killed write.
void kill_while_writing(const std::string& builder, const std::string& file, int rounds,
                        const std::function<void()>& check);

/// Runs as an ordinary user while it lives, so that permission bits hold for this process even
/// when the tests run as root (who reads every file and searches every folder).
class AsOrdinaryUser {
 public:
  AsOrdinaryUser();
  ~AsOrdinaryUser();
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

  /// Lets every user search `folder` and the folders above it, which an ordinary user needs to
  /// reach a file there.
  static void let_search(const std::filesystem::path& folder);

 private:
  bool root_;
};

/// Sends the menu command `id` to the window, as choosing its menu item does.
void choose(MainFrame* frame, int id);

/// A new window for every test.
class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { frame = open_main_frame(sandbox); }
  void TearDown() override { close_main_frame(frame); }

  AppSandbox sandbox;
  MainFrame* frame = nullptr;
};

/// One window for all the tests of a suite, for tests that leave it as they found it.
class SharedMainFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  static AppSandbox* sandbox;
  static MainFrame* frame;
};

}  // namespace vellumark::testing
