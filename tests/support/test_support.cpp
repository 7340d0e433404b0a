/*
 * Gives the test programs scratch folders, whole-file reads and writes, the shared corpus's
 * scripts and temporary environment variables. TempDir and ScopedEnv undo their change when they
 * go, and the listings come back sorted so that tests see the same order on every system.
 */
#include "support/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>
#include <stdexcept>

#include "platform/host_fs.h"

namespace vellumark::testing {

namespace fs = std::filesystem;

// Up to 100 random names are tried: create_directory returns false for a name already taken, so a
// clash only moves on to the next try.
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
  // Owner rights are added back first, so a test that locked the folder does not stop its removal;
  // errors are ignored, as a destructor must not throw.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::win() const { return from_host(path_); }
std::string TempDir::win(const std::string& name) const { return from_host(path_) + "\\" + name; }

void write_file(const fs::path& path, const std::string& bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Empty `bytes` still leaves an empty file, since the file is opened with truncation.
  if (!out) throw std::runtime_error("could not write " + path.string());
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("could not read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> temporary_files(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder))
    if (item.path().extension() == ".tmp") names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool make_directory_link(const fs::path& target, const fs::path& link) {
  std::error_code ec;
  fs::create_directory_symlink(target, link, ec);
  // A refusal comes back as false instead of an exception, for tests to skip on.
  return !ec;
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
  set_env(name_, value);
}

ScopedEnv::~ScopedEnv() { set_env(name_, old_); }

}  // namespace vellumark::testing

