// The parts of the test helpers that differ on Windows: the environment of the process itself,
// and the real compiler's ISCC.exe run directly by the process module. scripts/test-windows.sh
// names the compiler by its Windows path in VELLUMARK_ISCC_EXE.
#include <windows.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/host_fs.h"
#include "platform/process.h"
#include "support/test_support.h"

namespace vellumark::testing {

namespace fs = std::filesystem;

void set_env(const std::string& name, const std::optional<std::string>& value) {
  // Both copies of the environment: the system's, which get_env and child processes read,
  // and the C library's.
  const std::wstring wide_name = fs::path(std::u8string(name.begin(), name.end())).native();
  if (value) {
    const std::wstring wide_value = fs::path(std::u8string(value->begin(), value->end())).native();
    SetEnvironmentVariableW(wide_name.c_str(), wide_value.c_str());
    _wputenv_s(wide_name.c_str(), wide_value.c_str());
  } else {
    SetEnvironmentVariableW(wide_name.c_str(), nullptr);
    _wputenv_s(wide_name.c_str(), L"");
  }
}

bool iscc_available() {
  std::error_code ec;
  return !iscc_exe().empty() && fs::is_regular_file(iscc_exe(), ec);
}

fs::path iscc_exe() {
  const auto exe = get_env("VELLUMARK_ISCC_EXE");
  return exe ? to_host(*exe) : fs::path();
}

fs::path iscc_wine_prefix() { return {}; }

IsccResult run_iscc(const fs::path& script, const std::string& output_option) {
  if (!iscc_available()) throw std::runtime_error("the Inno Setup compiler is not installed");
  std::vector<std::string> args{from_host(iscc_exe())};
  if (!output_option.empty()) args.push_back(output_option);
  args.push_back(from_host(fs::absolute(script)));
  const auto process = Process::start(args, from_host(fs::absolute(script).parent_path()));
  IsccResult result;
  result.exit_code = process->read_until_exit([&](const std::string& line) { result.output += line; });
  return result;
}

}  // namespace vellumark::testing
