#pragma once
// Cryptography from the system: SHA-256 digests and random bytes (OpenSSL on Linux, the
// Windows cryptography API on Windows). Both give the same digest bytes.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vellumark {

/// SHA-256 over bytes given piece by piece.
class Sha256 {
 public:
  /// Throws Error when the system offers no SHA-256.
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::string_view bytes);
  /// 64 lower-case hexadecimal digits of the digest of all pieces given; ends the digest.
  std::string hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// Fills `size` bytes at `out` from the system's cryptographic generator; false when it failed.
bool system_random_bytes(unsigned char* out, std::size_t size);

/// Lower-case hexadecimal digits of `size` bytes at `bytes`.
std::string hex_digits(const unsigned char* bytes, std::size_t size);

/// Fills `size` bytes at `out` from the system's cryptographic generator, or from
/// std::random_device when that fails: for names and ids, which need to be unique, not secret.
void random_bytes(unsigned char* out, std::size_t size);
/// Lower-case hexadecimal digits of `size` bytes of random_bytes.
std::string random_hex(std::size_t size);

}  // namespace vellumark
