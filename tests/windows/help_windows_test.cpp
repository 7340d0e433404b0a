// Help > Open diagnostic log on Windows: the log goes to the program the system opens log files
// with while this program goes on writing it, and a log that cannot be opened is said plainly.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>
#include <wx/modalhook.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/main_frame.h"
#include "model/diagnostics.h"
#include "platform/file_io.h"
#include "platform/host_fs.h"
#include "support/test_support.h"
#include "windows_gui.h"

namespace vellumark {
namespace {

using windows_testing::pump_events;
using windows_testing::wait_until;

// Message boxes are recorded and answered, never shown.
class MessageBoxes : public wxModalDialogHook {
 public:
  MessageBoxes() { Register(); }
  ~MessageBoxes() override { Unregister(); }
  std::vector<std::string> shown;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* box = dynamic_cast<wxMessageDialog*>(dialog);
    if (!box) return wxID_NONE;
    shown.push_back(box->GetMessage().utf8_string());
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}
};

// The program that opens .log files while the test runs, where the system has none (as a new wine
// prefix): a copy of the file to another place.
class LogViewer {
 public:
  explicit LogViewer(const std::string& copy_to) {
    HKEY existing = nullptr;
    taken = RegOpenKeyExW(HKEY_CLASSES_ROOT, EXTENSION, 0, KEY_READ, &existing) != ERROR_SUCCESS;
    if (existing) RegCloseKey(existing);
    if (!taken) return;  // the system's own program stays as it is
    const std::wstring command =
        L"cmd.exe /c copy /y \"%1\" \"" + to_host(copy_to).wstring() + L"\"";
    set(EXTENSION, CLASS);
    set(COMMAND, command.c_str());
  }
  ~LogViewer() {
    if (!taken) return;
    RegDeleteTreeW(HKEY_CLASSES_ROOT, EXTENSION);
    RegDeleteKeyW(HKEY_CLASSES_ROOT, EXTENSION);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"VellumarkTestLog");
    RegDeleteKeyW(HKEY_CLASSES_ROOT, L"VellumarkTestLog");
  }
  bool taken = false;

 private:
  static constexpr const wchar_t* EXTENSION = L".log";
  static constexpr const wchar_t* CLASS = L"VellumarkTestLog";
  static constexpr const wchar_t* COMMAND = L"VellumarkTestLog\\shell\\open\\command";
  static void set(const wchar_t* key, const wchar_t* value) {
    RegSetKeyValueW(HKEY_CLASSES_ROOT, key, nullptr, REG_SZ, value,
                    static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
  }
};

class WindowsHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    MainFrameArgs args;
    args.config_path = data.win("settings.json");
    frame = new MainFrame(args);
  }
  void TearDown() override {
    frame->Destroy();
    pump_events();
    spdlog::set_default_logger(previous_logger);
  }
  void open_log() {
    wxCommandEvent event(wxEVT_MENU, frame->ID_OPEN_LOG);
    frame->ProcessWindowEvent(event);
    pump_events();
  }
  testing::TempDir data;
  testing::ScopedEnv appdata{"APPDATA", data.win()};
  std::shared_ptr<spdlog::logger> previous_logger = spdlog::default_logger();
  MainFrame* frame = nullptr;
  MessageBoxes boxes;
};

TEST_F(WindowsHelp, TheLogOpensInItsProgramWhileThisOneGoesOnWritingIt) {
  LogViewer viewer(data.win("seen.log"));
  if (!viewer.taken) GTEST_SKIP() << "the system has a program of its own for .log files";
  frame->log_path = configure_logging(data.win("logs"));
  spdlog::info("Before opening the log.");
  open_log();
  const std::string seen = data.win("seen.log");
  ASSERT_TRUE(wait_until([&] {
    return path_exists(seen) &&
           read_regular_file(seen).find("Before opening the log.") != std::string::npos;
  }));
  EXPECT_EQ(boxes.shown, std::vector<std::string>{});
  spdlog::info("After opening the log.");
  EXPECT_NE(read_regular_file(*frame->log_path).find("After opening the log."), std::string::npos);
}

TEST_F(WindowsHelp, ALogThatCannotBeOpenedIsSaidPlainly) {
  // No program opens files of this type.
  frame->log_path = data.win("vellumark.log-of-no-known-type");
  testing::write_file(to_host(*frame->log_path), "a record\n");
  open_log();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], "The diagnostic log could not be opened.\n\nCould not open " +
                               *frame->log_path + ": " +
                               wxSysErrorMsgStr(ERROR_NO_ASSOCIATION).utf8_string());
}

}  // namespace
}  // namespace vellumark
