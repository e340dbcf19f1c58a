/*
 * Joins letters typed in quick succession into one prefix and scans the entries in order for it,
 * folding case byte by byte.
 */
#include "ui/TypeAhead.h"

namespace ranvel::ui {

namespace {

// Windows-1251 letters without case: Latin and Cyrillic.
char Folded(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 'A' && byte <= 'Z') return static_cast<char>(byte + 0x20);
  if (byte >= 0xC0 && byte <= 0xDF) return static_cast<char>(byte + 0x20);
  // Ё lies outside the block above, and its small letter is not 0x20 away.
  if (byte == 0xA8) return static_cast<char>(0xB8);  // Ё
  return c;
}

bool BeginsWith(std::string_view entry, std::string_view text) {
  if (entry.size() < text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (Folded(entry[i]) != Folded(text[i])) return false;
  return true;
}

}  // namespace

TypeAhead::TypeAhead(Clock clock) : clock_(std::move(clock)) {}

int TypeAhead::Type(std::string_view letters, const std::vector<std::string>& entries) {
  const auto now = clock_();
  // An O typed 499 ms after C searches for CO, at 500 ms for O alone; a failed search keeps its
  // text too.
  if (!lastLetter_ || now - *lastLetter_ >= kInterval) text_.clear();
  lastLetter_ = now;
  text_ += letters;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (BeginsWith(entries[i], text_)) return static_cast<int>(i);
  return -1;
}

}  // namespace ranvel::ui
