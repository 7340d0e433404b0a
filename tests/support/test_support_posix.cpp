// The parts of the test helpers that differ on POSIX systems: the environment through setenv,
// and the real compiler through scripts/iscc.sh (wine).
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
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

}  // namespace vellumark::testing
