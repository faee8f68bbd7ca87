/*
 * Tests ShowRankings, which fills a ranking grid from a SessionState, stores the north-south and
 * east-west rank orders back into the state, renders a page from a template file and records an
 * upload of that page through the transfer object. The fixture writes a template with one line per
 * row, whose {{cellN}} placeholders take grid column N-1, so each page line reads as
 * comma-separated cells with the left and right halves split by a bar. Each test sets percentages,
 * names and seatings, calls Show, then checks the grid columns, the rank-order lists, the written
 * page and the recorded uploads. Failing calls are checked to keep the rows built so far and to
 * skip the upload. The last test renders the shipped template in a headless Chromium when one is
 * installed.
 */
#include "ranking/show_rankings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "core/run_time_error.h"
#include "fakes/memory_transfer.h"
#include "ranking/ranking_columns.h"
#include "support/temp_folder.h"

namespace tallix {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class ShowRankingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    templ_ = (dir_ / "SPOOLTEMPL.HTM").string();
    page_ = (dir_ / "RankingTable.htm").string();
    // No {{cell5}} appears, so grid column 4, the empty separator between the halves, stays off
    // the page.
    std::ofstream(templ_) << "{{#rows}}{{cell1}},{{cell2}},{{cell3}},{{cell4}}|"
                             "{{cell6}},{{cell7}},{{cell8}},{{cell9}}\n{{/rows}}";
  }

  // Every test uses the same title and paths, so the expected upload is always this page going to
  // www/RankingTable.htm.
  void Show() { ShowRankings(s_, grid_, inet_, "Rankings:  Club; Round 2", templ_, page_); }

  // The pairs of one column of the grid, top to bottom; 0 for an empty cell.
  std::vector<int> Column(int k) const {
    std::vector<int> v;
    for (int r = 0; r < grid_.Rows(); ++r) {
      const std::string c = grid_.Cell(r, k);
      // An empty cell reads as 0, so a half-row with no pair still adds one entry and keeps the
      // column as long as Rows().
      v.push_back(c.empty() ? 0 : std::stoi(c));
    }
    return v;
  }
  std::vector<int> Order(const WorkList<int16_t>& list) const {
    // Copies the list as it stands; the ranking lists begin with a 0 at index 0, so the pair
    // ranked r sits at index r.
    return {list.Items().begin(), list.Items().end()};
  }

  SessionState s_;
  // The grid starts with the ranking columns, so Cell(r, k) can address columns 0 to 8 from the
  // first row on.
  Grid grid_{RankingGridColumns()};
  MemoryTransfer inet_;
  // temp_ is declared before dir_, so it is built first and dir_ can take its path; swapping the
  // two declarations would read an unbuilt folder.
  tallix::testing::TempFolder temp_{"show_rankings"};
  const fs::path dir_ = temp_.Path();
  std::string templ_, page_;
};

TEST_F(ShowRankingsTest, TwoFieldsRankEachDirectionFromPositionOne) {
  s_.NumTables = 10;
  s_.TwoFields = true;
  // Sorted by percentage, north-south gives 8 (70), then 3 and 6 (61.25), 2 (55.5), 5 and 9 (50),
  // 4, 10, 1, 7; that is the expected left column.
  const float ns[] = {0, 40, 55.5f, 61.25f, 48, 50, 61.25f, 39.9f, 70, 50, 45};
  // East-west pairs sit at tables in a shuffled order; 9 (table 2) and 4
  // (table 5) tie, as do 6 (table 1) and 2 (table 8).
  const int ew_at_table[] = {0, 6, 9, 1, 10, 4, 3, 7, 2, 8, 5};
  // Indexed by pair, not by table: pairs 9 and 4 both have 58 and pairs 6 and 2 both have 52, so
  // the tie-break order by table can be checked.
  const float ew[] = {0, 30, 52, 47, 58, 66, 52, 41, 44, 58, 35};
  for (int p = 1; p <= 10; ++p) {
    s_.NSPercent(p) = ns[p];
    s_.NSPairName(p) = "N" + std::to_string(p);
    s_.EWPercent(p) = ew[p];
    s_.EWPairName(p) = "E" + std::to_string(p);
    s_.TableEWPair(p) = static_cast<uint8_t>(ew_at_table[p]);
  }
  // This stale row must be gone afterwards, since Rows() is expected to be exactly 10.
  grid_.AddItem("stale row");
  Show();

  ASSERT_EQ(grid_.Rows(), 10);
  EXPECT_EQ(Column(0), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // Both rank columns count 1 to 10 on their own, because in two fields each direction is ranked
  // separately.
  EXPECT_EQ(Column(5), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // Equal percentages: the lower pair number first on the left (3 before 6,
  // 5 before 9), the lower table first on the right (9 before 4, 6 before 2).
  EXPECT_EQ(Column(1), (std::vector<int>{8, 3, 6, 2, 5, 9, 4, 10, 1, 7}));
  EXPECT_EQ(Column(6), (std::vector<int>{5, 9, 4, 6, 2, 3, 8, 7, 10, 1}));
  EXPECT_EQ(Order(s_.NSRankOrder), (std::vector<int>{0, 8, 3, 6, 2, 5, 9, 4, 10, 1, 7}));
  EXPECT_EQ(Order(s_.EWRankOrder), (std::vector<int>{0, 5, 9, 4, 6, 2, 3, 8, 7, 10, 1}));
  EXPECT_EQ(grid_.Cell(1, 2), "N3");
  // The grid cell keeps the short number, while the page and DisplayText show two decimals, as
  // with 66 and 66.00 below.
  EXPECT_EQ(grid_.Cell(1, 3), "61.25");
  // Column 4 is the empty separator between the two halves.
  EXPECT_EQ(grid_.Cell(1, 4), "");
  EXPECT_EQ(grid_.Cell(1, 7), "E9");
  EXPECT_EQ(grid_.Cell(0, 8), "66");
  EXPECT_EQ(grid_.DisplayText(0, 8), "66.00");
  EXPECT_TRUE(grid_.Redraw());
  EXPECT_EQ(inet_.puts, (std::vector<MemoryTransfer::Upload>{{page_, "www/RankingTable.htm"}}));
  // The first row on the page: rank 1, pair 8, name N8, 70.00, then rank 1, pair 5, name E5,
  // 66.00.
  EXPECT_EQ(Read(page_).substr(0, 26), "1,8,N8,70.00|1,5,E5,66.00\n");
}

TEST_F(ShowRankingsTest, OneFieldRunsOnFromTheLeftHalfIntoTheRight) {
  s_.NumTables = 10;
  s_.TwoFields = false;
  for (int p = 1; p <= 20; ++p) {
    // Pair 20 gets 70 and pair 1 gets 32 before its override; the 20 percentages are spread over
    // 10 rows, ten on each side.
    s_.NSPercent(p) = static_cast<float>(30 + 2 * p);  // 20 leads, 1 trails
    s_.NSPairName(p) = "P" + std::to_string(p);
  }
  // Pair 17 also has 30 + 34 = 64, so the tie with pair 4 is broken by the lower pair number.
  s_.NSPercent(4) = 64;  // ties with 17: 4 comes first
  s_.NSPercent(1) = 0;   // played nothing yet
  Show();

  ASSERT_EQ(grid_.Rows(), 10);
  EXPECT_EQ(Column(0), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(Column(5), (std::vector<int>{11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
  // The first ten places fill the left half (20, 19, 18, 4, 17, ...), and places 11 to 20 run on
  // in the right half, which is why column 5 counts 11 to 20.
  EXPECT_EQ(Column(1), (std::vector<int>{20, 19, 18, 4, 17, 16, 15, 14, 13, 12}));
  EXPECT_EQ(Column(6), (std::vector<int>{11, 10, 9, 8, 7, 6, 5, 3, 2, 1}));
  // 20 pairs plus the unused slot at index 0.
  EXPECT_EQ(s_.NSRankOrder.Size(), 21);

  // With 19 pairs the number nobody bears is ranked too: empty name, 0 %,
  // below every pair with more, ahead of a higher number on 0 %.
  s_.NSPercent(13) = 0;
  // With pair 13 gone, 11 moves up into the left half and 13 drops below pair 1, since both have 0
  // and 1 is the lower number.
  s_.NSPairName(13) = "";
  // Clears the grid by hand before the second call.
  grid_.RemoveAll();
  Show();
  EXPECT_EQ(Column(6), (std::vector<int>{10, 9, 8, 7, 6, 5, 3, 2, 1, 13}));
  EXPECT_EQ(grid_.Cell(9, 5), "20");
  EXPECT_EQ(grid_.Cell(9, 7), "");
  EXPECT_EQ(grid_.Cell(9, 8), "0");
  // A zero percentage is shown as .00 with no leading digit.
  EXPECT_EQ(grid_.DisplayText(9, 8), ".00");
  EXPECT_EQ(Column(1).back(), 11);
}

TEST_F(ShowRankingsTest, EmptyEastWestSeatLeavesTheLastRowWithoutARightPart) {
  s_.NumTables = 4;
  s_.TwoFields = true;
  // Table 2 has no east-west pair, so only pairs 2, 1 and 3 are ranked on the right.
  const int ew_at_table[] = {0, 2, 0, 1, 3};
  for (int t = 1; t <= 4; ++t) {
    s_.NSPercent(t) = static_cast<float>(40 + t);
    s_.TableEWPair(t) = static_cast<uint8_t>(ew_at_table[t]);
    // East-west pairs 1, 2 and 3 have 59, 58 and 57, so their order is 1, 2, 3; pair 4's 56 is
    // never used because no table seats it.
    s_.EWPercent(t) = static_cast<float>(60 - t);
  }
  Show();
  ASSERT_EQ(grid_.Rows(), 4);
  EXPECT_EQ(Column(6), (std::vector<int>{1, 2, 3, 0}));
  // The fourth place stays 0, since only three east-west pairs are seated.
  EXPECT_EQ(Order(s_.EWRankOrder), (std::vector<int>{0, 1, 2, 3, 0}));
  // North-south percentages are 41 to 44 by table, so the last row holds pair 1 with 41.
  EXPECT_EQ(grid_.Cell(3, 1), "1");
  for (int k = 4; k < 9; ++k) EXPECT_EQ(grid_.Cell(3, k), "") << k;
  // No names were set, so the name cell is empty; the right half is four empty cells.
  EXPECT_NE(Read(page_).find("4,1,,41.00|,,,\n"), std::string::npos);
}

TEST_F(ShowRankingsTest, EveryCallRewritesThePageAndStartsAnUpload) {
  s_.NumTables = 2;
  s_.TwoFields = false;
  Show();
  const std::string first = Read(page_);
  // Overwriting the page shows that a second call rewrites it even when the session has not
  // changed.
  std::ofstream(page_) << "stale";
  Show();  // nothing has changed since the last call
  EXPECT_EQ(Read(page_), first);
  // Each call records its own upload, so two calls give two identical entries.
  EXPECT_EQ(inet_.puts, (std::vector<MemoryTransfer::Upload>(2, {page_, "www/RankingTable.htm"})));
  // Rows are replaced, not appended: two tables give two rows, not four.
  EXPECT_EQ(grid_.Rows(), 2);
}

TEST_F(ShowRankingsTest, AFailureKeepsTheRowsAddedSoFarAndSkipsTheUpload) {
  // An east-west pair number past 60, alone in its list, is first looked up
  // when its row is built.
  s_.NumTables = 3;
  s_.TwoFields = true;
  // The test expects this number to fail only when its row is built, after the earlier rows have
  // been added.
  s_.TableEWPair(3) = 70;
  grid_.AddItem("stale row");
  int changes = 0;
  // Counts change notifications, so the check below can tell that the grid reported its change
  // once despite the error.
  grid_.Changed = [&] { ++changes; };
  try {
    Show();
    FAIL() << "no error";
  } catch (const RunTimeError& e) {
    // The error number is compared as the code raises it.
    EXPECT_EQ(e.Number, 9);
  }
  // The stale row and any partial rows are gone.
  EXPECT_EQ(grid_.Rows(), 0);
  EXPECT_TRUE(grid_.Redraw());  // the screen is not left frozen
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(fs::exists(page_));
  EXPECT_TRUE(inet_.puts.empty());

  // A missing template fails after every row is in.
  s_.TableEWPair(3) = 3;
  // With the template gone, the grid is complete but no page is written and nothing is uploaded.
  fs::remove(templ_);
  try {
    Show();
    FAIL() << "no error";
  } catch (const RunTimeError& e) {
    // A different number from the bad-seat case, so the two failures can be told apart.
    EXPECT_EQ(e.Number, 53);
  }
  EXPECT_EQ(grid_.Rows(), 3);
  EXPECT_TRUE(inet_.puts.empty());
}

TEST_F(ShowRankingsTest, TabsInANameStayInsideItsCell) {
  s_.NumTables = 1;
  s_.TwoFields = true;
  s_.TableEWPair(1) = 1;
  // A tab inside a cell is expected to become a space in the grid.
  s_.NSPairName(1) = "Ann\tBo";
  s_.EWPercent(1) = 55;
  Show();
  EXPECT_EQ(grid_.Cell(0, 2), "Ann Bo");
  EXPECT_EQ(grid_.Cell(0, 8), "55");
}

// The default page, rendered by a real browser, for a two-field and a
// one-field session, on a wide screen and on a phone.
TEST_F(ShowRankingsTest, DefaultPageRendersInChromium) {
  // Skipped, not failed, on machines without this browser.
  if (!fs::exists("/usr/bin/chromium")) GTEST_SKIP() << "no /usr/bin/chromium";
  // Uses the template shipped in the source tree instead of the fixture's test template.
  fs::copy_file(fs::path(TALLIX_SOURCE_DIR) / "share" / "SPOOLTEMPL.HTM", templ_,
                fs::copy_options::overwrite_existing);
  s_.NumTables = 8;
  const char* ns_names[] = {"",
                            "Margaret Hollis & Peter Quint",
                            "<script>alert('x')</script> & Co",
                            "Aiko Tanaka & Lars Øberg",
                            "R. Delacroix & S. Whitfield-Brown",
                            "Joan Mbeki & Tom Abara",
                            "Ivy Chen & Oscar Lindqvist",
                            "Beatrix Oduya & Karl Benn",
                            "Nora Fitz & Hugh Lam"};
  const char* ew_names[] = {"",
                            "Greta Sørensen & Paul Ames",
                            "Dev Patel & Rosa Marín",
                            "Edith Crane & Walter Boyd",
                            "Lena Novak & Sam O'Connor",
                            "Yusuf Kaya & Irene Holt",
                            "Clara Voss & Ben Ortega",
                            "Hana Kim & Alan Price",
                            "Miriam Stone & Felix Grau"};
  // Pair 5's 100 and pair 8's 0 give the 100.00 and .00 strings checked in the rendered page.
  const float ns[] = {0, 58.33f, 63.89f, 47.5f, 52.08f, 100, 41.67f, 50, 0};
  const float ew[] = {0, 55.56f, 44.44f, 61.11f, 38.9f, 50, 49.31f, 62.5f, 0};
  for (int p = 1; p <= 8; ++p) {
    s_.NSPairName(p) = ns_names[p];
    s_.EWPairName(p) = ew_names[p];
    s_.NSPercent(p) = ns[p];
    s_.EWPercent(p) = ew[p];
    // Table 8 seats no east-west pair, so in two fields the right half has 7 rows, and 8 + 7 rows
    // are expected in all.
    s_.TableEWPair(p) = static_cast<uint8_t>(p == 8 ? 0 : p);
    // In one field the east-west pairs are numbered on from 9.
    s_.NSPairName(p + 8) = ew_names[p];
    s_.NSPercent(p + 8) = ew[p];
  }

  const fs::path profile = dir_ / "profile";
  fs::create_directories(profile);
  // The timeout and the disabled background features keep the browser from running longer than 90
  // seconds or reaching the network; the private profile keeps runs apart.
  const std::string chromium =
      "timeout 90 /usr/bin/chromium --headless --no-sandbox --disable-gpu --disable-quic "
      "--no-first-run --disable-background-networking --disable-component-update "
      "--disable-sync --user-data-dir=" +
      profile.string() + " ";
  const std::string url = "file://" + page_;
  struct Case {
    bool two_fields;
    std::vector<std::string> titles;
    std::size_t rows;
  };
  const Case cases[] = {
      {true, {"<caption>North-South</caption>", "<caption>East-West</caption>"}, 8 + 7},
      {false, {"<caption>Ranking</caption>", "<caption class=\"continued\">Ranking</caption>"}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.two_fields ? "two fields" : "one field");
    s_.TwoFields = c.two_fields;
    // The angle brackets in the title must reach the page escaped, as checked below.
    ShowRankings(s_, grid_, inet_, "Rankings:  Thursday Pairs <Club>; Round 3", templ_, page_);
    const fs::path dom = dir_ / "dom.html";
    ASSERT_EQ(std::system(
                  (chromium + "--dump-dom " + url + " >" + dom.string() + " 2>/dev/null").c_str()),
              0);
    const std::string text = Read(dom);
    EXPECT_NE(text.find("<title>Rankings:  Thursday Pairs &lt;Club&gt;; Round 3</title>"),
              std::string::npos);
    EXPECT_NE(text.find("&lt;script&gt;alert('x')&lt;/script&gt; &amp; Co"), std::string::npos);
    // Any unescaped script tag, from a name or anywhere else, would fail this check.
    EXPECT_EQ(text.find("<script"), std::string::npos);  // the name stayed text
    EXPECT_NE(text.find("Aiko Tanaka &amp; Lars Øberg"), std::string::npos);
    EXPECT_NE(text.find(">100.00<"), std::string::npos);
    EXPECT_NE(text.find(">.00<"), std::string::npos);
    // Each half under its own title, in the page's order.
    const std::size_t left = text.find(c.titles[0]), right = text.find(c.titles[1]);
    EXPECT_NE(left, std::string::npos) << text;
    EXPECT_NE(right, std::string::npos) << text;
    EXPECT_LT(left, right);
    // No template placeholder is left unfilled.
    EXPECT_EQ(text.find("{{"), std::string::npos);
    std::size_t rows = 0;
    // Each data row begins with "<tr><td", so counting that string counts the rows.
    for (std::size_t at = 0; (at = text.find("<tr><td", at)) != std::string::npos; ++at) ++rows;
    EXPECT_EQ(rows, c.rows);  // in two fields table 8 has no east-west pair

    for (const char* size : {"1280,900", "375,800"}) {
      const fs::path shot = fs::path(TALLIX_BINARY_DIR) /
                            (std::string("ranking_page_") + (c.two_fields ? "two_" : "one_") +
                             std::string(size).substr(0, std::string(size).find(',')) + ".png");
      fs::remove(shot);
      ASSERT_EQ(std::system((chromium + "--screenshot=" + shot.string() + " --window-size=" + size +
                             " " + url + " >/dev/null 2>&1")
                                .c_str()),
                0);
      // A file over 10000 bytes shows that something was drawn.
      EXPECT_GT(fs::file_size(shot), 10000u) << size;
    }
  }
}

}  // namespace
}  // namespace tallix
