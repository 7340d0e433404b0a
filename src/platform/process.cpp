#include "platform/process.h"

#include <chrono>
#include <thread>

#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/live_objects.h"
#include "platform/process_os.h"
#include "platform/text.h"

namespace vellumark {

namespace {

using Clock = std::chrono::steady_clock;

// How often a running child is checked for its end while its pipe says nothing.
constexpr int kPollMs = 50;
// How often it is checked once its pipe has closed: a child closes its output as it ends, a
// moment before it can be collected, and every compile waits out that moment.
constexpr int kEndPollMs = 2;
// Once the child has ended, its pipe counts as finished after this long without output...
constexpr int kQuietMs = 200;
// ...or after this long in all, should something it left behind keep writing.
constexpr auto kDrainLimit = std::chrono::seconds(2);

}  // namespace

// ---- Output text --------------------------------------------------------------------------

std::string decode_output_line(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  return ansi_to_utf8(bytes);
}

void OutputDecoder::feed(std::string_view bytes, const LineSink& sink) {
  size_t i = 0;
  if (after_cr_ && !bytes.empty()) {
    // The LF of a CR LF whose CR ended the previous piece: that break was already given.
    if (bytes[0] == '\n') i = 1;
    after_cr_ = false;
  }
  while (i < bytes.size()) {
    const size_t brk = bytes.find_first_of("\r\n", i);
    if (brk == std::string_view::npos) {
      pending_.append(bytes.substr(i));
      return;
    }
    pending_.append(bytes.substr(i, brk - i));
    sink(decode_output_line(pending_) + "\n");
    pending_.clear();
    i = brk + 1;
    if (bytes[brk] == '\r') {
      if (i == bytes.size()) {
        after_cr_ = true;
      } else if (bytes[i] == '\n') {
        ++i;
      }
    }
  }
}

void OutputDecoder::finish(const LineSink& sink) {
  after_cr_ = false;
  if (pending_.empty()) return;
  sink(decode_output_line(pending_));
  pending_.clear();
}

// ---- Windows command lines ----------------------------------------------------------------

std::string quote_windows_argument(std::string_view arg) {
  const bool quoted = arg.empty() || arg.find_first_of(" \t") != std::string_view::npos;
  std::string out;
  if (quoted) out.push_back('"');
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  out.append(quoted ? backslashes * 2 : backslashes, '\\');
  if (quoted) out.push_back('"');
  return out;
}

std::string windows_command_line(const std::vector<std::string>& args) {
  std::vector<std::string> quoted;
  quoted.reserve(args.size());
  for (const auto& arg : args) quoted.push_back(quote_windows_argument(arg));
  return join(quoted, " ");
}

// ---- Process ------------------------------------------------------------------------------

void terminate_all_processes() {
  LiveObjects<Process>::all().for_each([](Process& process) {
    try {
      process.terminate();
    } catch (const std::exception&) {
      // The others are ended all the same.
    }
  });
}

void process_os::require_program_file(const std::string& program) {
  const std::string what = "Could not start " + program + ": ";
  const PathLook found = look_at(program);
  switch (found.kind) {
    case PathLook::Kind::file:
      return;
    case PathLook::Kind::folder:
      throw OsError(what + "it is a folder, not a program.");
    case PathLook::Kind::nothing:
      throw OsError(what + "the file does not exist.");
    case PathLook::Kind::other:
      throw OsError(what + "it is not a regular file.");
    case PathLook::Kind::unknown:
      throw OsError(what + found.reason);
  }
}

std::shared_ptr<Process> Process::start(const std::vector<std::string>& args, std::string_view working_dir) {
  if (args.empty()) throw BadArgumentError("No program was given to start.");
  const std::string& program = args.front();
  process_os::require_program_file(program);
  const PathLook folder = look_at(working_dir);
  if (folder.kind != PathLook::Kind::folder) {
    const std::string what = "Could not start " + program + ": its working folder " + std::string(working_dir);
    if (folder.kind == PathLook::Kind::unknown) throw OsError(what + ": " + folder.reason);
    throw OsError(what + (folder.kind == PathLook::Kind::nothing ? " does not exist." : " is not a folder."));
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  auto child = process_os::spawn(program, rest, std::string(working_dir));
  return std::shared_ptr<Process>(new Process(program, std::move(child)));
}

Process::Process(std::string program, std::unique_ptr<process_os::Child, process_os::ChildDeleter> child)
    : program_(std::move(program)), child_(std::move(child)) {
  LiveObjects<Process>::all().add(this);
}

// The deleter of child_ ends and collects a child that is still there.
Process::~Process() { LiveObjects<Process>::all().remove(this); }

std::optional<int> Process::poll_exit(bool may_start) {
  std::lock_guard lock(mutex_);
  if (!exit_code_) {
    if (may_start) process_os::start_when_ready(*child_);
    exit_code_ = process_os::try_collect(*child_);
  }
  return exit_code_;
}

bool Process::has_exited() { return poll_exit(false).has_value(); }

void Process::terminate() {
  std::lock_guard lock(mutex_);
  if (!exit_code_) process_os::kill_tree(*child_);
}

int Process::read_until_exit(const LineSink& sink) {
  if (output_done_) return exit_code_.value_or(-1);
  OutputDecoder decoder;
  std::string chunk;
  bool open = true;
  std::optional<int> code;
  // The reading thread is the one that starts a program that waits to start, so that a
  // failure to start reaches the reader.
  while (!(code = poll_exit(true))) {
    if (!open) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kEndPollMs));
      continue;
    }
    chunk.clear();
    open = process_os::read_some(*child_, chunk, kPollMs) != process_os::ReadResult::closed;
    decoder.feed(chunk, sink);
  }
  // Whatever the child wrote before it ended is in the pipe by now; helpers it left behind may
  // keep the pipe open for good, so a quiet pipe counts as finished.
  const auto deadline = Clock::now() + kDrainLimit;
  while (open && Clock::now() < deadline) {
    chunk.clear();
    const auto result = process_os::read_some(*child_, chunk, kQuietMs);
    decoder.feed(chunk, sink);
    if (result != process_os::ReadResult::data) break;
  }
  process_os::close_output(*child_);
  output_done_ = true;
  decoder.finish(sink);
  return *code;
}

}  // namespace vellumark
