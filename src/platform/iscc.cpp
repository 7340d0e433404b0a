/*
 * Finds the Inno Setup compiler and prepares text for its command line. iscc_candidates builds an
 * ordered list of likely paths, find_iscc returns the first that exists, and the two quote helpers
 * deal with double quotes in /S sign commands and /D tokens.
 */
#include "platform/iscc.h"

#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/program_lookup.h"
#include "platform/win_path.h"

namespace vellumark {

namespace {

constexpr std::string_view kIsccName = "ISCC.exe";
constexpr std::string_view kInstallFolder = "Inno Setup 6";

struct ProgramFilesVariable {
  const char* name;
  size_t wine_folder;  // index into wine_program_folders()
};
// wine_folder is 0 for the x86 folder and 1 for the other, and is used as an index into
// wine_program_folders().
constexpr ProgramFilesVariable kProgramFiles[] = {{"ProgramFiles(x86)", 0}, {"ProgramFiles", 1}};

}  // namespace

std::vector<std::string> iscc_candidates() {
  std::vector<std::string> candidates;
  if (auto on_path = find_on_path(kIsccName)) candidates.push_back(std::move(*on_path));
  for (const auto& variable : kProgramFiles) {
    const WinPath folder = WinPath::parse("%" + std::string(variable.name) + "%").join(kInstallFolder);
    candidates.push_back(expand_env_vars(folder.join(kIsccName).str()));
  }
  const auto wine_folders = wine_program_folders();
  for (const auto& variable : kProgramFiles) {
    // A wine fallback is added only for a variable that is not set, since a set one was already
    // expanded above.
    if (wine_folders.empty() || get_env(variable.name)) continue;
    candidates.push_back(WinPath::parse(wine_folders[variable.wine_folder]).join(kInstallFolder).join(kIsccName).str());
  }
  return candidates;
}

std::string find_iscc() {
  try {
    for (const auto& candidate : iscc_candidates()) {
      if (!candidate.empty() && path_exists(candidate)) return candidate;
    }
  } catch (const Error&) {
    // An unreadable current folder or home folder: nothing to propose.
  }
  return "";
}

std::string iscc_escape_quotes(std::string_view sign_command) {
  std::string out;
  out.reserve(sign_command.size());
  for (char c : sign_command) {
    if (c == '"') {
      // For example, sign "C:\a b" becomes sign $qC:\a b$q.
      out += "$q";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool iscc_define_has_quote(std::string_view token) { return token.find('"') != std::string_view::npos; }

}  // namespace vellumark
