#include "ui/PortToolTip.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace ranvel::ui {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence at the start of `text` and
// its code point; nothing when it is not one (a stray continuation byte, a
// cut sequence, an overlong form, a surrogate, or past U+10FFFF).
std::optional<std::pair<std::size_t, char32_t>> DecodeOne(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t point = 0;
  char32_t least = 0;
  if (lead < 0x80) return std::pair{std::size_t{1}, char32_t{lead}};
  if ((lead & 0xE0) == 0xC0) {
    length = 2, point = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, point = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, point = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    point = (point << 6) | (next & 0x3F);
  }
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
    return std::nullopt;
  return std::pair{length, point};
}

// C0 and C1 controls, DEL, and the line and paragraph separators: none of
// them shows as text on a line.
bool BreaksTheLine(char32_t point) {
  return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x2028 || point == 0x2029;
}

}  // namespace

std::string PortToolTip(std::string_view description) {
  std::string tip;
  bool spacePending = false;
  while (!description.empty()) {
    const auto one = DecodeOne(description);
    const std::size_t length = one ? one->first : 1;
    const std::string_view shown = one ? description.substr(0, length) : kReplacement;
    description.remove_prefix(length);
    if (one && (one->second == U' ' || BreaksTheLine(one->second))) {
      spacePending = !tip.empty();
      continue;
    }
    if (spacePending) tip += ' ';
    spacePending = false;
    tip += shown;
  }
  return tip;
}

}  // namespace ranvel::ui
