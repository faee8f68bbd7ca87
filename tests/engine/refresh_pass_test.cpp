/*
 * Tests for one refresh pass, GetBWSData, run against in-memory fakes for the database, form,
 * grid, transfer, log and clock. The fixture builds a two-table, two-board session with an
 * ReceivedData and a PlayerNumbers table, copies the page template into a temporary folder and
 * fixes the clock at the round start. Each test adds rows, calls Pass one or more times and checks
 * the caption, grid, clock bar, font, written files, uploads and log lines. The tests also cover
 * what a pass keeps from the last good pass when a row, the page, the live file or the whole
 * database fails.
 */
#include "engine/refresh_pass.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/structure_loading.h"
#include "fakes/manual_clock.h"
#include "fakes/memory_database.h"
#include "fakes/memory_form.h"
#include "fakes/memory_log.h"
#include "fakes/memory_transfer.h"
#include "ranking/ranking_columns.h"
#include "ranking/show_rankings.h"
#include "session/session_state.h"
#include "support/temp_folder.h"

namespace tallix {
namespace {

namespace fs = std::filesystem;

class RefreshPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The template is copied into the test's own folder so that a test can delete it to make page
    // writing fail without touching the shared copy.
    fs::copy_file(fs::path(TALLIX_SOURCE_DIR) / "share" / "SPOOLTEMPL.HTM", dir / "SPOOLTEMPL.HTM");
    db = std::make_shared<jet::MemoryDatabase>();
    db->AddTable("PlayerNumbers", {"Table", "Direction", "Name", "TimeLog"});
    db->AddTable("ReceivedData", {"Board", "Table", "Round", "PairNS", "PairEW", "NS/EW",
                                  "Contract", "Result", "Remarks", "Erased"});
    s.BWSDatabase = db;
    s.NamesQuery = kNamesQuery;
    s.NumTables = 2;
    s.NumBoards = 2;
    s.PlaysPerBoard = 2;
    s.Top = 2;
    s.TwoFields = true;
    s.NSPairCount = 2;
    // Each line uses the comma operator to seat one pair on each side of a table: table 1 holds
    // pair 1 both ways, and table 2 holds pair 2.
    s.TableNSPair(1) = 1, s.TableEWPair(1) = 1;
    s.TableNSPair(2) = 2, s.TableEWPair(2) = 2;
    s.SessionTitle = "Friday Pairs ";
    s.RoundSeconds = 900;
    s.LogEnabled = true;
    // The round start and the clock begin equal, so a pass with no clock advance sees the full 900
    // seconds left.
    s.RoundStart = start;
    clock.Set(start);
    ctx.template_host_path = (dir / "SPOOLTEMPL.HTM").string();
    ctx.page_host_path = (dir / "RankingTable.htm").string();
    form.SetCaption("Tallix");
    grid.SetHeight(720);
  }

  void AddResult(int board, int table, int round, const char* contract, const char* result) {
    // NS and EW pair numbers are both taken from the table number, which matches the seating set
    // up above; remarks are Null and the row is not erased.
    db->AddRow("ReceivedData",
               {board, table, round, table, table, "N", contract, result, Value(), false});
  }
  void Pass() { GetBWSData(ctx); }

  tallix::testing::TempFolder temp{"tallix_pass"};
  const fs::path dir = temp.Path();
  DateTime start = MakeDateTime(2026, 12, 11, 19, 30, 0);
  std::shared_ptr<jet::MemoryDatabase> db;
  SessionState s;
  MemoryForm form;
  Grid grid{RankingGridColumns()};
  PictureBox remain;
  Timer timer;
  MemoryTransfer inet;
  MemoryLog log;
  ManualClock clock;
  // The trailing fields are left at their defaults; the template and page paths are filled in by
  // SetUp.
  RefreshContext ctx{s, form, grid, remain, timer, inet, log, clock, {}, {}, {}};
};

TEST_F(RefreshPassTest, EmptyResultsUpdateNamesOnlyAndRearmTheTimer) {
  db->AddRow("PlayerNumbers", {1, "N", "Ann Smith", start});
  // A leftover row checks that a pass with no results leaves the grid alone instead of clearing
  // it.
  grid.AddItem("stale\trow");
  Pass();
  EXPECT_EQ(s.NorthName(1), "Ann Smith");
  EXPECT_EQ(form.Caption(), "Tallix");
  EXPECT_EQ(grid.Rows(), 1);
  EXPECT_TRUE(inet.puts.empty());
  EXPECT_TRUE(timer.Enabled());
  // With no results, the test still expects the timer to be armed again with an interval of 10000.
  EXPECT_EQ(timer.Interval(), 10000);
}

TEST_F(RefreshPassTest, AFullPassSetsCaptionClockGridPageUploadAndFontOnce) {
  AddResult(1, 1, 1, "4 H", "=");
  AddResult(1, 2, 7, "4 H", "-1");
  // Advancing the clock by 450 of the 900 round seconds gives the clock-bar numbers checked below:
  // height 720 * 450 / 900 = 360, and top 720 - 360 = 360.
  clock.Advance(450);
  Pass();
  // The caption takes round 7 from the second result row.
  EXPECT_EQ(form.Caption(), "Rankings:  Friday Pairs ; Round 7");
  ASSERT_EQ(grid.Rows(), 2);
  EXPECT_EQ(grid.Cell(0, 1), "1");
  EXPECT_EQ(grid.Cell(0, 3), "100");
  EXPECT_EQ(inet.puts,
            (std::vector<MemoryTransfer::Upload>{{ctx.page_host_path, "www/RankingTable.htm"}}));
  EXPECT_TRUE(fs::exists(dir / "RankingTable.htm"));
  EXPECT_EQ(s.SecondsRemaining, 450);
  EXPECT_EQ(remain.Height(), 360);
  EXPECT_EQ(remain.Top(), 360);
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Remaining:450, Height:360, Top:360"),
            log.lines.end());
  EXPECT_EQ(grid.Font().Size, 18);
  EXPECT_EQ(grid.RowHeight(), 575);
  EXPECT_TRUE(s.FontSized);
  // Shrinking the font by hand and passing again shows that FontSized stops a second pass from
  // choosing the font again.
  grid.SetFontSize(9);
  Pass();  // the font is chosen once per run
  EXPECT_EQ(grid.Font().Size, 9);
  EXPECT_EQ(inet.puts.size(), 2u);  // nothing changed, uploaded again
  EXPECT_TRUE(timer.Enabled());
}

// The screen follows the grid's notices: one per pass with the new rows, never
// the emptied grid in between; emptied for good only when nothing refills it.
TEST_F(RefreshPassTest, TheGridIsShownRefilledAndNeverBareBetween) {
  AddResult(1, 1, 1, "4 S", "=");
  AddResult(1, 2, 1, "3 NT", "=");
  Pass();
  std::vector<int> shown;
  // The handler is attached only after the first pass, so it records only what later passes
  // announce.
  grid.Changed = [&] { shown.push_back(grid.Rows()); };
  Pass();
  // A single notice with two rows shows that the clearing and refilling inside the pass are not
  // announced on their own.
  EXPECT_EQ(shown, std::vector<int>{2});
  s.NSPairCount = 0;
  shown.clear();
  Pass();
  // With no NS pairs the grid is emptied, and that empty state is the one notice given.
  EXPECT_EQ(shown, std::vector<int>{0});
  EXPECT_TRUE(grid.Redraw());
}

TEST_F(RefreshPassTest, APageThatCannotBeWrittenLeavesTheScreenToGoOn) {
  AddResult(1, 1, 1, "4 H", "=");
  fs::remove(ctx.template_host_path);
  Pass();
  // The second failing pass checks that the failure is logged once, not once per pass.
  Pass();
  // The grid, the clock and the font as when the page is written.
  EXPECT_EQ(grid.Rows(), 2);
  EXPECT_EQ(grid.Font().Size, 18);
  EXPECT_EQ(grid.RowHeight(), 575);
  EXPECT_TRUE(s.FontSized);
  EXPECT_TRUE(timer.Enabled());
  EXPECT_FALSE(ctx.page_written);
  EXPECT_TRUE(inet.puts.empty());  // no stale page goes out
  // The expected text joins the error number and message from the failed template read with the
  // template path.
  const std::string failure = "Page failed: Error 53: File not found: " + ctx.template_host_path;
  EXPECT_EQ(ctx.page_failure, failure);
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), failure), 1);  // once per streak

  // Restoring the template ends the failure streak, so the next pass writes and uploads the page
  // again.
  fs::copy_file(fs::path(TALLIX_SOURCE_DIR) / "share" / "SPOOLTEMPL.HTM", ctx.template_host_path);
  Pass();
  EXPECT_TRUE(ctx.page_written);
  EXPECT_EQ(inet.puts.size(), 1u);
  fs::remove(ctx.template_host_path);
  Pass();  // a new streak is told again
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), failure), 2);
}

TEST_F(RefreshPassTest, ClockBarColourAndSize) {
  AddResult(1, 1, 1, "4 H", "=");
  struct Case {
    int left;
    Colour colour;
  } cases[] = {{845, RGB(0, 0, 128)},   {240, RGB(0, 0, 128)}, {239, RGB(255, 128, 0)},
               {120, RGB(255, 128, 0)}, {119, RGB(255, 0, 0)}, {0, RGB(255, 0, 0)}};
  for (const auto& c : cases) {
    clock.Set(AddSeconds(start, 900 - c.left));
    Pass();
    EXPECT_EQ(s.SecondsRemaining, c.left);
    EXPECT_EQ(remain.BackColor(), c.colour) << c.left;
    // The bar shrinks with the time left: 240 seconds left gives 720 * 240 / 900 = 192, and its
    // bottom stays at 720.
    EXPECT_FLOAT_EQ(remain.Height(), static_cast<float>(720.0 * c.left / 900));
    EXPECT_FLOAT_EQ(remain.Top() + remain.Height(), 720);
  }
  EXPECT_EQ(s.RoundStart, start);               // a round ending exactly now has not ended
  // 2800 seconds after the start, three whole rounds of 900 seconds would end at 2700. The test
  // expects RoundStart to move to start + 2700, which leaves 900 - 100 = 800 seconds.
  clock.Set(AddSeconds(start, 3 * 900 + 100));  // idle past three round ends
  Pass();
  EXPECT_NEAR(s.RoundStart.days, AddSeconds(start, 3 * 900).days, 1e-9);
  EXPECT_EQ(s.SecondsRemaining, 800);
}

TEST_F(RefreshPassTest, NoClockWhenSwitchedOffAndNoGridWithoutNorthSouthPairs) {
  AddResult(1, 1, 1, "4 H", "=");
  s.RoundSeconds = 0;
  Pass();
  EXPECT_EQ(grid.Rows(), 2);
  // The rfind call with position 0 tests for a prefix; no log line may start with "Remaining:"
  // while RoundSeconds is 0.
  for (const auto& line : log.lines) EXPECT_NE(line.rfind("Remaining:", 0), 0u) << line;
  s.NSPairCount = 0;
  // FontSized is cleared to show that a pass with no NS pairs does not size the font, because the
  // assertion below expects it to stay false.
  s.FontSized = false;
  Pass();
  EXPECT_EQ(form.Caption(), "Rankings:  Friday Pairs ; Round 1");
  EXPECT_EQ(grid.Rows(), 0);
  // Only the first pass uploaded; the pass with no NS pairs still sets the caption but sends no
  // page.
  EXPECT_EQ(inet.puts.size(), 1u);
  EXPECT_FALSE(s.FontSized);
}

TEST_F(RefreshPassTest, FontTableByNumberOfTables) {
  AddResult(1, 1, 1, "4 H", "=");
  // The grid's own font and row height are captured before any pass, because at 28 tables the
  // expected result is that they stay unchanged.
  const float design_size = grid.Font().Size;
  const double design_rows = grid.RowHeight();
  struct Case {
    int tables;
    float points;
    double rows;
  } cases[] = {{19, 18, 575},
               {20, 18, 550},
               {23, 18, 480},
               {24, 16, 455},
               {25, 15, 430},
               {27, 14, 405},
               {28, design_size, design_rows}};
  for (const auto& c : cases) {
    // A new grid and a cleared FontSized in each case stop the sizing from the previous case from
    // carrying over.
    Grid fresh{RankingGridColumns()};
    s.NumTables = c.tables;
    s.FontSized = false;
    // The context reuses the fixture's template and page paths but points at the new grid.
    RefreshContext run{
        s, form, fresh, remain, timer, inet, log, clock, ctx.template_host_path, ctx.page_host_path,
        {}};
    GetBWSData(run);
    EXPECT_EQ(fresh.Font().Size, c.points) << c.tables;
    EXPECT_EQ(fresh.RowHeight(), c.rows) << c.tables;
    EXPECT_TRUE(s.FontSized);
  }
}

TEST_F(RefreshPassTest, ABadRowIsLoggedOnceWhileItStaysBadAndThePassGoesOn) {
  const auto count = [&](const std::string& line) {
    return std::count(log.lines.begin(), log.lines.end(), line);
  };
  // The session has 2 boards and 2 tables, so board 50 here and table 61 below give out-of-range
  // errors; each bad row is logged and skipped.
  const std::string bad_result =
      "Result left out: table 1, ID ?, board 50, round 1: Board 50: Error 9: Subscript out of "
      "range";
  const std::string bad_name =
      "Name left out: table 61, seat \"N\": Table 61: Error 9: Subscript out of range";
  AddResult(1, 1, 1, "4 H", "=");
  AddResult(50, 1, 1, "4 H", "=");
  db->AddRow("PlayerNumbers", {61, "N", "Lost", start});
  Pass();
  EXPECT_EQ(grid.Rows(), 2);
  // This good row is added after the bad rows were first seen. The pass that follows must still
  // count it and log neither bad row a second time.
  AddResult(1, 2, 2, "4 H", "-1");  // a good row after the bad one still counts
  Pass();
  EXPECT_EQ(form.Caption(), "Rankings:  Friday Pairs ; Round 2");
  EXPECT_EQ(grid.Cell(0, 3), "100");
  EXPECT_EQ(count(bad_result), 1);
  EXPECT_EQ(count(bad_name), 1);
  EXPECT_TRUE(timer.Enabled());

  // Corrected, then bad again: logged again.
  db->ClearRows("ReceivedData");
  AddResult(1, 1, 1, "4 H", "=");
  Pass();
  AddResult(50, 1, 1, "4 H", "=");
  Pass();
  EXPECT_EQ(count(bad_result), 2);
}

// A table whose every row is left out (a damaged definition reads every
// contract as Null) must not publish a page of noughts over the good one.
TEST_F(RefreshPassTest, APassThatLeftOutEveryResultKeepsTheLastGoodPage) {
  AddResult(1, 1, 1, "4 H", "=");
  AddResult(1, 2, 1, "4 H", "-1");
  Pass();
  const std::string good = form.Caption();
  const std::string page = [&] {
    std::ifstream in(dir / "RankingTable.htm", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  db->ClearRows("ReceivedData");
  for (int table : {1, 2})
    db->AddRow("ReceivedData", {1, table, 1, table, table, "N", Value(), "=", Value(), false});
  Pass();
  // Two failing passes check that the "Page not written" line is logged only once.
  Pass();
  EXPECT_FALSE(ctx.page_written);
  const std::string why =
      "every one of the 2 rows of ReceivedData was left out; the last good "
      "page stays";
  EXPECT_EQ(ctx.page_failure, why);
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "Page not written: " + why), 1);
  EXPECT_EQ(inet.puts.size(), 1u);  // only the good page went out
  std::ifstream in(dir / "RankingTable.htm", std::ios::binary);
  // The page file on disk must match, byte for byte, the page written by the last good pass.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), page);
  EXPECT_EQ(form.Caption(), good);
  EXPECT_EQ(grid.Cell(0, 3), "100");
  EXPECT_EQ(s.ResultScore(1, 1), 420);  // the last good read stays for the appendix
  EXPECT_TRUE(timer.Enabled());

  AddResult(2, 1, 1, "3 N", "=");  // one good row: the page follows again
  Pass();
  EXPECT_TRUE(ctx.page_written);
  EXPECT_EQ(inet.puts.size(), 2u);
}

TEST_F(RefreshPassTest, TheCaptionShowsTheHighestRoundRead) {
  AddResult(1, 1, 5, "4 H", "=");
  AddResult(1, 2, 2, "4 H", "-1");  // a late correction of round 2
  Pass();
  // The caption shows round 5, the highest round read, even though a later row is from round 2.
  EXPECT_EQ(form.Caption(), "Rankings:  Friday Pairs ; Round 5");
}

TEST_F(RefreshPassTest, AFailedPassRearmsTheTimerAndLogsEachNewErrorOnce) {
  AddResult(1, 1, 1, "4 H", "=");
  Pass();
  // A copy of the pointer keeps the good database alive so it can be put back after the failing
  // passes.
  auto intact = db;
  // An empty database has no tables, so opening ReceivedData fails and the pass fails as a whole.
  s.BWSDatabase = std::make_shared<jet::MemoryDatabase>();  // no tables at all
  Pass();
  Pass();
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                          [](const std::string& l) { return l.rfind("Refresh failed: ", 0) == 0; }),
            1);
  EXPECT_EQ(grid.Rows(), 2);  // the display keeps the last complete pass
  EXPECT_EQ(s.ResultScore(1, 1), 420);
  s.BWSDatabase = intact;
  Pass();
  // After the database is restored the pass reads the same two rows again.
  EXPECT_EQ(grid.Rows(), 2);
}

// ranking.json goes beside the page and up after it, only when what it
// says changed; before the first result it already names the seated pairs.
TEST_F(RefreshPassTest, TheLiveDataIsWrittenAndSentOnlyWhenItChanged) {
  // Setting a live path turns on writing and uploading ranking.json next to the page.
  ctx.live_host_path = (dir / "ranking.json").string();
  s.Movement = {{1, 1, 1, 1, 1, 2}, {1, 2, 2, 2, 1, 2}};
  db->AddRow("PlayerNumbers", {1, "N", "Ann Smith", start});
  Pass();
  const std::string live = ctx.live_host_path;
  const MemoryTransfer::Upload json{live, "www/ranking.json"};
  // Before any result, the first pass sends only the live file, and that file already lists a
  // seated player.
  EXPECT_EQ(inet.puts, std::vector<MemoryTransfer::Upload>{json});
  const auto read = [&] {
    std::ifstream in(live);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_NE(read().find("\"waiting\":true"), std::string::npos);
  EXPECT_NE(read().find("Ann Smith"), std::string::npos);
  clock.Advance(10);
  Pass();  // nothing new: neither written nor sent
  EXPECT_EQ(inet.puts.size(), 1u);

  AddResult(1, 1, 1, "4 H", "=");
  Pass();
  const MemoryTransfer::Upload page{ctx.page_host_path, "www/RankingTable.htm"};
  // The uploads in order: the live file from the first pass, nothing from the idle pass, then the
  // page and the live file again once a result arrives.
  EXPECT_EQ(inet.puts, (std::vector<MemoryTransfer::Upload>{json, page, json}));
  EXPECT_NE(read().find("\"round\":1"), std::string::npos);
  const DateParts d = SplitDateTime(clock.Now());
  char when[32];
  std::snprintf(when, sizeof when, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                d.minute, d.second);
  // The file ends with a "written" stamp built from the clock's current time in the format
  // year-month-dayThour:minute:second.
  EXPECT_TRUE(read().ends_with(",\"written\":\"" + std::string(when) + "\"}")) << read();
  EXPECT_EQ(read().find("4 H"), std::string::npos);  // table 2 has still to play board 1
  // No ".tmp" file is left next to ranking.json once it has been written.
  EXPECT_FALSE(fs::exists(live + ".tmp"));
}

TEST_F(RefreshPassTest, ALiveFileThatCannotBeWrittenIsLoggedOnceAndThePageGoesOn) {
  // The folder "missing" is never created, so every write of the live file fails.
  ctx.live_host_path = (dir / "missing" / "ranking.json").string();
  AddResult(1, 1, 1, "4 H", "=");
  Pass();
  clock.Advance(10);
  AddResult(2, 1, 1, "3 NT", "=");
  // The second pass has a new result, so it tries to write the live file again; the failure is
  // still logged only once.
  Pass();
  EXPECT_TRUE(ctx.page_written);
  EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                          [](const std::string& l) { return l.rfind("Live page failed", 0) == 0; }),
            1);
}

// Two rounds, each table meeting the other's board, round 1's result of
// table 2 never sent: the held ranking is the one of round 1 alone, pair 2
// with no percentage carried over from the full ranking, and the default
// page says the standings are held.
TEST_F(RefreshPassTest, TheLastRoundHeldShowsTheRankingOfTheRoundsBefore) {
  s.Movement = {{1, 1, 1, 1, 1, 1}, {1, 2, 2, 2, 2, 2}, {2, 1, 1, 1, 2, 2}, {2, 2, 2, 2, 1, 1}};
  // The test expects this reveal setting to hold the standings after round 1 once round 2 results
  // come in.
  ctx.reveal = {0, 1};
  const auto shown = [&] {
    std::vector<std::string> cells;
    for (int r = 0; r < grid.Rows(); ++r)
      for (int c = 0; c < grid.ColumnCount(); ++c) cells.push_back(grid.DisplayText(r, c));
    return cells;
  };
  const auto page = [&] {
    std::ifstream in(dir / "RankingTable.htm", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  AddResult(1, 1, 1, "4 H", "=");
  Pass();
  EXPECT_EQ(form.Caption(), "Rankings:  Friday Pairs ; Round 1");
  const std::vector<std::string> after_one = shown();
  EXPECT_EQ(page().find("held"), std::string::npos);

  AddResult(2, 1, 2, "3 NT", "+1");
  AddResult(1, 2, 2, "4 H", "-1");
  Pass();
  EXPECT_EQ(form.Caption(), "Rankings:  Friday Pairs ; Round 2; standings held after round 1");
  // The grid after round 2 matches, cell by cell, what it showed after round 1.
  EXPECT_EQ(shown(), after_one);
  EXPECT_EQ(s.EWPercent(2), 100);  // the full ranking, the appendix's, goes on
  EXPECT_NE(page().find("<p class=\"held\">Standings held after round 1</p>"), std::string::npos);
}

}  // namespace
}  // namespace tallix
