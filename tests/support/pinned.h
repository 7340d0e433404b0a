#pragma once
// Helpers for the tests that pin outputs byte for byte: the SHA-256 of an output, and an
// operation's result or the kind and text of the error it throws, as one text.
#include <exception>
#include <string>
#include <string_view>

#include "model/project_integrity.h"
#include "platform/errors.h"

namespace vellumark::testing {

/// "OsError: message" and the like, naming the most derived of the program's error kinds.
inline std::string error_text(const std::exception& e) {
  const char* kind = "std::exception";
  if (dynamic_cast<const OsError*>(&e))
    kind = "OsError";
  else if (dynamic_cast<const InvalidValueError*>(&e))
    kind = "InvalidValueError";
  else if (dynamic_cast<const BadArgumentError*>(&e))
    kind = "BadArgumentError";
  else if (dynamic_cast<const MissingKeyError*>(&e))
    kind = "MissingKeyError";
  else if (dynamic_cast<const ConversionError*>(&e))
    kind = "ConversionError";
  else if (dynamic_cast<const Error*>(&e))
    kind = "Error";
  return std::string(kind) + ": " + e.what();
}

/// What `make` returns, or "throws " and the error's text.
template <class Make>
std::string outcome(Make make) {
  try {
    return make();
  } catch (const std::exception& e) {
    return "throws " + error_text(e);
  }
}

/// The SHA-256 of `text` as 64 lower-case hexadecimal digits.
inline std::string fingerprint(std::string_view text) { return sha256_hex(text); }

}  // namespace vellumark::testing
