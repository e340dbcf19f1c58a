// The information window's contact lines, each as its whole text: the fixed
// prefix and then the build's own value of that line, as configured
// (RANVEL_CONTACT_* at configure time, with distinct placeholders by
// default), so that a line showing another line's value is caught.
#include <gtest/gtest.h>

#include <string>

#include "text/Cp1251.h"
#include "ui/ContactDetails.h"
#include "ui/FormDescription.h"
#include "ui/InformDescription.h"

namespace ranvel::ui {
namespace {

struct ContactLine {
  const char* name;
  const char* prefix;  // UTF-8
  const char* value;   // as configured, UTF-8
};

const ContactLine kLines[] = {
    {"lContact01", "", contact::kPerson},           {"lContact02", "", contact::kTown},
    {"lContact03", "E-mail: ", contact::kEmail},    {"lContact04", "Сайт: ", contact::kSite},
    {"lContact05", "Тел./факс: ", contact::kPhone}, {"lContact06", "Моб. тел.: ", contact::kMobile},
};

// What a front end shows: the Windows-1251 caption, then the build's UTF-8
// text after it.
std::string WholeText(const ControlDescription& line) {
  std::string text = text::Cp1251ToUtf8(line.caption);
  if (line.captionUtf8 != nullptr) text += line.captionUtf8;
  return text;
}

TEST(ContactLines, EachShowsItsPrefixAndItsOwnConfiguredValue) {
  for (const ContactLine& expected : kLines) {
    SCOPED_TRACE(expected.name);
    const ControlDescription* line = FindControl(InformForm(), expected.name);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line->parent), "gbContact");
    EXPECT_EQ(WholeText(*line), std::string(expected.prefix) + expected.value);
  }
}

}  // namespace
}  // namespace ranvel::ui
