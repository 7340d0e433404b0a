#pragma once
// Status speech: short sentences about what the program has just done ("Saved.", "Build
// succeeded."), spoken through the system's speech output. Speech is an extra channel, never
// a condition for working: without a speech output, or with one that fails, the program behaves
// the same and is merely silent.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class wxWindow;

namespace vellumark {

/// A speech output facility: speaks a text through the running screen reader or the system's
/// speech engine. Failures are exceptions.
class SpeechOutput {
 public:
  virtual ~SpeechOutput() = default;
  /// Speaks `text`; with `interrupt` set, speech in progress is cut off first. A facility that
  /// cannot take the interrupt option throws BadArgumentError.
  virtual void speak(const std::string& text, bool interrupt) = 0;
  /// Speaks `text` without options.
  virtual void speak(const std::string& text) = 0;
};

/// Makes the speech output facility; returns nullptr when this build or system has none.
/// May throw when the facility exists but cannot be reached.
using SpeechOutputFactory = std::function<std::unique_ptr<SpeechOutput>()>;

/// The system's facility. On Linux: speech-dispatcher's client library, connected to the server
/// named by SPEECHD_ADDRESS or the default one, never starting a server itself; throws OsError
/// when no server answers. On Windows: the running screen reader through a UI Automation
/// notification on the program's main window, else the system speech engine
/// (make_fallback_speech_output of the two below); throws OsError when the system has neither.
/// Elsewhere: none (nullptr).
std::unique_ptr<SpeechOutput> make_system_speech_output();

#ifdef _WIN32

/// Speaks each text through the first facility that speaks it without an error, in the order of
/// `factories`; throws the last facility's error when all fail. A factory that throws or makes
/// nothing is left out; throws OsError when none makes a facility.
std::unique_ptr<SpeechOutput> make_fallback_speech_output(
    const std::vector<SpeechOutputFactory>& factories);

/// The running screen reader (NVDA, JAWS, Narrator): a UI Automation notification raised on the
/// window `window` gives at the time of speaking (nullptr: none); interrupt asks the screen
/// reader to drop what it has not yet spoken of the program's status. Throws OsError where the
/// system has no UiaRaiseNotificationEvent (before Windows 10 1709). Speaking throws OsError
/// when no screen reader listens or there is no window.
std::unique_ptr<SpeechOutput> make_uia_notification_output(std::function<wxWindow*()> window);

/// The system speech engine (SAPI), speaking asynchronously; interrupt purges speech in progress
/// first. Throws OsError when it cannot be created; speaking throws OsError on its failures.
std::unique_ptr<SpeechOutput> make_sapi_output();

#endif

/// Status speech only. Native controls remain the screen reader's job.
class Speaker {
 public:
  /// Creates the system's speech output; a missing or failing facility leaves the speaker
  /// silent, without a message.
  Speaker();
  /// The same with another facility maker (tests inject a fake).
  explicit Speaker(const SpeechOutputFactory& factory);

  /// Speaks `message` (UTF-8) with its white space collapsed (every run of Unicode white space
  /// becomes one blank, none at the ends). An empty result, or no facility, speaks nothing. A
  /// facility that rejects the interrupt option gets the text once more without it; every
  /// other failure is dropped. Never throws for a facility problem.
  void say(std::string_view message, bool interrupt = false);

  /// The facility, or nullptr when the speaker is silent. Set once, never replaced.
  SpeechOutput* output() const { return output_.get(); }

 private:
  std::unique_ptr<SpeechOutput> output_;
};

}  // namespace vellumark
