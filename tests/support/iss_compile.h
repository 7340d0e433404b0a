#pragma once
// Compiling a generated script with the real Inno Setup compiler, as the program writes it.
#include <string>

#include "support/test_support.h"

namespace vellumark::testing {

/// Writes `script` as UTF-8 with a byte-order mark to `name` inside `dir` and compiles it with
/// the real compiler (output into `dir`, relative OutputDir values below it), with the output
/// option of run_iscc.
IsccResult compile_script_text(const TempDir& dir, const std::string& script,
                               const std::string& name = "setup.iss",
                               const std::string& output_option = "/Q");

}  // namespace vellumark::testing
