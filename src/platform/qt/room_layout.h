#pragma once
// The ranking sized for the room: rows, columns and fonts scaled together
// from the grid's design so that the rows fill the height and the columns
// the width, the text between a legible floor and a sensible ceiling. Pure
// arithmetic in logical pixels, so it is checked without a screen.
#include <vector>

namespace tallix::qt {

struct RoomDesign {
  std::vector<double> widths;  // each column's design width, pixels at the design font
  std::vector<int> stretch;    // the name columns: they take the width left over
  double font_px = 24;         // the cells' design font (18 points at 96 dpi)
  // Each column's widest text, pixels at font_px (none: nothing to fit).
  std::vector<double> widest_text;
};

struct RoomLayout {
  int font_px = 0;          // the cells' font
  int heading_font_px = 0;  // the column captions' font
  int heading_height = 0;
  int row_height = 0;
  std::vector<int> widths;  // sum to the area's width
  bool scrolls = false;     // the rows are taller than the area: they scroll
};

// The smallest cell font a room can read, and the largest worth having,
// for an area `height` pixels high.
int LegibleFontPx(int height);
int LargestFontPx(int height);

RoomLayout LayOutRoom(const RoomDesign& design, int width, int height, int rows);

}  // namespace tallix::qt
