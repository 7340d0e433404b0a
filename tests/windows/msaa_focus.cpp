// Reads the object that has the keyboard focus the way a Windows screen reader does, from another
// process, through MSAA:
//   msaa_focus <window handle, decimal>
// finds the window with the keyboard focus in the given window's thread, asks its IAccessible
// (OBJID_CLIENT) for the focused child (accFocus), as a screen reader does on a focus event, and
// prints one line, UTF-8, fields separated by tabs:
//   window-handle  role  name  states
// for that child, or for the window itself when it names no child (Windows' proxy of a list
// names its focused row; wine's names none). Role and states are decimal; states are MSAA's
// STATE_SYSTEM_* bits (SELECTED 2, FOCUSED 4). Nothing is printed when no window has the focus.
// Exit code 0, or 2 for a bad argument.
#include <windows.h>
#include <initguid.h>  // IID_IAccessible defined here: mingw's import of it is not the IID
#include <oleacc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "msaa_text.h"

namespace {

std::string utf8(BSTR text) { return msaa_text::utf8(text, text ? ::SysStringLen(text) : 0); }

std::string number(const VARIANT& value) {
  return value.vt == VT_I4 ? std::to_string(value.lVal) : "";
}

// Role, name and states of `child` of `accessible`.
std::string describe(IAccessible* accessible, VARIANT child) {
  VARIANT role, state;
  ::VariantInit(&role);
  ::VariantInit(&state);
  BSTR name = nullptr;
  accessible->get_accRole(child, &role);
  accessible->get_accName(child, &name);
  accessible->get_accState(child, &state);
  std::string line = number(role) + "\t" + utf8(name) + "\t" + number(state);
  ::SysFreeString(name);
  ::VariantClear(&role);
  ::VariantClear(&state);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: msaa_focus <window handle>\n");
    return 2;
  }
  const auto top = reinterpret_cast<HWND>(std::strtoull(argv[1], nullptr, 10));
  if (!::IsWindow(top)) {
    std::fprintf(stderr, "msaa_focus: %s is not a window\n", argv[1]);
    return 2;
  }
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(top, nullptr), &info) || !info.hwndFocus)
    return 0;
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IAccessible* accessible = nullptr;
  if (SUCCEEDED(::AccessibleObjectFromWindow(info.hwndFocus, static_cast<DWORD>(OBJID_CLIENT),
                                             IID_IAccessible,
                                             reinterpret_cast<void**>(&accessible))) &&
      accessible) {
    VARIANT focus;
    ::VariantInit(&focus);
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    std::string line;
    if (SUCCEEDED(accessible->get_accFocus(&focus)) && focus.vt == VT_I4 &&
        focus.lVal != CHILDID_SELF) {
      line = describe(accessible, focus);
    } else if (focus.vt == VT_DISPATCH && focus.pdispVal) {
      IAccessible* inner = nullptr;
      if (SUCCEEDED(focus.pdispVal->QueryInterface(IID_IAccessible,
                                                   reinterpret_cast<void**>(&inner))) &&
          inner) {
        line = describe(inner, self);
        inner->Release();
      }
    }
    if (line.empty()) line = describe(accessible, self);
    ::VariantClear(&focus);
    accessible->Release();
    std::printf("%llu\t%s\n",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(info.hwndFocus)),
                line.c_str());
  }
  std::fflush(stdout);
  ::CoUninitialize();
  return 0;
}
