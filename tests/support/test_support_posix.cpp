// The parts of the test helpers that differ on POSIX systems: the environment through setenv,
// the real compiler through scripts/iscc.sh (wine), and the processes of a build found in /proc.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <vector>
#include <stdexcept>
#include <utility>

#include "platform/host_fs.h"
#include "support/test_support.h"

namespace vellumark::testing {

namespace fs = std::filesystem;

void set_env(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

namespace {
fs::path iscc_home() {
  if (auto home = get_env("ISCC_HOME"); home && !home->empty()) return *home;
  return to_host(home_directory()) / ".cache/vellumark-iscc";
}

std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

std::pair<int, std::string> run_capture(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) throw std::runtime_error("could not start: " + command);
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) output.append(buf.data(), n);
  int status = pclose(pipe);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return {code, output};
}
}  // namespace

bool iscc_available() {
  static const bool available = run_capture(quote(VELLUMARK_ISCC_SCRIPT) + " --check").first == 0;
  return available;
}

fs::path iscc_exe() { return iscc_home() / "node_modules/innosetup/bin/ISCC.exe"; }
fs::path iscc_wine_prefix() { return iscc_home() / "prefix"; }

IsccResult run_iscc(const fs::path& script, const std::string& output_option) {
  if (!iscc_available()) throw std::runtime_error("the Inno Setup compiler is not installed");
  auto [code, output] = run_capture(quote(VELLUMARK_ISCC_SCRIPT) + " " + output_option + " " +
                                    quote(fs::absolute(script).string()));
  return {code, output};
}

namespace {

std::string proc_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The live processes (zombies are not) whose environment holds `entry`: pid and command name.
std::vector<std::pair<pid_t, std::string>> carrying(const std::string& entry) {
  std::vector<std::pair<pid_t, std::string>> found;
  std::error_code ec;
  for (const auto& item : fs::directory_iterator("/proc", ec)) {
    const std::string name = item.path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    const std::string environ = proc_file(item.path() / "environ");
    if (environ.find('\0' + entry + '\0') == std::string::npos && !environ.starts_with(entry + '\0'))
      continue;
    std::string command = proc_file(item.path() / "cmdline");
    command = command.substr(0, command.find('\0'));
    command.erase(0, command.find_last_of("/\\") + 1);
    found.emplace_back(static_cast<pid_t>(std::stol(name)), command);
  }
  return found;
}

bool shared_wine_process(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* shared : {"services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe", "rpcss.exe",
                             "explorer.exe", "wineboot.exe"})
    if (name == shared) return true;
  return name.starts_with("wineserver");
}

std::string unique_tag() {
  std::random_device rd;
  return "VELLUMARK_TEST_BUILD=" + std::to_string(::getpid()) + "-" + std::to_string(rd()) + "-" +
         std::to_string(rd());
}

}  // namespace

EndlessSigning::EndlessSigning(const fs::path& folder)
    : batch_(folder / "endless_sign.bat"),
      entry_(unique_tag()),
      tag_("VELLUMARK_TEST_BUILD", entry_.substr(entry_.find('=') + 1)) {
  // ping waits a second between its echoes; should it fail at once here, the loop still never
  // ends.
  write_file(batch_, ":again\r\nping -n 30 127.0.0.1 >nul\r\ngoto again\r\n");
}

EndlessSigning::~EndlessSigning() {
  for (const auto& [pid, name] : carrying(entry_))
    if (!shared_wine_process(name)) ::kill(pid, SIGKILL);
}

std::string EndlessSigning::command() const { return "cmd /c " + from_host(batch_) + " $f"; }

std::string EndlessSigning::sign_option() const { return std::string("/S") + kTool + "=" + command(); }

bool EndlessSigning::wait_until_signing() const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& [pid, name] : carrying(entry_))
      if (name == "cmd" || name == "cmd.exe") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::vector<std::string> EndlessSigning::leftovers() const {
  std::vector<std::string> names;
  for (const auto& [pid, name] : carrying(entry_))
    if (!shared_wine_process(name)) names.push_back(name);
  return names;
}

}  // namespace vellumark::testing
