// Status speech on Windows: the outputs are tried in order, phrase by phrase, and the program
// stays silent when none speaks. Under wine the screen reader's notification is missing and the
// speech engine answers "not implemented": the whole order can be watched falling through.
#include "ui/speech.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace vellumark {
namespace {

// Says who was asked to speak what, and fails when told to.
class NamedOutput : public SpeechOutput {
 public:
  NamedOutput(std::string name, std::vector<std::string>& calls, bool fails)
      : name_(std::move(name)), calls_(calls), fails_(fails) {}
  void speak(const std::string& text, bool interrupt) override {
    calls_.push_back(name_ + ": " + text + (interrupt ? " (interrupt)" : ""));
    if (fails_) throw OsError(name_ + " cannot speak");
  }
  void speak(const std::string& text) override { speak(text, false); }

 private:
  std::string name_;
  std::vector<std::string>& calls_;
  bool fails_;
};

SpeechOutputFactory output(const std::string& name, std::vector<std::string>& calls,
                           bool fails = false) {
  return [name, &calls, fails] { return std::make_unique<NamedOutput>(name, calls, fails); };
}

SpeechOutputFactory missing() {
  return []() -> std::unique_ptr<SpeechOutput> { throw OsError("not on this system"); };
}

bool under_wine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

TEST(FallbackSpeech, EachPhraseGoesToTheFirstOutputThatSpeaksIt) {
  struct Case {
    const char* what;
    std::vector<bool> fails;  // of the outputs "A", "B", "C"
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"the first speaks", {false, false, false}, {"A: Saved. (interrupt)"}},
      {"the first fails", {true, false, false}, {"A: Saved. (interrupt)", "B: Saved. (interrupt)"}},
      {"the first two fail",
       {true, true, false},
       {"A: Saved. (interrupt)", "B: Saved. (interrupt)", "C: Saved. (interrupt)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> calls;
    auto speech = make_fallback_speech_output(
        {output("A", calls, c.fails[0]), output("B", calls, c.fails[1]), output("C", calls, c.fails[2])});
    speech->speak("Saved.", true);
    EXPECT_EQ(calls, c.calls);
    // The order holds for every phrase: an output that failed once is asked first again.
    calls.clear();
    speech->speak("Saved.", true);
    EXPECT_EQ(calls, c.calls);
  }
}

TEST(FallbackSpeech, MissingOutputsAreLeftOutAndAllFailingIsAnError) {
  std::vector<std::string> calls;
  auto speech = make_fallback_speech_output(
      {missing(), [] { return std::unique_ptr<SpeechOutput>(); }, output("B", calls, true),
       output("C", calls, true)});
  try {
    speech->speak("Build failed.");
    FAIL() << "no output spoke, yet no error";
  } catch (const OsError& error) {
    EXPECT_STREQ(error.what(), "C cannot speak");
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"B: Build failed.", "C: Build failed."}));

  EXPECT_THROW(make_fallback_speech_output({missing(), missing()}), OsError);
  EXPECT_THROW(make_fallback_speech_output({}), OsError);
}

TEST(WindowsSpeech, UnderWineTheNotificationIsMissingAndTheSpeechEngineFails) {
  if (!under_wine()) GTEST_SKIP() << "what wine lacks; real Windows has both outputs";
  // Windows 10 1709 and later export UiaRaiseNotificationEvent; wine 8 does not.
  EXPECT_THROW(make_uia_notification_output([] { return nullptr; }), OsError);
  // SAPI's voice is there, but speaks nothing: E_NOTIMPL.
  auto engine = make_sapi_output();
  try {
    engine->speak("Saved.", true);
    FAIL() << "wine's speech engine spoke";
  } catch (const OsError& error) {
    EXPECT_NE(std::string(error.what()).find("0x80004001"), std::string::npos) << error.what();
  }

  // So the system's output is the speech engine alone, and the speaker stays silent, quietly.
  auto system = make_system_speech_output();
  ASSERT_NE(system, nullptr);
  try {
    system->speak("Saved.", false);
    FAIL() << "wine spoke";
  } catch (const OsError& error) {
    EXPECT_NE(std::string(error.what()).find("speech engine"), std::string::npos) << error.what();
  }
  Speaker speaker;
  EXPECT_NE(speaker.output(), nullptr);
  EXPECT_NO_THROW(speaker.say("Build succeeded.", true));
  EXPECT_NO_THROW(speaker.say("Saved."));
}

}  // namespace
}  // namespace vellumark
