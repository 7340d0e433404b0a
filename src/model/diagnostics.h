#pragma once
// The program's diagnostic log and the last-chance handler for errors nothing else caught.
//
// After configure_logging, every part of the program logs through spdlog's default logger,
// which is the logger "root" (spdlog::info("Opened project {}", path); messages take spdlog's
// "{}" placeholders). Records read "2026-12-11 14:20:01,123 INFO root: message".
#include <exception>
#include <functional>
#include <string>

namespace vellumark {

/// The text shown to the user after an unhandled error.
inline const std::string UNEXPECTED_ERROR_TEXT =
    "Vellumark encountered an unexpected error.\n\nThe details were written to the diagnostic log.";

/// Creates `log_dir`, points the logger "root" at `log_dir`\vellumark.log (appended) and at
/// standard error, level INFO, replacing the outputs of an earlier call, and logs
/// "Application logging started.". Returns the log file's path. Throws OsError.
std::string configure_logging(const std::string& log_dir);

/// The function that tells the user about an unhandled error (a message box in the program).
using ShowError = std::function<void(const std::string&)>;

/// Makes `hook` the handler of unhandled errors, remembering `show_error` (may be empty). Also
/// installs a terminate handler, so an error that escapes everything is logged (without
/// showing anything) before the process ends.
void install_exception_hook(ShowError show_error = nullptr);

/// Logs `error` at CRITICAL level as "Unhandled exception:" followed by its trace, then calls
/// the installed show_error with UNEXPECTED_ERROR_TEXT, ignoring its failure. Never throws;
/// the caller goes on running. The window layer calls it for exceptions escaping an event
/// handler.
void hook(std::exception_ptr error) noexcept;

/// Logs `message` at ERROR level followed, on the next lines, by the trace of `error` (by default
/// the error being handled, so it is called inside a catch block). For the failures a command
/// catches and reports itself ("Could not open project ..."). Never throws.
void log_error_with_trace(const std::string& message,
                          std::exception_ptr error = std::current_exception()) noexcept;

/// The message of `error` as the user is shown it: what() of a standard exception (the outer
/// one of a nested chain), otherwise "Unknown error.".
std::string error_text(std::exception_ptr error = std::current_exception());

/// The trace text of `error`: for each nested cause, innermost first, a line with the
/// demangled type of the error, ": " and its message.
std::string exception_trace(std::exception_ptr error);

}  // namespace vellumark
