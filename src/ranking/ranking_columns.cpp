/*
 * Keeps one table of nine columns (the left list, the filler, the right list) and derives the rest
 * from it: the grid's creation columns, the filler's index, the name columns' indexes and each
 * row's tab-separated text. The four cell functions each pick north-south or east-west figures by
 * the place's own flag, so the same functions fill both lists. RankingRowText splits the table at
 * the filler's index to place the two lists.
 */
#include "ranking/ranking_columns.h"

#include "core/number_text.h"
#include "core/text.h"

namespace tallix {
namespace {

std::string Position(const SessionState&, const RankedPair& p) {
  return NumberText(static_cast<long long>(p.position));
}
std::string PairNumber(const SessionState&, const RankedPair& p) {
  return NumberText(static_cast<long long>(p.pair));
}
// Chosen by the place's flag, not by the column, so the right list of a one-field session still
// shows north-south names.
std::string Names(const SessionState& s, const RankedPair& p) {
  return p.north_south ? s.NSPairName(p.pair) : s.EWPairName(p.pair);
}
std::string Percent(const SessionState& s, const RankedPair& p) {
  return NumberText(p.north_south ? s.NSPercent(p.pair) : s.EWPercent(p.pair));
}

constexpr const char* kPercentFormat = "##.00";

// The order is the layout: columns before the filler form the left list, those after it the right,
// and each list must keep the same four columns.
constexpr RankingColumn kColumns[] = {
    {"NSPosn", "Posn", 555, "", ColumnRole::kValue, Position},
    {"NS", "Pair", 555, "", ColumnRole::kValue, PairNumber},
    {"NSNames", "Names", 5160, "", ColumnRole::kNames, Names},
    {"NS%", "%", 990, kPercentFormat, ColumnRole::kValue, Percent},
    {"Filler", "", 255, "", ColumnRole::kFiller, nullptr},
    {"EWPosn", "Posn", 555, "", ColumnRole::kValue, Position},
    {"EWPair", "Pair", 555, "", ColumnRole::kValue, PairNumber},
    {"EWNames", "Names", 5160, "", ColumnRole::kNames, Names},
    {"EWPcent", "%", 990, kPercentFormat, ColumnRole::kValue, Percent},
};

// The cells of the columns [from, to) for one place, each after a tab but the first.
void AppendCells(std::string& row, const SessionState& s, const RankedPair* place, int from,
                 int to) {
  for (int k = from; k < to; ++k) {
    // The tabs are written even when place is null, so an empty place still fills its columns; for
    // columns 0..4 that gives three tabs around four empty cells.
    if (k > from) row += '\t';
    const RankingColumn& column = kColumns[k];
    // The filler has no cell function, so its single cell stays empty even when a place is passed.
    if (place && column.cell) row += Replace(column.cell(s, *place), "\t", " ");
  }
}

}  // namespace

std::span<const RankingColumn> RankingColumns() {
  return kColumns;
}

std::vector<GridColumn> RankingGridColumns() {
  std::vector<GridColumn> columns;
  for (const RankingColumn& c : kColumns) {
    columns.push_back({c.caption, c.name, c.width, c.number_format});
  }
  return columns;
}

int FillerColumn() {
  // The constant table is searched once, on the first call; -1 stands for a table without a
  // filler.
  static const int filler = [] {
    for (int k = 0; k < static_cast<int>(std::size(kColumns)); ++k) {
      if (kColumns[k].role == ColumnRole::kFiller) return k;
    }
    return -1;
  }();
  return filler;
}

std::vector<int> NameColumns() {
  std::vector<int> names;
  for (int k = 0; k < static_cast<int>(std::size(kColumns)); ++k) {
    if (kColumns[k].role == ColumnRole::kNames) names.push_back(k);
  }
  return names;
}

std::string RankingRowText(const SessionState& s, const std::optional<RankedPair>& left,
                           const std::optional<RankedPair>& right) {
  const int filler = FillerColumn();
  std::string row;
  // An absent left place still writes its empty cells, so the right list lands in its own columns.
  AppendCells(row, s, left ? &*left : nullptr, 0, filler);
  // With no right place the row ends after the left list, with no filler cell.
  if (right) {
    row += '\t';
    AppendCells(row, s, nullptr, filler, filler + 1);
    row += '\t';
    AppendCells(row, s, &*right, filler + 1, static_cast<int>(std::size(kColumns)));
  }
  return row;
}

}  // namespace tallix
