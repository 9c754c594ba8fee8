// Text at the edge of the Windows API: its wide (UTF-16) strings against the
// program's Windows-1252 and UTF-8. Shared by the Windows backends only.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "text/encoding.h"

namespace cantoria::platform::win32 {

inline std::wstring wide_from_cp1252(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (char c : text) out.push_back(static_cast<wchar_t>(cp1252_to_unicode(static_cast<uint8_t>(c))));
  return out;
}

inline std::wstring wide_from_utf8(std::string_view text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

inline std::string utf8_from_wide(const wchar_t* text, int length = -1) {
  if (!text) return {};
  if (length < 0) length = static_cast<int>(wcslen(text));
  if (length == 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace cantoria::platform::win32
