#pragma once
// Helpers shared by the test programs: scratch folders, the shared corpus, the real compiler.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellumark::testing {

/// A fresh empty folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  /// Host path of the folder.
  const std::filesystem::path& host() const { return path_; }
  /// Windows path of the folder (Z:\...).
  std::string win() const;
  /// Windows path of a name inside the folder.
  std::string win(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

/// Writes bytes to a host file, creating folders.
void write_file(const std::filesystem::path& path, const std::string& bytes);
/// Reads a host file's bytes.
std::string read_file(const std::filesystem::path& path);
/// The names of the files in a host folder that end in ".tmp", sorted.
std::vector<std::string> temporary_files(const std::filesystem::path& folder);
/// Makes `link` a symbolic link to the folder `target`; false where the system makes none (wine,
/// or Windows without the right to).
bool make_directory_link(const std::filesystem::path& target, const std::filesystem::path& link);

/// Runs `action` in a child process of its own and gives the message of what it threw, "no
/// error" when it returned. The action may limit the child first (its memory, the size of the
/// files it writes, its user), which leaves the test program as it was. POSIX only.
std::string failure_in_child(const std::function<void()>& action);

/// A program of the test's own that works in a child process, as the real program would, until a
/// signal ends it: `work` is given the call that says it has got where the test waits for, and
/// once it returns the child waits for the signal. The object kills it when it goes, should the
/// test not have. POSIX only.
class ProgramInChild {
 public:
  explicit ProgramInChild(const std::function<void(const std::function<void()>& arrived)>& work);
  ~ProgramInChild();
  ProgramInChild(const ProgramInChild&) = delete;
  ProgramInChild& operator=(const ProgramInChild&) = delete;

  /// Waits until the program has said it got there; false when it ended first.
  bool arrived();
  /// Sends it the signal `signal` and waits for its end; its status.
  int end(int signal);
  /// The kinds of processes of its own that end it together (ended_together).
  enum class Together {
    same_name,        ///< those that carry its name, as pkill and killall find them by name
    same_executable,  ///< every copy of its program, whatever its name (killall by path)
  };
  /// Sends `signal` to it and, at the same moment, to the processes it started that `together`
  /// finds, as killing every process of a name does; waits for its end and gives its status.
  int end_together(int signal, Together together);
  /// True once every copy of its program that it started and end_together spared (its watcher,
  /// which goes by a name of its own) has ended.
  bool spared_copies_ended() const;

 private:
  int pid_ = -1;
  int ready_ = -1;  // the reading end of the pipe it tells through
  std::vector<int> spared_;  // copies of its program that end_together left running
};

/// Makes a socket at `path`: a place in the file system that exists and is no file. POSIX only.
void make_socket(const std::filesystem::path& path);

/// Lets files be added to the folder `folder` but neither removed nor renamed there (its
/// append-only flag) while the object lives. Where this user or the file system cannot set the
/// flag (it takes the superuser), made() is false. POSIX only.
class AppendOnlyFolder {
 public:
  explicit AppendOnlyFolder(const std::filesystem::path& folder);
  ~AppendOnlyFolder();
  AppendOnlyFolder(const AppendOnlyFolder&) = delete;
  AppendOnlyFolder& operator=(const AppendOnlyFolder&) = delete;

  bool made() const { return made_; }
  /// Sets the flag again, or clears it; nothing but a system call, as a forked child may call it.
  void set(bool on) const;

 private:
  int fd_ = -1;
  int flags_ = 0;  // without the flag
  bool made_ = false;
};

/// A file system of its own, on a disk image mounted while the object lives, for what differs
/// from one file system to another. Mounting takes the superuser and the file system's tools:
/// where they are missing nothing is mounted, and why_not() says why. POSIX only.
class MountedImage {
 public:
  enum class Kind {
    exfat,         ///< exFAT: no exchange of two names, no second names, times in whole seconds
    seconds_ext2,  ///< ext2 with small inodes: times in whole seconds
  };
  explicit MountedImage(Kind kind);
  ~MountedImage();
  MountedImage(const MountedImage&) = delete;
  MountedImage& operator=(const MountedImage&) = delete;

  bool mounted() const { return why_not_.empty(); }
  const std::string& why_not() const { return why_not_; }
  /// The host path of the mounted file system's root.
  const std::filesystem::path& host() const { return root_; }

 private:
  TempDir dir_;
  std::filesystem::path root_;
  std::string device_;  // the loop device set up here, to be let go; empty when mount set it up
  std::string why_not_;
};

/// The shared folder beside the repository (corpus of real scripts), when it is there.
std::optional<std::filesystem::path> shared_dir();
/// The real scripts (.iss) of the shared corpus, in name order; none when it is not there.
std::vector<std::filesystem::path> corpus_scripts();

/// Sets (or, given nothing, removes) an environment variable of this process.
void set_env(const std::string& name, const std::optional<std::string>& value);

/// Sets (or, given nothing, removes) an environment variable for the object's lifetime.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

/// Result of one run of the real Inno Setup compiler.
struct IsccResult {
  int exit_code = -1;
  std::string output;  // stdout and stderr together, CR removed
};
/// True when the real compiler can run here (wine and ISCC.exe installed).
bool iscc_available();
/// Host path of the real compiler's ISCC.exe, and of the wine prefix the tests share for it
/// (scripts/iscc.sh makes it; a test that starts a lasting wineserver copies it instead).
std::filesystem::path iscc_exe();
std::filesystem::path iscc_wine_prefix();
/// Compiles the script at the host path with the real compiler (output into the script's
/// folder), with the given output option: "/Q" quiet, "/Qp" quiet with progress, "" everything.
/// Throws when the compiler is not available.
IsccResult run_iscc(const std::filesystem::path& script, const std::string& output_option = "/Q");

/// The command names (file names of the programs) of the processes of this user that belong to
/// the wine prefix `prefix`, whose environment names it as WINEPREFIX: its server, wine's
/// services and the programs run there.
std::vector<std::string> wine_prefix_processes(const std::filesystem::path& prefix);
/// Waits until the prefix's session has ended by itself (no process belongs to it any more), a
/// minute at most as a guard; false when it has not.
bool wait_until_wine_prefix_idle(const std::filesystem::path& prefix);
/// Ends every process of the prefix, also one that had not reached its server yet and would
/// start a new one, and returns once none is left: for a test's own prefix, before its folder goes.
void end_wine_prefix(const std::filesystem::path& prefix);

/// A compile whose compiler signs with a tool that never ends, as one waiting for a PIN does,
/// and the processes it starts. Everything started while the object lives carries a variable of
/// its own in its environment, which wine hands on to the Windows programs it starts, also to
/// those in sessions of their own; the object kills whatever still carries it when it goes.
class EndlessSigning {
 public:
  /// Writes a batch file that waits for ever into `folder`, whose path must hold no blank.
  explicit EndlessSigning(const std::filesystem::path& folder);
  ~EndlessSigning();
  EndlessSigning(const EndlessSigning&) = delete;
  EndlessSigning& operator=(const EndlessSigning&) = delete;

  /// The sign tool's name and the compiler's /S option that defines it.
  static constexpr const char* kTool = "endless";
  std::string sign_option() const;
  /// The sign command (without the tool name), as a project's sign command holds it.
  std::string command() const;

  /// Waits (two minutes at most, as a guard) until the sign tool runs; false if it never does.
  bool wait_until_signing() const;
  /// The command lines of the processes of a build's tree started meanwhile that still run,
  /// wine's own shared server and services left out, and the program's hold on wine's session
  /// (they serve every program of the prefix and end by themselves once none is left).
  std::vector<std::string> leftovers() const;
  /// Kills what was started meanwhile and still runs, as the object does when it goes.
  void end_leftovers() const;

 private:
  std::filesystem::path batch_;
  std::string entry_;
  ScopedEnv tag_;
};

}  // namespace vellumark::testing

/// Skips the current test when the real compiler is missing, except in CI where it must be there.
#define VELLUMARK_REQUIRE_ISCC()                                                \
  do {                                                                         \
    if (!::vellumark::testing::iscc_available()) {                             \
      if (std::getenv("CI")) FAIL() << "the Inno Setup compiler is missing";   \
      GTEST_SKIP() << "the Inno Setup compiler is not installed";              \
    }                                                                          \
  } while (0)
