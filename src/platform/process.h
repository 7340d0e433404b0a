#pragma once
// Outside programs run as child processes: started from an argument list with no shell in
// between, their standard output and standard error read together as decoded text lines, the
// whole tree of processes they start ended on request, and their exit code.
//
// On Linux a Windows program (a name ending in ".exe") runs under wine. wine's helper processes
// inherit the output pipe and may hold it open long after the program ended, so reading stops
// once the program has ended and its pipe has stayed quiet for a moment, not at the pipe's end.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

/// Receives one decoded line of output: UTF-8, ending in "\n", except for a last piece that
/// had no line break.
using LineSink = std::function<void(const std::string& line)>;

/// Turns the bytes of a program's output into text lines. LF, CR LF and a lone CR each end a
/// line and become one "\n", also when a CR LF arrives split over two pieces. A line that is
/// valid UTF-8 is taken as UTF-8 (the compiler under wine writes UTF-8), any other line is
/// read in the system's ANSI code page (Windows-1252 on Linux), each byte that page does not
/// define becoming U+FFFD.
class OutputDecoder {
 public:
  /// Hands every line completed by `bytes` to `sink`, as soon as its break is seen.
  void feed(std::string_view bytes, const LineSink& sink);
  /// End of the output: hands over what is left after the last break, if anything.
  void finish(const LineSink& sink);

 private:
  std::string pending_;
  bool after_cr_ = false;
};

/// One line of output bytes, decoded as OutputDecoder does (without looking for breaks).
std::string decode_output_line(std::string_view bytes);

/// One argument as the standard Windows convention writes it into a command line: enclosed in
/// double quotes when it is empty or holds a blank or a tab; a double quote written as a
/// backslash and the quote, with the backslashes directly before it doubled; in a quoted
/// argument the backslashes at its end doubled before the closing quote.
std::string quote_windows_argument(std::string_view arg);
/// The arguments quoted one by one and separated by one blank.
std::string windows_command_line(const std::vector<std::string>& args);

namespace process_os {
struct Child;
struct ChildDeleter {
  void operator()(Child* child) const noexcept;
};
}  // namespace process_os

/// A running (or ended) child process whose output is read through one pipe. Shared between
/// the thread that reads it and a thread that may end it: read_until_exit runs on one thread
/// at a time, while terminate and has_exited may be called from any thread at any moment.
class Process {
 public:
  /// Starts `args[0]`, a full Windows path, with the rest of `args` as its arguments, in the
  /// folder `working_dir` (a Windows path). Standard output and standard error go into one pipe
  /// in the order written, standard input reads nothing, no window opens.
  ///
  /// Windows: the program is started directly, in a job object that takes its child processes
  /// along. Linux: a Windows program runs as `wine <host path> <args...>`, any other program
  /// (a stand-in script, for instance) itself, in a process group of its own, with WINEDEBUG=-all,
  /// WINEDLLOVERRIDES=mscoree,mshtml= and no DISPLAY, so a new wine prefix neither opens a window
  /// nor asks to install anything. A Windows program starts only once its prefix's wine session
  /// is up, started and held by a program of this one apart from the program's tree (the first
  /// start on a prefix sets the prefix up, which a cancel must never cut short); reading its
  /// output waits for that, starts it, and reports a failure to start it then. The programs of
  /// one prefix share that hold, which stays three seconds after the last has ended by itself.
  ///
  /// The program and every process it starts end with this program, however it ends (killed,
  /// say): on Windows with its job object, whose last handle goes then. On Linux the system kills
  /// the program itself the moment this program ends (its parent-death signal), and a watcher, a
  /// process of this program's own apart from it and not named as this program is (so that
  /// killing every process of this program's name leaves it), ends the rest of the tree once this
  /// program has ended before the tree did.
  ///
  /// Throws OsError when the program is not a regular file, the working folder does not exist,
  /// either cannot be looked at (with the system's reason: a folder on the way that may not be
  /// searched, say), wine or its 32-bit loader is missing, or the system refuses to start it; the
  /// message names the program and never the other arguments, which may hold a password.
  static std::shared_ptr<Process> start(const std::vector<std::string>& args, std::string_view working_dir);

  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  /// Ends a child that is still running (and its tree) and collects it.
  ~Process();

  /// Reads the output while the program runs and hands each line to `sink` as soon as it is
  /// complete; once the program has ended, reads what is left until the pipe is closed or has
  /// been quiet for about 200 ms (2 s at most), hands over a last piece without line break, and
  /// returns the exit code (-1 when the program was killed by a signal or ended before it
  /// started; also for a Windows program on Linux whose wine server ended under it, which wine
  /// reports as exit code 0). Call it once; a later call returns the same code at once. Exceptions from `sink`
  /// pass through. Throws OsError when a program that waited for its wine session cannot start,
  /// or when reading or waiting fails.
  int read_until_exit(const LineSink& sink);

  /// Ends the program and every process it started, and returns once they are gone. Windows:
  /// its job object. Linux: its process group, and every process of this user whose environment
  /// carries the variable this child alone was given, VELLUMARK_PROCESS_TREE (wine hands it on
  /// to the Windows programs it starts in sessions of their own, such as a compiler's sign
  /// tool); the prefix's wine session (its server, wineboot and wine's services) is never the
  /// program's and is left to wine, which ends it once no program uses the prefix. A program
  /// still waiting for its session never starts. Does nothing once the program has ended and
  /// been collected; safe to call again and from any thread while another reads.
  void terminate();

  /// True once the program has ended (its exit code is available).
  bool has_exited();

  /// The program path as given: the only part of the command line that messages may show.
  const std::string& program() const { return program_; }

 private:
  Process(std::string program, std::unique_ptr<process_os::Child, process_os::ChildDeleter> child);
  // Collects the child once it has ended; `may_start` starts it first when it was waiting to
  // start and may now.
  std::optional<int> poll_exit(bool may_start);

  std::string program_;
  std::unique_ptr<process_os::Child, process_os::ChildDeleter> child_;
  // Guards the ended state against terminate(): once collected, the system may give the
  // process's number to another process, which must never receive our signal.
  std::mutex mutex_;
  std::optional<int> exit_code_;
  bool output_done_ = false;
};

/// Ends every child process that is still running, with the processes it started (terminate).
void terminate_all_processes();

/// From now on, a termination signal (SIGTERM, SIGINT or SIGHUP) first ends every running child
/// process with its tree and discards the staging folders they wrote into
/// (discard_all_staging_folders), then ends this program as the signal would have. Call once,
/// early.
/// Nothing on Windows, where no such signal reaches a window program and a child's job object
/// ends its processes when the program ends, however it ends.
void end_children_on_termination_signals();

}  // namespace vellumark
