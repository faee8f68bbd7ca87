/*
 * Checks how LoadSessionStructure opens the database at s.BWSPath through an in-memory engine and
 * fills the session from its Section and RoundData tables. It sets the table count, title, board
 * count, plays per board, top, whether the session has two fields, and each table's round-1
 * seating. The fixture registers the database under kPath and gives Section one row of 12 tables.
 * It also defines RoundData with no rows, which each test fills through Add or AddMitchell.
 * Failures show up as RunTimeError numbers, and ErrorOfLoad turns them into 0 when the load
 * succeeds.
 */
#include "app/structure_loading.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/run_time_error.h"
#include "fakes/manual_clock.h"
#include "fakes/memory_database.h"

namespace tallix {
namespace {

using jet::MemoryDatabase;

constexpr const char* kPath = "C:\\BridgeData\\Club.bws";

// The RoundData values after Section. Value lets any of them be Null.
struct Row {
  Value table, round, ns, ew, low, high;
};

class StructureLoading : public ::testing::Test {
 public:
  StructureLoading() {
    engine.Add(kPath, db);
    s.BWSPath = kPath;
    SetSection(12, "Tuesday Pairs Session 3");
    db->AddTable("RoundData",
                 {"Section", "Table", "Round", "NSPair", "EWPair", "LowBoard", "HighBoard"});
  }
  // The tests rely on each call defining Section afresh, so only the latest call's row is loaded.
  void SetSection(Value tables, Value description) {
    db->AddTable("Section", {"ID", "Tables", "Description"});
    db->AddRow("Section", {1, tables, description});
  }
  // Every row belongs to section 1.
  void Add(const Row& r) {
    db->AddRow("RoundData", {1, r.table, r.round, r.ns, r.ew, r.low, r.high});
  }
  // Twelve tables, twelve rounds: NS pairs stay, EW pairs and board sets move
  // up one table each round, so every board set is played once at each table.
  void AddMitchell() {
    for (int round = 1; round <= 12; ++round) {
      for (int table = 1; table <= 12; ++table) {
        // Worked example: in round 2 at table 12, step = (11 + 1) % 12 = 0, so EW pair 1 plays
        // boards 1–2. In round 1, table t gets EW pair t and boards 2t−1 and 2t.
        const int step = (table - 1 + round - 1) % 12;
        Add({table, round, table, step + 1, step * 2 + 1, step * 2 + 2});
      }
    }
  }
  void Load() { LoadSessionStructure(s, engine, clock); }
  int ErrorOfLoad() {
    try {
      Load();
    } catch (const RunTimeError& e) {
      return e.Number;
    }
    return 0;
  }

  std::shared_ptr<MemoryDatabase> db = std::make_shared<MemoryDatabase>();
  jet::MemoryEngine engine;
  ManualClock clock{MakeDateTime(2026, 3, 5, 19, 30, 0)};
  SessionState s;
};

TEST_F(StructureLoading, MitchellMovement) {
  AddMitchell();
  Load();
  EXPECT_EQ(s.NamesQuery, kNamesQuery);
  // The highest HighBoard gives 24 boards, and each set is played 12 times. The expected Top of 22
  // fits 2 × (12 − 1), as do the Howell case's 4 and the overflow limits below.
  EXPECT_EQ(s.RoundSeconds, 900);
  EXPECT_EQ(s.RoundStart, clock.Now());
  EXPECT_TRUE(s.LogEnabled);
  EXPECT_NE(s.BWSDatabase, nullptr);
  EXPECT_EQ(s.NumTables, 12);
  EXPECT_EQ(s.SessionTitle, "Tuesday Pairs ");
  EXPECT_EQ(s.NumBoards, 24);
  EXPECT_EQ(s.PlaysPerBoard, 12);
  EXPECT_EQ(s.Top, 22);
  EXPECT_TRUE(s.TwoFields);
  EXPECT_EQ(s.NSPairCount, 12);
  for (int t = 1; t <= 12; ++t) {
    EXPECT_EQ(s.TableNSPair(t), t);
    EXPECT_EQ(s.TableEWPair(t), t);
  }
  // Tables past the loaded ones read as 0.
  EXPECT_EQ(s.TableNSPair(13), 0);
}

TEST_F(StructureLoading, TitleIsCutBeforeTheFirstSession) {
  AddMitchell();
  struct Case {
    Value description;
    std::string title;
  } cases[] = {
      {"Tuesday Pairs Session 3", "Tuesday Pairs "},
      {"Session 3 of Session 4", ""},
      {"Club session 3", "Club session 3"},
      {"", ""},
      {Value::Null(), ""},
      {42, "42"},
  };
  // The title is cut before "Session" and that match is case-sensitive, so "session" stays. A Null
  // or empty description gives "", and a number comes out as its digits.
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.description));
    s.SessionTitle.clear();
    SetSection(12, c.description);
    Load();
    EXPECT_EQ(s.SessionTitle, c.title);
  }
  // A Section without a Description column also gives an empty title.
  db->AddTable("Section", {"Tables"});  // no Description at all
  db->AddRow("Section", {12});
  s.SessionTitle.clear();
  Load();
  EXPECT_EQ(s.SessionTitle, "");
}

TEST_F(StructureLoading, OneFieldWhenANorthSouthNumberPassesTheTables) {
  AddMitchell();
  // An NS pair of 13 exceeds the 12 tables and makes the session one field. This holds from any
  // round.
  Add({5, 7, 13, 1, 3, 4});  // a later round's row, not even round 1
  Load();
  EXPECT_FALSE(s.TwoFields);
}

TEST_F(StructureLoading, SitOutsLaterTablesRepeatsAndNullFields) {
  SetSection(4, "Howell");
  const Value null;
  const std::vector<Row> rows = {
      {1, 1, 1, 2, 1, 2},          {2, 1, 3, 0, 1, 2},  // sit-out: seated, not a play of the boards
      {3, 1, 0, 4, 1, 2},                               // empty NS seat: seated, not counted
      {1, 1, 4, 3, 3, 4},                               // the same table again: this one stands
      {4, 2, 2, 1, 1, 2},                               // table 4 only in round 2
      {9, null, 3, 3, 1, 30},                           // Null round: a play, no seating
      {null, 2, null, 4, 1, null},                      // Null NS pair and HighBoard: adds nothing
      {2, 3, 2, 4, null, 6},                            // Null LowBoard: not a play
  };
  for (const Row& r : rows) Add(r);
  // NumBoards comes from the Null-round row's HighBoard of 30. Of the rows from board 1, only the
  // first row, table 4's round-2 row and the Null-round row count as plays, which gives 3 plays
  // and Top 4.
  Load();
  EXPECT_EQ(s.NumBoards, 30);
  EXPECT_EQ(s.PlaysPerBoard, 3);
  EXPECT_EQ(s.Top, 4);
  const int seating[5][2] = {{0, 0}, {4, 3}, {3, 0}, {0, 4}, {0, 0}};
  for (int t = 1; t <= 4; ++t) {
    EXPECT_EQ(s.TableNSPair(t), seating[t][0]) << t;
    EXPECT_EQ(s.TableEWPair(t), seating[t][1]) << t;
  }
  EXPECT_EQ(s.NSPairCount, 3);  // both rows of table 1, and table 2
  EXPECT_TRUE(s.TwoFields);

  // A round-1 row with an empty seat number cannot be seated.
  s = SessionState{};
  s.BWSPath = kPath;
  Add({4, 1, null, 2, 1, 2});
  EXPECT_EQ(ErrorOfLoad(), err::kInvalidNull);
}

TEST_F(StructureLoading, Failures) {
  // Builds a change that adds n copies of one row.
  const auto rows = [](int n, Row r) {
    return [n, r](StructureLoading& f) {
      for (int i = 0; i < n; ++i) f.Add(r);
    };
  };
  struct Case {
    const char* name;
    std::function<void(StructureLoading&)> change;
    int error;
  } cases[] = {
      {"no path (dialog cancelled)", [](StructureLoading& f) { f.s.BWSPath.clear(); },
       err::kCannotOpenFile},
      {"no Section",
       [](StructureLoading& f) {
         // A fresh database with no tables replaces the fixture's one under kPath.
         f.db = std::make_shared<MemoryDatabase>();
         f.engine.Add(kPath, f.db);
       },
       err::kNoSuchTable},
      {"no RoundData",
       [](StructureLoading& f) {
         f.db = std::make_shared<MemoryDatabase>();
         f.engine.Add(kPath, f.db);
         f.SetSection(12, "x");
       },
       err::kNoSuchTable},
      {"empty Section",
       [](StructureLoading& f) {
         // Redefines Section with the same columns but no row.
         f.db->AddTable("Section", {"Tables", "Description"});
       },
       err::kNoCurrentRecord},
      {"empty RoundData", [](StructureLoading&) {}, err::kNoCurrentRecord},
      {"Section without Tables",
       [](StructureLoading& f) {
         f.db->AddTable("Section", {"Description"});
         f.db->AddRow("Section", {"x"});
       },
       err::kNoSuchField},
      {"RoundData without EWPair",
       [](StructureLoading& f) {
         f.db->AddTable("RoundData", {"Table", "Round", "NSPair", "LowBoard", "HighBoard"});
         f.db->AddRow("RoundData", {1, 2, 1, 1, 2});
       },
       err::kNoSuchField},
      {"Tables over 255", [](StructureLoading& f) { f.SetSection(256, "x"); }, err::kOverflow},
      {"Tables empty", [](StructureLoading& f) { f.SetSection(Value(), "x"); }, err::kInvalidNull},
      {"HighBoard over 255", rows(1, {1, 1, 1, 1, 1, 256}), err::kOverflow},
      {"round-1 table over 60", rows(1, {61, 1, 1, 1, 1, 2}), err::kSubscript},
      {"round-1 EW pair over 255", rows(1, {1, 1, 1, 256, 1, 2}), err::kOverflow},
      {"more than 255 NS pairs at round 1", rows(256, {1, 1, 1, 1, 1, 2}), err::kOverflow},
      {"no play of the first boards: Top below 0", rows(1, {1, 1, 1, 0, 1, 2}), err::kOverflow},
      {"129 plays: Top over 255", rows(129, {1, 2, 1, 1, 1, 2}), err::kOverflow},
      {"128 plays: Top 254 fits", rows(128, {1, 2, 1, 1, 1, 2}), 0},
  };
  // Each case gets a new database registered under kPath, a fresh state, a 12-table Section and an
  // empty RoundData before its change is applied. 0 means the load succeeded.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db = std::make_shared<MemoryDatabase>();
    engine.Add(kPath, db);
    s = SessionState{};
    s.BWSPath = kPath;
    SetSection(12, "Pairs");
    db->AddTable("RoundData",
                 {"Section", "Table", "Round", "NSPair", "EWPair", "LowBoard", "HighBoard"});
    c.change(*this);
    EXPECT_EQ(ErrorOfLoad(), c.error);
  }
}

}  // namespace
}  // namespace tallix
