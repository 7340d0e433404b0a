#include "orca_listen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "gui_internal.h"
#include "support/test_support.h"

namespace vellumark::testing {

namespace {

// How long Orca must stay silent before the next key goes out. Silence is the only witness
// that Orca has nothing more to say: the keys wait for the speech each step expects (an event),
// and this only lets speech that follows it, late on a busy machine, still be heard before the
// next key, where a step that hears too much would show it.
constexpr const char* SETTLE_SECONDS = "0.8";

// orca-listen's exit status for a run that never got to the program: Orca was not ready in
// time. The listener's driver below gives the same when no window manager took the display.
// Such a run is made again once before the test gives up; a run whose program started stands.
constexpr int NOT_STARTED = 3;
// The driver's exit status when the window never became ready (shown, active, focused).
constexpr int WINDOW_NOT_READY = 6;

// How long the driver waits for what it waits on: far beyond what any of them takes on a busy
// machine; reaching it means the event does not come.
constexpr auto kWindowManagerLimit = std::chrono::seconds(60);
constexpr auto kWindowLimit = std::chrono::seconds(120);
constexpr auto kSpeechLimit = std::chrono::seconds(30);

// `text` as a POSIX extended regular expression that matches it literally.
std::string literal_pattern(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string_view(".[]()*+?{}|^$\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// An utterance as one line: orca-listen writes a line break inside it as "\n".
std::string flattened(std::string text) {
  for (std::size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, " ");
  std::string out;
  for (char c : text)
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string missing_tools() {
  std::string missing;
  for (const char* tool : {"orca", "openbox", "xdotool", "Xvfb", "dbus-daemon"})
    if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0)
      missing += std::string(missing.empty() ? "" : ", ") + tool;
  return missing;
}

// Whether `fragments` are found in this order in `utterances`, each inside one of them.
bool found_in_order(const std::vector<std::string>& utterances,
                    const std::vector<std::string>& fragments) {
  std::size_t utterance = 0, at = 0;
  for (const std::string& fragment : fragments) {
    bool found = false;
    for (; utterance < utterances.size(); ++utterance, at = 0) {
      const std::size_t hit = utterances[utterance].find(fragment, at);
      if (hit != std::string::npos) {
        at = hit + fragment.size();
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

// Whether `said` holds what `step` expects, in either of its forms.
bool step_heard(const std::vector<std::string>& said, const Heard& step) {
  return found_in_order(said, step.fragments) ||
         (!step.or_without_name.empty() && found_in_order(said, step.or_without_name));
}

std::string listed(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += (out.empty() ? "\"" : ", \"") + text + "\"";
  return out.empty() ? "nothing" : out;
}

}  // namespace

std::vector<std::string> OrcaTranscript::said_after(int index) const {
  std::vector<std::string> said;
  bool running = false;
  int key = -1;
  for (const std::string& line : lines_of(log)) {
    if (starts_with(line, "MARK run ")) running = true;
    if (starts_with(line, "MARK stop")) break;
    if (!running) continue;
    if (starts_with(line, "KEY ")) {
      if (++key > index) break;
    } else if (starts_with(line, "SPEAK ") && key == index) {
      said.push_back(flattened(line.substr(6)));
    }
  }
  return said;
}

std::vector<std::string> OrcaTranscript::said() const {
  std::vector<std::string> said;
  bool running = false;
  for (const std::string& line : lines_of(log)) {
    if (starts_with(line, "MARK run ")) running = true;
    if (starts_with(line, "MARK stop")) break;
    if (running && starts_with(line, "SPEAK ")) said.push_back(flattened(line.substr(6)));
  }
  return said;
}

std::size_t times_said(const std::vector<std::string>& utterances, const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(utterances.begin(), utterances.end(),
                    [&](const std::string& said) { return said.find(text) != std::string::npos; }));
}

namespace {

// The steps file between orca_listen and its driver: one line each, "window NAME", "title
// PATTERN", then per step "step KEY" followed by its "say TEXT" and "or TEXT" lines; the parts
// of a line are separated by a tab.
void write_steps(const std::filesystem::path& path, const std::string& name,
                 const std::string& title_pattern, const std::vector<Heard>& steps) {
  std::ostringstream out;
  out << "window\t" << name << "\ntitle\t" << title_pattern << "\n";
  for (const Heard& step : steps) {
    out << "step\t" << step.key << "\n";
    for (const std::string& text : step.fragments) out << "say\t" << text << "\n";
    for (const std::string& text : step.or_without_name) out << "or\t" << text << "\n";
  }
  write_file(path, out.str());
}

struct StepsFile {
  std::string window, title_pattern;
  std::vector<Heard> steps;
};

StepsFile read_steps(const std::string& path) {
  StepsFile file;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const std::size_t tab = line.find('\t');
    const std::string kind = line.substr(0, tab);
    const std::string text = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    if (kind == "window") file.window = text;
    else if (kind == "title") file.title_pattern = text;
    else if (kind == "step") file.steps.push_back({text, {}});
    else if (kind == "say" && !file.steps.empty()) file.steps.back().fragments.push_back(text);
    else if (kind == "or" && !file.steps.empty()) file.steps.back().or_without_name.push_back(text);
  }
  return file;
}

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// Waits until a window manager manages the display (it names its check window on the root
// window, and that window names itself): a window shown before would open unmanaged, and
// might never be given the focus. False when none came.
bool wait_for_window_manager() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XSetErrorHandler(ignore_x_errors);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const auto checked_window = [&](Window window) -> Window {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    Window found = None;
    if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &left, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1)
      found = *reinterpret_cast<Window*>(data);
    if (data) XFree(data);
    return found;
  };
  const auto until = std::chrono::steady_clock::now() + kWindowManagerLimit;
  bool managed = false;
  while (!managed && std::chrono::steady_clock::now() < until) {
    const Window own = checked_window(DefaultRootWindow(display));
    managed = own != None && checked_window(own) == own;
    if (!managed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XCloseDisplay(display);
  return managed;
}

// Runs a subcommand of orca-listen (`tool`), which the listener gives its driver.
ShellRun listener(const std::string& tool, const std::string& arguments) {
  return run_shell(shell_quote(tool) + " " + arguments);
}

}  // namespace

int run_listen_driver(const std::string& steps_path) {
  const StepsFile file = read_steps(steps_path);
  const char* tool_env = std::getenv("ORCA_LISTEN");
  if (!tool_env || file.window.empty()) {
    std::fprintf(stderr, "listen driver: run by orca-listen with a steps file\n");
    return 2;
  }
  const std::string tool = tool_env;
  if (!wait_for_window_manager()) {
    std::fprintf(stderr, "listen driver: no window manager took the display\n");
    return NOT_STARTED;
  }

  const std::string ready = steps_path + ".ready";
  std::filesystem::remove(ready);
  const pid_t window = fork();
  if (window == 0) {
    setenv("VELLUMARK_WINDOW_READY", ready.c_str(), 1);
    const std::string option = "--vellumark-window=" + file.window;
    execl(program_path().c_str(), program_path().c_str(), option.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto stop_window = [&] {
    if (window <= 0) return;
    kill(window, SIGTERM);
    waitpid(window, nullptr, 0);
  };

  // The window opened, active, its first focus given and its events handled.
  bool ended = window <= 0;
  const auto until = std::chrono::steady_clock::now() + kWindowLimit;
  while (!ended && !std::filesystem::exists(ready) && std::chrono::steady_clock::now() < until) {
    ended = waitpid(window, nullptr, WNOHANG) == window;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!std::filesystem::exists(ready)) {
    std::fprintf(stderr, "listen driver: the window %s %s\n", file.window.c_str(),
                 ended ? "program ended before its window was ready"
                       : "was never shown active with its focus given");
    if (!ended) stop_window();
    return WINDOW_NOT_READY;
  }
  if (const ShellRun focused = listener(tool, "wait-window " + shell_quote(file.title_pattern));
      focused.exit_code != 0) {
    std::fprintf(stderr, "%s", focused.errors.c_str());
    stop_window();
    return focused.exit_code;
  }

  // Each step: its key, then the speech it expects (until a step's speech is not heard in
  // time: the test fails then, and the steps after it only wait for Orca to fall quiet).
  bool on_time = true;
  int index = -1;
  for (const Heard& step : file.steps) {
    if (!step.key.empty()) {
      listener(tool, "key " + shell_quote(step.key));  // sent, then quiet
      ++index;
    }
    if (!on_time || (step.fragments.empty() && !step.key.empty())) continue;
    const auto heard_by = std::chrono::steady_clock::now() + kSpeechLimit;
    bool heard = false, waited = false;
    OrcaTranscript so_far;
    for (;;) {
      so_far.log = listener(tool, "transcript").output;
      heard = step_heard(so_far.said_after(index), step);
      if (heard || std::chrono::steady_clock::now() >= heard_by) break;
      waited = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    on_time = heard;
    if (waited || step.key.empty()) listener(tool, "quiet");
  }
  // What the window's end makes Orca say belongs to no step.
  listener(tool, "mark stop");
  stop_window();
  return 0;
}

OrcaTranscript orca_listen(const std::string& name, const std::string& window_title,
                           const std::vector<Heard>& steps) {
  OrcaTranscript transcript;
  const auto shared = shared_dir();
  const std::filesystem::path tool =
      shared ? *shared / "tools" / "orca-listen" : std::filesystem::path();
  if (!shared || !std::filesystem::exists(tool)) {
    transcript.errors = "the orca-listen tool is not in the shared folder";
    return transcript;
  }
  if (const std::string missing = missing_tools(); !missing.empty()) {
    transcript.errors = "not installed: " + missing;
    return transcript;
  }
  transcript.ran = true;

  TempDir dir;
  const std::string log = (dir.host() / "heard.log").string();
  const std::filesystem::path steps_file = dir.host() / "steps";
  write_steps(steps_file, name, literal_pattern(window_title), steps);
  // Orca listens on a desktop of its own (display, session bus, accessibility bus), which no
  // other test shares; this program, started again as the listener's driver, shows the window
  // there and sends the keys.
  const std::string command =
      "bash " + shell_quote(VELLUMARK_PRIVATE_DESKTOP) + " bash " + shell_quote(tool.string()) +
      " --wm openbox --settle " + SETTLE_SECONDS + " " + shell_quote(log) + " -- " +
      shell_quote(program_path()) + " " + shell_quote("--vellumark-listen=" + steps_file.string());
  for (int attempt = 0; attempt < 2; ++attempt) {
    const ShellRun run = run_shell(command);
    transcript.exit_code = run.exit_code;
    transcript.errors += run.errors;
    transcript.log = std::filesystem::exists(log) ? read_file(log) : std::string();
    if (run.exit_code != NOT_STARTED) break;
  }
  return transcript;
}

::testing::AssertionResult heard_as_expected(const OrcaTranscript& transcript,
                                             const std::vector<Heard>& steps,
                                             const std::vector<std::string>& never) {
  std::string failures;
  int index = -1;
  for (const Heard& step : steps) {
    const int at = step.key.empty() ? -1 : ++index;
    const std::vector<std::string> said = transcript.said_after(at);
    if (step_heard(said, step)) continue;
    const std::string when = step.key.empty() ? std::string("on opening")
                                              : "after key " + std::to_string(at + 1) + " (" +
                                                    step.key + ")";
    failures += "\n  " + when + ": expected " + listed(step.fragments);
    if (!step.or_without_name.empty()) failures += " or " + listed(step.or_without_name);
    failures += "; heard " + listed(said);
  }
  for (const std::string& utterance : transcript.said())
    for (const std::string& text : never)
      if (utterance.find(text) != std::string::npos)
        failures += "\n  \"" + text + "\" should never be heard; heard \"" + utterance + "\"";
  if (failures.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "Orca did not say what was expected:" << failures
                                       << "\nwhole transcript:\n"
                                       << transcript.log;
}

}  // namespace vellumark::testing
