// Reads a window the way a Windows screen reader does, from another process, through MSAA:
//   msaa_names <window handle, decimal>
// prints one line per window (the one given, then every window inside it, in the system's
// order), UTF-8, fields separated by tabs:
//   handle  tab-stop(0/1)  visible(0/1)  enabled(0/1)  role  name  description
// Role, name and description are what the window's IAccessible (OBJID_CLIENT) answers for
// itself (empty for a hidden window, which is not asked); a missing name or description is
// empty, a failing call prints "!" and its HRESULT.
// Exit code 0, or 2 for a bad argument.
#include <windows.h>
#include <initguid.h>  // IID_IAccessible defined here: mingw's import of it is not the IID
#include <oleacc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "msaa_text.h"

namespace {

using msaa_text::utf8;

std::string failure(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "!%08lX", static_cast<unsigned long>(result));
  return text;
}

// A string property of the object itself: its text, empty when it has none.
template <class Getter>
std::string text_of(IAccessible* accessible, Getter get) {
  VARIANT self;
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR value = nullptr;
  const HRESULT result = (accessible->*get)(self, &value);
  if (FAILED(result)) return failure(result);
  std::string out = utf8(value, value ? ::SysStringLen(value) : 0);
  ::SysFreeString(value);
  return out;
}

std::string role_of(IAccessible* accessible) {
  VARIANT self;
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  VARIANT role;
  ::VariantInit(&role);
  const HRESULT result = accessible->get_accRole(self, &role);
  if (FAILED(result)) return failure(result);
  std::string out = role.vt == VT_I4 ? std::to_string(role.lVal) : "";
  ::VariantClear(&role);
  return out;
}

void print(HWND window) {
  const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
  std::string line = std::to_string(reinterpret_cast<std::uintptr_t>(window));
  line += (style & WS_TABSTOP) ? "\t1" : "\t0";
  line += ::IsWindowVisible(window) ? "\t1" : "\t0";
  line += ::IsWindowEnabled(window) ? "\t1" : "\t0";
  if (!::IsWindowVisible(window)) {
    // Not met by a screen reader; and every question is a call into the other process.
    std::printf("%s\t\t\t\n", line.c_str());
    return;
  }
  IAccessible* accessible = nullptr;
  const HRESULT result = ::AccessibleObjectFromWindow(
      window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&accessible));
  if (FAILED(result) || !accessible) {
    line += "\t" + failure(result) + "\t\t";
  } else {
    line += "\t" + role_of(accessible);
    line += "\t" + text_of(accessible, &IAccessible::get_accName);
    line += "\t" + text_of(accessible, &IAccessible::get_accDescription);
    accessible->Release();
  }
  std::printf("%s\n", line.c_str());
}

BOOL CALLBACK collect(HWND window, LPARAM windows) {
  reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: msaa_names <window handle>\n");
    return 2;
  }
  const char* handle = argv[1];
  const auto top = reinterpret_cast<HWND>(std::strtoull(handle, nullptr, 10));
  if (!::IsWindow(top)) {
    std::fprintf(stderr, "msaa_names: %s is not a window\n", handle);
    return 2;
  }
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::vector<HWND> windows{top};
  ::EnumChildWindows(top, collect, reinterpret_cast<LPARAM>(&windows));
  for (HWND window : windows) print(window);
  std::fflush(stdout);
  ::CoUninitialize();
  return 0;
}
