/*
 * Tests that LiveJson turns a session into a JSON document with a title, round, final flag, and
 * per section the seating, boards, pair scorecards and rankings. The helpers build a two-table,
 * four-board session and record results with their details. Written then runs CalculateRankings
 * and FillRankingGrid before serialising, so matchpoints, percentages and rankings are in place
 * when LiveJson reads the state. The cases check that a board still due at some table reveals no
 * contract, score or matchpoints, and that a complete board shows its traveller. They also check
 * that a board withheld from one table completes without it, and that a bad name byte does not
 * throw.
 */
#include "ranking/live_json.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "core/log_writer.h"
#include "ranking/matchpoints.h"
#include "ranking/ranking_columns.h"
#include "ranking/show_rankings.h"

namespace tallix {
namespace {

using nlohmann::json;

// Discards every line CalculateRankings logs, so the tests look only at the JSON.
class NoLog : public LogWriter {
 public:
  void WriteLog(const std::string&) override {}
};

// Two tables, two rounds, boards 1-2 then 3-4; the east-west pairs move up.
std::unique_ptr<SessionState> TwoTables() {
  auto s = std::make_unique<SessionState>();
  s->NumTables = 2;
  s->NumBoards = 4;
  s->PlaysPerBoard = 2;
  // With two plays a board the top is 2, so on a complete board the better north-south score takes
  // 2 and the other takes 0.
  s->Top = 2;
  s->TwoFields = true;
  s->SessionTitle = "Club pairs";
  s->Movement = {{1, 1, 1, 1, 1, 2}, {1, 2, 2, 2, 3, 4}, {2, 1, 1, 2, 3, 4}, {2, 2, 2, 1, 1, 2}};
  // Pair t sits north-south and east-west at table t; these names are what the seating and
  // opponentNames fields must echo.
  for (int t = 1; t <= 2; ++t) {
    s->TableNSPair(t) = static_cast<uint8_t>(t);
    s->TableEWPair(t) = static_cast<uint8_t>(t);
    s->NSPairName(t) = "N" + std::to_string(t) + " - S" + std::to_string(t);
    s->EWPairName(t) = "E" + std::to_string(t) + " - W" + std::to_string(t);
  }
  return s;
}

// The detail tuple is round, contract, declarer, result and remarks, which reappear as the JSON
// traveller fields. RoundRead keeps the highest round recorded, so adding a round-1 result after a
// round-2 one does not lower it.
void Result(SessionState& s, int board, int table, int ns, int ew, int16_t score, int round,
            const std::string& contract) {
  s.ResultNSPair(board, table) = static_cast<uint8_t>(ns);
  s.ResultEWPair(board, table) = static_cast<uint8_t>(ew);
  s.ResultScore(board, table) = score;
  s.ResultDetails[{board, table}] = {static_cast<uint8_t>(round), contract, "N", "=", ""};
  s.RoundRead = std::max<uint8_t>(s.RoundRead, static_cast<uint8_t>(round));
}

// Rankings and the grid are filled first because LiveJson reports what they leave in the session;
// the timestamp is fixed so output does not vary.
json Written(SessionState& s) {
  NoLog log;
  CalculateRankings(s, log);
  Grid grid{RankingGridColumns()};
  FillRankingGrid(s, grid);
  return json::parse(LiveJson({{"A", "", &s}}, "2026-12-12T21:50:03"));
}

TEST(LiveJsonTest, BeforeTheFirstResultTheTitleAndRoundOneSeatingAreThere) {
  auto s = TwoTables();
  const json doc = json::parse(LiveJson({{"A", "", s.get()}}, "2026-12-12T21:50:03"));
  EXPECT_EQ(doc["version"], 1);
  EXPECT_EQ(doc["title"], "Club pairs");
  // No result has been recorded, so RoundRead is still 0.
  EXPECT_EQ(doc["round"], 0);
  EXPECT_FALSE(doc["final"]);
  EXPECT_TRUE(doc["held"].is_null());
  const json& a = doc["sections"][0];
  EXPECT_TRUE(a["waiting"]);
  EXPECT_EQ(
      a["seated"][1],
      json({{"table", 2}, {"ns", 2}, {"ew", 2}, {"nsNames", "N2 - S2"}, {"ewNames", "E2 - W2"}}));
  EXPECT_TRUE(a["rankings"].empty());
}

// Round 1 played at both tables: boards 1-2 and 3-4 each still have a
// table to go, so nobody's contract, result or score is in the file.
TEST(LiveJsonTest, NothingOfABoardStillToBePlayedLeaksIntoTheFile) {
  auto s = TwoTables();
  // Each board needs PlaysPerBoard = 2 results and has one, so every board stays incomplete.
  for (int b : {1, 2}) Result(*s, b, 1, 1, 1, 420, 1, "4 S");
  for (int b : {3, 4}) Result(*s, b, 2, 2, 2, -50, 1, "3 NT");
  const json doc = Written(*s);
  const std::string text = doc.dump();
  EXPECT_EQ(text.find("4 S"), std::string::npos);
  EXPECT_EQ(text.find("3 NT"), std::string::npos);
  // Searching the whole dumped text also catches the score leaking through any other field.
  EXPECT_EQ(text.find("420"), std::string::npos);
  const json& a = doc["sections"][0];
  for (const json& board : a["boards"]) {
    EXPECT_FALSE(board["complete"]);
    EXPECT_EQ(board["played"], 1);
    EXPECT_EQ(board["tables"], 2);
    EXPECT_FALSE(board.contains("results"));
  }
  const json& row = a["pairs"][0]["scorecard"][0];
  EXPECT_EQ(row["board"], 1);
  EXPECT_EQ(row["opponents"], 1);
  EXPECT_FALSE(row["complete"]);
  for (const char* hidden : {"contract", "declarer", "result", "score", "matchpoints"}) {
    EXPECT_FALSE(row.contains(hidden)) << hidden;
  }
  // The rankings are shown as on the page.
  EXPECT_EQ(a["rankings"][0]["field"], "NS");
  EXPECT_EQ(a["rankings"][1]["field"], "EW");
}

TEST(LiveJsonTest, ACompleteBoardShowsItsTravellerAndBothScorecards) {
  auto s = TwoTables();
  Result(*s, 1, 1, 1, 1, 420, 1, "4 S");
  // 450 beats 420, so north-south pair 2 gets the top of 2 and east-west pair 1 gets 0 at table 2.
  Result(*s, 1, 2, 2, 1, 450, 2, "4 S");
  const json doc = Written(*s);
  const json& board = doc["sections"][0]["boards"][0];
  ASSERT_TRUE(board["complete"]);
  ASSERT_EQ(board["results"].size(), 2u);
  EXPECT_EQ(board["results"][1], json({{"table", 2},
                                       {"round", 2},
                                       {"ns", 2},
                                       {"ew", 1},
                                       {"contract", "4 S"},
                                       {"declarer", "N"},
                                       {"result", "="},
                                       {"remarks", ""},
                                       {"score", 450},
                                       {"nsMatchpoints", 2.0},
                                       {"ewMatchpoints", 0.0}}));
  // East-west pair 1 played board 1 in both rounds; its side's score is negated.
  const json& ew1 = doc["sections"][0]["pairs"][2];
  ASSERT_EQ(ew1["direction"], "EW");
  ASSERT_EQ(ew1["pair"], 1);
  const json& first = ew1["scorecard"][0];
  // In round 1, north-south pair 1 scored 420. East-west sees -420 and takes 2 matchpoints, as 420
  // lost to 450. With 0 from round 2, that is 2 of a possible 4, which gives 50 percent.
  EXPECT_EQ(first["score"], -420);
  EXPECT_EQ(first["matchpoints"], 2.0);
  EXPECT_EQ(first["opponentNames"], "N1 - S1");
  EXPECT_EQ(ew1["percent"], 50.0);
}

// A board the director told one table not to play is complete once the
// others have played it; with every other board done the session is final.
TEST(LiveJsonTest, ABoardNotPlayedAtOneTableIsCompleteWithoutIt) {
  auto s = TwoTables();
  Result(*s, 1, 1, 1, 1, 420, 1, "4 S");
  // The entry is a (board, table) pair: board 1 is not to be played at table 2.
  s->NotPlayed.insert({1, 2});
  json board = Written(*s)["sections"][0]["boards"][0];
  EXPECT_TRUE(board["complete"]);
  EXPECT_EQ(board["played"], 1);
  EXPECT_EQ(board["notPlayed"], 1);
  EXPECT_EQ(board["results"].size(), 1u);

  Result(*s, 2, 1, 1, 1, 420, 1, "4 S");
  Result(*s, 2, 2, 2, 1, 450, 2, "4 S");
  for (int b : {3, 4}) {
    Result(*s, b, 2, 2, 2, -50, 1, "3 NT");
    Result(*s, b, 1, 1, 2, -50, 2, "3 NT");
  }
  const json doc = Written(*s);
  // Every board now has its full count of results or a not-played entry.
  EXPECT_TRUE(doc["final"]);
  // East-west pair 1 met board 1 at table 2: its row says so and shows no result.
  const json& row = doc["sections"][0]["pairs"][2]["scorecard"][2];
  ASSERT_EQ(row["board"], 1);
  EXPECT_TRUE(row["notPlayed"]);
  EXPECT_FALSE(row["played"]);
  EXPECT_FALSE(row.contains("contract"));
}

TEST(LiveJsonTest, InvalidUtf8InANameIsReplacedNotThrown) {
  auto s = TwoTables();
  // The byte 0xff cannot start a UTF-8 sequence, so the encoder must replace it rather than throw.
  s->NSPairName(1) = "Ann \xff - Bob";
  EXPECT_NO_THROW(json::parse(LiveJson({{"A", "", s.get()}}, "x")));
}

}  // namespace
}  // namespace tallix
