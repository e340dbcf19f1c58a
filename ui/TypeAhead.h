// Finding a list entry by typing the beginning of its name: letters typed
// less than half a second apart extend the text searched for, a longer
// pause starts it anew, case is ignored, and the first entry that begins
// with the text is the one found.
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace ranvel::ui {

class TypeAhead {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kInterval{500};

  // `clock` tells the time of each letter; tests drive it by hand.
  explicit TypeAhead(Clock clock = &std::chrono::steady_clock::now);

  // Takes the letters just typed; the index of the first of `entries` that
  // begins with the text searched for now, or -1 when none does.
  int Type(const QString& letters, const QStringList& entries);

  const QString& text() const { return text_; }

 private:
  Clock clock_;
  QString text_;
  std::optional<std::chrono::steady_clock::time_point> lastLetter_;
};

}  // namespace ranvel::ui
