#include <algorithm>
#include "support/test_support.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>
#include <stdexcept>
#include <sys/wait.h>

#include "platform/host_fs.h"

namespace vellumark::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = fs::temp_directory_path() / ("vellumark-test-" + std::to_string(rd()));
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("could not create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::win() const { return from_host(path_); }
std::string TempDir::win(const std::string& name) const { return from_host(path_) + "\\" + name; }

void write_file(const fs::path& path, const std::string& bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("could not write " + path.string());
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("could not read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::optional<fs::path> shared_dir() {
  fs::path dir = VELLUMARK_SHARED_DIR;
  if (fs::is_directory(dir)) return dir;
  return std::nullopt;
}

std::vector<fs::path> corpus_scripts() {
  std::vector<fs::path> scripts;
  const auto shared = shared_dir();
  if (!shared || !fs::is_directory(*shared / "corpus" / "iss")) return scripts;
  for (const auto& item : fs::directory_iterator(*shared / "corpus" / "iss"))
    if (item.path().extension() == ".iss") scripts.push_back(item.path());
  std::sort(scripts.begin(), scripts.end());
  return scripts;
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), old_(get_env(name_)) {
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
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
