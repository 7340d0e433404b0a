#pragma once
// The integrity record of a project file: a SHA-256 digest over the canonical text of the
// file's object, so that a file changed behind the program's back is noticed on load.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/crypto.h"

namespace vellumark {

/// The top-level key of the integrity record.
inline constexpr const char* INTEGRITY_KEY = "_integrity";

/// Outcome of `verify_integrity`.
struct IntegrityResult {
  bool valid = false;
  std::string message;
  friend bool operator==(const IntegrityResult&, const IntegrityResult&) = default;
};

/// 64 lower-case hexadecimal digits of the SHA-256 digest of `bytes`.
std::string sha256_hex(std::string_view bytes);

/// `data` (an object) without its top-level "_integrity", as compact JSON: keys sorted by code
/// point at every level, no white space, non-ASCII as itself, control characters escaped
/// with lower-case hexadecimal digits. Throws BadArgumentError when `data` is not an object.
std::string canonical_payload(const nlohmann::ordered_json& data);

/// `sha256_hex` of `canonical_payload(data)`.
std::string calculate_digest(const nlohmann::ordered_json& data);

/// The integrity record of `digest`: {"algorithm": "sha256", "digest": digest}.
nlohmann::ordered_json integrity_record(std::string_view digest);

/// A copy of `data` whose "_integrity" holds {"algorithm": "sha256", "digest": ...}; an
/// existing "_integrity" keeps its place, otherwise it is added last.
nlohmann::ordered_json attach_integrity(const nlohmann::ordered_json& data);

/// Checks `data` as read from a file. An absent or empty "_integrity" passes unchecked; a
/// wrong algorithm or digest gives an invalid result with the message to show. Throws
/// InvalidValueError when "_integrity" is neither empty nor an object.
IntegrityResult verify_integrity(const nlohmann::ordered_json& data);

}  // namespace vellumark
