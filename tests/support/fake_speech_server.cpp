/*
 * Serves a fake speech service on a unix socket and records the messages that clients send. The
 * constructor binds and listens, then starts serve() on thread_; serve() accepts each client and
 * hands it to a converse() thread of its own. converse() reads CR LF lines and answers them. It
 * stores messages and cancels through record(), under mutex_, which also guards connections_. The
 * destructor stops the listener first, then the open connections, and joins the threads in that
 * order.
 */
#include "support/fake_speech_server.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace vellumark::testing {

namespace {

// The result of write is ignored, so a reply to a client that has gone is dropped.
void reply(int connection, const std::string& text) {
  if (write(connection, text.data(), text.size()) < 0) return;
}

}  // namespace

FakeSpeechServer::FakeSpeechServer(const std::string& socket_path, const std::string& log_path)
    : socket_path_(socket_path), log_path_(log_path) {
  listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Because `address` was value-initialised and at most size-1 bytes are copied, sun_path stays
  // zero-terminated.
  socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 4) != 0) {
    close(listener_);
    throw std::runtime_error("fake speech server: cannot listen on " + socket_path);
  }
  thread_ = std::thread([this] { serve(); });
}

// Shutting the listener down makes accept() in serve() fail, so thread_ can be joined. Only after
// that is connections_ complete, and shutting each connection ends its blocked read so its
// conversation can be joined.
FakeSpeechServer::~FakeSpeechServer() {
  shutdown(listener_, SHUT_RDWR);
  close(listener_);
  thread_.join();
  {
    std::lock_guard lock(mutex_);
    for (int connection : connections_) shutdown(connection, SHUT_RDWR);
  }
  for (auto& conversation : conversations_) conversation.join();
  unlink(socket_path_.c_str());
}

std::vector<std::string> FakeSpeechServer::log() {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<std::string> FakeSpeechServer::spoken() {
  std::vector<std::string> texts;
  for (const auto& entry : log())
    if (entry.rfind("SPEAK ", 0) == 0) texts.push_back(entry.substr(6));
  return texts;
}

void FakeSpeechServer::clear() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

// Every client in a conversation of its own: each speaker keeps its connection open.
void FakeSpeechServer::serve() {
  for (;;) {
    const int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    std::lock_guard lock(mutex_);
    connections_.push_back(connection);
    conversations_.emplace_back([this, connection] {
      converse(connection);
      close(connection);
    });
  }
}

void FakeSpeechServer::converse(int connection) {
  std::string buffer;
  std::vector<std::string> message;
  bool receiving = false;
  int id = 0;
  char chunk[1024];
  // A line can be split across reads, so `buffer` keeps the unfinished part until its CR LF
  // arrives.
  for (ssize_t got; (got = read(connection, chunk, sizeof chunk)) > 0;) {
    buffer.append(chunk, static_cast<size_t>(got));
    for (size_t end; (end = buffer.find("\r\n")) != std::string::npos;) {
      const std::string line = buffer.substr(0, end);
      buffer.erase(0, end + 2);
      if (receiving) {
        // A "." alone ends the message. Its lines are joined with "\n", and a leading ".." was
        // turned back into "." as each line arrived.
        if (line == ".") {
          receiving = false;
          std::string text;
          for (const auto& part : message) text += (text.empty() ? "" : "\n") + part;
          record("SPEAK " + text);
          // Message ids count from 1 on each connection.
          reply(connection, "225-" + std::to_string(++id) + "\r\n225 OK MESSAGE QUEUED\r\n");
        } else {
          message.push_back(line.rfind("..", 0) == 0 ? line.substr(1) : line);
        }
      } else if (line == "SPEAK" || line == "speak") {
        receiving = true;
        message.clear();
        reply(connection, "230 OK RECEIVING DATA\r\n");
      } else if (line.rfind("CANCEL", 0) == 0 || line.rfind("cancel", 0) == 0) {
        record("CANCEL");
        reply(connection, "210 OK CANCELED\r\n");
      } else if (line == "QUIT" || line == "quit") {
        reply(connection, "231 HAPPY HACKING\r\n");
        return;
      } else {
        // Every other command, such as a client's settings, gets "208 OK".
        reply(connection, "208 OK\r\n");
      }
    }
  }
}

void FakeSpeechServer::record(const std::string& entry) {
  std::lock_guard lock(mutex_);
  log_.push_back(entry);
  // The file is reopened for each record, so each line reaches it as soon as it is recorded.
  if (!log_path_.empty()) std::ofstream(log_path_, std::ios::app) << entry << '\n';
}

}  // namespace vellumark::testing
