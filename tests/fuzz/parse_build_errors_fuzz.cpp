// Any build log text must parse without crashing, and every record must come from one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "checks/build_errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& error : vellumark::parse_build_errors(text)) {
    if (error.raw().find('\n') != std::string::npos) std::abort();
    if (error.line() && *error.line() < 0) std::abort();
  }
  return 0;
}
