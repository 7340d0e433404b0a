/*
 * Turns bytes into lower-case hexadecimal text and draws random bytes. The system generator comes
 * first, with std::random_device as the fallback; random_hex joins the two.
 */
#include "platform/crypto.h"

#include <random>
#include <vector>

namespace vellumark {

std::string hex_digits(const unsigned char* bytes, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // The high nibble comes first, so byte 0x3C gives "3c".
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0x0F];
  }
  return out;
}

void random_bytes(unsigned char* out, std::size_t size) {
  if (system_random_bytes(out, size)) return;
  std::random_device device;
  // Each draw gives an unsigned int; only its low eight bits are kept.
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<unsigned char>(device());
}

std::string random_hex(std::size_t size) {
  std::vector<unsigned char> bytes(size);
  random_bytes(bytes.data(), size);
  return hex_digits(bytes.data(), size);
}

}  // namespace vellumark
