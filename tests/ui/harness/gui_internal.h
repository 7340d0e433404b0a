#pragma once
// Between the harness's main and its helpers.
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

}  // namespace vellumark::testing
