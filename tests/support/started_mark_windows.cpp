// Marks that this test program has started. Under wine a start can fail before any of the
// program runs, with only wine's words to say so, or none; scripts/wine-run.sh tells such a
// start from a test that ran and failed by this mark: a file, named in VELLUMARK_STARTED_MARK,
// made as the program's own code first runs (before the other static objects are made, so that
// a program that fails while making them has started, and is not started again).
#include <windows.h>

namespace {

struct StartedMark {
  StartedMark();
};

__attribute__((init_priority(101))) const StartedMark started_marked;

StartedMark::StartedMark() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"VELLUMARK_STARTED_MARK", path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

}  // namespace
