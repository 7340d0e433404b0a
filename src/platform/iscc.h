#pragma once
// The Inno Setup command-line compiler ISCC.exe as an outside program: where it is likely
// installed, and how values must be written so they reach it whole.
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

/// The places ISCC.exe is looked for, in order: the file found as "ISCC.exe" on the search path
/// (absent when there is none), "%ProgramFiles(x86)%\Inno Setup 6\ISCC.exe" and
/// "%ProgramFiles%\Inno Setup 6\ISCC.exe" with environment variables expanded (a variable that
/// is not set stays as written, so that candidate names no file). On Linux, for each of the two
/// variables that is not set, the same folder of the wine prefix follows
/// (see wine_program_folders), so a compiler installed inside wine is found too.
std::vector<std::string> iscc_candidates();

/// The first candidate that exists (as a file or a folder), or "" when none does. Looks only;
/// never fails.
std::string find_iscc();

/// A /S sign command with each double quote written as ISCC's "$q". ISCC does not read an
/// escaped quote (\") inside an argument, so a quoted path in the sign command would split it
/// into several arguments; $q is the compiler's own way to put a quote into a sign command.
std::string iscc_escape_quotes(std::string_view sign_command);

/// True when a /D token holds a double quote, which no command line can pass to ISCC intact.
bool iscc_define_has_quote(std::string_view token);

}  // namespace vellumark
