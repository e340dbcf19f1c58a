/*
 * Checks the conversion between UTF-8 and Windows-1251: literals through the suffix, and run-time
 * strings through two functions that must undo each other.
 */
#include "platform/Cp1251.h"

#include <gtest/gtest.h>

namespace ranvel::text {
namespace {

TEST(Cp1251, LiteralsBecomeSingleBytes) {
  // Being constexpr, this forces the suffix to convert at compile time.
  constexpr std::string_view ready = "Готов ..."_cp1251;
  EXPECT_EQ(ready, "\xC3\xEE\xF2\xEE\xE2 ...");
  EXPECT_EQ("ЁёАяЖ"_cp1251, "\xA8\xB8\xC0\xFF\xC6");
}

TEST(Cp1251, EveryByteDecodesAndRoundTrips) {
  std::string all;
  for (int b = 1; b < 256; ++b)
    if (b != 0x98) all += static_cast<char>(b);  // 0x98 is unassigned
  const std::string utf8 = Cp1251ToUtf8(all);
  EXPECT_EQ(Utf8ToCp1251(utf8), all);
  EXPECT_EQ(Cp1251ToUtf8("\xCC\xE8\xEA\xF0\xEE"), "Микро");
}

}  // namespace
}  // namespace ranvel::text
