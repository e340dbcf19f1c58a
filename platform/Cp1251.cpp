/*
 * Converts whole strings between Windows-1251 and UTF-8 by way of Unicode code points. One
 * direction maps each byte through CodePoint and encodes the result with AppendUtf8. The other
 * decodes a UTF-8 sequence and searches CodePoint for the byte that yields it, so both directions
 * rest on the same table.
 */
#include "platform/Cp1251.h"

#include <cstdint>

namespace ranvel::text {

namespace {

// Unicode code points of the bytes 0x80 to 0xBF; 0xC0 to 0xFF are А to я.
constexpr char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

char32_t CodePoint(unsigned char b) {
  if (b < 0x80) return b;
  // The letters run in Unicode order here, so an offset suffices: 0xC0 gives U+0410 and 0xFF gives
  // U+044F.
  if (b >= 0xC0) return 0x0410 + (b - 0xC0);
  return kHigh[b - 0x80];
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Three bytes are enough, as CodePoint yields nothing above U+FFFD: byte 0xB9 is U+2116 and
    // becomes E2 84 96.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view cp1251) {
  std::string out;
  out.reserve(cp1251.size() * 2);
  for (char ch : cp1251) AppendUtf8(out, CodePoint(static_cast<unsigned char>(ch)));
  return out;
}

std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : 4;
    // A sequence cut off by the end of the text is shortened, so the loop below stays inside the
    // view.
    if (i + len > utf8.size()) len = utf8.size() - i;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += len;
    unsigned char byte = 0;
    if (c < 0x80) {
      byte = static_cast<unsigned char>(c);
    } else {
      for (int v = 0x80; v <= 0xFF; ++v)
        if (CodePoint(static_cast<unsigned char>(v)) == c) byte = static_cast<unsigned char>(v);
      // Zero can only mean no match, since the search assigns 0x80 or above.
      if (byte == 0) byte = '?';
    }
    out += static_cast<char>(byte);
  }
  return out;
}

}  // namespace ranvel::text
