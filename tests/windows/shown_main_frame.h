#pragma once
// The program's main window for a Windows window test: a settings folder of its own, shown and
// active where typed keys arrive; destroyed, without a question, with the holder.
#include <string>

#include "app/main_frame.h"
#include "support/test_support.h"
#include "windows_gui.h"

namespace vellumark::windows_testing {

struct ShownMainFrame {
  testing::TempDir data;
  testing::ScopedEnv appdata{"APPDATA", data.win()};
  MainFrame* frame = nullptr;

  explicit ShownMainFrame(const std::string& mode = "Basic") {
    MainFrameArgs args;
    args.startup_mode = mode;
    args.config_path = data.win("settings.json");
    frame = new MainFrame(args);
    show_active(frame);
  }
  ~ShownMainFrame() {
    frame->dirty = false;
    frame->Destroy();
    pump_events();
  }
  ShownMainFrame(const ShownMainFrame&) = delete;
  ShownMainFrame& operator=(const ShownMainFrame&) = delete;
};

}  // namespace vellumark::windows_testing
