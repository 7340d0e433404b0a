#include "ui/speech.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

// Records every call; each call can be made to throw.
struct Call {
  std::string text;
  bool with_interrupt_option;
  bool interrupt;
  bool operator==(const Call&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Call& call) {
    return out << '"' << call.text << '"' << (call.with_interrupt_option ? " interrupt=" : "")
               << (call.with_interrupt_option ? (call.interrupt ? "true" : "false") : "");
  }
};

class FakeOutput : public SpeechOutput {
 public:
  enum class Failure { none, bad_argument, other };
  FakeOutput(std::vector<Call>& calls, Failure first, Failure second = Failure::none)
      : calls_(calls), failures_{first, second} {}
  void speak(const std::string& text, bool interrupt) override {
    calls_.push_back({text, true, interrupt});
    fail();
  }
  void speak(const std::string& text) override {
    calls_.push_back({text, false, false});
    fail();
  }

 private:
  void fail() {
    const Failure failure = next_ < failures_.size() ? failures_[next_] : Failure::none;
    ++next_;
    if (failure == Failure::bad_argument) throw BadArgumentError("interrupt not accepted");
    if (failure == Failure::other) throw std::runtime_error("audio device busy");
  }
  std::vector<Call>& calls_;
  std::vector<Failure> failures_;
  size_t next_ = 0;
};

SpeechOutputFactory fake(std::vector<Call>& calls,
                         FakeOutput::Failure first = FakeOutput::Failure::none,
                         FakeOutput::Failure second = FakeOutput::Failure::none) {
  return [&calls, first, second] { return std::make_unique<FakeOutput>(calls, first, second); };
}

TEST(SpeakerTest, MessagesAreSpokenWithTheirWhiteSpaceCollapsed) {
  const struct {
    const char* message;
    const char* spoken;  // nullptr: nothing reaches the facility
  } cases[] = {
      {"  Build\n   succeeded.  ", "Build succeeded."},
      {"\tBuild\t\r\n\tsucceeded.\t", "Build succeeded."},
      {"\xC2\xA0" "Build\xC2\xA0\xE2\x80\xA8" "succeeded.\xE3\x80\x80", "Build succeeded."},
      {"Saved.", "Saved."},
      {"", nullptr},
      {" \t\r\n\xC2\xA0 ", nullptr},
  };
  for (const auto& c : cases) {
    std::vector<Call> calls;
    Speaker speaker(fake(calls));
    speaker.say(c.message);
    if (c.spoken)
      EXPECT_EQ(calls, (std::vector<Call>{{c.spoken, true, false}})) << c.message;
    else
      EXPECT_TRUE(calls.empty()) << c.message;
  }
}

TEST(SpeakerTest, TheInterruptFlagIsForwarded) {
  std::vector<Call> calls;
  Speaker speaker(fake(calls));
  speaker.say("Compiling.", true);
  EXPECT_EQ(calls, (std::vector<Call>{{"Compiling.", true, true}}));
}

TEST(SpeakerTest, AFacilityWithoutTheInterruptOptionGetsTheTextAgainWithoutIt) {
  std::vector<Call> calls;
  Speaker speaker(fake(calls, FakeOutput::Failure::bad_argument, FakeOutput::Failure::other));
  EXPECT_NO_THROW(speaker.say(" Saved. ", true));
  EXPECT_EQ(calls, (std::vector<Call>{{"Saved.", true, true}, {"Saved.", false, false}}));
}

TEST(SpeakerTest, OtherFailuresAreDroppedAndTheNextMessageTriesAgain) {
  std::vector<Call> calls;
  Speaker speaker(fake(calls, FakeOutput::Failure::other));
  EXPECT_NO_THROW(speaker.say("Save failed."));
  EXPECT_EQ(calls.size(), 1u);
  ASSERT_NE(speaker.output(), nullptr);  // the facility stays
  speaker.say("Saved.");
  EXPECT_EQ(calls, (std::vector<Call>{{"Save failed.", true, false}, {"Saved.", true, false}}));
}

TEST(SpeakerTest, WithoutAFacilityTheSpeakerIsSilent) {
  Speaker missing(SpeechOutputFactory([] { return std::unique_ptr<SpeechOutput>(); }));
  Speaker failing(SpeechOutputFactory([]() -> std::unique_ptr<SpeechOutput> {
    throw OsError("no speech server");
  }));
  for (Speaker* speaker : {&missing, &failing}) {
    EXPECT_EQ(speaker->output(), nullptr);
    EXPECT_NO_THROW(speaker->say("Saved.", true));
  }
}

// A speech server that understands just enough SSIP to take messages, on a unix socket.
// It records "SPEAK <text>" and "CANCEL" in the order they arrive.
class FakeSpeechServer {
 public:
  explicit FakeSpeechServer(const std::string& socket_path) {
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 4) != 0)
      throw std::runtime_error("fake speech server: cannot listen on " + socket_path);
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeSpeechServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  std::vector<std::string> log() {
    std::lock_guard lock(mutex_);
    return log_;
  }

 private:
  void serve() {
    for (;;) {
      const int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      converse(connection);
      close(connection);
    }
  }
  void reply(int connection, const std::string& text) {
    if (write(connection, text.data(), text.size()) < 0) return;
  }
  void converse(int connection) {
    std::string buffer;
    std::vector<std::string> message;
    bool receiving = false;
    int id = 0;
    char chunk[1024];
    for (ssize_t got; (got = read(connection, chunk, sizeof chunk)) > 0;) {
      buffer.append(chunk, static_cast<size_t>(got));
      for (size_t end; (end = buffer.find("\r\n")) != std::string::npos;) {
        const std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        if (receiving) {
          if (line == ".") {
            receiving = false;
            std::string text;
            for (const auto& part : message) text += (text.empty() ? "" : "\n") + part;
            record("SPEAK " + text);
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
          reply(connection, "208 OK\r\n");
        }
      }
    }
  }
  void record(const std::string& entry) {
    std::lock_guard lock(mutex_);
    log_.push_back(entry);
  }
  int listener_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> log_;
};

// Sets SPEECHD_ADDRESS for one test, putting the previous value back.
class SpeechAddress {
 public:
  explicit SpeechAddress(const std::string& value) {
    if (const char* old = std::getenv("SPEECHD_ADDRESS")) old_ = old;
    setenv("SPEECHD_ADDRESS", value.c_str(), 1);
  }
  ~SpeechAddress() {
    if (old_.empty())
      unsetenv("SPEECHD_ADDRESS");
    else
      setenv("SPEECHD_ADDRESS", old_.c_str(), 1);
  }

 private:
  std::string old_;
};

TEST(SpeechDispatcherTest, TheSystemFacilitySpeaksThroughTheServer) {
  testing::TempDir dir;
  const std::string socket_path = (dir.host() / "ssip.sock").string();
  FakeSpeechServer server(socket_path);
  SpeechAddress address("unix_socket:" + socket_path);
  {
    Speaker speaker;
    ASSERT_NE(speaker.output(), nullptr);
    speaker.say("  Build \n succeeded. ");
    speaker.say("Compiling.", true);
  }
  EXPECT_EQ(server.log(),
            (std::vector<std::string>{"SPEAK Build succeeded.", "CANCEL", "SPEAK Compiling."}));
}

TEST(SpeechDispatcherTest, NoServerMeansSilence) {
  testing::TempDir dir;
  SpeechAddress address("unix_socket:" + (dir.host() / "nobody-listens.sock").string());
  Speaker speaker;
  EXPECT_EQ(speaker.output(), nullptr);
  EXPECT_NO_THROW(speaker.say("Saved."));
}

}  // namespace
}  // namespace vellumark
