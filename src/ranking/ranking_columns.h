#pragma once
// The ranking's columns, left to right: name, caption, width, number format,
// role and what each cell shows. The grid, the layout step, the clock bars
// and the rows are made from this table; a page column is added here and
// placed in the page template ({{headN}} and {{cellN}}, N counting from 1).
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/grid/grid.h"
#include "session/session_state.h"

namespace tallix {

// One place of a ranking list: the position shown and the pair there, with
// the field whose names and percentages it carries (north-south also for
// the single ranking of a one-field session).
struct RankedPair {
  int position = 0;
  int pair = 0;
  bool north_south = true;
};

enum class ColumnRole {
  kValue,   // a cell of each list
  kNames,   // a cell of each list; the name columns share the width a wider display adds
  kFiller,  // the one empty column between the two lists, under the round clock's bars
};

struct RankingColumn {
  const char* name;
  const char* caption;
  double width;               // twips, at the grid's design size
  const char* number_format;  // "##.00": a percentage shown with two decimals; "": as stored
  ColumnRole role;
  // The cell's text for a place of the list; nullptr for the filler.
  std::string (*cell)(const SessionState& s, const RankedPair& place);
};

// The columns, left to right. Those before the filler make the left list,
// those after it the right list.
std::span<const RankingColumn> RankingColumns();

// The columns as the grid takes them at creation.
std::vector<GridColumn> RankingGridColumns();
// The filler's index.
int FillerColumn();
// The name columns' indexes, left to right.
std::vector<int> NameColumns();

// One grid row, cells separated by tabs: the left list's cells for `left`
// (empty cells when the place is empty), then, only when there is a `right`,
// the filler and the right list's cells. A tab inside a cell's text becomes
// a space, so that no text pushes the later cells into the wrong columns.
std::string RankingRowText(const SessionState& s, const std::optional<RankedPair>& left,
                           const std::optional<RankedPair>& right);

}  // namespace tallix
