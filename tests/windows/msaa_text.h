#pragma once
// Text as the MSAA readers print it: UTF-8 on one line, a tab between fields.
#include <windows.h>

#include <string>

namespace msaa_text {

/// `length` UTF-16 units of `text` in UTF-8, with tabs and line breaks made blanks.
inline std::string utf8(const wchar_t* text, UINT length) {
  if (!text || length == 0) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr,
                        nullptr);
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

}  // namespace msaa_text
