// Extraction: the four readings cut from the current frame by their labels,
// each shown in its field when it reads as a number.
#pragma once

#include <string>
#include <string_view>

namespace ranvel {

// The text cut for each label by the latest extraction (empty when the
// label was missing or no value could be cut).
extern std::string ValueBx;
extern std::string ValueBy;
extern std::string ValueBz;
extern std::string ValueB;

// Cuts the four values out of FrameText and shows those that are numbers.
void ShowResult();

// The value that follows `label` in `frame`, or empty. The value starts past
// up to `maxSpaces` spaces after the label and ends before the first space
// that follows its first non-space character, at most 8 characters on.
std::string CutValue(std::string_view frame, std::string_view label, int maxSpaces);

// Whether `text` reads wholly as a number, the same in every locale:
// leading spaces, a sign, digits with an optional "." and digits, an
// optional exponent; nothing after it.
bool IsNumber(std::string_view text);

}  // namespace ranvel
