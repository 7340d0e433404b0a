/*
 * Gives SHA-256 and random bytes through the Windows bcrypt interface. A Sha256 holds a provider
 * and a hash object, opened in the constructor and closed in the destructor.
 */
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <climits>

#include "platform/crypto.h"
#include "platform/errors.h"

namespace vellumark {

namespace {
// SHA-256 digest length in bytes; hex yields twice this many digits.
constexpr ULONG kSha256Size = 32;
}

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  // Negative NTSTATUS values are failures.
  if (BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0)
    throw Error("SHA-256 is not available.");
  if (BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0) < 0) {
    // The destructor does not run when the constructor throws, so the provider is closed here.
    BCryptCloseAlgorithmProvider(state_->algorithm, 0);
    throw Error("SHA-256 is not available.");
  }
}

Sha256::~Sha256() {
  if (state_->hash) BCryptDestroyHash(state_->hash);
  BCryptCloseAlgorithmProvider(state_->algorithm, 0);
}

void Sha256::update(std::string_view bytes) {
  // BCryptHashData takes a 32-bit length: feed larger texts in pieces.
  while (!bytes.empty()) {
    // Each piece of at most 2^30 bytes fits a ULONG; a 3 GiB text goes in three pieces.
    const auto piece = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), 1u << 30));
    // Const is cast away only to match the signature; the bytes are read as input.
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    if (BCryptHashData(state_->hash, data, piece, 0) < 0) throw Error("SHA-256 is not available.");
    bytes.remove_prefix(piece);
  }
}

std::string Sha256::hex() {
  unsigned char digest[kSha256Size];
  if (BCryptFinishHash(state_->hash, digest, kSha256Size, 0) < 0)
    throw Error("SHA-256 is not available.");
  return hex_digits(digest, kSha256Size);
}

bool system_random_bytes(unsigned char* out, std::size_t size) {
  // A count beyond ULONG reports failure so random_bytes falls back.
  if (size > ULONG_MAX) return false;
  // A null algorithm handle with this flag draws from the system's preferred generator.
  return BCryptGenRandom(nullptr, out, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0;
}

}  // namespace vellumark
