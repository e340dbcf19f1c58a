#include "tests/ui/contract/TextOracle.h"

#include <algorithm>
#include <array>
#include <limits>

namespace ranvel::testing {

namespace {

// Ink: the pixels much darker than the background, which is the commonest
// shade. A third of the way from the background to the darkest pixel
// leaves out a frame's light grey lines and edges, and keeps grey
// (disabled) text and the half-covered pixels of smoothed glyphs.
struct Ink {
  int width = 0;
  int height = 0;
  std::vector<bool> set;

  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           set[static_cast<std::size_t>(y * width + x)];
  }
};

Ink InkOf(const GreyImage& image) {
  Ink ink{image.width, image.height, std::vector<bool>(image.pixels.size(), false)};
  if (image.pixels.empty()) return ink;
  std::array<int, 256> counts{};
  for (std::uint8_t pixel : image.pixels) ++counts[pixel];
  const int background =
      static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
  const int darkest = *std::min_element(image.pixels.begin(), image.pixels.end());
  if (background - darkest < 48) return ink;  // nothing stands out
  const int threshold = background - (background - darkest) / 3;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) ink.set[i] = image.pixels[i] < threshold;
  return ink;
}

// The ink cut to its bounding box.
Ink Cropped(const Ink& ink) {
  int left = ink.width, top = ink.height, right = -1, bottom = -1;
  for (int y = 0; y < ink.height; ++y)
    for (int x = 0; x < ink.width; ++x)
      if (ink.At(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  Ink box{std::max(0, right - left + 1), std::max(0, bottom - top + 1), {}};
  box.set.resize(static_cast<std::size_t>(box.width * box.height));
  for (int y = 0; y < box.height; ++y)
    for (int x = 0; x < box.width; ++x)
      box.set[static_cast<std::size_t>(y * box.width + x)] = ink.At(left + x, top + y);
  return box;
}

struct Fit {
  int dx = 0;
  int dy = 0;
  int score = 0;
};

// How well the text's ink lies at (dx, dy) of the painting: ink met, less
// the painting's ink inside the text's box that the text has not.
int Score(const Ink& painted, const Ink& text, int dx, int dy) {
  int score = 0;
  for (int y = 0; y < text.height; ++y)
    for (int x = 0; x < text.width; ++x) {
      const bool mine = text.At(x, y);
      const bool there = painted.At(x + dx, y + dy);
      if (mine && there) ++score;
      if (!mine && there) --score;
    }
  return score;
}

}  // namespace

TextVerdict TextDiffers(const GreyImage& painted, const GreyImage& reference) {
  const Ink text = Cropped(InkOf(reference));
  if (text.width == 0) return {};  // no text, nothing to show
  const Ink shown = InkOf(painted);

  // The text may stand anywhere across the control, and be cut at either
  // end; upright it stands within the control but for a pixel or two.
  Fit best{0, 0, -text.width * text.height};
  for (int dy = -2; dy <= std::max(-2, shown.height - text.height + 2); ++dy)
    for (int dx = -text.width + 1; dx < shown.width; ++dx) {
      const int score = Score(shown, text, dx, dy);
      if (score > best.score) best = {dx, dy, score};
    }

  // Over the columns that lie inside the painting: the share of the text's
  // ink met there, against all ink of either inside the text's box. A
  // glyph smoothed at another fraction of a pixel lies a pixel aside.
  const auto near = [](const Ink& ink, int x, int y) {
    for (int ny = y - 1; ny <= y + 1; ++ny)
      for (int nx = x - 1; nx <= x + 1; ++nx)
        if (ink.At(nx, ny)) return true;
    return false;
  };
  int met = 0, wanted = 0, stray = 0;
  std::vector<int> missing;
  int taken = std::numeric_limits<int>::min() / 2;  // the painting's column met last
  for (int x = 0; x < text.width; ++x) {
    bool columnInk = false, columnShown = false;
    for (int y = 0; y < text.height; ++y) {
      const bool mine = text.At(x, y);
      const bool there = mine ? near(shown, x + best.dx, y + best.dy)
                              : shown.At(x + best.dx, y + best.dy) && !near(text, x, y);
      const bool inside = x + best.dx >= 0 && x + best.dx < shown.width;
      if (inside) {
        wanted += mine;
        met += mine && there;
        stray += !mine && there;
      }
      columnInk = columnInk || mine;
    }
    // A cut is judged by whole columns: each of the text's ink columns
    // has ink in the painting where it falls or a pixel beside it. Sharp
    // glyphs take the painting's columns one to one and in order: a
    // control may space its letters a pixel otherwise than the text is
    // drawn here, which moves the rest of the text but keeps its columns.
    // Smoothed glyphs, which may stand a fraction of a pixel otherwise and
    // spread over a column more or less, need only ink beside them.
    const auto paintedColumn = [&](int column) {
      for (int y = -1; y <= text.height; ++y)
        if (shown.At(column, y + best.dy)) return true;
      return false;
    };
    const int from = reference.smoothed ? x + best.dx - 1 : std::max(x + best.dx - 1, taken + 1);
    for (int nx = from; columnInk && !columnShown && nx <= x + best.dx + 1; ++nx)
      if (paintedColumn(nx)) {
        columnShown = true;
        taken = nx;
      }
    if (columnInk && !columnShown) missing.push_back(x);
  }
  if (wanted == 0 || 10 * met < 7 * (wanted + stray))
    return {TextVerdict::kWrongFace, 0, 0,
            "wrong face: " + std::to_string(met) + " of " + std::to_string(wanted) +
                " pixels of the text's ink met, " + std::to_string(stray) + " stray"};
  // Clipping takes the ends: the text's columns from its first or up to
  // its last that the painting lacks. (A column lacking inside the text
  // comes from glyphs placed a fraction of a pixel otherwise.)
  std::size_t head = 0, tail = 0;
  const auto inkColumns = [&] {
    std::vector<int> columns;
    for (int x = 0; x < text.width; ++x)
      for (int y = 0; y < text.height; ++y)
        if (text.At(x, y)) {
          columns.push_back(x);
          break;
        }
    return columns;
  }();
  while (head < missing.size() && missing[head] == inkColumns[head]) ++head;
  while (tail < missing.size() - head &&
         missing[missing.size() - 1 - tail] == inkColumns[inkColumns.size() - 1 - tail])
    ++tail;
  if (head == 0 && tail == 0) return {};
  TextVerdict cut{TextVerdict::kCut, static_cast<int>(head), static_cast<int>(tail), {}};
  std::string why = "cut:";
  if (head > 0) why += " the first " + std::to_string(head);
  if (head > 0 && tail > 0) why += " and";
  if (tail > 0) why += " the last " + std::to_string(tail);
  why += " of " + std::to_string(inkColumns.size()) + " ink columns missing";
  cut.why = why;
  return cut;
}

}  // namespace ranvel::testing
