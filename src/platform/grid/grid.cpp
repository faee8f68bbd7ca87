/*
 * Implements the Grid model: bounds-checked access to columns and cells, and rows built from
 * tab-split text. Each setter calls Notify, which fires the view's Changed callback only while
 * redrawing is on, and turning redrawing back on fires it once. FormatPercent renders "##.00"
 * cells by rounding the float's decimal digits rather than its binary value.
 */
#include "platform/grid/grid.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "core/number_text.h"
#include "core/run_time_error.h"
#include "core/text.h"

namespace tallix {

Grid::Grid(std::vector<GridColumn> columns) : columns_(std::move(columns)) {
  font_ = {"Impact", 17.25f, false, false};
  head_font_ = {"Arial", 12.0f, true, false};
  // Fits one line of the design-time cell font with a little air.
  row_height_ = 480;
}

const GridColumn& Grid::Column(int k) const {
  // Any k outside 0..ColumnCount()-1 goes to RaiseSubscript, as in every bounds check here.
  if (k < 0 || k >= ColumnCount()) RaiseSubscript();
  return columns_[static_cast<std::size_t>(k)];
}

void Grid::SetColumnWidth(int k, double twips) {
  if (k < 0 || k >= ColumnCount()) RaiseSubscript();
  columns_[static_cast<std::size_t>(k)].Width = twips;
  Notify();
}

double Grid::ColumnLeft(int k) const {
  if (k < 0 || k >= ColumnCount()) RaiseSubscript();
  double left = 0;
  // The widths of the columns before k are summed: with widths 1000 and 2000, ColumnLeft(2) is
  // 3000 and ColumnLeft(0) is 0.
  for (int j = 0; j < k; ++j) left += columns_[static_cast<std::size_t>(j)].Width;
  return left;
}

void Grid::AddItem(const std::string& tab_text) {
  std::vector<std::string> cells = Split(tab_text, '\t');
  // Cells beyond the last column have nowhere to go.
  if (cells.size() > columns_.size()) cells.resize(columns_.size());
  rows_.push_back(std::move(cells));
  Notify();
}

void Grid::RemoveAll() {
  rows_.clear();
  Notify();
}

std::string Grid::Cell(int row, int column) const {
  // The column is checked against the grid's columns, not the row's length, so a short row yields
  // "" for its missing cells.
  if (row < 0 || row >= Rows() || column < 0 || column >= ColumnCount()) RaiseSubscript();
  const auto& cells = rows_[static_cast<std::size_t>(row)];
  return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)]
                                                         : std::string();
}

std::string Grid::DisplayText(int row, int column) const {
  std::string text = Cell(row, column);
  // Only this exact format string is formatted; any other column shows the stored text.
  if (Column(column).NumberFormat == "##.00") return FormatPercent(text);
  return text;
}

void Grid::SetRedraw(bool on) {
  // Only a change from off to on notifies; setting it on while it is already on does nothing.
  const bool resumed = on && !redraw_;
  redraw_ = on;
  if (resumed) Notify();
}

void Grid::SetLeft(double v) {
  left_ = v;
  Notify();
}
void Grid::SetTop(double v) {
  top_ = v;
  Notify();
}
void Grid::SetWidth(double v) {
  width_ = v;
  Notify();
}
void Grid::SetHeight(double v) {
  height_ = v;
  Notify();
}
void Grid::SetRowHeight(double v) {
  row_height_ = v;
  Notify();
}

GridFont& Grid::MutableFont() {
  // No Notify here: edits through this reference appear only when some later setter or a resumed
  // redraw notifies.
  return font_;
}
void Grid::SetFontSize(float points) {
  font_.Size = points;
  Notify();
}

void Grid::SetForeColorEven(Colour c) {
  fore_even_ = c;
  Notify();
}
void Grid::SetBackColorEven(Colour c) {
  back_even_ = c;
  Notify();
}

void Grid::Notify() {
  // An empty Changed, or redrawing switched off, makes this a no-op.
  if (redraw_ && Changed) Changed();
}

bool Grid::LooksLike(const Grid& o) const {
  return columns_ == o.columns_ && rows_ == o.rows_ && left_ == o.left_ && top_ == o.top_ &&
         width_ == o.width_ && height_ == o.height_ && row_height_ == o.row_height_ &&
         font_ == o.font_ && head_font_ == o.head_font_ && fore_even_ == o.fore_even_ &&
         back_even_ == o.back_even_;
}

std::string FormatPercent(const std::string& text) {
  double parsed = 0;
  if (!ParseNumber(text, parsed)) return text;  // not a number: shown as typed
  // The column holds 32-bit floats, and the format rounds their decimal
  // digits, halves away from zero: 63.885 shows as 63.89 although the float
  // lies just below it.
  const float value = static_cast<float>(parsed);
  // A number beyond float range becomes infinite on narrowing and is shown as typed.
  if (!std::isfinite(value)) return text;
  char digits[32];
  // For 63.885f this gives "6.388500e+01"; the mantissa is then 6*1000000 + 388500 = 6388500
  // (atoll stops at 'e'), and the exponent is 1.
  std::snprintf(digits, sizeof digits, "%.6e", static_cast<double>(std::fabs(value)));
  const long long mantissa = std::atoll(digits) * 1000000 + std::atoll(digits + 2);
  const int exponent = std::atoi(std::strchr(digits, 'e') + 1);
  // The mantissa stands for d.dddddd × 10^exponent, that is mantissa × 10^(exponent-6), so times
  // 100 it is mantissa × 10^(exponent-4).
  const int shift = exponent - 4;  // value * 100 = mantissa * 10^shift
  // Below this bound, mantissa × 10^shift stays under about 10^17, well inside long long.
  if (shift > 10) {
    std::snprintf(digits, sizeof digits, "%.2f", static_cast<double>(value));
    return digits;
  }
  long long hundredths = mantissa;
  if (shift >= 0) {
    for (int i = 0; i < shift; ++i) hundredths *= 10;
  } else if (shift < -7) {
    hundredths = 0;
  } else {
    long long divisor = 1;
    for (int i = 0; i < -shift; ++i) divisor *= 10;
    // Half up on the remainder: 6388500 with shift -3 gives 6388, remainder 500, and 2*500 >= 1000
    // makes it 6389.
    hundredths = mantissa / divisor + (2 * (mantissa % divisor) >= divisor ? 1 : 0);
  }
  const long long whole = hundredths / 100;
  // 6389 splits into 63 and 89, shown as "63.89"; 50 gives whole 0 and shows as ".50".
  const int fraction = static_cast<int>(hundredths % 100);
  // The sign follows the rounded value, so -0.001 shows as ".00", not "-.00".
  const char* sign = value < 0 && hundredths != 0 ? "-" : "";
  char buf[48];
  // "#" digits are optional: a zero integer part leaves nothing before the point.
  if (whole == 0)
    std::snprintf(buf, sizeof buf, "%s.%02d", sign, fraction);
  else
    std::snprintf(buf, sizeof buf, "%s%lld.%02d", sign, whole, fraction);
  return buf;
}

}  // namespace tallix
