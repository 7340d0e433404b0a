#pragma once
// What the real screen reader says. A test shows a window of its own program (a builder
// registered with VELLUMARK_ATSPI_WINDOW) under Orca, in a private X display and D-Bus session
// with a window manager, sends keys to it and reads back every utterance (the orca-listen tool
// of the shared folder records them).
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vellumark::testing {

/// A key sent to the window and what Orca must say after it.
struct Heard {
  /// An xdotool key name ("Tab", "shift+Tab", "space", "Return"), "type:TEXT" to type TEXT, or
  /// empty for what is said when the window opens, before any key.
  std::string key;
  /// Texts that must be said after the key and before the next one, in this order; each lies
  /// within one utterance (line breaks inside an utterance count as blanks).
  std::vector<std::string> fragments;
  /// The form also accepted instead, when not empty. Orca 43 with GTK 3 sometimes drops the name
  /// of a choice that shows a value on its first visit (two focus events a few milliseconds
  /// apart, also seen in a plain GTK window): that visit then lists here what is still heard,
  /// and the test visits the control again, where the name must be heard.
  std::vector<std::string> or_without_name = {};
};

/// What Orca said while keys were sent to a window.
struct OrcaTranscript {
  bool ran = false;    // false when Orca or a tool it needs is missing
  int exit_code = -1;  // orca-listen's exit status
  std::string log;     // its transcript: "SPEAK text", "KEY key" and "MARK text" lines
  std::string errors;  // its standard error
  /// The utterances said after the key of `index` (counting the keys sent, from 0) and before
  /// the next key; -1 gives those said when the window opened, before the first key.
  std::vector<std::string> said_after(int index) const;
  /// Every utterance said from the time the window was started.
  std::vector<std::string> said() const;
};

/// How many of `utterances` hold `text` (a phrase said twice is two utterances that hold it).
std::size_t times_said(const std::vector<std::string>& utterances, const std::string& text);

/// Starts this program again showing the window of builder `name` under Orca (once a window
/// manager runs), waits until the window is shown, active and focused where it gives its first
/// focus, and a window whose title contains `window_title` has the focus; then, step by step
/// (the step without a key stands for the opening), sends the step's key and waits until Orca
/// has said what the step expects and fallen quiet. A step not heard within a generous limit
/// fails the test; the steps after it only wait for quiet. Returns what Orca said.
OrcaTranscript orca_listen(const std::string& name, const std::string& window_title,
                           const std::vector<Heard>& steps);

/// Checks the transcript against `steps` (as given to orca_listen): each step's fragments in
/// order after its key, and none of `never` in any utterance. The failure message shows what
/// was said after each failing key, and the whole transcript.
::testing::AssertionResult heard_as_expected(const OrcaTranscript& transcript,
                                             const std::vector<Heard>& steps,
                                             const std::vector<std::string>& never = {});

/// Skips the current test when Orca or a tool it needs is missing, except in CI where they
/// must be there; fails it when orca-listen itself failed.
#define VELLUMARK_REQUIRE_ORCA(transcript)                                              \
  do {                                                                                 \
    if (!(transcript).ran) {                                                           \
      if (std::getenv("CI"))                                                           \
        FAIL() << "Orca or a tool it needs is missing: " << (transcript).errors;       \
      GTEST_SKIP() << "Orca or a tool it needs is missing: " << (transcript).errors;   \
    }                                                                                  \
    ASSERT_EQ((transcript).exit_code, 0) << "orca-listen failed:\n"                    \
                                         << (transcript).errors << (transcript).log;    \
  } while (0)

}  // namespace vellumark::testing
