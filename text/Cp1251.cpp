/*
 * Looks up each Windows-1251 byte in the header's table and appends the character's UTF-8
 * encoding.
 */
#include "text/Cp1251.h"

namespace ranvel::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Three bytes at most, so `c` must not exceed U+FFFF; U+0413 becomes D0 93.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view cp1251) {
  std::string out;
  out.reserve(cp1251.size() * 2);
  for (char ch : cp1251) {
    const auto b = static_cast<unsigned char>(ch);
    const char32_t c = detail::CodePoint(b);
    // Zero means no character, except for byte 0 itself, which stays a NUL in the output.
    AppendUtf8(out, c == 0 && b != 0 ? kReplacement : c);
  }
  return out;
}

}  // namespace ranvel::text
