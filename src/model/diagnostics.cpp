#include "model/diagnostics.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <mutex>
#include <typeinfo>
#include <vector>

#if defined(__GNUG__)
#include <cxxabi.h>

#include <cstdlib>
#endif

#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "platform/win_path.h"

namespace vellumark {

namespace {

// Level names as the log has always written them (spdlog's own are lower case and short).
class LevelName : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    std::string_view name;
    switch (msg.level) {
      case spdlog::level::trace:
      case spdlog::level::debug:
        name = "DEBUG";
        break;
      case spdlog::level::info:
        name = "INFO";
        break;
      case spdlog::level::warn:
        name = "WARNING";
        break;
      case spdlog::level::err:
        name = "ERROR";
        break;
      default:
        name = "CRITICAL";
        break;
    }
    dest.append(name.data(), name.data() + name.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<LevelName>();
  }
};

// Adds each record to the end of the log file, which the user can open in another program
// while this one goes on writing it.
class LogFileSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit LogFileSink(std::string path) : file_(std::move(path)) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t record;
    formatter_->format(msg, record);
    file_.append(std::string_view(record.data(), record.size()));
  }
  void flush_() override {}

 private:
  AppendingFile file_;
};

std::string demangle(const char* name) {
#if defined(__GNUG__)
  int status = 0;
  char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  if (status == 0 && readable) {
    std::string out = readable;
    std::free(readable);
    return out;
  }
#endif
  return name;
}

// Adds the lines of `error` and its nested causes, innermost first.
void describe(std::exception_ptr error, std::vector<std::string>& lines) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    try {
      std::rethrow_if_nested(e);
    } catch (...) {
      describe(std::current_exception(), lines);
      lines.push_back("The error above led to the following one:");
    }
    std::string type = demangle(typeid(e).name());
    // std::throw_with_nested wraps the error in a library template; name the error itself.
    if (dynamic_cast<const std::nested_exception*>(&e) && type.ends_with('>')) {
      const auto open = type.find('<');
      if (open != std::string::npos) type = type.substr(open + 1, type.size() - open - 2);
    }
    lines.push_back(type + ": " + e.what());
  } catch (...) {
#if defined(__GNUG__)
    const std::type_info* type = abi::__cxa_current_exception_type();
    lines.push_back((type ? demangle(type->name()) : std::string("unknown error")) +
                    ": (no message)");
#else
    lines.push_back("unknown error: (no message)");
#endif
  }
}

std::mutex hook_mutex;
ShowError installed_show_error;

void log_unhandled(std::exception_ptr error) noexcept {
  try {
    spdlog::critical("Unhandled exception:\n{}", exception_trace(error));
    spdlog::default_logger_raw()->flush();
  } catch (...) {
  }
}

// Last resort for an error that escaped everything, possibly on another thread: log it
// without showing anything, then end as terminate must.
[[noreturn]] void on_terminate() noexcept {
  if (const auto error = std::current_exception()) {
    log_unhandled(error);
  } else {
    try {
      spdlog::critical("The program ended abnormally.");
      spdlog::default_logger_raw()->flush();
    } catch (...) {
    }
  }
  std::abort();
}

}  // namespace

std::string configure_logging(const std::string& log_dir) {
  create_directories(log_dir);
  const std::string path = WinPath::parse(log_dir).join("vellumark.log").str();
  auto file = std::make_shared<LogFileSink>(path);
  auto err = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  auto logger = std::make_shared<spdlog::logger>("root", spdlog::sinks_init_list{file, err});
  // Lines end in LF on every system, so the log reads the same wherever it was written.
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::local, "\n");
  formatter->add_flag<LevelName>('*').set_pattern("%Y-%m-%d %H:%M:%S,%e %* %n: %v");
  logger->set_formatter(std::move(formatter));
  logger->set_level(spdlog::level::info);
  logger->flush_on(spdlog::level::info);
  // Replacing the default logger releases the previous one and closes its outputs, so a
  // second call re-targets the log instead of doubling every record.
  spdlog::set_default_logger(std::move(logger));
  spdlog::info("Application logging started.");
  return path;
}

void install_exception_hook(ShowError show_error) {
  {
    std::lock_guard lock(hook_mutex);
    installed_show_error = std::move(show_error);
  }
  std::set_terminate(on_terminate);
}

void hook(std::exception_ptr error) noexcept {
  log_unhandled(error);
  ShowError show;
  try {
    std::lock_guard lock(hook_mutex);
    show = installed_show_error;
  } catch (...) {
    return;
  }
  if (!show) return;
  try {
    show(UNEXPECTED_ERROR_TEXT);
  } catch (...) {
    // The record is already in the log; a failing message box must not start a second report.
  }
}

void log_error_with_trace(const std::string& message, std::exception_ptr error) noexcept {
  try {
    spdlog::error("{}\n{}", message, exception_trace(error));
  } catch (...) {
  }
}

std::string error_text(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "Unknown error.";
}

std::string exception_trace(std::exception_ptr error) {
  if (!error) return "(no error)";
  std::vector<std::string> lines;
  describe(error, lines);
  return join(lines, "\n");
}

}  // namespace vellumark
