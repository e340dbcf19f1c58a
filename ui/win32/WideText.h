// The program's texts (Windows-1251, and the build's UTF-8 contact details)
// as the UTF-16 of the system's W functions, and back.
#pragma once

#include <string>
#include <string_view>

namespace ranvel::ui::win32 {

std::wstring WideFromCp1251(std::string_view cp1251);
std::wstring WideFromUtf8(std::string_view utf8);
// Characters that Windows-1251 lacks become '?'.
std::string Cp1251FromWide(std::wstring_view wide);

}  // namespace ranvel::ui::win32
