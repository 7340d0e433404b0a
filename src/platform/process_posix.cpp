// Child processes, the desktop's default action and setup programs on Linux and other POSIX
// systems: posix_spawn with an explicit argument list, never a shell.
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/process_os.h"
#include "platform/program_lookup.h"
#include "platform/shell.h"
#include "platform/staging_folder.h"
#include "platform/text.h"

extern char** environ;

namespace vellumark {

namespace {

namespace fs = std::filesystem;

std::string error_text(int err) { return std::generic_category().message(err); }

[[noreturn]] void fail_start(const std::string& program, const std::string& reason) {
  throw OsError("Could not start " + program + ": " + reason);
}

// The host path a child is given: absolute, since a relative one would be read against the
// child's own working folder.
std::string host_arg(std::string_view win_path) { return fs::absolute(to_host(win_path)).string(); }

std::string wine_for(const std::string& program) {
  try {
    return host_arg(find_wine());
  } catch (const OsError& e) {
    fail_start(program, e.what());
  }
}

// ---- The processes of one child's tree ------------------------------------------------------
//
// A child's process group does not hold everything it starts: wine puts each Windows program a
// compiler starts (the sign tool's cmd.exe and what that runs) in a session of its own, with
// init as its parent. The environment is what all of them keep: wine hands it on to every
// program it starts. So every child gets a variable of its own there, and ending the child ends
// every process of this user that carries it.

constexpr std::string_view kTreeVariable = "VELLUMARK_PROCESS_TREE";

// "VELLUMARK_PROCESS_TREE=<value>", the value never used before by any process of the machine.
std::string new_tree_mark() {
  static std::atomic<unsigned long> count{0};
  std::random_device random;
  char value[80];
  std::snprintf(value, sizeof value, "%ld-%lu-%08x%08x", static_cast<long>(::getpid()), ++count,
                random(), random());
  return std::string(kTreeVariable) + "=" + value;
}

// The environment of a program run under wine: wine quiet, no window and no offer to install
// Mono or Gecko when it makes a new prefix.
std::vector<std::string> wine_environment() {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "WINEDEBUG" ||
        name == "WINEDLLOVERRIDES" || name == kTreeVariable)
      continue;
    env.emplace_back(text);
  }
  env.emplace_back("WINEDEBUG=-all");
  env.emplace_back("WINEDLLOVERRIDES=mscoree,mshtml=");
  return env;
}

// The compiler's environment: wine's, and the mark of its tree.
std::vector<std::string> compiler_environment(const std::string& tree_mark) {
  std::vector<std::string> env = wine_environment();
  env.push_back(tree_mark);
  return env;
}

// What follows up to the watcher runs in a forked copy of this program too, where only system
// calls are safe (another thread may have held the allocator's lock at the fork): it allocates
// nothing.

// Hands the file at `path` (of /proc) to `take` piece by piece, until `take` says it has seen
// enough (false) or the file ends; nothing when it cannot be read (gone, or not ours).
template <class Take>
void read_proc_pieces(const char* path, Take take) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || !take(std::string_view(buf, static_cast<size_t>(n)))) break;
  }
  ::close(fd);
}

// True when the NUL-separated entries of the file at `path` hold `entry` itself.
bool holds_entry(const char* path, std::string_view entry) {
  constexpr size_t kMismatch = static_cast<size_t>(-1);
  size_t matched = 0;  // of the entry under way; kMismatch once it differs
  bool found = false;
  read_proc_pieces(path, [&](std::string_view piece) {
    for (const char c : piece) {
      if (c == '\0') {
        if (matched == entry.size()) found = true;
        matched = 0;
      } else if (matched != kMismatch && matched < entry.size() && entry[matched] == c) {
        ++matched;
      } else {
        matched = kMismatch;
      }
    }
    return !found;
  });
  return found;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The wine server of a prefix and wine's own services, by the command line at `path`. They serve
// every program of the prefix (other compiles too) and wine ends them itself a moment after the
// last of those has gone. A compile never starts them (see WineSession), but they are left alone
// should one be found.
bool is_shared_wine_process(const char* path) {
  char first[4096];
  size_t length = 0;
  read_proc_pieces(path, [&](std::string_view piece) {
    const size_t nul = piece.find('\0');
    const size_t taken = std::min(nul == std::string_view::npos ? piece.size() : nul, sizeof first - length);
    std::copy_n(piece.data(), taken, first + length);
    length += taken;
    return nul == std::string_view::npos && length < sizeof first;
  });
  std::string_view name(first, length);
  name.remove_prefix(std::min(name.size(), name.find_last_of("/\\") + 1));
  if (name.size() >= 10 && equals_ignoring_case(name.substr(0, 10), "wineserver")) return true;
  static constexpr std::string_view services[] = {"services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe",
                                                  "rpcss.exe",    "explorer.exe",   "wineboot.exe"};
  return std::any_of(std::begin(services), std::end(services),
                     [&](std::string_view service) { return equals_ignoring_case(name, service); });
}

// "/proc/<pid>/<file>" into `path`.
void proc_path(char (&path)[64], const char* pid, const char* file) {
  size_t at = 0;
  for (const char* part : {"/proc/", pid, "/", file})
    for (; *part && at + 1 < sizeof path; ++part) path[at++] = *part;
  path[at] = '\0';
}

// A handle on the process `pid` that stays with that process, should its number be given to
// another one; -1 when the system has none to give (then the number itself is used).
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// How long no process of a tree must be seen before it counts as ended: one being killed may
// just be starting another, which wine starts through a fork and two program starts, and a
// process in the middle of a program start shows no environment for that moment.
constexpr auto kTreeQuiet = std::chrono::milliseconds(100);

// Kills every process that carries `tree_mark`, but wine's shared ones, and goes on until none has
// been seen for a moment. Gives up after a few seconds on a process that does not die.
void end_marked_processes(const std::string& tree_mark) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  auto last_seen = std::chrono::steady_clock::now();
  const pid_t self = ::getpid();
  for (;;) {
    bool found = false;
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return;
    alignas(dirent64) char entries[8192];
    for (long n; (n = ::syscall(SYS_getdents64, proc, entries, sizeof entries)) > 0;) {
      for (long at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
        at += entry->d_reclen;
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
        if (pid == self) continue;
        // Opened before the process is looked at: what it reads is then about this process.
        const int pidfd = open_pidfd(pid);
        if (pidfd < 0 && errno != ENOSYS) continue;
        char environment[64], command[64];
        proc_path(environment, entry->d_name, "environ");
        proc_path(command, entry->d_name, "cmdline");
        // A zombie's environment reads as nothing: it is ended already.
        if (holds_entry(environment, tree_mark) && !is_shared_wine_process(command)) {
          found = true;
          if (pidfd >= 0)
            ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
          else
            ::kill(pid, SIGKILL);
        }
        if (pidfd >= 0) ::close(pidfd);
      }
    }
    ::close(proc);
    const auto now = std::chrono::steady_clock::now();
    if (found) last_seen = now;
    if (now - last_seen >= kTreeQuiet || now > deadline) return;
    const timespec pause{0, 5000000};
    ::nanosleep(&pause, nullptr);
  }
}

std::vector<char*> c_strings(const std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (const auto& t : texts) out.push_back(const_cast<char*>(t.c_str()));
  out.push_back(nullptr);
  return out;
}

struct SpawnPlan {
  std::vector<std::string> argv;  // argv[0]: absolute host path of what runs
  std::string cwd;                // host path; empty keeps this program's folder
  int input_fd = -1;              // standard input; -1: /dev/null
  int output_fd = -1;             // standard output; -1: /dev/null
  int error_fd = -1;              // standard error; -1: this program's
  bool detached = false;          // a session of its own; else a process group of its own
  std::vector<std::string> env;   // empty: this program's environment
};

pid_t spawn_plan(const SpawnPlan& plan, const std::string& shown) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  struct Cleanup {
    posix_spawn_file_actions_t* a;
    posix_spawnattr_t* b;
    ~Cleanup() {
      posix_spawn_file_actions_destroy(a);
      posix_spawnattr_destroy(b);
    }
  } cleanup{&actions, &attr};

  int rc = plan.input_fd >= 0 ? posix_spawn_file_actions_adddup2(&actions, plan.input_fd, 0)
                              : posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!rc) {
    rc = plan.output_fd >= 0 ? posix_spawn_file_actions_adddup2(&actions, plan.output_fd, 1)
                             : posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (!rc && plan.error_fd >= 0) rc = posix_spawn_file_actions_adddup2(&actions, plan.error_fd, 2);
  if (!rc && !plan.cwd.empty()) rc = posix_spawn_file_actions_addchdir_np(&actions, plan.cwd.c_str());

  // The child starts with no blocked signals and default handlers for those this program
  // may have changed.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGCHLD}) sigaddset(&defaults, sig);
  const short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                      (plan.detached ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP);
  if (!rc) rc = posix_spawnattr_setflags(&attr, flags);
  if (!rc) rc = posix_spawnattr_setpgroup(&attr, 0);
  if (!rc) rc = posix_spawnattr_setsigmask(&attr, &none);
  if (!rc) rc = posix_spawnattr_setsigdefault(&attr, &defaults);

  pid_t pid = -1;
  if (!rc) {
    const auto argv = c_strings(plan.argv);
    const auto env = c_strings(plan.env);
    rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), plan.env.empty() ? environ : env.data());
  }
  if (rc) fail_start(shown, error_text(rc));
  return pid;
}

// ---- Children that end the moment this program ends -------------------------------------------
//
// The system sends a child its parent-death signal once the thread that started it has ended, not
// once the whole program has. So the compilers are started by one thread that lives as long as
// this program, and each is told to die with it: however this program ends (killed together with
// its watcher, say, as killing every process of its name does), its compiler is killed by the
// system at that moment, with nothing of this program left to do it. What wine starts apart from
// the compiler (a sign tool) gets no such signal: the watcher ends that (see watch_tree).

// Runs a child that dies with this program: everything fork_exec's child does is a system call,
// as the copy of a program of many threads may do nothing else.
pid_t fork_exec(const SpawnPlan& plan, const std::string& shown) {
  const std::vector<char*> argv = c_strings(plan.argv);
  const std::vector<char*> env = c_strings(plan.env);
  char* const* const envp = plan.env.empty() ? environ : env.data();
  const char* const cwd = plan.cwd.empty() ? nullptr : plan.cwd.c_str();
  // The child writes why it could not run the program here; its start closes the pipe.
  int failure[2];
  if (::pipe2(failure, O_CLOEXEC) != 0) fail_start(shown, error_text(errno));
  int devnull[2] = {-1, -1};
  if (plan.input_fd < 0) devnull[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (plan.output_fd < 0) devnull[1] = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int in = plan.input_fd >= 0 ? plan.input_fd : devnull[0];
  const int out = plan.output_fd >= 0 ? plan.output_fd : devnull[1];
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // This program ended before the signal was asked for: nothing would send it now.
    if (::getppid() != parent) ::_exit(127);
    ::setpgid(0, 0);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGCHLD}) ::sigaction(sig, &fallback, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int err = 0;
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        (plan.error_fd >= 0 && ::dup2(plan.error_fd, 2) < 0) || (cwd && ::chdir(cwd) != 0))
      err = in < 0 || out < 0 ? ENOENT : errno;
    if (!err) {
      ::execve(argv[0], argv.data(), envp);
      err = errno;
    }
    [[maybe_unused]] const ssize_t n = ::write(failure[1], &err, sizeof err);
    ::_exit(127);
  }
  const int fork_error = errno;
  ::close(failure[1]);
  for (int fd : devnull)
    if (fd >= 0) ::close(fd);
  if (pid < 0) {
    ::close(failure[0]);
    fail_start(shown, error_text(fork_error));
  }
  // Its own group before anyone may signal the group: set here too, as the child may not have yet.
  ::setpgid(pid, pid);
  int err = 0;
  ssize_t n;
  do {
    n = ::read(failure[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  ::close(failure[0]);
  if (n > 0) {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    fail_start(shown, error_text(err));
  }
  return pid;
}

// The thread that starts the children that die with this program; it never ends. A copy of this
// program made by fork has none of its parent's threads: it gets one of its own.
class LastingStarter {
 public:
  static pid_t start(const SpawnPlan& plan, const std::string& shown) {
    LastingStarter* starter = of_this_process();
    if (!starter) return fork_exec(plan, shown);  // no thread to be had: this one, then
    std::packaged_task<pid_t()> task([&] { return fork_exec(plan, shown); });
    std::future<pid_t> started = task.get_future();
    {
      std::lock_guard lock(starter->mutex_);
      starter->tasks_.push_back(&task);
    }
    starter->wake_.notify_one();
    return started.get();
  }

 private:
  static LastingStarter* of_this_process() {
    static std::mutex mutex;
    static LastingStarter* starter = nullptr;  // never destroyed: its thread outlives main
    std::lock_guard lock(mutex);
    if (!starter || starter->owner_ != ::getpid()) {
      try {
        auto* fresh = new LastingStarter;
        std::thread([fresh] { fresh->run(); }).detach();
        starter = fresh;
      } catch (...) {
        return nullptr;
      }
    }
    return starter;
  }

  [[noreturn]] void run() {
    for (;;) {
      std::packaged_task<pid_t()>* task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !tasks_.empty(); });
        task = tasks_.front();
        tasks_.pop_front();
      }
      (*task)();
    }
  }

  const pid_t owner_ = ::getpid();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<pid_t()>*> tasks_;
};

// Collects a detached child whenever it ends, so it never lingers as a zombie.
void collect_in_background(pid_t pid) {
  std::thread([pid] {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// ---- wine's session ---------------------------------------------------------------------------
//
// The first program started on a prefix whose server is not running starts wine's session: the
// server, and wineboot, which sets the prefix up and starts wine's services, then signals the
// programs of the prefix, which all wait for that signal before they run. wineboot joins the
// process group and takes the environment of the program that started it, which creates it
// suspended and then lets it run. Had the compiler started it, a cancel would kill wineboot
// mid-way, or leave it suspended for good when it came between the two steps; either way every
// later program of the prefix would wait minutes for a signal that never comes, while the
// session stays alive.
//
// So a compile never starts the session. A Windows program is started only once a program of
// this one holds the session: a command interpreter, in a session of its own and without the
// tree's mark, that reads its commands from its input. It writes its banner as soon as it runs,
// that is once the session is up, then waits for commands, which come only to ask whether the
// session's server still answers (see answers); the end of its input ends it. The hold lasts
// until the compiler has gone, so the session cannot end between the two and be started by the
// compiler after all. Its group is never killed, and the hold itself only once it runs: what it
// started of wine's session finishes its work and ends with the session. The programs of one
// prefix share its hold, which stays a moment after the last has ended by itself: a compile right
// after another finds the session up and starts at once.
//
// A server that ends under a program (wineserver -k, a crash) ends the program too, and wine
// gives it exit code 0, as if it had finished: a setup program cut short would pass for a whole
// one. The server ends its programs first, the hold among them, and then itself, never serving
// another request: a server that answers a request of the hold made after the program's end is
// still the one the program ran under, and did not end it.

// How long a hold stays once the last program that used it has ended by itself (wine keeps a
// session about as long after its last program).
constexpr auto kHoldLinger = std::chrono::seconds(3);
// How long a hold that runs may take to end once its input has ended. It is waited for on a
// thread of its own, so the wait holds nobody up.
constexpr auto kHoldEnd = std::chrono::seconds(5);
// How long a server that runs may take to answer the hold, as a guard: it answers at once.
constexpr auto kServerAnswer = std::chrono::seconds(20);
// What the hold is asked to do to tell that the server answers: open a file (each handle comes
// from the server), then say so with the question's number, so that a late answer to an
// earlier question is never taken for this one's.
constexpr std::string_view kAskServer = "type nul&echo ";
constexpr std::string_view kServerAnswered = "answered ";

// Writes `bytes` to the pipe `fd` whole; false when the reader has gone (without the signal
// that would end this program) or the write failed.
bool write_to_pipe(int fd, std::string_view bytes) {
  sigset_t broken_pipe, before;
  sigemptyset(&broken_pipe);
  sigaddset(&broken_pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &broken_pipe, &before);
  bool written = true;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      written = false;
      if (errno == EPIPE) {
        const timespec now{};
        sigtimedwait(&broken_pipe, nullptr, &now);
      }
      break;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return written;
}

// Waits, on a thread of its own, until the hold `pid`, which runs and whose input has ended,
// has ended too, else kills it after a while; collects it either way. The hold is this
// program's child and is collected only here, so its number is its own until then.
void finish_hold(pid_t pid) noexcept {
  const auto finish = [pid] {
    const auto deadline = std::chrono::steady_clock::now() + kHoldEnd;
    int status;
    pid_t done;
    for (;;) {
      done = ::waitpid(pid, &status, WNOHANG);
      if (done < 0 && errno == EINTR) continue;
      if (done != 0 || std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (done == 0) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  };
  try {
    std::thread(finish).detach();
  } catch (...) {
    // No thread to be had: the caller waits after all.
    finish();
  }
}

class WineSession : public std::enable_shared_from_this<WineSession> {
 public:
  // The hold of the prefix that this program's environment names, for one more program: the
  // one there is, or a new one started with `wine`. Throws OsError naming `shown`.
  static std::shared_ptr<WineSession> join(const std::string& wine, const std::string& shown);
  // One program that joined has gone. Once none is left the hold ends: at once when `at_once`,
  // else a moment later unless another program joins meanwhile.
  void leave(bool at_once);

  ~WineSession() {
    end();
    close_input();
    ::close(ready_fd_);
  }
  WineSession(const WineSession&) = delete;
  WineSession& operator=(const WineSession&) = delete;

  // Readable once the session is up, or once the hold has ended without saying so (the program
  // then starts and meets whatever wine does with it). Open as long as the object lives.
  int ready_fd() const { return ready_fd_; }
  bool up() const {
    if (up_) return true;
    pollfd watch{ready_fd_, POLLIN, 0};
    return up_ = ::poll(&watch, 1, 0) > 0;
  }
  // True when the session's server answers the hold now. For a program of the session that
  // has ended, before it leaves.
  bool answers();

 private:
  WineSession(const std::string& wine, const std::string& shown);
  // True while the hold runs; collects it once it has ended.
  bool running();
  // Ends the hold; wine ends the session once no program of the prefix is left.
  void end() noexcept;

  // The holds there are, by prefix, and what a hold counts: guarded by one lock.
  struct Registry {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<WineSession>> holds;
  };
  static Registry& registry() {
    static Registry* r = new Registry;  // never destroyed: a lingering hold may outlive main
    return *r;
  }

  // Closes the hold's input, once; the end of its input ends the hold as soon as it runs.
  void close_input() noexcept;

  const pid_t owner_ = ::getpid();  // a forked copy of this program leaves its parent's holds alone
  std::atomic<pid_t> pid_{-1};      // changed under the registry's lock; answers only looks
  // The questions of answers and their answers, and the input they go through, under a lock of
  // their own: a question may wait for its answer for a while, and nobody else waits for that.
  std::mutex io_mutex_;
  int input_fd_ = -1;  // the writing end of its input: the questions of answers, else silence
  unsigned long questions_ = 0;
  int ready_fd_ = -1;  // the reading end of its output
  mutable std::atomic<bool> up_{false};  // up once: answers reads the output after that
  int users_ = 0;
  unsigned long generation_ = 0;  // a lingering end counts only if nobody joined meanwhile
};

WineSession::WineSession(const std::string& wine, const std::string& shown) {
  int input[2], ready[2];
  if (::pipe2(input, O_CLOEXEC) != 0) fail_start(shown, error_text(errno));
  if (::pipe2(ready, O_CLOEXEC) != 0) {
    const int err = errno;
    ::close(input[0]);
    ::close(input[1]);
    fail_start(shown, error_text(err));
  }
  // wine's messages while it sets a prefix up go nowhere: only the banner tells.
  const int discard = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  SpawnPlan plan;
  plan.argv = {wine, "cmd.exe", "/q"};
  plan.input_fd = input[0];
  plan.output_fd = ready[1];
  plan.error_fd = discard;
  plan.detached = true;
  plan.env = wine_environment();
  try {
    pid_ = spawn_plan(plan, shown);
  } catch (...) {
    for (int fd : {input[0], input[1], ready[0], ready[1], discard}) ::close(fd);
    throw;
  }
  for (int fd : {input[0], ready[1], discard}) ::close(fd);
  input_fd_ = input[1];
  ready_fd_ = ready[0];
}

std::shared_ptr<WineSession> WineSession::join(const std::string& wine, const std::string& shown) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::weak_ptr<WineSession>& slot = r.holds[get_env("WINEPREFIX").value_or("")];
  auto hold = slot.lock();
  if (!hold || hold->owner_ != ::getpid() || !hold->running()) {
    hold = std::shared_ptr<WineSession>(new WineSession(wine, shown));
    slot = hold;
  }
  ++hold->users_;
  ++hold->generation_;
  return hold;
}

bool WineSession::answers() {
  // The end of the hold waits for this lock to close its input, so it runs until this is done.
  std::lock_guard io(io_mutex_);
  const std::string answer = std::string(kServerAnswered) + std::to_string(++questions_);
  if (pid_ < 0 || input_fd_ < 0 || !up() || !write_to_pipe(input_fd_, std::string(kAskServer) + answer + "\n"))
    return false;
  const auto deadline = std::chrono::steady_clock::now() + kServerAnswer;
  std::string seen;  // what the hold wrote since this question was asked, its banner at first
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd watch{ready_fd_, POLLIN, 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buf[512];
    const ssize_t n = ::read(ready_fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // Its end, with everything of the session that shared its output.
    if (n <= 0) return false;
    seen.append(buf, static_cast<size_t>(n));
    // A line of its own: this number, not one that begins with it.
    for (size_t at = seen.find(answer); at != std::string::npos; at = seen.find(answer, at + 1)) {
      const size_t end = at + answer.size();
      if ((at == 0 || seen[at - 1] == '\n') && end < seen.size() && (seen[end] == '\r' || seen[end] == '\n'))
        return true;
    }
  }
}

void WineSession::leave(bool at_once) {
  std::lock_guard lock(registry().mutex);
  if (--users_ > 0) return;
  const unsigned long generation = ++generation_;
  if (at_once) {
    end();
    return;
  }
  std::thread([self = shared_from_this(), generation] {
    std::this_thread::sleep_for(kHoldLinger);
    std::lock_guard lock(registry().mutex);
    if (self->users_ == 0 && self->generation_ == generation) self->end();
  }).detach();
}

bool WineSession::running() {
  if (pid_ < 0) return false;
  int status;
  pid_t done;
  do {
    done = ::waitpid(pid_, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == 0) return true;
  pid_ = -1;
  return false;
}

void WineSession::close_input() noexcept {
  std::lock_guard io(io_mutex_);
  if (input_fd_ >= 0) ::close(std::exchange(input_fd_, -1));
}

void WineSession::end() noexcept {
  if (pid_ < 0 || owner_ != ::getpid()) return;
  // Decided here, under whatever lock the caller holds (the registry's, a compiler's), and
  // waited for elsewhere: a Cancel and the next compile's start wait for those locks.
  close_input();
  const pid_t pid = pid_.exchange(-1);
  if (up()) {
    // It runs, or has ended: it is gone in a moment, else killed, which is safe then.
    finish_hold(pid);
  } else {
    // Still in wine's start, it may have created wineboot and not yet let it run: killed then,
    // it would leave wineboot waiting for good and the session alive. It ends by itself once
    // the session is up.
    try {
      collect_in_background(pid);
    } catch (...) {
      // No thread to be had: left uncollected rather than killed mid-start.
    }
  }
}

// ---- The end of a tree, should this program end first ---------------------------------------
//
// A program killed (a crash, an out-of-memory kill, the end of its session) ends none of its
// children itself. The system ends its compiler with it (see LastingStarter), but wine starts the
// Windows programs a compiler starts apart (see end_marked_processes), where no signal on a
// parent's end reaches them. So each tree has a watcher: a copy of this program, forked
// apart in a session of its own, that holds nothing of it but the reading end of a pipe whose
// writing end only this program holds. Told by a byte that the tree is done, it ends; finding
// the pipe's end unsaid, this program has ended, and it ends every process of the tree.

// The name the watcher goes by. It must not carry this program's name: killing every process of
// that name (pkill, killall) would end the watcher with the program, and nothing would be left to
// end what wine started apart from the compiler.
constexpr char kWatcherName[] = "build-watcher";

// Gives the watcher its own name, as the process lists show it: its command name, and its command
// line, which it otherwise shares with this program (its copy's arguments, which the system shows
// from their place in memory: they are written over there).
void take_watcher_name() noexcept {
  ::prctl(PR_SET_NAME, kWatcherName);
  // Where the arguments lie: the 48th and 49th fields of the process's status line, counted from
  // its command name, whose closing parenthesis is the last of the line.
  char line[2048];
  const int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  const ssize_t n = ::read(fd, line, sizeof line - 1);
  ::close(fd);
  if (n <= 0) return;
  line[n] = '\0';
  const char* at = nullptr;
  for (const char* c = line; *c; ++c)
    if (*c == ')') at = c;
  if (!at) return;
  unsigned long fields[2] = {0, 0};  // the start and the end of the arguments
  int field = 2;
  for (const char* c = at + 1; *c && field < 50; ++c) {
    if (*c == ' ') {
      ++field;
      continue;
    }
    if (field >= 48 && *c >= '0' && *c <= '9')
      fields[field - 48] = fields[field - 48] * 10 + static_cast<unsigned long>(*c - '0');
  }
  char* start = reinterpret_cast<char*>(fields[0]);
  char* const end = reinterpret_cast<char*>(fields[1]);
  if (!start || end <= start) return;
  for (char* c = start; c < end; ++c) *c = '\0';
  for (size_t i = 0; i + 1 < sizeof kWatcherName && start + i + 1 < end; ++i) start[i] = kWatcherName[i];
}

// Starts the watcher of the tree marked `tree_mark`: the pipe's end to tell it through, or -1
// when none could be started (then only this program ends the tree).
int watch_tree(const std::string& tree_mark) noexcept {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t watcher = ::fork();
  if (watcher == 0) {
    // Nothing of this program's stays open in it: no other tree's pipe, no file, no display.
    const int in = fds[0];
    if (in > 0) ::syscall(SYS_close_range, 0u, static_cast<unsigned>(in - 1), 0u);
    ::syscall(SYS_close_range, static_cast<unsigned>(in + 1), ~0u, 0u);
    ::setsid();
    take_watcher_name();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (int sig : {SIGHUP, SIGINT, SIGPIPE}) ::sigaction(sig, &ignore, nullptr);
    char said = 0;
    ssize_t n;
    do {
      n = ::read(in, &said, 1);
    } while (n < 0 && errno == EINTR);
    if (n != 1) end_marked_processes(tree_mark);
    ::_exit(0);
  }
  ::close(fds[0]);
  if (watcher < 0) {
    ::close(fds[1]);
    return -1;
  }
  try {
    collect_in_background(watcher);
  } catch (...) {
    // No thread to be had: it stays a zombie until this program ends.
  }
  return fds[1];
}

// Tells the watcher that its tree is done, once.
void tree_done(int& watch_fd) noexcept {
  if (watch_fd < 0) return;
  write_to_pipe(watch_fd, "d");
  ::close(std::exchange(watch_fd, -1));
}

}  // namespace

namespace process_os {

struct Child {
  std::string program;    // as given, for messages
  std::string tree_mark;  // the environment entry every process of its tree carries
  int watch_fd = -1;      // tells the tree's watcher that the tree is done (watch_tree)
  pid_t pid = -1;         // -1 until it has started; it may never start
  int out_fd = -1;        // the reading end of its output
  bool collected = false;
  // How it starts, until it has: a Windows program waits for its prefix's wine session. The
  // writing end of the output stays open meanwhile.
  std::optional<SpawnPlan> pending;
  std::shared_ptr<WineSession> session;  // kept until the child goes: its ready_fd is polled
  bool in_session = false;               // counted among the session's programs
  std::atomic<bool> awaits_session{false};
};

namespace {

// The child no longer needs its wine session: `at_once` when it was ended or never started.
void leave_session(Child& child, bool at_once) {
  if (!child.in_session) return;
  child.in_session = false;
  child.session->leave(at_once);
}

// The child will never start: its output ends.
void drop_pending(Child& child) {
  if (!child.pending) return;
  ::close(child.pending->output_fd);
  child.pending.reset();
  child.awaits_session = false;
}

void start_pending(Child& child) {
  SpawnPlan plan = std::move(*child.pending);
  child.pending.reset();
  child.awaits_session = false;
  try {
    child.pid = LastingStarter::start(plan, child.program);
  } catch (...) {
    ::close(plan.output_fd);
    leave_session(child, true);
    throw;
  }
  ::close(plan.output_fd);
}

}  // namespace

void ChildDeleter::operator()(Child* child) const noexcept {
  if (!child->collected && child->pid > 0) {
    ::kill(-child->pid, SIGKILL);
    end_marked_processes(child->tree_mark);
    int status;
    while (::waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  tree_done(child->watch_fd);
  drop_pending(*child);
  leave_session(*child, true);
  child->session.reset();
  if (child->out_fd >= 0) ::close(child->out_fd);
  delete child;
}

ChildPtr spawn(const std::string& program, const std::vector<std::string>& args, const std::string& working_dir) {
  const bool under_wine = is_windows_program(program);
  SpawnPlan plan;
  if (under_wine) plan.argv.push_back(wine_for(program));
  plan.argv.push_back(host_arg(program));
  plan.argv.insert(plan.argv.end(), args.begin(), args.end());
  plan.cwd = host_arg(working_dir);

  ChildPtr child(new Child);
  child->program = program;
  child->tree_mark = new_tree_mark();
  child->watch_fd = watch_tree(child->tree_mark);
  plan.env = compiler_environment(child->tree_mark);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) fail_start(program, error_text(errno));
  child->out_fd = fds[0];
  plan.output_fd = plan.error_fd = fds[1];
  child->pending = std::move(plan);
  if (under_wine) {
    child->session = WineSession::join(child->pending->argv[0], program);
    child->in_session = true;
    child->awaits_session = !child->session->up();
  }
  if (!child->awaits_session) start_pending(*child);
  return child;
}

void start_when_ready(Child& child) {
  if (child.pending && child.session->up()) start_pending(child);
}

ReadResult read_some(Child& child, std::string& out, int wait_ms) {
  // While the child waits for its session, the session's coming up ends the wait too: the
  // caller then starts the child.
  pollfd watch[2] = {{child.out_fd, POLLIN, 0}, {-1, POLLIN, 0}};
  if (child.awaits_session) watch[1].fd = child.session->ready_fd();
  for (;;) {
    const int ready = ::poll(watch, 2, wait_ms);
    if (ready > 0 && watch[0].revents) break;
    if (ready >= 0) return ReadResult::quiet;
    if (errno != EINTR) throw OsError("Could not read the output of " + child.program + ": " + error_text(errno));
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(child.out_fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      return ReadResult::data;
    }
    if (n == 0) return ReadResult::closed;
    if (errno != EINTR) throw OsError("Could not read the output of " + child.program + ": " + error_text(errno));
  }
}

std::optional<int> try_collect(Child& child) {
  if (child.pid < 0) {
    if (child.pending) return std::nullopt;
    child.collected = true;  // ended before it started
    tree_done(child.watch_fd);
    return -1;
  }
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(child.pid, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == 0) return std::nullopt;
  child.collected = true;  // also when the wait failed: the child is not ours to signal any more
  const int wait_error = errno;
  // What it left running when it ended by itself is not ended for it.
  tree_done(child.watch_fd);
  // A program whose wine server ended under it (wineserver -k, a crash) ends with exit code 0
  // however far it got: that 0 counts only when the server still answers, asked after the end.
  const bool lost_session = done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                            child.in_session && !child.session->answers();
  leave_session(child, false);
  if (done < 0) throw OsError("Could not wait for " + child.program + ": " + error_text(wait_error));
  if (!WIFEXITED(status) || lost_session) return -1;
  return WEXITSTATUS(status);
}

void kill_tree(Child& child) {
  if (child.pid < 0) {
    // Still waiting for its session: it never starts, and the session is not the build's.
    drop_pending(child);
  } else {
    // The child leads its own process group; a group whose leader has ended but is not yet
    // collected still exists and takes the signal.
    if (::kill(-child.pid, SIGKILL) != 0 && errno != ESRCH) {
      throw OsError("Could not end " + child.program + ": " + error_text(errno));
    }
    end_marked_processes(child.tree_mark);
  }
  tree_done(child.watch_fd);
  leave_session(child, true);
}

void close_output(Child& child) {
  if (child.out_fd >= 0) ::close(child.out_fd);
  child.out_fd = -1;
}

}  // namespace process_os

// ---- Termination signals ----------------------------------------------------------------------

namespace {

// The write end of the pipe through which the signal handler wakes the thread that acts on it.
int signal_pipe_out = -1;

void on_termination_signal(int sig) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(sig);
  [[maybe_unused]] const ssize_t n = ::write(signal_pipe_out, &number, 1);
  errno = saved;
}

}  // namespace

void end_children_on_termination_signals() {
  static bool installed = false;
  if (installed) return;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw OsError("Could not watch for termination signals: " + error_text(errno));
  signal_pipe_out = fds[1];
  // A handler can do next to nothing safely: a thread of its own ends the children.
  std::thread([in = fds[0]] {
    unsigned char sig = 0;
    while (::read(in, &sig, 1) < 0 && errno == EINTR) {
    }
    terminate_all_processes();
    // What the ended programs were writing goes too.
    discard_all_staging_folders();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
  }).detach();
  struct sigaction action {};
  action.sa_handler = on_termination_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &action, nullptr);
  installed = true;
}

// ---- The desktop's default action and setup programs ----------------------------------------

namespace {

// How long an opener may take to report that it could not open something.
constexpr auto kOpenerVerdict = std::chrono::seconds(2);

}  // namespace

void shell_open(std::string_view win_path) {
  const std::string shown(win_path);
  const PathLook found = look_at(win_path);
  if (found.kind == PathLook::Kind::nothing)
    throw OsError("Could not open " + shown + ": nothing exists at that path.");
  if (found.kind == PathLook::Kind::unknown) throw OsError("Could not open " + shown + ": " + found.reason);
  SpawnPlan plan;
  plan.detached = true;
  std::string opener;
  if (const auto xdg = find_on_path("xdg-open")) {
    plan.argv = {host_arg(*xdg), host_arg(win_path)};
    opener = "xdg-open";
  } else if (const auto gio = find_on_path("gio")) {
    plan.argv = {host_arg(*gio), "open", host_arg(win_path)};
    opener = "gio open";
  } else {
    throw OsError("Could not open " + shown +
                  ": no program to open files with is installed (xdg-open or gio is needed).");
  }
  const pid_t pid = spawn_plan(plan, opener);

  // The openers hand the file to its program and end at once, or run it in their place; an
  // opener that is still there after a moment is that program and is left alone.
  const auto deadline = std::chrono::steady_clock::now() + kOpenerVerdict;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
      throw OsError("Could not open " + shown + ": " + opener +
                    (WIFEXITED(status) ? " ended with exit code " + std::to_string(WEXITSTATUS(status)) + "."
                                       : " was ended by a signal."));
    }
    if (done < 0 && errno != EINTR) return;
    if (std::chrono::steady_clock::now() >= deadline) {
      collect_in_background(pid);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void start_setup_program(std::string_view win_path) {
  const std::string program(win_path);
  process_os::require_program_file(program);
  SpawnPlan plan;
  plan.detached = true;
  plan.argv = {wine_for(program), host_arg(win_path)};
  plan.cwd = fs::path(host_arg(win_path)).parent_path().string();
  collect_in_background(spawn_plan(plan, program));
}

}  // namespace vellumark

#endif  // !_WIN32
