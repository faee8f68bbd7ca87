#pragma once
// All working data of the display: one record owned by the window. Every
// field starts zero, empty, false or none.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/arrays.h"
#include "core/date_time.h"

namespace tallix {

namespace jet {
class Database;
}
namespace files {
class FileSystem;
class File;
class TextStream;
}  // namespace files
class clsMonitors;
class clsMonitor;

inline constexpr int kMaxBoard = 42;
inline constexpr int kMaxTable = 60;
inline constexpr int kMaxPair = 60;

// One row of the movement: at `table` in `round`, pair `ns` meets pair `ew`
// on boards low..high (a pair 0 sits out).
struct MovementRow {
  int round = 0, table = 0, ns = 0, ew = 0, low = 0, high = 0;
};

// A result as the terminal sent it, for the live page.
struct ResultDetail {
  uint8_t round = 0;
  std::string contract, declarer, result, remarks;
};

template <class T>
using BoardTable = FixedArray2<T, 0, kMaxBoard, 0, kMaxTable>;
template <class T>
using PerPair = FixedArray<T, 0, kMaxPair>;
template <class T>
using PerTable = FixedArray<T, 0, kMaxTable>;
template <class T>
using PerBoard = FixedArray<T, 0, kMaxBoard>;

struct SessionState {
  // Session structure, set once at start-up.
  uint8_t NumTables = 0;
  uint8_t NumBoards = 0;
  int16_t PlaysPerBoard = 0;
  uint8_t Top = 0;
  uint8_t NSPairCount = 0;
  bool TwoFields = false;
  std::string SessionTitle;

  // Seating at round 1.
  PerTable<uint8_t> TableNSPair;
  PerTable<uint8_t> TableEWPair;
  // Every round's seating and boards.
  std::vector<MovementRow> Movement;

  // Results by board and table.
  BoardTable<uint8_t> ResultNSPair;
  BoardTable<uint8_t> ResultEWPair;
  BoardTable<int16_t> ResultScore;
  BoardTable<float> NSBoardMP;
  BoardTable<float> EWBoardMP;
  // The terminals' texts of each result filed above, by (board, table).
  std::map<std::pair<int, int>, ResultDetail> ResultDetails;
  // (board, table) the director marked "Not played": that table will not
  // play the board, so the board is complete without it.
  std::set<std::pair<int, int>> NotPlayed;
  uint8_t RoundRead = 0;  // the highest round of the rows last read

  // Matchpoint work data; the work lists hold the board in hand.
  PerBoard<uint8_t> BoardTop;
  PerBoard<bool> BoardScored;
  WorkList<int16_t> ScoreValues;
  WorkList<uint8_t> ScoreCounts;
  WorkList<int16_t> RankedScores;
  WorkList<uint8_t> RankedCounts;
  WorkList<uint8_t> RankedRawMP;
  WorkList<float> RankedMP;

  // Pair names.
  PerPair<std::string> NorthName;
  PerPair<std::string> SouthName;
  PerPair<std::string> NSPairName;
  PerPair<std::string> EastName;
  PerPair<std::string> WestName;
  PerPair<std::string> EWPairName;
  std::string NamesQuery;
  DateTime LastTimeLog;

  // Per-pair totals and ranking order.
  PerPair<float> NSTotalMP;
  PerPair<float> EWTotalMP;
  PerPair<float> NSMaxMP;
  PerPair<float> EWMaxMP;
  PerPair<float> NSPercent;
  PerPair<float> EWPercent;
  WorkList<int16_t> NSRankOrder;
  WorkList<int16_t> EWRankOrder;
  int16_t AppendixNSPair = 0;
  int16_t AppendixEWPair = 0;

  // Round clock.
  int16_t RoundSeconds = 0;
  DateTime RoundStart;
  int16_t SecondsRemaining = 0;
  float RoundMinutes = 0;
  float MinutesLeft = 0;

  // Display and logging settings. FormWidth is 32-bit: a wide primary
  // display measures more than 32767 twips.
  bool LogEnabled = false;
  bool FontSized = false;
  int32_t FormWidth = 0;
  int16_t SecondMonitorWidth = 0;
  int16_t SecondMonitorHeight = 0;
  // Where the display monitor's top-left corner lies on the desktop, in
  // pixels from the primary's.
  int32_t SecondMonitorLeft = 0;
  int32_t SecondMonitorTop = 0;

  // Database and support objects.
  std::shared_ptr<jet::Database> BWSDatabase;
  std::string BWSPath;
  int32_t BWSPathEnd = 0;  // any length a path may have
  std::shared_ptr<files::FileSystem> FileSys;
  std::shared_ptr<files::File> BMLogFile;
  std::shared_ptr<files::TextStream> BMLogStream;
  std::shared_ptr<clsMonitors> MonitorList;
  std::shared_ptr<clsMonitor> CurrentMonitor;
};

}  // namespace tallix
