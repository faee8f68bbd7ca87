#include "ranking/ranking_columns.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tallix {
namespace {

// What the rest of the program relies on: one filler between two lists, a
// cell for every other column, names to tell the columns apart.
TEST(RankingColumns, OneFillerBetweenTwoListsAndEveryOtherColumnHasACell) {
  const auto columns = RankingColumns();
  const int filler = FillerColumn();
  ASSERT_GT(filler, 0);
  ASSERT_LT(filler, static_cast<int>(columns.size()) - 1);
  std::set<std::string> names;
  for (int k = 0; k < static_cast<int>(columns.size()); ++k) {
    SCOPED_TRACE(k);
    const RankingColumn& c = columns[static_cast<std::size_t>(k)];
    EXPECT_EQ(c.role == ColumnRole::kFiller, k == filler);
    EXPECT_EQ(c.cell == nullptr, k == filler);
    EXPECT_GT(c.width, 0);
    EXPECT_TRUE(names.insert(c.name).second) << c.name;
  }
  EXPECT_EQ(NameColumns(), (std::vector<int>{2, 7}));
  EXPECT_EQ(filler, 4);
  // The grid takes the same columns in the same order.
  const std::vector<GridColumn> grid = RankingGridColumns();
  ASSERT_EQ(grid.size(), columns.size());
  for (std::size_t k = 0; k < grid.size(); ++k) {
    EXPECT_EQ(grid[k], (GridColumn{columns[k].caption, columns[k].name, columns[k].width,
                                   columns[k].number_format}));
  }
}

// The row texts byte for byte: an empty left place keeps its cells, a row
// without a right place ends after the left list, a tab never splits a cell.
TEST(RankingColumns, RowTextsOfFullShortAndEmptyPlaces) {
  SessionState s;
  s.NSPairName(3) = "Ann & Bob";
  s.NSPercent(3) = 63.885f;
  s.EWPairName(4) = "Cy\tDi";
  s.EWPercent(4) = 50;
  s.NSPairName(12) = "Ed";
  struct Case {
    const char* what;
    std::optional<RankedPair> left, right;
    std::string row;
  };
  const Case cases[] = {
      {"both", RankedPair{1, 3, true}, RankedPair{1, 4, false},
       "1\t3\tAnn & Bob\t63.885\t\t1\t4\tCy Di\t50"},
      {"left only", RankedPair{2, 3, true}, std::nullopt, "2\t3\tAnn & Bob\t63.885"},
      {"right only", std::nullopt, RankedPair{2, 4, false}, "\t\t\t\t\t2\t4\tCy Di\t50"},
      {"neither", std::nullopt, std::nullopt, "\t\t\t"},
      {"one field runs on", RankedPair{1, 3, true}, RankedPair{11, 12, true},
       "1\t3\tAnn & Bob\t63.885\t\t11\t12\tEd\t0"},
  };
  for (const Case& c : cases) EXPECT_EQ(RankingRowText(s, c.left, c.right), c.row) << c.what;
}

}  // namespace
}  // namespace tallix
