#pragma once
// Shared inside the harness: between its main and its helpers.
#include <string>

class wxApp;

namespace vellumark::testing {

/// Turns wx asserts into test failures and unexpected modal dialogs into failures answered
/// with wxID_CANCEL.
void install_test_hooks();

/// The application object for this test program: the registered factory's, or nullptr.
wxApp* make_registered_app();

/// The path of the running test program (for starting it again with a window to read).
const std::string& program_path();

/// `text` as one word of a shell command line.
std::string shell_quote(const std::string& text);

/// What a shell command wrote and how it ended.
struct ShellRun {
  int exit_code = -1;  // -1 when it did not end normally
  std::string output;  // standard output
  std::string errors;  // standard error
};
/// Runs `command` with the shell and waits for it.
ShellRun run_shell(const std::string& command);

/// The driver that orca_listen has orca-listen run (this program started again with
/// --vellumark-listen=STEPS): shows the window of the steps file once a window manager runs,
/// waits until it is ready, then sends each step's key and waits for the speech the step
/// expects. Returns its exit status.
int run_listen_driver(const std::string& steps_path);

}  // namespace vellumark::testing
