// Any bytes as a project file must load or fail with one of the program's own errors. What
// loads must save and load back as the same project; and for any JSON object, the canonical
// text the digest is taken over must be what a sorted dump of it gives.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "model/model.h"
#include "model/project_integrity.h"
#include "platform/errors.h"
#include "platform/host_fs.h"

namespace {

namespace fs = std::filesystem;

// A folder of this process for the files, removed when it ends: in memory where the system
// has such a file system, since every save syncs its file to the disk.
fs::path base_folder() {
  std::error_code ec;
  return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

struct Folder {
  fs::path path = base_folder() / ("vellumark-fuzz-" + std::to_string(getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

const fs::path& folder() {
  static const Folder made;
  return made.path;
}

void check_canonical_text(std::string_view bytes) {
  nlohmann::ordered_json ordered;
  nlohmann::json sorted;  // objects in a std::map: keys in byte order, which is code point order
  try {
    ordered = nlohmann::ordered_json::parse(bytes);
    sorted = nlohmann::json::parse(bytes);
  } catch (const nlohmann::json::exception&) {
    return;
  }
  if (!ordered.is_object()) return;
  sorted.erase("_integrity");
  std::string expected;
  try {
    expected = sorted.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    expected = "not UTF-8";
  }
  std::string actual;
  try {
    actual = vellumark::canonical_payload(ordered);
  } catch (const vellumark::ConversionError&) {
    actual = "not UTF-8";
  }
  if (actual != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_canonical_text(bytes);

  const fs::path file = folder() / "project.json";
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(size));
  vellumark::Project project;
  try {
    project = vellumark::Project::load(vellumark::from_host(file));
  } catch (const vellumark::Error&) {
    return 0;
  }
  const std::string saved = vellumark::from_host(folder() / "saved.json");
  project.save(saved);
  if (!(vellumark::Project::load(saved) == project)) std::abort();
  return 0;
}
