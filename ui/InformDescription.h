// The information window, fInform: the order of work, the five error
// numbers in words, the maker's contact details, the program's name and
// version, and its one button, which hides it.
#pragma once

#include "ui/FormDescription.h"

namespace ranvel::ui {

const FormDescription& InformForm();

}  // namespace ranvel::ui
