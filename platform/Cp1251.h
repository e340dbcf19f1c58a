// Texts of this program are single-byte strings in the Windows-1251 code
// page, as the instrument's bytes are: one byte, one character. Literals are
// written in UTF-8 in the source and turned into Windows-1251 at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace ranvel::text {

namespace detail {

// The Windows-1251 byte of one Unicode code point, or 0 for one it lacks.
constexpr unsigned char Cp1251Byte(char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  if (c >= 0x0410 && c <= 0x044F) return static_cast<unsigned char>(c - 0x0410 + 0xC0);
  switch (c) {
    case 0x0401: return 0xA8;  // Ё
    case 0x0451: return 0xB8;  // ё
    case 0x00A0: return 0xA0;
    case 0x00AB: return 0xAB;  // «
    case 0x00BB: return 0xBB;  // »
    case 0x00B0: return 0xB0;  // °
    case 0x00B5: return 0xB5;  // µ
    case 0x2013: return 0x96;  // –
    case 0x2014: return 0x97;  // —
    case 0x2116: return 0xB9;  // №
    default: return 0;
  }
}

constexpr std::size_t Utf8Length(std::string_view utf8) {
  std::size_t n = 0;
  for (char ch : utf8)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  return n;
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
      unsigned char out = detail::Cp1251Byte(c);
      if (out == 0 && c != 0) throw "character outside Windows-1251";
      bytes[size++] = static_cast<char>(out);
      i += len;
    }
  }
  constexpr std::string_view view() const { return {bytes.data(), size}; }
  operator std::string() const { return std::string(view()); }
  constexpr operator std::string_view() const { return view(); }
};

// Windows-1251 text as UTF-8, for the screen and for messages.
std::string Cp1251ToUtf8(std::string_view cp1251);

// UTF-8 text as Windows-1251; characters the code page lacks become '?'.
std::string Utf8ToCp1251(std::string_view utf8);

}  // namespace ranvel::text

// "Готов ..."_cp1251: a Windows-1251 literal.
template <ranvel::text::Cp1251Literal L>
constexpr std::string_view operator""_cp1251() {
  return L.view();
}
