/*
 * Tests Speaker against a scripted SpeechOutput. Each test builds a factory with fake(), and every
 * call to either speak overload lands as a Call in a vector the test owns, so the whole call
 * sequence can be compared at once. FakeOutput uses up its failure script one entry per call, so a
 * test can make the first call throw BadArgumentError and the second throw something else. The
 * tests cover white-space collapsing, forwarding of the interrupt flag, a retry without the
 * option, dropped failures, silence without an output, and the real dispatcher path through a fake
 * server socket.
 */
#include "ui/speech.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/fake_speech_server.h"
#include "support/test_support.h"

namespace vellumark {
namespace {

// Records every call; each call can be made to throw.
struct Call {
  std::string text;
  // Set only by the two-argument overload; the one-argument overload records interrupt as false so
  // that equality stays exact.
  bool with_interrupt_option;
  bool interrupt;
  bool operator==(const Call&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Call& call) {
    // Prints the interrupt part only for the two-argument overload, for example "Saved."
    // interrupt=true versus just "Saved.", so a gtest failure shows which overload ran.
    return out << '"' << call.text << '"' << (call.with_interrupt_option ? " interrupt=" : "")
               << (call.with_interrupt_option ? (call.interrupt ? "true" : "false") : "");
  }
};

class FakeOutput : public SpeechOutput {
 public:
  enum class Failure { none, bad_argument, other };
  // first and second script the outcomes of the first and second speak calls, counted across both
  // overloads; any later call succeeds.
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
    // next_ counts calls, not failures, so once it passes the two scripted entries every call
    // returns normally.
    const Failure failure = next_ < failures_.size() ? failures_[next_] : Failure::none;
    ++next_;
    if (failure == Failure::bad_argument) throw BadArgumentError("interrupt not accepted");
    if (failure == Failure::other) throw std::runtime_error("audio device busy");
  }
  // Held by reference, so the vector must outlive every output the factory makes.
  std::vector<Call>& calls_;
  std::vector<Failure> failures_;
  size_t next_ = 0;
};

SpeechOutputFactory fake(std::vector<Call>& calls,
                         FakeOutput::Failure first = FakeOutput::Failure::none,
                         FakeOutput::Failure second = FakeOutput::Failure::none) {
  // The lambda captures calls by reference; each invocation makes a fresh FakeOutput with the same
  // failure script.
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
  // Each case gets its own vector and Speaker, so calls from one message never mix into the next.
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
  // Trace: speak("Saved.", true) throws BadArgumentError, the Speaker repeats with
  // speak("Saved."), that throws the other failure, and say must still not throw.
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
  // missing yields a null output and failing throws OsError from its factory; both must leave
  // output() null and say silent.
  Speaker missing(SpeechOutputFactory([] { return std::unique_ptr<SpeechOutput>(); }));
  Speaker failing(SpeechOutputFactory([]() -> std::unique_ptr<SpeechOutput> {
    throw OsError("no speech server");
  }));
  for (Speaker* speaker : {&missing, &failing}) {
    EXPECT_EQ(speaker->output(), nullptr);
    EXPECT_NO_THROW(speaker->say("Saved.", true));
  }
}

TEST(SpeechDispatcherTest, TheSystemFacilitySpeaksThroughTheServer) {
  testing::TempDir dir;
  const std::string socket_path = (dir.host() / "ssip.sock").string();
  testing::FakeSpeechServer server(socket_path);
  testing::ScopedEnv address("SPEECHD_ADDRESS", server.address());
  {
    // The Speaker lives in an inner block and is gone before the server's log is compared.
    Speaker speaker;
    ASSERT_NE(speaker.output(), nullptr);
    speaker.say("  Build \n succeeded. ");
    speaker.say("Compiling.", true);
  }
  // Only the second say carries interrupt, so CANCEL comes before its SPEAK and not before the
  // first.
  EXPECT_EQ(server.log(),
            (std::vector<std::string>{"SPEAK Build succeeded.", "CANCEL", "SPEAK Compiling."}));
}

TEST(SpeechDispatcherTest, NoServerMeansSilence) {
  testing::TempDir dir;
  // The address names a socket in an empty temporary folder, so connecting fails and the default
  // Speaker has no output.
  testing::ScopedEnv address("SPEECHD_ADDRESS",
                             "unix_socket:" + (dir.host() / "nobody-listens.sock").string());
  Speaker speaker;
  EXPECT_EQ(speaker.output(), nullptr);
  EXPECT_NO_THROW(speaker.say("Saved."));
}

}  // namespace
}  // namespace vellumark
