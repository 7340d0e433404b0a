// The system itself matches names whatever their letter case here: it finds what the compiler
// finds, and holds no two entries of one folder that differ only by case.
#include <windows.h>

#include <filesystem>

#include "platform/file_lookup.h"
#include "platform/host_fs.h"
#include "platform/text.h"
#include "platform/win_path.h"

namespace vellumark {

const std::vector<std::string>* PathFinder::listing(const std::string&, std::error_code& error) {
  error = std::make_error_code(std::errc::operation_not_supported);
  return nullptr;
}

std::optional<FoundPath> PathFinder::find_in(std::string_view folder, std::string_view relative,
                                             bool) {
  const WinPath named = WinPath::parse(relative);
  const bool whole = folder.empty() || named.is_absolute() || !named.drive().empty();
  const WinPath target = (whole ? named : WinPath::parse(folder).join(named)).collapsed();
  const std::string text = target.str();
  if (text.find('\0') != std::string::npos || !is_valid_utf8(text)) return std::nullopt;
  // As the compiler asks whether a file is there: nothing there, or the system's reason why it
  // cannot tell.
  if (nothing_at(text)) return std::nullopt;
  const std::filesystem::path host = to_host(text);
  // Each name as its folder spells it.
  std::wstring spelt(32768, L'\0');
  const DWORD length = GetLongPathNameW(host.c_str(), spelt.data(), static_cast<DWORD>(spelt.size()));
  if (length == 0 || length >= spelt.size()) return FoundPath{text, {}};
  spelt.resize(length);
  return FoundPath{from_host(std::filesystem::path(spelt)), {}};
}

}  // namespace vellumark
