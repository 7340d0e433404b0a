// How the Windows test programs are started. Under wine a program handed on by start.exe could
// fail to start with no other word than "ShellExecuteEx failed: Internal error.", and the test
// that never ran counted as failed: each program is started by wine's loader itself.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include "platform/text.h"

namespace vellumark {
namespace {

// The file name of the program that started this one, lower case; empty when no Windows
// program did (a program started from the host's side under wine).
std::string parent_program() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return "(no process list)";
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  DWORD parent = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID == GetCurrentProcessId()) parent = entry.th32ParentProcessID;
  std::string name;
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more && parent; more = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID == parent) {
      const std::wstring file = entry.szExeFile;
      name = to_lower(std::string(file.begin(), file.end()));
    }
  CloseHandle(snapshot);
  return name;
}

TEST(TestRun, ThisProgramWasNotHandedOnByStartExe) {
  EXPECT_NE(parent_program(), "start.exe");
}

}  // namespace
}  // namespace vellumark
