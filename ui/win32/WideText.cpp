/*
 * Converts text between the program's byte encodings and UTF-16. Windows-1251 goes character by
 * character through the shared code table, UTF-8 through the system.
 */
#include "ui/win32/WideText.h"

#include "text/Cp1251.h"

#include <windows.h>

namespace ranvel::ui::win32 {

std::wstring WideFromCp1251(std::string_view cp1251) {
  std::wstring wide;
  wide.reserve(cp1251.size());
  for (const char c : cp1251) {
    const char32_t point = text::detail::CodePoint(static_cast<unsigned char>(c));
    // A code point of 0 for any byte but NUL means no mapping and becomes U+FFFD; a real NUL
    // stays.
    wide += point != 0 || c == '\0' ? static_cast<wchar_t>(point) : L'\xFFFD';
  }
  return wide;
}

std::wstring WideFromUtf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // The first call only counts UTF-16 units: the two bytes C3 A9 give length 1.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Cp1251FromWide(std::wstring_view wide) {
  std::string cp1251;
  cp1251.reserve(wide.size());
  for (const wchar_t c : wide) {
    const int byte = text::detail::Cp1251Byte(static_cast<char32_t>(c));
    cp1251 += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return cp1251;
}

}  // namespace ranvel::ui::win32
