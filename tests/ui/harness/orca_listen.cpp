#include "orca_listen.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "gui_internal.h"
#include "support/test_support.h"

namespace vellumark::testing {

namespace {

// Orca's settle time: how long it must stay silent before the next key goes out. Longer than
// the tool's default, so that speech that comes late on a busy machine is still heard before it.
constexpr const char* SETTLE_SECONDS = "0.8";

// orca-listen's exit statuses for a run that never got to the window: Orca not ready in time,
// no window focused in time. A second run is made before the test gives up.
bool did_not_start(int exit_code) { return exit_code == 3 || exit_code == 5; }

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

  std::string keys;
  for (const Heard& step : steps)
    if (!step.key.empty()) keys += (keys.empty() ? "" : " ") + step.key;
  TempDir dir;
  const std::string log = (dir.host() / "heard.log").string();
  // Orca listens on a desktop of its own (display, session bus, accessibility bus), which no
  // other test shares.
  const std::string command =
      "bash " + shell_quote(VELLUMARK_PRIVATE_DESKTOP) + " bash " + shell_quote(tool.string()) +
      " --wm openbox --settle " +
      SETTLE_SECONDS + " --window " + shell_quote(literal_pattern(window_title)) + " --keys " +
      shell_quote(keys) + " " + shell_quote(log) + " -- " + shell_quote(program_path()) + " " +
      shell_quote("--vellumark-window=" + name);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const ShellRun run = run_shell(command);
    transcript.exit_code = run.exit_code;
    transcript.errors += run.errors;
    transcript.log = std::filesystem::exists(log) ? read_file(log) : std::string();
    if (!did_not_start(run.exit_code)) break;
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
    if (found_in_order(said, step.fragments) ||
        (!step.or_without_name.empty() && found_in_order(said, step.or_without_name)))
      continue;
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
