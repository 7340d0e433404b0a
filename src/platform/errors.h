#pragma once
// The kinds of failure the program reports. Logic throws these with a readable message;
// the window layer catches them and tells the user.
#include <stdexcept>
#include <string>

namespace vellumark {

/// Base of every failure the program raises itself.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// The file system refused (missing folder, no permission, a file in the way, ...).
struct OsError : Error {
  using Error::Error;
};

/// A value of the right type whose content is not acceptable.
struct InvalidValueError : Error {
  using Error::Error;
};

/// A value of the wrong type or form was given.
struct BadArgumentError : Error {
  using Error::Error;
};

/// A name that should be present is not.
struct MissingKeyError : Error {
  using Error::Error;
};

/// A text could not be converted (bad encoding, unparsable number).
struct ConversionError : Error {
  using Error::Error;
};

}  // namespace vellumark
