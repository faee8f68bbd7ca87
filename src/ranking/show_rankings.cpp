#include "ranking/show_rankings.h"

#include "ranking/ranking_columns.h"

namespace tallix {
namespace {

// Cells as shown, with the columns' captions, over the last page.
constexpr Grid::HtmlExport kPageExport{.formatted = true, .headings = true, .replace = true};

// Puts `candidate` at the first empty place or before the first pair with a
// lower percentage, so equal percentages keep the order of arrival.
template <class PercentOf>
void InsertRanked(WorkList<int16_t>& order, int n, int candidate, PercentOf percent) {
  for (int p = 1; p <= n; ++p) {
    if (order(p) == 0) {
      order(p) = static_cast<int16_t>(candidate);
      return;
    }
    if (percent(candidate) > percent(order(p))) {
      for (int q = n; q > p; --q) order(q) = order(q - 1);
      order(p) = static_cast<int16_t>(candidate);
      return;
    }
  }
}

// The place of a list, or none when nobody is ranked there.
std::optional<RankedPair> Place(int position, int pair, bool north_south) {
  if (pair == 0) return std::nullopt;
  return RankedPair{position, pair, north_south};
}

// Redrawing comes back on however the call ends, so the screen never stays frozen.
class RedrawSuspended {
 public:
  explicit RedrawSuspended(Grid& grid) : grid_(grid) { grid_.SetRedraw(false); }
  ~RedrawSuspended() { grid_.SetRedraw(true); }

 private:
  Grid& grid_;
};

}  // namespace

void ShowRankings(SessionState& s, Grid& grid, Transfer& inet, const std::string& caption,
                  const std::string& template_host_path, const std::string& page_host_path) {
  FillRankingGrid(s, grid);
  PublishPage(grid, inet, s.TwoFields, caption, template_host_path, page_host_path);
}

namespace {

// Orders the pairs: NSRankOrder, and EWRankOrder in a two-field session.
void OrderPairs(SessionState& s) {
  const int tables = s.NumTables;
  const int n = s.TwoFields ? tables : 2 * tables;
  s.NSRankOrder.Clear();
  s.NSRankOrder.Resize(n + 1);
  if (s.TwoFields) {
    s.EWRankOrder.Clear();
    s.EWRankOrder.Resize(tables + 1);
  }

  const auto ns_percent = [&](int pair) { return s.NSPercent(pair); };
  for (int i = 1; i <= n; ++i) InsertRanked(s.NSRankOrder, n, i, ns_percent);
  if (s.TwoFields) {
    const auto ew_percent = [&](int pair) { return s.EWPercent(pair); };
    for (int t = 1; t <= tables; ++t) {
      InsertRanked(s.EWRankOrder, tables, s.TableEWPair(t), ew_percent);
    }
  }
}

// The grid's row r (from 1) of the ordered pairs.
std::string RankingRow(const SessionState& s, int r) {
  const int tables = s.NumTables;
  const auto left = Place(r, s.NSRankOrder(r), true);
  const auto right = s.TwoFields ? Place(r, s.EWRankOrder(r), false)
                                 : Place(r + tables, s.NSRankOrder(r + tables), true);
  return RankingRowText(s, left, right);
}

}  // namespace

void FillRankingGrid(SessionState& s, Grid& grid) {
  OrderPairs(s);
  // A row that cannot be built leaves the rows before it on the grid.
  RedrawSuspended redraw(grid);
  grid.RemoveAll();
  for (int r = 1; r <= s.NumTables; ++r) grid.AddItem(RankingRow(s, r));
}

std::vector<std::string> RankingRows(SessionState& s) {
  OrderPairs(s);
  std::vector<std::string> rows;
  for (int r = 1; r <= s.NumTables; ++r) rows.push_back(RankingRow(s, r));
  return rows;
}

void ShowRows(Grid& grid, const std::vector<std::string>& rows) {
  RedrawSuspended redraw(grid);
  grid.RemoveAll();
  for (const std::string& row : rows) grid.AddItem(row);
}

void PublishPage(const Grid& grid, Transfer& inet, bool two_fields, const std::string& caption,
                 const std::string& template_host_path, const std::string& page_host_path,
                 const std::string& held) {
  Grid::PageValues values(caption, two_fields);
  values.held = held;
  grid.ExportToHtml(kPageExport, page_host_path, template_host_path, values);
  inet.Put(page_host_path, kPageRemoteName);
}

void PublishSectionsPage(const Grid& grid, Transfer& inet,
                         const std::vector<Grid::PageSection>& sections, const std::string& caption,
                         const std::string& template_host_path, const std::string& page_host_path,
                         const std::string& held) {
  Grid::PageValues values(caption, sections.empty() || sections.front().two_fields, sections);
  values.held = held;
  grid.ExportToHtml(kPageExport, page_host_path, template_host_path, values);
  inet.Put(page_host_path, kPageRemoteName);
}

}  // namespace tallix
