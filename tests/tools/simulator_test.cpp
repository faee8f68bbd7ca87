// tallix_simulate: its movements, and the sessions it plays read back by
// mdbtools and by the display, also when it is interrupted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "mdb_reader.h"
#include "session_simulator.h"
#include "support/temp_folder.h"

namespace tallix::simulator {
namespace {

using tooltest::MdbReader;
using tooltest::RunCommand;

struct MovementCase {
  Movement movement;
  int tables, boards;
  bool sit_out;
};

class MovementTest : public ::testing::TestWithParam<MovementCase> {};

// Every round seats each pair once, no pair meets a board twice, no table
// plays a board twice, and the missing pair never plays.
TEST_P(MovementTest, SeatsEveryPairOnceARoundAndNoBoardTwice) {
  // Each seating's boards are recorded per pair and per table, so any pair or table that meets a
  // board twice fails an insert.
  const MovementCase c = GetParam();
  SessionOptions o;
  o.movement = c.movement;
  o.tables = c.tables;
  o.boards_per_round = c.boards;
  o.sit_out = c.sit_out;
  o.date = "2026-12-11";
  ASSERT_EQ(CheckOptions(o), "");
  // In a Mitchell the NS and EW pairs form two fields, each numbered from 1 and as large as the
  // table count; a Howell numbers all 2 × tables pairs together.
  const bool two_fields = c.movement == Movement::kMitchell;
  const int pairs = two_fields ? c.tables : 2 * c.tables;
  std::map<int, std::set<int>> boards_of_pair, boards_of_table;
  std::map<int, std::set<int>> seated;  // round -> pair keys
  int sit_outs = 0;
  for (const Seating& s : MovementOf(o)) {
    EXPECT_LE(s.high_board, 42);
    // A seating with pair 0 on either side is the sit-out. It is counted but kept out of every
    // other check.
    if (s.ns == 0 || s.ew == 0) {
      ++sit_outs;
      continue;
    }
    // EW keys are moved up by 100 in a Mitchell, so NS 3 and EW 3 stay distinct. This holds while
    // a field has fewer than 100 pairs; the cases here have at most 14.
    const int ns_key = s.ns, ew_key = two_fields ? 100 + s.ew : s.ew;
    EXPECT_TRUE(seated[s.round].insert(ns_key).second) << "round " << s.round;
    EXPECT_TRUE(seated[s.round].insert(ew_key).second) << "round " << s.round;
    for (int b = s.low_board; b <= s.high_board; ++b) {
      EXPECT_TRUE(boards_of_pair[ns_key].insert(b).second) << "pair " << s.ns << " board " << b;
      EXPECT_TRUE(boards_of_pair[ew_key].insert(b).second) << "pair " << s.ew << " board " << b;
      EXPECT_TRUE(boards_of_table[s.table].insert(b).second) << "table " << s.table;
    }
  }
  // With a sit-out, every round has exactly one sit-out seating.
  EXPECT_EQ(sit_outs, c.sit_out ? Rounds(o) : 0);
  for (const auto& [round, keys] : seated)
    EXPECT_EQ(static_cast<int>(keys.size()), (two_fields ? 2 * pairs : pairs) - 2 * c.sit_out);
}

INSTANTIATE_TEST_SUITE_P(Movements, MovementTest,
                         ::testing::Values(MovementCase{Movement::kMitchell, 7, 3, false},
                                           MovementCase{Movement::kMitchell, 8, 2, true},
                                           MovementCase{Movement::kMitchell, 14, 3, false},
                                           MovementCase{Movement::kHowell, 5, 2, true},
                                           MovementCase{Movement::kHowell, 4, 3, false}));

// Default options with only the date and seed set, so the movement checked below is the default
// one.
TEST(SessionTest, SameSeedSameSessionAndEveryResultInTheMovement) {
  SessionOptions o;
  o.date = "2026-12-11";
  o.seed = 9;
  // Two runs with seed 9 must give identical deliveries; seed 10 must already differ in the first.
  const auto a = PlaySession(o), b = PlaySession(o);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].rows, b[i].rows);
  o.seed = 10;
  EXPECT_NE(PlaySession(o)[0].rows, a[0].rows);

  // Seatings keyed by (table, round), so each result row can be checked against the pairs and
  // boards that should have played it.
  std::map<std::pair<int, int>, Seating> seat;  // (table, round)
  for (const Seating& s : MovementOf(o)) seat[{s.table, s.round}] = s;
  int erased = 0, corrections = 0;
  double last = 0;
  for (const Delivery& d : a) {
    // Delivery times never go backwards.
    EXPECT_GE(d.at, last);
    last = d.at;
    // Only deliveries that carry ReceivedData are checked, and only their first row.
    if (!d.rows.contains("ReceivedData")) continue;
    const auto& r = d.rows["ReceivedData"][0];
    const Seating& s = seat.at({r["Table"].get<int>(), r["Round"].get<int>()});
    EXPECT_EQ(r["PairNS"], s.ns);
    EXPECT_EQ(r["PairEW"], s.ew);
    EXPECT_GE(r["Board"].get<int>(), s.low_board);
    EXPECT_LE(r["Board"].get<int>(), s.high_board);
    erased += r["Erased"].get<bool>();
    // A result whose round plus one is still below the delivery's round came at least two rounds
    // late: round 2 delivered in round 4 gives 3 < 4 and counts as a correction.
    corrections += r["Round"].get<int>() + 1 < d.round;
  }
  // Seed 9 must include at least one erased result and one late correction.
  EXPECT_GT(erased, 0);
  EXPECT_GT(corrections, 0);
}

// Each result a deal can have: between 0 and 13 tricks, slams included.
TEST(SessionTest, PlaysOnlyPossibleResults) {
  // Thirty seeds, so rare results such as slams show up.
  int slams = 0;
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SessionOptions o;
    o.date = "2026-12-11";
    o.seed = seed;
    for (const Delivery& d : PlaySession(o)) {
      if (!d.rows.contains("ReceivedData")) continue;
      const auto& r = d.rows["ReceivedData"][0];
      const std::string contract = r["Contract"], result = r["Result"];
      // Passed-out and empty contracts have no tricks to check.
      if (contract.empty() || contract == "PASS") continue;
      // Level comes from the contract's first digit. Tricks made are level + 6 plus a signed over-
      // or undertrick: "4S" with "-2" gives 10 − 2 = 8. Any other result text counts as exactly
      // level + 6.
      const int level = contract[0] - '0';
      int tricks = level + 6;
      if (result[0] == '+' || result[0] == '-') tricks += std::stoi(result);
      EXPECT_TRUE(tricks >= 0 && tricks <= 13) << contract << " " << result << ", seed " << seed;
      slams += level >= 6;
    }
  }
  // More than one slam per seed on average over the 30 runs.
  EXPECT_GT(slams, 30);
}

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class SimulateProgramTest : public ::testing::Test {
 protected:
  // The temp folder stands in for drive C:, and stderr is merged so that messages appear in
  // failure output.
  std::string Simulate(const std::string& args) {
    return RunCommand(std::string(SIMULATE_PATH) + " --drive-c " + drive.Path().string() + " " +
                      args + " 2>&1");
  }
  std::filesystem::path Bws() const { return drive.Path() / "Bridgemate" / "Live.bws"; }
  // What the display makes of the file: its --once run's output, after a
  // start-up that worked.
  std::string Display() {
    // skip_existing lets Display run more than once in a test without failing on the template
    // already copied.
    std::filesystem::copy_file(std::filesystem::path(TALLIX_SOURCE_DIR) / "share/SPOOLTEMPL.HTM",
                               drive.Path() / "Bridgemate/SPOOLTEMPL.HTM",
                               std::filesystem::copy_options::skip_existing);
    // Exit 3 is a start-up that found no result to make a page of yet.
    const std::string out =
        RunCommand("LC_TIME=C " + std::string(TALLIX_PATH) + " --once --drive-c " +
                   drive.Path().string() + " 2>&1; echo exit=$?");
    // Any exit other than 0 or 3 fails the test and shows the whole output.
    EXPECT_TRUE(out.find("exit=0") != std::string::npos || out.find("exit=3") != std::string::npos)
        << out;
    return out;
  }
  testing::TempFolder drive{"simulate"};
};

TEST_F(SimulateProgramTest, PlaysASessionThatMdbtoolsAndTheDisplayRead) {
  // --until-round 4 must stop the session after round 4; the highest Round in ReceivedData checks
  // this below.
  Simulate("--tables 5 --round-seconds 0.02 --seed 4 --until-round 4");
  const std::string log = Read(drive.Path() / "Bridgemate/BMProLog.log");
  EXPECT_NE(log.find(" Opening database C:\\Bridgemate\\Live.bws\r\n"), std::string::npos) << log;

  MdbReader db(Bws().string());
  EXPECT_EQ(db.RowCount("Section"), 1);
  EXPECT_EQ(db.RowCount("RoundData"), 25);
  const auto results = db.Read("ReceivedData");
  ASSERT_GT(results.size(), 40u);
  int highest_round = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    // Column 0 holds the row IDs 1, 2, 3… in order of arrival; column 3 is read as the round.
    EXPECT_EQ(results[i][0], std::to_string(i + 1));  // IDs in order of arrival
    highest_round = std::max(highest_round, std::stoi(results[i][3]));
  }
  EXPECT_EQ(highest_round, 4);
  // mdb-count reads the table's row count, which must equal the number of rows mdb-export found.
  EXPECT_EQ(RunCommand("mdb-count " + Bws().string() + " ReceivedData"),
            std::to_string(results.size()) + "\n");
  EXPECT_GE(db.RowCount("PlayerNumbers"), 15);

  const std::string shown = Display();
  EXPECT_NE(shown.find("Caption: Rankings:  Friday Pairs ; Round "), std::string::npos) << shown;
}

TEST_F(SimulateProgramTest, BadOptionsAreRefusedWithAMessage) {
  const std::string simulate = std::string(SIMULATE_PATH) + " --drive-c " + drive.Path().string();
  // Each option is either out of range, not a number, missing its value or unknown.
  for (const std::string args : {"--tables 0", "--tables 31 --howell", "--boards-per-round 22",
                                 "--round-seconds x", "--until-round", "--bogus"}) {
    const int status = std::system((simulate + " " + args + " >/dev/null 2>&1").c_str());
    // Every bad option must end with exit status 2, and none may leave a Live.bws behind.
    EXPECT_EQ(WEXITSTATUS(status), 2) << args;
  }
  EXPECT_FALSE(std::filesystem::exists(Bws()));
}

// Whenever it is stopped, what it leaves is a whole database.
TEST_F(SimulateProgramTest, InterruptedAtRandomPointsTheFileAlwaysOpens) {
  // A fixed seed gives the same six delays (5–400 ms) on every run. The runs alternate between
  // SIGINT and SIGTERM.
  std::mt19937 rng(11);
  for (int run = 0; run < 6; ++run) {
    const auto delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 400)(rng));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // Only the child runs this; _exit(127) is reached only if execl fails, and it skips the test
    // framework's teardown in the child.
    if (pid == 0) {
      ::execl(SIMULATE_PATH, SIMULATE_PATH, "--drive-c", drive.Path().c_str(), "--round-seconds",
              "0.05", "--seed", std::to_string(run).c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    std::this_thread::sleep_for(delay);
    ::kill(pid, run % 2 ? SIGINT : SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A stop before the file exists is allowed and only skips the checks.
    if (!std::filesystem::exists(Bws())) continue;  // stopped before it made the file
    MdbReader db(Bws().string());
    // The rows reachable in each table must match the count stored for it, so an interrupted
    // append left no half-linked pages.
    for (const char* table : {"Section", "RoundData", "PlayerNumbers", "ReceivedData"})
      EXPECT_EQ(static_cast<long>(db.Read(table).size()), db.RowCount(table))
          << table << " after " << delay.count() << " ms";
    const std::string shown = Display();
    EXPECT_NE(shown.find("Database: C:\\Bridgemate\\Live.bws"), std::string::npos) << shown;
    // Removed so the next run starts a new file instead of appending.
    std::filesystem::remove(Bws());
  }
}

}  // namespace
}  // namespace tallix::simulator
