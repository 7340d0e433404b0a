// main of the Windows window tests: wxWidgets started once, with the program's own application-
// wide accessibility settings, then the tests; and the helpers of windows_gui.h.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <windows.h>
#include <oleacc.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "model/runtime_paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "ui/accessibility.h"
#include "windows_gui.h"

namespace vellumark::windows_testing {

namespace {

// Its OnInit succeeds without creating a window, so that wxEntryStart and CallOnInit succeed in
// main and each test shows its own windows.
class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Starts with one empty field and opens a new one at each tab, dropping CR and LF; "12\t1\t0\r\n"
// gives {"12", "1", "0"}, and an empty line gives one empty field.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == '\t')
      fields.emplace_back();
    else if (c != '\n' && c != '\r')
      fields.back() += c;
  }
  return fields;
}

}  // namespace

// Each round handles wxWidgets' queued events, then the system's messages, then sleeps 5 ms; the
// default five rounds take at least 25 ms.
void pump_events(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
}

// Runs at least one round, then goes on while either queue holds something, but for no more than
// 60 seconds, so a window that keeps posting messages cannot hold the test forever.
void wait_until_idle() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  do pump_events(1);
  while ((wxTheApp->Pending() || wxTheApp->HasPendingEvents()) &&
         std::chrono::steady_clock::now() < end);
}

// A failure to reach the foreground is only recorded, and the test goes on, so the key checks that
// follow fail with their own messages.
void show_active(wxWindow* top_level) {
  top_level->Show();
  top_level->Raise();
  const HWND window = static_cast<HWND>(top_level->GetHWND());
  ::SetForegroundWindow(window);
  if (!wait_until([window] { return ::GetForegroundWindow() == window; }))
    ADD_FAILURE() << "the window never became the foreground window";
  wait_until_idle();
}

void press(int key_code, int modifiers) {
  wxUIActionSimulator keys;
  keys.Char(key_code, modifiers);
  wait_until_idle();
}

// The accessible object is released before the result is looked at; any failed step gives the
// empty rectangle.
wxRect msaa_location(wxWindow* window) {
  IAccessible* accessible = nullptr;
  if (FAILED(::AccessibleObjectFromWindow(static_cast<HWND>(window->GetHWND()),
                                          static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&accessible))) ||
      !accessible)
    return wxRect();
  VARIANT self;
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  long x = 0, y = 0, width = 0, height = 0;
  const HRESULT result = accessible->accLocation(&x, &y, &width, &height, self);
  accessible->Release();
  return SUCCEEDED(result) ? wxRect(x, y, width, height) : wxRect();
}

// The condition is checked before the deadline, so one that already holds returns true without
// pumping.
bool wait_until(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    pump_events(1);
  }
  return true;
}

// Gives up after 30 presses.
wxString tab_into_and_type(wxTextCtrl* field, const wxString& text, bool backward) {
  wxUIActionSimulator keys;
  for (int i = 0; i < 30 && wxWindow::FindFocus() != field; ++i) {
    keys.Char(WXK_TAB, backward ? wxMOD_SHIFT : wxMOD_NONE);
    wait_until_idle();
  }
  if (wxWindow::FindFocus() != field) return "(not reached with Tab)";
  const wxString before = field->GetValue();
  keys.Text(text.utf8_str());
  // When `text` leaves the value as it was, this waits out the whole 20 seconds before the value
  // is read.
  wait_until([&] { return field->GetValue() != before; });
  pump_events();
  return field->GetValue();
}

namespace {

// The lines a reader program of this folder (msaa_names.exe, msaa_focus.exe) prints about `top`.
std::vector<std::string> run_reader(const std::string& program, wxWindow* top) {
  // The window is passed to the reader as its handle's decimal number, and the folder is its
  // working directory.
  const std::string folder = application_directory();
  const auto client = Process::start(
      {folder + "\\" + program, std::to_string(reinterpret_cast<std::uintptr_t>(top->GetHWND()))},
      folder);
  // The client asks this process for every object: the GUI thread keeps answering while
  // another thread reads.
  std::vector<std::string> lines;
  // The GUI thread only polls `done`; `lines` and `exit_code` are read after the join, once the
  // reader thread has stopped writing them.
  std::atomic<bool> done = false;
  int exit_code = -1;
  std::thread reader([&] {
    try {
      exit_code = client->read_until_exit([&](const std::string& line) { lines.push_back(line); });
    } catch (const std::exception& error) {
      lines.push_back(std::string("read failed: ") + error.what());
    }
    done = true;
  });
  // On the timeout the client is ended, so that read_until_exit returns and the join below can
  // finish.
  if (!wait_until([&] { return done.load(); })) client->terminate();
  reader.join();
  EXPECT_EQ(exit_code, 0) << program << " failed:\n" << join(lines, "");
  return lines;
}

}  // namespace

// Lines without exactly seven fields are skipped; the handle is read as a decimal number and a
// flag holds only when its field is "1".
std::vector<MsaaWindow> read_msaa(wxWindow* top) {
  std::vector<MsaaWindow> windows;
  for (const auto& line : run_reader("msaa_names.exe", top)) {
    const auto fields = split_tabs(line);
    if (fields.size() != 7) continue;
    windows.push_back({reinterpret_cast<void*>(std::stoull(fields[0])), fields[1] == "1",
                       fields[2] == "1", fields[3] == "1", fields[4], fields[5], fields[6]});
  }
  EXPECT_FALSE(windows.empty()) << "msaa_names.exe listed no window";
  return windows;
}

// The first line with four fields is the answer; when none has four, the object is empty.
FocusedObject read_focused_object(wxWindow* top) {
  for (const auto& line : run_reader("msaa_focus.exe", top)) {
    const auto fields = split_tabs(line);
    if (fields.size() != 4) continue;
    return {reinterpret_cast<void*>(std::stoull(fields[0])), std::atoi(fields[1].c_str()),
            fields[2], std::atol(fields[3].c_str())};
  }
  return {};
}

// The entry is matched by window handle.
MsaaWindow msaa_of(const std::vector<MsaaWindow>& windows, const wxWindow* window) {
  for (const auto& entry : windows)
    if (entry.handle == window->GetHWND()) return entry;
  ADD_FAILURE() << "MSAA did not list the window " << window->GetName().utf8_string();
  return {};
}

}  // namespace vellumark::windows_testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // An assertion, an expected dialog that never came among them, fails the test instead of
  // stopping the program at a breakpoint that no one answers.
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wxWidgets assertion in " << func.utf8_string() << ": " << cond.utf8_string()
        << (msg.empty() ? "" : " - ") << msg.utf8_string();
  });
  // The application object must be set before wxEntryStart, which calls on it.
  wxApp::SetInstance(new vellumark::windows_testing::TestApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
  // As the program does at start-up.
  vellumark::mark_every_dialog_as_dialog();
  vellumark::speak_field_names_on_focus();
  // The tests run inside the main loop: only there does COM deliver the calls of another
  // process (a screen reader's) to this one's accessible objects.
  wxTheApp->SetExitOnFrameDelete(false);
  // Stays 1 when the main loop ends before the tests ran.
  int result = 1;
  // Queued for the loop that OnRun starts, so the tests run inside it; ExitMainLoop then lets
  // OnRun return.
  wxTheApp->CallAfter([&result] {
    result = RUN_ALL_TESTS();
    wxTheApp->ExitMainLoop();
  });
  wxTheApp->OnRun();
  // OnExit runs before wxEntryCleanup, which tears down what wxEntryStart set up.
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
