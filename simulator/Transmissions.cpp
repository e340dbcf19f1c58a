#include "simulator/Transmissions.h"

namespace ranvel::sim {

namespace {

// A burst holds at least this much, so a 64-byte read can start and end
// inside it.
constexpr std::size_t kBurstBytes = 2 * 64;
// Noise comes in chunks as long as a usual frame.
constexpr std::size_t kNoiseBytes = 48;

}  // namespace

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, next - start));
    start = next;
  }
  return lines;
}

std::string WithNul(std::string frame) {
  const std::size_t at = frame.find("Bz:");
  frame.insert(at == std::string::npos ? frame.size() / 2 : at, 1, '\0');
  return frame;
}

std::string Noise(std::mt19937_64& random, std::size_t size) {
  std::uniform_int_distribution<int> byte(0, 254);
  std::string noise(size, '\0');
  for (char& c : noise) {
    const int value = byte(random);
    c = static_cast<char>(value >= 'B' ? value + 1 : value);  // skips 'B'
  }
  return noise;
}

Transmissions::Transmissions(const Options& options, std::uint64_t seed,
                             std::vector<std::string> lines)
    : options_(options),
      random_(seed ^ 0x9E3779B97F4A7C15ull),
      generator_(seed, options.layout),
      lines_(std::move(lines)) {}

std::string Transmissions::Content() {
  switch (options_.content) {
    case Content::kField: return generator_.Next(options_.rate);
    case Content::kNoise: return Noise(random_, kNoiseBytes);
    case Content::kText: return options_.text;
    case Content::kFile: {
      if (lines_.empty()) return {};
      const std::string& line = lines_[nextLine_];
      nextLine_ = (nextLine_ + 1) % lines_.size();
      return line;
    }
    case Content::kSilence: break;
  }
  return {};
}

std::string Transmissions::Frame() {
  std::string frame = Content();
  ++framesTaken_;
  if (options_.nul) frame = WithNul(std::move(frame));
  // The second half of the same frame first: a reader that starts with the
  // transmission starts inside a line and must wait for the next "Bx".
  if (options_.midLine) frame = frame.substr(frame.size() / 2) + frame;
  return frame;
}

std::optional<std::string> Transmissions::Next() {
  if (options_.content == Content::kSilence) return std::nullopt;
  auto more = [&] { return !options_.count || framesTaken_ < *options_.count; };
  if (!more()) return std::nullopt;
  std::string out = Frame();
  while (options_.burst && out.size() <= kBurstBytes && more()) out += Frame();
  return out;
}

}  // namespace ranvel::sim
