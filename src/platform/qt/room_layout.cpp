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
constexpr double kNamePadding = 0.3;

}  // namespace

int LegibleFontPx(int height) {
  return std::max(14, height / 50);
}

int LargestFontPx(int height) {
  return std::max(LegibleFontPx(height), height / 9);
}

RoomLayout LayOutRoom(const RoomDesign& design, int width, int height, int rows) {
  RoomLayout out;
  const int n = std::max(rows, 1);
  const std::size_t columns = design.widths.size();
  auto stretches = [&](std::size_t k) {
    return std::find(design.stretch.begin(), design.stretch.end(), static_cast<int>(k)) !=
           design.stretch.end();
  };
  auto text = [&](std::size_t k) {
    return k < design.widest_text.size() ? design.widest_text[k] : 0.0;
  };
  // What each column needs at the design font: a fixed column its design
  // width or its widest text, whichever is more; a name column its text.
  const double padding = 2 * kNamePadding * design.font_px;
  double fixed = 0, all_design = 0, need = 0;
  for (std::size_t k = 0; k < columns; ++k) {
    all_design += design.widths[k];
    const double own = text(k) > 0 ? text(k) + padding : 0;
    if (stretches(k)) {
      need += own;
    } else {
      fixed += std::max(design.widths[k], own);
    }
  }
  need += fixed;
  const double per_px = 1.0 / design.font_px;  // design widths scale with the font

  // Tallest text that lets every row and the headings fit the height.
  const double by_height = height / (n * kRowPerFont + kHeadingPerFont * kHeadingRowPerFont);
  // Widest text that keeps every column's text whole and the name columns
  // no narrower than the design's proportions.
  const double by_width = std::min(width / (need * per_px), width / (all_design * per_px));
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
  out.widths.resize(columns);
  for (std::size_t k = 0; k < columns; ++k) {
    if (stretches(k)) continue;
    const double own = text(k) > 0 ? text(k) + padding : 0;
    out.widths[k] = static_cast<int>(std::ceil(std::max(design.widths[k], own) * scale));
    used += out.widths[k];
  }
  const int left = std::max(0, width - used);
  const int names = static_cast<int>(design.stretch.size());
  for (int i = 0; i < names; ++i) {
    const int share = left / names;
    // The last name column takes the rounding, so the columns end at the edge.
    out.widths[design.stretch[i]] = i + 1 == names ? left - share * (names - 1) : share;
  }
  return out;
}

}  // namespace tallix::qt
