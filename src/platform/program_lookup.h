#pragma once
// Finding outside programs: environment variables in path texts, the search path, and the
// program folders of the wine prefix that runs Windows programs on Linux. Every path given or
// answered is a Windows path (Z:\... on Linux).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

/// `text` with every %NAME% replaced by the value of the environment variable NAME. A variable
/// that is not set stays as written, percent signs included, and so do "%%" and a lone "%".
std::string expand_env_vars(std::string_view text);

/// Full path of the first file named `name` in the folders of the search path (the PATH
/// variable), in their order; nothing when none holds it or PATH is not set.
std::optional<std::string> find_on_path(std::string_view name);
/// The same lookup over `search_path`, a text of the PATH form (folders separated by ":" on
/// Linux, ";" on Windows, where a folder may stand in double quotes). Empty folders are skipped.
/// On Linux a file counts when it may be executed, or when it is a Windows program (a name
/// ending in ".exe", which wine runs whatever its permissions); a folder never counts.
std::optional<std::string> find_in_search_path(std::string_view name, std::string_view search_path);

/// True when the path names a Windows program: its name ends in ".exe", in any letter case. On
/// Linux wine runs such a program.
bool is_windows_program(std::string_view path);

/// Where Debian keeps wine's 32-bit loader. The Inno Setup compiler is a 32-bit program; without
/// this loader Debian's wine falls back to its 64-bit one, which runs nothing and ends with exit
/// code 0, silently under WINEDEBUG=-all.
inline constexpr std::string_view kWineLoader32 = "Z:\\usr\\lib\\wine\\wine";

/// The wine program that runs Windows programs on Linux (a Windows path), found on the search
/// path, provided its 32-bit loader is installed. Throws OsError saying which is missing.
std::string find_wine();
/// The same over `search_path` (PATH's form), with the loader looked for at `loader32`.
std::string find_wine(std::string_view search_path, std::string_view loader32);

/// The program folders of the wine prefix that runs Windows programs here (WINEPREFIX, else
/// .wine in the home folder): its drive_c "Program Files (x86)", then "Program Files", whether
/// they exist or not. Empty on Windows.
std::vector<std::string> wine_program_folders();

}  // namespace vellumark
