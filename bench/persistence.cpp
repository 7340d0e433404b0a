// Saving and loading the project file.
//   save: Project::save over an existing file, so the backup copy is made each time. Floor:
//         the same bytes written to a new temporary file, synced, renamed over the target and
//         the folder synced.
//   load: Project::load. Floor: the same file read and parsed by nlohmann's ordered parser.
#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "floors.h"
#include "model/model.h"
#include "platform/host_fs.h"
#include "support/large_inputs.h"

namespace vellumark::bench {
namespace {

namespace fs = std::filesystem;

struct ProjectFile {
  Project project;
  fs::path host;     // the file as the program saved it
  std::string path;  // its Windows path
  std::string bytes;
};

const ProjectFile& project_file(int size) {
  static std::map<int, ProjectFile> made;
  auto [it, added] = made.try_emplace(size);
  if (added) {
    ProjectFile& f = it->second;
    f.project = testing::large_project(size);
    f.host = scratch_folder() / ("project-" + std::to_string(size) + ".json");
    f.path = from_host(f.host);
    f.project.save(f.path);
    f.bytes = read_whole_file(f.host);
  }
  return it->second;
}

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// Exactly the system calls an atomic replacement needs, nothing more.
void write_replacing(const fs::path& target, std::string_view bytes) {
  const fs::path temp = target.string() + ".floor.tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  check(fd >= 0, "open");
  check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
  check(::fsync(fd) == 0 && ::close(fd) == 0, "fsync");
  check(::rename(temp.c_str(), target.c_str()) == 0, "rename");
  const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  check(folder >= 0 && ::fsync(folder) == 0 && ::close(folder) == 0, "fsync folder");
}

void save(benchmark::State& state, int size) {
  const ProjectFile& f = project_file(size);
  const std::string target = from_host(scratch_folder() / ("saved-" + std::to_string(size) + ".json"));
  f.project.save(target);
  for (auto _ : state) f.project.save(target);
}

void save_floor(benchmark::State& state, int size) {
  const ProjectFile& f = project_file(size);
  const fs::path target = scratch_folder() / ("floor-" + std::to_string(size) + ".json");
  for (auto _ : state) write_replacing(target, f.bytes);
}

void load(benchmark::State& state, int size) {
  const ProjectFile& f = project_file(size);
  for (auto _ : state) benchmark::DoNotOptimize(Project::load(f.path));
}

void load_floor(benchmark::State& state, int size) {
  const ProjectFile& f = project_file(size);
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::ordered_json::parse(read_whole_file(f.host)));
}

const Registration registered([] {
  add_operation("save", 3, save, save_floor);
  add_operation("load", 1.5, load, load_floor);
});

}  // namespace
}  // namespace vellumark::bench
