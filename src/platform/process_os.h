#pragma once
// What the process module needs of the operating system; process_posix.cpp and
// process_windows.cpp each implement it. Not for use outside src/platform.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace vellumark::process_os {

using ChildPtr = std::unique_ptr<Child, ChildDeleter>;

/// Throws OsError unless `program` (a Windows path) names a regular file.
void require_program_file(const std::string& program);

/// Starts the program (a Windows path; `args` follow it) in `working_dir` with its output on
/// one pipe, as Process::start describes. The checks of Process::start have passed. Throws
/// OsError naming the program only.
ChildPtr spawn(const std::string& program, const std::vector<std::string>& args, const std::string& working_dir);

/// Starts a child that waits for something else before it may start, once that is ready: on
/// Linux a Windows program waits for its wine session (see process_posix.cpp). Throws OsError
/// naming the program when it cannot start; it then never does.
void start_when_ready(Child& child);

enum class ReadResult { data, quiet, closed };
/// Appends to `out` what the pipe holds, waiting up to `wait_ms` for something to arrive:
/// `data` when something was read, `quiet` when nothing came (or what the child waits for became
/// ready), `closed` at the pipe's end.
ReadResult read_some(Child& child, std::string& out, int wait_ms);
/// The exit code once the child has ended (-1 when it has none, also when it was ended before it
/// started); the child is then collected and must not be signalled any more. Nothing while it
/// runs or waits to start.
std::optional<int> try_collect(Child& child);
/// Ends the child and every process it started. Only for a child not yet collected.
void kill_tree(Child& child);
/// Closes the reading end of the pipe.
void close_output(Child& child);

}  // namespace vellumark::process_os
