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

/// The trace text of `error`: for each nested cause, innermost first, a line with the
/// demangled type of the error, ": " and its message.
std::string exception_trace(std::exception_ptr error);

}  // namespace vellumark
