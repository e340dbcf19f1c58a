#include "ui/TypeAhead.h"

#include <utility>

namespace ranvel::ui {

TypeAhead::TypeAhead(Clock clock) : clock_(std::move(clock)) {}

int TypeAhead::Type(const QString& letters, const QStringList& entries) {
  const auto now = clock_();
  if (!lastLetter_ || now - *lastLetter_ >= kInterval) text_.clear();
  lastLetter_ = now;
  text_ += letters;
  for (int i = 0; i < entries.size(); ++i)
    if (entries[i].startsWith(text_, Qt::CaseInsensitive)) return i;
  return -1;
}

}  // namespace ranvel::ui
