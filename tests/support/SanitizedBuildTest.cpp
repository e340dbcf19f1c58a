// The sanitizer build stops at out-of-range use of the standard library
// that stays inside the object's own storage, which AddressSanitizer alone
// lets pass.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

char At(std::string_view text, std::size_t index) { return text[index]; }

TEST(SanitizedBuildDeathTest, AnIndexPastTheEndAborts) {
  const std::string stored = "Bx: 12.34 By: -5.678";
  const std::string_view frame = std::string_view(stored).substr(0, 2);
  EXPECT_EQ(At(frame, 1), 'x');
  EXPECT_DEATH(At(frame, 4), "");
  std::string shortText(3, 'B');
  EXPECT_DEATH(shortText[8] = 'x', "");
}

}  // namespace
