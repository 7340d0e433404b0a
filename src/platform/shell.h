#pragma once
// The desktop's default action on a file or folder (what a double-click in the file manager
// does), and starting a setup program. Neither waits for what it started.
#include <string_view>

namespace vellumark {

/// Opens the file or folder (a Windows path) with the desktop's default program for it.
/// Windows: ShellExecuteEx. Linux: xdg-open, else `gio open`, found on the search path and
/// given the host path as one argument, with no shell in between; an opener that ends with an
/// error within its first two seconds is reported. Throws OsError when nothing exists at the
/// path, no opener is installed or opening fails.
void shell_open(std::string_view win_path);

/// Starts a setup program (a Windows path) and returns at once. Windows: the shell's default
/// action on it. Linux: `wine <host path>` in the program's folder, detached from this program.
/// Throws OsError when the file is not there, wine or its 32-bit loader is missing, or the
/// start fails.
void start_setup_program(std::string_view win_path);

}  // namespace vellumark
