/*
 * Turns the text in FrameText into four values and puts the numeric ones on screen. ShowResult
 * walks a table that pairs each label with its string and its output setter; CutValue finds the
 * text by label, and IsNumber decides whether it is shown. The strings are overwritten on each
 * pass, while a field changes only for a valid number.
 */
#include "acquisition/ReadingDisplay.h"

#include "acquisition/FrameReader.h"
#include "text/OutputTexts.h"

namespace ranvel {

std::string ValueBx;
std::string ValueBy;
std::string ValueBz;
std::string ValueB;

namespace {

constexpr std::size_t kMaxValueLength = 8;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Reading {
  std::string_view label;
  int maxSpaces;
  std::string* kept;
  void (OutputTexts::*show)(std::string_view);
};

}  // namespace

std::string CutValue(std::string_view frame, std::string_view label, int maxSpaces) {
  const std::size_t at = frame.find(label);
  if (at == std::string_view::npos) return {};
  std::size_t start = at + label.size();
  for (int i = 0; i < maxSpaces && start < frame.size() && frame[start] == ' '; ++i) ++start;

  // Spaces beyond maxSpaces stay in the value and count toward its length: with one allowed, "Bx:
  // 1.25 " gives " 1.25", five characters. Text with no space after it yields nothing, so a number
  // cut off by the frame's end is not taken for a whole one.
  const std::string_view rest = frame.substr(start);
  const std::size_t first = rest.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t end = rest.find(' ', first);
  if (end == std::string_view::npos || end > kMaxValueLength) return {};
  return std::string(rest.substr(0, end));
}

bool IsNumber(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == n) return false;  // nothing after the spaces and the sign
  while (i < n && IsDigit(text[i])) ++i;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) ++i;
  }
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t digits = i;
    while (i < n && IsDigit(text[i])) ++i;
    // Rejects "1E" and "1E+", whose exponent has no digits.
    if (i == digits) return false;
  }
  return i == n;
}

void ShowResult() {
  if (FrameText == kNoResult) return;
  const Reading readings[] = {
      {"Bx:", 1, &ValueBx, &OutputTexts::SetBx},
      {"By:", 1, &ValueBy, &OutputTexts::SetBy},
      {"Bz:", 1, &ValueBz, &OutputTexts::SetBz},
      {"B:", 2, &ValueB, &OutputTexts::SetB},
  };
  for (const Reading& r : readings) {
    *r.kept = CutValue(FrameText, r.label, r.maxSpaces);
    if (!IsNumber(*r.kept)) continue;
    (Output().*r.show)("");
    (Output().*r.show)(*r.kept);
  }
}

}  // namespace ranvel
