#pragma once
// A speech server that understands just enough of speech-dispatcher's protocol (SSIP) to take
// messages, on a unix socket: the program under test speaks to it when SPEECHD_ADDRESS is
// "unix_socket:<socket path>". It records "SPEAK <text>" and "CANCEL" in the order they arrive.
// Used in process by the tests, and as the program fake_speech_server by the end-to-end tests.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vellumark::testing {

class FakeSpeechServer {
 public:
  /// Listens on `socket_path` at once. With a `log_path`, every record is also appended there
  /// as a line, as soon as it arrives.
  explicit FakeSpeechServer(const std::string& socket_path, const std::string& log_path = "");
  ~FakeSpeechServer();
  FakeSpeechServer(const FakeSpeechServer&) = delete;
  FakeSpeechServer& operator=(const FakeSpeechServer&) = delete;

  /// The value of SPEECHD_ADDRESS that reaches this server.
  std::string address() const { return "unix_socket:" + socket_path_; }
  /// Everything recorded so far.
  std::vector<std::string> log();
  /// The texts of the SPEAK records so far, in order.
  std::vector<std::string> spoken();
  /// Forgets what was recorded.
  void clear();

 private:
  void serve();
  void converse(int connection);
  void record(const std::string& entry);

  std::string socket_path_;
  std::string log_path_;
  int listener_ = -1;
  std::thread thread_;
  std::vector<std::thread> conversations_;  // touched by serve() only, then by the destructor
  std::vector<int> connections_;
  std::mutex mutex_;
  std::vector<std::string> log_;
};

}  // namespace vellumark::testing
