// The texts that the status field and the START/STOP button show.
#pragma once

#include <string_view>

#include "text/Cp1251.h"

namespace ranvel::status {

inline constexpr std::string_view kReady = "Готов ..."_cp1251;
inline constexpr std::string_view kError1 = "Ошибка 1"_cp1251;  // port not opened
inline constexpr std::string_view kError2 = "Ошибка 2"_cp1251;  // line state not read
inline constexpr std::string_view kError3 = "Ошибка 3"_cp1251;  // line state not set
inline constexpr std::string_view kError4 = "Ошибка 4"_cp1251;  // nothing read
inline constexpr std::string_view kError5 = "Ошибка 5"_cp1251;  // not a frame

inline constexpr std::string_view kStart = "ПУСК"_cp1251;
inline constexpr std::string_view kStop = "СТОП"_cp1251;

}  // namespace ranvel::status
