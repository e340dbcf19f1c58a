// Texts of this program are single-byte strings in the Windows-1251 code
// page, as the instrument's bytes are: one byte, one character. Literals are
// written in UTF-8 in the source and turned into Windows-1251 at compile time
// through the same table that turns Windows-1251 into UTF-8 for the screen.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace ranvel::text {

namespace detail {

// Unicode code points of the bytes 0x80 to 0xBF; 0 for the one byte that has
// no character (0x98). 0xC0 to 0xFF are А to я.
inline constexpr char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// The character of one byte; 0 for the byte without one.
constexpr char32_t CodePoint(unsigned char b) {
  if (b < 0x80) return b;
  if (b >= 0xC0) return 0x0410 + (b - 0xC0);
  return kHigh[b - 0x80];
}

// The byte of one character, or nothing for one the code page lacks.
constexpr int Cp1251Byte(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  for (int b = 0x80; b <= 0xFF; ++b)
    if (c != 0 && CodePoint(static_cast<unsigned char>(b)) == c) return b;
  return -1;
}

}  // namespace detail

// A UTF-8 literal as Windows-1251 bytes; a character the code page lacks
// fails the build.
template <std::size_t N>
struct Cp1251Literal {
  std::array<char, N> bytes{};
  std::size_t size = 0;

  consteval Cp1251Literal(const char (&utf8)[N]) {
    std::string_view in(utf8, N - 1);
    for (std::size_t i = 0; i < in.size();) {
      auto b = static_cast<unsigned char>(in[i]);
      char32_t c = 0;
      std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : 4;
      c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
      for (std::size_t k = 1; k < len; ++k)
        c = (c << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
      const int out = detail::Cp1251Byte(c);
      if (out < 0) throw "character outside Windows-1251";
      bytes[size++] = static_cast<char>(out);
      i += len;
    }
  }
  constexpr std::string_view view() const { return {bytes.data(), size}; }
  operator std::string() const { return std::string(view()); }
  constexpr operator std::string_view() const { return view(); }
};

// Windows-1251 text as UTF-8, for the screen and for messages; the byte
// without a character becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view cp1251);

}  // namespace ranvel::text

// "Готов ..."_cp1251: a Windows-1251 literal.
template <ranvel::text::Cp1251Literal L>
constexpr std::string_view operator""_cp1251() {
  return L.view();
}
