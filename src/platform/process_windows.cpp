// Child processes, the shell's default action and setup programs on Windows: CreateProcessW
// with an explicit program path and a command line quoted by the standard convention, in a job
// object; ShellExecuteExW for the default action.
#ifdef _WIN32

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "platform/errors.h"
#include "platform/host_fs.h"
#include "platform/process_os.h"
#include "platform/shell.h"
#include "platform/win_path.h"

namespace vellumark {

namespace process_os {

struct Child {
  std::string program;  // as given, for messages
  HANDLE process = nullptr;
  HANDLE job = nullptr;  // nullptr when the system refused one: then only the child itself ends
  HANDLE out = nullptr;
  bool collected = false;
};

}  // namespace process_os

namespace {

std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string error_text(DWORD err) {
  wchar_t* buf = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, err, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring text(buf, n);
  LocalFree(buf);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  return narrow(text);
}

[[noreturn]] void fail(const std::string& what, const std::string& program, DWORD err) {
  throw OsError(what + " " + program + ": " + error_text(err));
}

// ShellExecuteEx's default action; `what` opens the message of a failure.
void shell_execute(const std::string& path, const std::string& folder, const std::string& what) {
  const std::wstring file = wide(path);
  const std::wstring dir = wide(folder);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpFile = file.c_str();
  info.lpDirectory = dir.empty() ? nullptr : dir.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) {
    DWORD error = GetLastError();
    // The shell's own verdict is surer than the last error, which a step on its way may have
    // left behind (wine tries a file of no known type as a program and reports a bad one).
    if (reinterpret_cast<INT_PTR>(info.hInstApp) == SE_ERR_NOASSOC) error = ERROR_NO_ASSOCIATION;
    fail(what, path, error);
  }
}

}  // namespace

namespace process_os {

void ChildDeleter::operator()(Child* child) const noexcept {
  if (!child->collected && child->process) {
    if (!child->job || !TerminateJobObject(child->job, 1)) TerminateProcess(child->process, 1);
    WaitForSingleObject(child->process, INFINITE);
  }
  for (HANDLE h : {child->process, child->job, child->out}) {
    if (h) CloseHandle(h);
  }
  delete child;
}

ChildPtr spawn(const std::string& program, const std::vector<std::string>& args, const std::string& working_dir) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::wstring command_line = wide(windows_command_line(all));

  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) fail("Could not start", program, GetLastError());
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);

  // Only the pipe and the null device reach the child, whatever else this program has open.
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  InitializeProcThreadAttributeList(attributes, 1, 0, &size);
  HANDLE inherited[2] = {write_end, nul};
  UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited, nullptr, nullptr);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nul;
  startup.StartupInfo.hStdOutput = write_end;
  startup.StartupInfo.hStdError = write_end;
  startup.lpAttributeList = attributes;
  PROCESS_INFORMATION info{};
  const BOOL started = CreateProcessW(wide(program).c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                      wide(working_dir).c_str(), &startup.StartupInfo, &info);
  const DWORD err = GetLastError();
  DeleteProcThreadAttributeList(attributes);
  CloseHandle(write_end);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!started) {
    CloseHandle(read_end);
    fail("Could not start", program, err);
  }
  // Started suspended, so the job holds it before it can start children of its own. The job
  // takes every process they start (none may break away) and ends them all when its last
  // handle closes, so also when this program ends without ending them first.
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job) SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  if (job && !AssignProcessToJobObject(job, info.hProcess)) {
    CloseHandle(job);
    job = nullptr;
  }
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  return ChildPtr(new Child{program, info.hProcess, job, read_end, false});
}

void start_when_ready(Child&) {
  // A program starts at once here.
}

ReadResult read_some(Child& child, std::string& out, int wait_ms) {
  // An anonymous pipe cannot be read with a time-out: look before reading.
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(wait_ms);
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(child.out, nullptr, 0, nullptr, &available, nullptr)) {
      const DWORD err = GetLastError();
      if (err == ERROR_BROKEN_PIPE) return ReadResult::closed;
      fail("Could not read the output of", child.program, err);
    }
    if (available > 0) {
      char buf[65536];
      DWORD n = 0;
      if (!ReadFile(child.out, buf, std::min<DWORD>(available, sizeof buf), &n, nullptr)) {
        const DWORD err = GetLastError();
        if (err == ERROR_BROKEN_PIPE) return ReadResult::closed;
        fail("Could not read the output of", child.program, err);
      }
      out.append(buf, n);
      return ReadResult::data;
    }
    if (GetTickCount64() >= deadline) return ReadResult::quiet;
    Sleep(10);
  }
}

std::optional<int> try_collect(Child& child) {
  const DWORD state = WaitForSingleObject(child.process, 0);
  if (state == WAIT_TIMEOUT) return std::nullopt;
  DWORD code = 0;
  if (state != WAIT_OBJECT_0 || !GetExitCodeProcess(child.process, &code)) {
    fail("Could not wait for", child.program, GetLastError());
  }
  child.collected = true;
  return static_cast<int>(code);
}

void kill_tree(Child& child) {
  const BOOL ended = child.job ? TerminateJobObject(child.job, 1) : TerminateProcess(child.process, 1);
  const DWORD err = ended ? ERROR_SUCCESS : GetLastError();
  // A process that has just ended refuses with "access denied".
  if (!ended && err != ERROR_ACCESS_DENIED) fail("Could not end", child.program, err);
}

void close_output(Child& child) {
  if (child.out) CloseHandle(child.out);
  child.out = nullptr;
}

}  // namespace process_os

void end_children_on_termination_signals() {}

void shell_open(std::string_view win_path) {
  const std::string path(win_path);
  const PathLook found = look_at(path);
  if (found.kind == PathLook::Kind::nothing)
    throw OsError("Could not open " + path + ": nothing exists at that path.");
  if (found.kind == PathLook::Kind::unknown) throw OsError("Could not open " + path + ": " + found.reason);
  shell_execute(path, "", "Could not open");
}

void start_setup_program(std::string_view win_path) {
  const std::string program(win_path);
  process_os::require_program_file(program);
  shell_execute(program, WinPath::parse(program).parent().str(), "Could not start");
}

}  // namespace vellumark

#endif  // _WIN32
