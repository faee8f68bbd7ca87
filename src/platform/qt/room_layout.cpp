#include "platform/qt/room_layout.h"

#include <algorithm>
#include <cmath>

namespace tallix::qt {
namespace {

// A row is this much taller than its text; the headings' text is this much
// of the cells' (12 against 18 points in the design).
constexpr double kRowPerFont = 1.6;
constexpr double kHeadingPerFont = 2.0 / 3.0;
constexpr double kHeadingRowPerFont = 1.7;
// Room on each side of a name, as a share of the font.
constexpr double kNamePadding = 0.6;

}  // namespace

int LegibleFontPx(int height) {
  return std::max(16, height / 40);
}

int LargestFontPx(int height) {
  return std::max(LegibleFontPx(height), height / 9);
}

RoomLayout LayOutRoom(const RoomDesign& design, int width, int height, int rows) {
  RoomLayout out;
  const int n = std::max(rows, 1);
  double fixed = 0, stretch = 0;
  for (std::size_t k = 0; k < design.widths.size(); ++k) {
    const bool names = std::find(design.stretch.begin(), design.stretch.end(),
                                 static_cast<int>(k)) != design.stretch.end();
    (names ? stretch : fixed) += design.widths[k];
  }
  const double names = std::max<std::size_t>(design.stretch.size(), 1);
  const double per_px = 1.0 / design.font_px;  // design widths scale with the font

  // Tallest text that lets every row and the headings fit the height.
  const double by_height = height / (n * kRowPerFont + kHeadingPerFont * kHeadingRowPerFont);
  // Widest text that keeps the fixed columns at their design proportions
  // and every name whole.
  const double name_need = design.widest_stretch_text * per_px + 2 * kNamePadding;
  const double by_width =
      std::min(width / (fixed * per_px + names * name_need), width / ((fixed + stretch) * per_px));
  const int floor_px = LegibleFontPx(height), ceiling_px = LargestFontPx(height);
  const double font =
      std::clamp(std::min(by_height, by_width), double(floor_px), double(ceiling_px));
  out.font_px = static_cast<int>(std::floor(font));
  out.heading_font_px = std::max(1, static_cast<int>(std::lround(font * kHeadingPerFont)));
  out.heading_height = static_cast<int>(std::lround(out.heading_font_px * kHeadingRowPerFont));

  const int natural_row = static_cast<int>(std::ceil(font * kRowPerFont));
  const int room = height - out.heading_height;
  if (natural_row * n > room) {
    out.row_height = natural_row;
    out.scrolls = true;
  } else {
    out.row_height = room / n;  // rows fill the height (the rest under a pixel a row)
  }

  // Fixed columns scale with the font; the name columns share what is left.
  const double scale = font * per_px;
  int used = 0;
  out.widths.resize(design.widths.size());
  for (std::size_t k = 0; k < design.widths.size(); ++k) {
    if (std::find(design.stretch.begin(), design.stretch.end(), static_cast<int>(k)) !=
        design.stretch.end())
      continue;
    out.widths[k] = static_cast<int>(std::lround(design.widths[k] * scale));
    used += out.widths[k];
  }
  const int left = std::max(0, width - used);
  for (std::size_t i = 0; i < design.stretch.size(); ++i) {
    const int k = design.stretch[i];
    const int share = static_cast<int>(left / design.stretch.size());
    // The last name column takes the rounding, so the columns end at the edge.
    out.widths[k] = i + 1 == design.stretch.size()
                        ? left - share * static_cast<int>(design.stretch.size() - 1)
                        : share;
  }
  return out;
}

}  // namespace tallix::qt
