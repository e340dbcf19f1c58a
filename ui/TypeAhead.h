// Finding an entry of the port list by typing the beginning of its name,
// the same on every front end: letters typed less than half a second apart
// extend the text searched for, a longer pause starts it anew, case is
// ignored (Latin and Cyrillic), and the first entry that begins with the
// text is the one found.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ranvel::ui {

class TypeAhead {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kInterval{500};

  // `clock` tells the time of each letter; tests drive it by hand.
  explicit TypeAhead(Clock clock = &std::chrono::steady_clock::now);

  // Takes the Windows-1251 letters just typed; the index of the first of
  // `entries` (Windows-1251) that begins with the text searched for now,
  // or -1 when none does.
  int Type(std::string_view letters, const std::vector<std::string>& entries);

  void SetClock(Clock clock) { clock_ = std::move(clock); }
  const std::string& text() const { return text_; }

 private:
  Clock clock_;
  std::string text_;
  std::optional<std::chrono::steady_clock::time_point> lastLetter_;
};

}  // namespace ranvel::ui
