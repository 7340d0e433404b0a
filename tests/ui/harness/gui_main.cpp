// main of every window test program: starts wxWidgets on the display, installs the hooks that
// turn asserts and unexpected dialogs into failures, runs the tests inside an active event loop
// (so posted events and CallAfter work as in the program), then shuts wxWidgets down.
//
// Started with --vellumark-window=NAME it shows the window of that builder instead and runs
// the event loop, for the AT-SPI reader (see atspi_dump) and the screen reader (orca_listen);
// with --vellumark-listen=STEPS it drives such a window under the screen reader.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/gdicmn.h>
#include <wx/init.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <string>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "gui_harness.h"
#include "ui/accessibility.h"
#include "gui_internal.h"

namespace vellumark::testing {

namespace {
std::string self_path;
}

const std::string& program_path() { return self_path; }

}  // namespace vellumark::testing

namespace {

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// The value of the option `prefix` ("--name=") on the command line, or nullptr.
const char* option_value(int argc, char** argv, const std::string& prefix) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind(prefix, 0) == 0) return argv[i] + prefix.size();
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  vellumark::testing::self_path = argv[0];
  if (char* resolved = realpath("/proc/self/exe", nullptr)) {
    vellumark::testing::self_path = resolved;
    free(resolved);
  }
  // Started by orca-listen as the driver of a test's keys: no window of its own.
  if (const char* steps = option_value(argc, argv, "--vellumark-listen="))
    return vellumark::testing::run_listen_driver(steps);
  const char* window = option_value(argc, argv, "--vellumark-window=");
  if (!window) ::testing::InitGoogleTest(&argc, argv);

  wxApp* app = vellumark::testing::make_registered_app();
  wxApp::SetInstance(app ? app : new TestApp);
  int wx_argc = 1;
  char* wx_argv[] = {argv[0], nullptr};
  if (!wxEntryStart(wx_argc, wx_argv)) {
    std::fprintf(stderr, "wxWidgets could not start: no display (run under xvfb-run)\n");
    return 1;
  }
  if (!wxTheApp->CallOnInit()) {
    wxEntryCleanup();
    return 1;
  }
  // Windows are heard as the program's own are (its start-up sets this too).
  vellumark::speak_field_names_on_focus();
  // The pointer goes back to where a new display has it, the middle of the screen, wherever a
  // test program before this one on the display left it: without a window manager the keys go
  // to the window under the pointer until a window takes the focus, and a window that opens
  // where the pointer is not would lose them.
  {
    const wxSize screen = wxGetDisplaySize();
    wxUIActionSimulator().MouseMove(screen.x / 2, screen.y / 2);
    vellumark::testing::pump_events();
  }
  int result;
  if (window) {
    const std::string name = window;
    result = vellumark::testing::run_window_builder(name);
  } else {
#ifdef __WXGTK__
    // Changes take effect at once: no style fades in, no view scrolls by degrees. What a test
    // reads of a window once it is drawn (its pixels, where a control lies) is then where the
    // change ends, not a moment on the way.
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
#endif
    vellumark::testing::install_test_hooks();
    wxEventLoop loop;
    wxEventLoopActivator activate(&loop);
    result = RUN_ALL_TESTS();
    // Windows the tests destroyed go away at idle time; let that happen before shutting down.
    vellumark::testing::pump_events();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
