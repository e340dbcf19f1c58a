// Whether a control shows its text whole and in its own letters, judged by
// pixels alone: what the control painted is set against the same text drawn
// unclipped, in the Cyrillic version of the control's font, on a bitmap
// wider than the text. Nothing of the program's own measuring is used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ranvel::testing {

// A picture in shades of grey, row by row, 0 black to 255 white.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  // Drawn with smoothed edges: a glyph's columns may lie a pixel aside
  // where it is drawn at another fraction of a pixel.
  bool smoothed = false;

  std::uint8_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// How the painting shows the text.
struct TextVerdict {
  enum Kind { kWhole, kCut, kWrongFace };
  Kind kind = kWhole;
  // For a cut: how many of the text's ink columns the painting lacks at
  // its start and at its end.
  int head = 0;
  int tail = 0;
  // Empty when whole; else why not, in words.
  std::string why;
};

// Whether `painted` shows the text of `reference` whole: a cut when ink
// columns of the text are missing at either end, a wrong face when the ink
// where the text stands is not the text's (bars, boxes, question marks,
// another script).
TextVerdict TextDiffers(const GreyImage& painted, const GreyImage& reference);

}  // namespace ranvel::testing
