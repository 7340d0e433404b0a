// A compile through the program's window next to its floor: the same script compiled by running
// the Inno Setup compiler directly, both under wine, taken in turn in one run so that both meet
// the same warm wine server. The program's time covers the whole command: collecting the pages,
// validation, the build plan, generating and writing the script, starting the compiler, reading
// its output into the build log line by line and handling the outcome. The floor starts the same
// compiler with the same arguments in the same folder, its output into a file, and waits for it.
//
// Needs a display (xvfb-run) and the real compiler (scripts/iscc.sh --check makes its wine
// prefix; ISCC_HOME as there). Without either it says so and exits with 0.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "checks/build_profiles.h"
#include "platform/host_fs.h"
#include "platform/win_path.h"
#include "window_main.h"

extern char** environ;

namespace {

using namespace vellumark;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path iscc_home() {
  if (const char* home = std::getenv("ISCC_HOME"); home && *home) return home;
  return fs::path(std::getenv("HOME")) / ".cache/vellumark-iscc";
}
fs::path iscc_exe() { return iscc_home() / "node_modules/innosetup/bin/ISCC.exe"; }

// What the program's event loop does while it waits: sleeps until something happens (at most a
// few milliseconds), then handles it.
void handle_pending_events() {
  if (auto* loop = dynamic_cast<wxEventLoop*>(wxEventLoopBase::GetActive())) loop->DispatchTimeout(5);
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}

// One compile through the window, from the command to its handled outcome; seconds.
double compile_through_window(MainFrame& frame) {
  const auto start = Clock::now();
  wxCommandEvent event;
  frame.on_compile(event);
  while (frame.build_running) handle_pending_events();
  const std::chrono::duration<double> took = Clock::now() - start;
  if (!frame.build_log->GetValue().EndsWith("Build succeeded.\n"))
    throw std::runtime_error("the compile failed: " + frame.build_log->GetValue().utf8_string());
  return took.count();
}

// The compiler run directly under wine as the program runs it: the same arguments, folder and
// wine settings, its output into a file; seconds.
double compile_directly(const std::vector<std::string>& command_line, const fs::path& folder) {
  std::vector<std::string> args{"wine", to_host(command_line[0]).string()};
  args.insert(args.end(), command_line.begin() + 1, command_line.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text{"WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    if (!var.starts_with("DISPLAY=") && !var.starts_with("WINEDEBUG=") &&
        !var.starts_with("WINEDLLOVERRIDES="))
      env_text.push_back(var);
  }
  std::vector<char*> envp;
  for (std::string& var : env_text) envp.push_back(var.data());
  envp.push_back(nullptr);

  const std::string output = (folder / "direct-output.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "wine", &actions, nullptr, argv.data(), envp.data()) != 0)
    throw std::runtime_error("wine could not be started");
  int status = 0;
  waitpid(pid, &status, 0);
  const std::chrono::duration<double> took = Clock::now() - start;
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the direct compile failed");
  return took.count();
}

// Each iteration compiles once each way, in turn; the iteration's time is the program's. The
// counters give both ways' fastest and median times and their ratios.
void BM_CompileThroughTheWindowAgainstIsccDirectly(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "vellumark-bench-compile";
  fs::remove_all(folder);
  fs::create_directories(folder);
  Project project;
  project.iscc_path = from_host(iscc_exe());
  const std::string project_file = from_host(folder / "app.json");
  project.save(project_file);
  auto* frame = new MainFrame({.startup_action = "open", .startup_path = project_file});
  frame->Show();
  handle_pending_events();

  // Warm-up: wine's server and caches, and the script the direct runs compile.
  compile_through_window(*frame);
  // Straight into the output folder: the direct compile needs no folder of its own.
  const BuildPlan plan = create_build_plan(frame->project, project_file, *frame->generated_iss);
  const std::vector<std::string> command_line = compiler_command_line(
      apply_profile(frame->project, frame->project.build_profile), plan, plan.output_dir());
  compile_directly(command_line, folder);

  std::vector<double> program_times, direct_times;
  for (auto _ : state) {
    direct_times.push_back(compile_directly(command_line, folder));
    program_times.push_back(compile_through_window(*frame));
    state.SetIterationTime(program_times.back());
  }
  auto fastest = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  state.counters["program_fastest_ms"] = fastest(program_times) * 1000;
  state.counters["direct_fastest_ms"] = fastest(direct_times) * 1000;
  state.counters["ratio_fastest"] = fastest(program_times) / fastest(direct_times);
  state.counters["ratio_median"] = median(program_times) / median(direct_times);
  std::printf("Compile through the window %.0f ms, ISCC directly %.0f ms (fastest of %zu): "
              "ratio %.2f (median %.2f; goal at most 1.1)\n",
              fastest(program_times) * 1000, fastest(direct_times) * 1000, program_times.size(),
              fastest(program_times) / fastest(direct_times),
              median(program_times) / median(direct_times));
  frame->dirty = false;
  frame->Destroy();
  handle_pending_events();
  fs::remove_all(folder);
}
BENCHMARK(BM_CompileThroughTheWindowAgainstIsccDirectly)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (std::system(("bash \"" + (fs::path(VELLUMARK_SOURCE_DIR) / "scripts/iscc.sh").string() +
                   "\" --check >/dev/null 2>&1")
                      .c_str()) != 0) {
    std::fprintf(stderr, "Skipped: the Inno Setup compiler is not installed.\n");
    return 0;
  }
  setenv("WINEPREFIX", (iscc_home() / "prefix").c_str(), 1);
  return vellumark::bench::run_window_benchmarks(argv[0]);
}
