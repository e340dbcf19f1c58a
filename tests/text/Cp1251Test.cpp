#include "text/Cp1251.h"

#include <gtest/gtest.h>

namespace ranvel::text {
namespace {

TEST(Cp1251, LiteralsBecomeSingleBytes) {
  constexpr std::string_view ready = "Готов ..."_cp1251;
  EXPECT_EQ(ready, "\xC3\xEE\xF2\xEE\xE2 ...");
  EXPECT_EQ("ЁёАяЖ"_cp1251, "\xA8\xB8\xC0\xFF\xC6");
  // The literal and the decoder share one table: characters outside А-я too.
  EXPECT_EQ("Ё№€ЎЄ"_cp1251, "\xA8\xB9\x88\xA1\xAA");
}

// Bytes against the code points the code page gives them.
TEST(Cp1251, BytesDecodeToTheirCodePoints) {
  struct Case {
    const char* bytes;
    const char* utf8;
  };
  const Case cases[] = {
      {"\x41", "A"},       // ASCII
      {"\xA8", "\u0401"},  // Ё
      {"\xB8", "\u0451"},  // ё
      {"\xB9", "\u2116"},  // №
      {"\x88", "\u20AC"},  // €
      {"\x80", "\u0402"},  // Ђ
      {"\xA0", "\u00A0"},  // no-break space
      {"\xC0", "\u0410"},  // А
      {"\xFF", "\u044F"},  // я
      {"\x98", "\uFFFD"},  // no character
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Cp1251ToUtf8(c.bytes), c.utf8);
  }
  EXPECT_EQ(Cp1251ToUtf8(std::string_view("\0", 1)), std::string(1, '\0'));
  EXPECT_EQ(Cp1251ToUtf8("\xCC\xE8\xEA\xF0\xEE"), "Микро");
}

}  // namespace
}  // namespace ranvel::text
