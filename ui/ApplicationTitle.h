// The application's title: the text of its task-bar button and the caption
// of its error box. The entry sets it at start.
#pragma once

#include <QString>
#include <string_view>

#include "text/Cp1251.h"

namespace ranvel::ui {

inline constexpr std::string_view kApplicationTitle = "Микротесламетр Ranvel V1.0"_cp1251;

// `title` is Windows-1251 text.
void SetApplicationTitle(std::string_view title);
QString ApplicationTitle();

}  // namespace ranvel::ui
