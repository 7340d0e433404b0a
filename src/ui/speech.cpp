/*
 * Speaks status text through whichever facility a factory makes at construction, and stays silent
 * when none can be made. On Linux the facility is one speech-dispatcher connection, opened by the
 * constructor and closed by the destructor. Speaker::say collapses the text, speaks it and drops
 * every failure.
 */
#include "ui/speech.h"

#include "platform/errors.h"
#include "platform/text.h"

#ifdef __linux__
#include <speech-dispatcher/libspeechd.h>
#endif

namespace vellumark {

namespace {

#ifdef __linux__

class SpeechDispatcherOutput : public SpeechOutput {
 public:
  SpeechDispatcherOutput() {
    // Set by spd_open2 only when it fails; its text is copied into the exception and then freed.
    char* error = nullptr;
    // No autospawn: a server started for us could outlive the program; when none runs the
    // program is silent.
    connection_ = spd_open2("vellumark", "status", nullptr, SPD_MODE_SINGLE, nullptr, 0, &error);
    if (!connection_) {
      std::string message = "speech-dispatcher is not reachable";
      if (error) {
        message += std::string(": ") + error;
        free(error);
      }
      throw OsError(message);
    }
  }
  ~SpeechDispatcherOutput() override { spd_close(connection_); }

  void speak(const std::string& text, bool interrupt) override {
    // A failed cancel throws OsError before the text is spoken, and Speaker::say drops it without
    // retrying.
    if (interrupt && spd_cancel(connection_) != 0) throw OsError("speech-dispatcher: cancel failed");
    speak(text);
  }
  void speak(const std::string& text) override {
    if (spd_say(connection_, SPD_MESSAGE, text.c_str()) < 0)
      throw OsError("speech-dispatcher: speaking failed");
  }

 private:
  SPDConnection* connection_ = nullptr;
};

#endif

}  // namespace

#ifndef _WIN32  // Windows: speech_windows.cpp
std::unique_ptr<SpeechOutput> make_system_speech_output() {
#ifdef __linux__
  return std::make_unique<SpeechDispatcherOutput>();
#else
  return nullptr;
#endif
}
#endif

Speaker::Speaker() : Speaker(SpeechOutputFactory(make_system_speech_output)) {}

Speaker::Speaker(const SpeechOutputFactory& factory) {
  try {
    // An empty factory leaves output_ null, so the speaker is silent.
    if (factory) output_ = factory();
  } catch (...) {
    output_.reset();  // speech is optional: a facility that cannot start leaves us silent
  }
}

void Speaker::say(std::string_view message, bool interrupt) {
  // Collapsing first turns a message of only white space into an empty one, so it is never spoken.
  const std::string text = collapse_whitespace(utf8_lossy(message));
  if (text.empty() || !output_) return;
  try {
    output_->speak(text, interrupt);
  } catch (const BadArgumentError&) {
    try {
      output_->speak(text);
    } catch (...) {
    }
  } catch (...) {
  }
}

}  // namespace vellumark
