// The parts of the test helpers that differ on POSIX systems: the environment through setenv,
// the real compiler through scripts/iscc.sh (wine), and the processes of a build found in /proc.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

std::string failure_in_child(const std::function<void()>& action) {
  int report[2];
  if (pipe(report) != 0) return "no pipe for the child";
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    std::string message = "no error";
    try {
      action();
    } catch (const std::exception& e) {
      message = e.what();
    }
    for (std::size_t done = 0; done < message.size();) {
      const ssize_t n = write(report[1], message.data() + done, message.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(report[1]);
  std::string message;
  char buffer[4096];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) message.append(buffer, static_cast<std::size_t>(n));
    else if (errno != EINTR) break;
  }
  close(report[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return "the child ended abnormally: " + message;
  return message;
}

ProgramInChild::ProgramInChild(const std::function<void(const std::function<void()>& arrived)>& work) {
  int ready[2];
  if (pipe(ready) != 0) throw std::runtime_error("no pipe for the program");
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    try {
      work([&] { [[maybe_unused]] const ssize_t n = write(ready[1], "a", 1); });
    } catch (...) {
      _exit(3);
    }
    for (;;) pause();
  }
  close(ready[1]);
  ready_ = ready[0];
  if (pid_ < 0) throw std::runtime_error("no child for the program");
}

ProgramInChild::~ProgramInChild() {
  if (pid_ > 0) end(SIGKILL);
  close(ready_);
}

bool ProgramInChild::arrived() {
  char said = 0;
  ssize_t n;
  do {
    n = read(ready_, &said, 1);
  } while (n < 0 && errno == EINTR);
  return n == 1;
}

int ProgramInChild::end(int signal) {
  kill(pid_, signal);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return status;
}

namespace {

// The text of /proc/<pid>/<file>, or nothing.
std::string proc_text(pid_t pid, const char* file) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The parent of `pid` as its status line names it; -1 when it is gone.
pid_t parent_of(pid_t pid) {
  const std::string stat = proc_text(pid, "stat");
  const size_t end = stat.rfind(')');
  if (end == std::string::npos) return -1;
  std::istringstream fields(stat.substr(end + 1));
  std::string state;
  pid_t parent = -1;
  fields >> state >> parent;
  return parent;
}

std::string executable_of(pid_t pid) {
  std::error_code error;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
}

}  // namespace

int ProgramInChild::end_together(int signal, Together together) {
  const std::string name = proc_text(pid_, "comm");
  const std::string executable = executable_of(pid_);
  std::vector<pid_t> found{pid_};
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string text = entry.path().filename().string();
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      continue;
    const pid_t pid = std::stoi(text);
    if (parent_of(pid) != pid_) continue;
    if (together == Together::same_name ? proc_text(pid, "comm") == name : executable_of(pid) == executable)
      found.push_back(pid);
    else if (executable_of(pid) == executable)
      spared_.push_back(pid);
  }
  for (const pid_t pid : found) kill(pid, signal);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return status;
}

bool ProgramInChild::spared_copies_ended() const {
  // Gone, or ended and not yet collected (its parent was the program, which was ended first).
  return std::all_of(spared_.begin(), spared_.end(), [](pid_t pid) {
    const std::string stat = proc_text(pid, "stat");
    const size_t end = stat.rfind(')');
    return end == std::string::npos || (end + 2 < stat.size() && stat[end + 2] == 'Z');
  });
}

void make_socket(const fs::path& path) {
  const int handle = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof address.sun_path)
    throw std::runtime_error("too long for a socket: " + path.string());
  std::strcpy(address.sun_path, path.c_str());
  const bool bound = bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(handle);
  if (!bound) throw std::runtime_error("could not make the socket " + path.string());
}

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

AppendOnlyFolder::AppendOnlyFolder(const fs::path& folder)
    : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (fd_ < 0 || ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0) return;
  flags_ &= ~FS_APPEND_FL;
  const int with = flags_ | FS_APPEND_FL;
  made_ = ioctl(fd_, FS_IOC_SETFLAGS, &with) == 0;
}

AppendOnlyFolder::~AppendOnlyFolder() {
  if (made_) set(false);
  if (fd_ >= 0) close(fd_);
}

void AppendOnlyFolder::set(bool on) const {
  const int flags = on ? flags_ | FS_APPEND_FL : flags_;
  ioctl(fd_, FS_IOC_SETFLAGS, &flags);
}

MountedImage::MountedImage(Kind kind) : root_(dir_.host() / "mounted") {
  if (geteuid() != 0) {
    why_not_ = "mounting a disk image takes the superuser";
    return;
  }
  const fs::path image = dir_.host() / "disk.img";
  fs::create_directories(root_);
  { std::ofstream(image, std::ios::binary); }
  fs::resize_file(image, std::uintmax_t{64} << 20);
  const auto run = [&](const std::string& command, const std::string& what) {
    const auto [code, output] = run_capture(command);
    if (code != 0 && why_not_.empty()) why_not_ = what + ": " + output;
    return code == 0 ? output : std::string();
  };
  if (kind == Kind::seconds_ext2) {
    run("mkfs.ext2 -q -F -I 128 " + quote(image.string()), "mkfs.ext2 could not make an ext2 file system");
    if (mounted()) run("mount -o loop " + quote(image.string()) + " " + quote(root_.string()), "mount failed");
    return;
  }
  run("mkfs.exfat " + quote(image.string()), "mkfs.exfat (exfatprogs) could not make an exFAT file system");
  if (mounted()) {
    device_ = run("losetup -f --show " + quote(image.string()), "no loop device could be set up");
    while (!device_.empty() && std::isspace(static_cast<unsigned char>(device_.back()))) device_.pop_back();
  }
  if (mounted())
    run("mount.exfat-fuse " + quote(device_) + " " + quote(root_.string()), "mount.exfat-fuse (exfat-fuse) failed");
}

MountedImage::~MountedImage() {
  if (mounted() || !device_.empty()) {
    // Busy only for a moment, while something the test started lets go of it.
    for (int attempt = 0; attempt < 100 && run_capture("umount " + quote(root_.string())).first != 0 &&
                          run_capture("mountpoint -q " + quote(root_.string())).first == 0;
         ++attempt)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!device_.empty()) run_capture("losetup -d " + quote(device_));
}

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

struct Carrier {
  pid_t pid;
  std::string name;     // command name: the program's file name, without its folder
  std::string command;  // the whole command line, its arguments separated by blanks
};

// The live processes (zombies are not) whose environment holds `entry`.
std::vector<Carrier> carrying(const std::string& entry) {
  std::vector<Carrier> found;
  std::error_code ec;
  for (const auto& item : fs::directory_iterator("/proc", ec)) {
    const std::string name = item.path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    const std::string environ = proc_file(item.path() / "environ");
    if (environ.find('\0' + entry + '\0') == std::string::npos && !environ.starts_with(entry + '\0'))
      continue;
    std::string command = proc_file(item.path() / "cmdline");
    std::string program = command.substr(0, command.find('\0'));
    program.erase(0, program.find_last_of("/\\") + 1);
    std::replace(command.begin(), command.end(), '\0', ' ');
    found.push_back({static_cast<pid_t>(std::stol(name)), program, command});
  }
  return found;
}

// wine's own session: the prefix's server, wineboot and what it starts. They serve every
// program of the prefix and end by themselves once none is left.
bool shared_wine_process(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* shared : {"services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe", "rpcss.exe",
                             "explorer.exe", "wineboot.exe", "winemenubuilder.exe"})
    if (name == shared) return true;
  return name.starts_with("wineserver");
}

std::string prefix_entry(const fs::path& prefix) { return "WINEPREFIX=" + prefix.string(); }

// The variable that marks every process of a build's tree (the process module's).
constexpr const char* kTreeMark = "VELLUMARK_PROCESS_TREE=";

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

EndlessSigning::~EndlessSigning() { end_leftovers(); }

void EndlessSigning::end_leftovers() const {
  // One that a process killed here was starting comes up a moment later: the killing goes on
  // until none has come for a while (a minute at most, as a guard).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  auto last_seen = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - last_seen < std::chrono::milliseconds(300) &&
         std::chrono::steady_clock::now() < deadline) {
    for (const auto& process : carrying(entry_)) {
      if (shared_wine_process(process.name)) continue;
      ::kill(process.pid, SIGKILL);
      last_seen = std::chrono::steady_clock::now();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string EndlessSigning::command() const { return "cmd /c " + from_host(batch_) + " $f"; }

std::string EndlessSigning::sign_option() const { return std::string("/S") + kTool + "=" + command(); }

bool EndlessSigning::wait_until_signing() const {
  // The command interpreter that runs the batch file: wine may run others for a compile.
  const std::string batch = batch_.filename().string();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& process : carrying(entry_))
      if ((process.name == "cmd" || process.name == "cmd.exe") && process.command.find(batch) != std::string::npos)
        return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::vector<std::string> EndlessSigning::leftovers() const {
  // A build's processes carry the mark of its tree; what holds wine's session for the builds
  // does not, and ends by itself once no build is left.
  std::vector<std::string> commands;
  for (const auto& process : carrying(entry_))
    if (!shared_wine_process(process.name) &&
        proc_file("/proc/" + std::to_string(process.pid) + "/environ").find(kTreeMark) != std::string::npos)
      commands.push_back(process.command);
  return commands;
}

std::vector<std::string> wine_prefix_processes(const fs::path& prefix) {
  std::vector<std::string> names;
  for (const auto& process : carrying(prefix_entry(prefix))) names.push_back(process.name);
  return names;
}

bool wait_until_wine_prefix_idle(const fs::path& prefix) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!carrying(prefix_entry(prefix)).empty()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void end_wine_prefix(const fs::path& prefix) {
  // The server kills the programs it knows; one still starting does not know it yet, finds it
  // gone and would start a server of its own, in a folder about to be removed. So whatever
  // still belongs to the prefix is killed too, until nothing is left twice in a row.
  run_capture("WINEPREFIX=" + quote(prefix.string()) + " wineserver -k");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int quiet = 0; quiet < 2 && std::chrono::steady_clock::now() < deadline;) {
    const auto left = carrying(prefix_entry(prefix));
    quiet = left.empty() ? quiet + 1 : 0;
    for (const auto& process : left) ::kill(process.pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace vellumark::testing
