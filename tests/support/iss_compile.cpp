/*
 * Writes the script, prefixed with a UTF-8 byte-order mark, into `dir`, then compiles that file
 * with run_iscc.
 */
#include "support/iss_compile.h"

namespace vellumark::testing {

IsccResult compile_script_text(const TempDir& dir, const std::string& script, const std::string& name,
                               const std::string& output_option) {
  const auto path = dir.host() / name;
  write_file(path, "\xEF\xBB\xBF" + script);
  return run_iscc(path, output_option);
}

}  // namespace vellumark::testing
