// Every window seen as a keyboard user meets it on Windows, read through MSAA's accLocation: the
// recovery and start-up dialogs at the program's start, the pages at the main window's own size
// and at 800 x 600, the entry editors, the wizard, the start-up and recovery dialogs again and
// the views of the report, the script and a compiler error. scripts/test-windows.sh runs these
// tests again with the display at 150 % on a screen of 800 x 600.
#include <gtest/gtest.h>

#include "app/main_frame.h"
#include "support/test_support.h"
#include "ui/window_placement.h"
#include "window_walk.h"
#include "windows_gui.h"

namespace vellumark {
namespace {

class EveryWindowInSightAtStart : public ::testing::Test {
 protected:
  void SetUp() override { place_every_dialog_on_screen(); }
};

class EveryWindowInSight : public ::testing::Test {
 protected:
  void SetUp() override {
    place_every_dialog_on_screen();  // as the program does when it starts
    MainFrameArgs args;
    args.startup_mode = "Advanced";
    args.config_path = data.win("settings.json");
    frame = new MainFrame(args);
    windows_testing::show_active(frame);
    window_walk::prepare(frame);
  }
  void TearDown() override {
    frame->Destroy();
    windows_testing::pump_events();
  }
  testing::TempDir data;
  testing::ScopedEnv appdata{"APPDATA", data.win()};
  MainFrame* frame = nullptr;
};

#include "window_walk_tests.h"

}  // namespace
}  // namespace vellumark
