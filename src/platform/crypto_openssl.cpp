/*
 * Gives SHA-256 and random bytes through OpenSSL's EVP and RAND interfaces. A Sha256 owns one
 * digest context from construction to destruction; update feeds it and hex finishes it.
 */
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>

#include "platform/crypto.h"
#include "platform/errors.h"

namespace vellumark {

struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  if (!state_->context || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
    // EVP_MD_CTX_free accepts null, so this also covers a failed EVP_MD_CTX_new. The destructor
    // does not run when the constructor throws.
    EVP_MD_CTX_free(state_->context);
    throw Error("SHA-256 is not available.");
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(state_->context); }

void Sha256::update(std::string_view bytes) {
  if (EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) != 1)
    throw Error("SHA-256 is not available.");
}

std::string Sha256::hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(state_->context, digest, &length) != 1)
    throw Error("SHA-256 is not available.");
  // For SHA-256, length is 32, which gives 64 digits.
  return hex_digits(digest, length);
}

bool system_random_bytes(unsigned char* out, std::size_t size) {
  // RAND_bytes takes an int count, so a larger request reports failure and random_bytes falls
  // back.
  if (size > static_cast<std::size_t>(INT_MAX)) return false;
  return RAND_bytes(out, static_cast<int>(size)) == 1;
}

}  // namespace vellumark
