// ranking.json on real sessions: databases made by the project's writer from
// the simulator's play, read through libmdb by the display as it runs.
// - Its figures equal what the same pass put on the page and the grid, and
//   what the appendix prints (through the in-memory spreadsheet).
// - Played round by round, it never holds a contract, result or score of a
//   board that a table of the movement has still to play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "app/fm_tallix.h"
#include "app/program_parts.h"
#include "appendix/print_appendix.h"
#include "fakes/manual_clock.h"
#include "fakes/memory_form.h"
#include "fakes/memory_transfer.h"
#include "fakes/memory_workbook.h"
#include "session_files.h"
#include "session_simulator.h"

namespace tallix {
namespace {

using simulator::Movement;
using simulator::SessionOptions;
using spreadsheet::CellValue;
using spreadsheet::MemoryWorkbook;
using spreadsheet::Sheet;
using testing::json;

const DateTime kStart = MakeDateTime(2026, 12, 11, 19, 30, 0);

// The page's rows as plain cells.
const char kTemplate[] =
    "{{#rows}}{{cell1}}|{{cell2}}|{{cell3}}|{{cell4}}|{{cell5}}|{{cell6}}|{{cell7}}|{{cell8}}|"
    "{{cell9}}\n{{/rows}}";

std::vector<std::string> Split(const std::string& line, char by) {
  std::vector<std::string> out;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, by)) out.push_back(cell);
  if (!line.empty() && line.back() == by) out.emplace_back();
  return out;
}

// A page cell's text as the grid holds it.
std::string Unescaped(std::string text) {
  for (const auto& [entity, ch] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}}) {
    for (std::size_t at = 0; (at = text.find(entity, at)) != std::string::npos; at += ch.size())
      text.replace(at, entity.size(), ch);
  }
  return text;
}

double Round2(double v) {
  return std::round(v * 100.0) / 100.0;
}

// The display on one database, as the program makes it, with the office
// and the upload stood in for.
class Display {
 public:
  explicit Display(const json& start) {
    std::ofstream(drive.Host("Bridgemate/SPOOLTEMPL.HTM"), std::ios::binary) << kTemplate;
    jetwriter::WriteBws(Bws(), start);
    drive.WriteLog({"11/12/2026 19:00:05 Opening database C:\\BridgeData\\Club\\room.bws"});
    const files::PathMap paths{drive.Root().string()};
    office = std::make_unique<MemoryWorkbook>(std::map<std::string, std::vector<Sheet>>{
        {paths.ToHost(kAppendixTemplatePath), {Sheet{}, Sheet{}}}});
    std::string failure;
    program = BuildProgramParts(
        Options{.drive_c = drive.Root().string(), .log = drive.Host("TallixLog.txt")}, failure,
        {.clock = &clock,
         .transfer = &inet,
         .workbook = office.get(),
         .date_format = HostDateFormat{"%d/%m/%Y", "%H:%M:%S"},
         .reader = TALLIX_READER});
    window = std::make_unique<FmTallix>(program->For(form, dialog));
    window->Form_Activate();
  }
  std::string Bws() const { return drive.Host("BridgeData/Club/room.bws"); }
  void Append(const json& rows) {
    jetwriter::AppendBws(Bws(), rows);
    clock.Advance(60);
    window->Timer1_Timer();
  }
  json Live() const {
    std::ifstream in(drive.Host("Bridgemate/ranking.json"));
    return json::parse(in);
  }
  std::vector<std::vector<std::string>> PageRows() const {
    std::vector<std::vector<std::string>> rows;
    std::istringstream page(drive.ReadPage());
    for (std::string line; std::getline(page, line);) rows.push_back(Split(Unescaped(line), '|'));
    return rows;
  }
  std::vector<std::vector<std::string>> GridRows() const {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < window->GridRank.Rows(); ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < 9; ++c) row.push_back(window->GridRank.DisplayText(r, c));
      rows.push_back(row);
    }
    return rows;
  }
  // The appendix's two printed sheets.
  std::pair<Sheet, Sheet> Appendix() {
    EXPECT_EQ(window->PrintAppendix(), "");
    const auto& printed = office->Printed();
    EXPECT_GE(printed.size(), 2u);
    return {printed[printed.size() - 2].cells, printed.back().cells};
  }

  testing::DriveC drive;
  ManualClock clock{kStart};
  MemoryForm form;
  MemoryDialog dialog;
  MemoryTransfer inet;
  std::unique_ptr<MemoryWorkbook> office;
  std::unique_ptr<ProgramParts> program;
  std::unique_ptr<FmTallix> window;
};

// The rows of the deliveries arriving in [from, until) (in rounds).
json RowsOf(const std::vector<simulator::Delivery>& deliveries, double from, double until) {
  json rows = {{"PlayerNumbers", json::array()}, {"ReceivedData", json::array()}};
  for (const auto& d : deliveries) {
    if (d.at < from || d.at >= until) continue;
    for (const auto& [table, list] : d.rows.items()) {
      for (const json& row : list) rows[table].push_back(row);
    }
  }
  return rows;
}

json WithRows(json start, const json& rows) {
  start["PlayerNumbers"] = rows["PlayerNumbers"];
  start["ReceivedData"] = rows["ReceivedData"];
  return start;
}

// What the terminals' rows say stands at each (board, table) after every
// row before `until`: the last row that is not erased.
struct Sent {
  std::string contract, declarer, result, remarks;
  bool not_played = false;  // the director cancelled the board at that table
};
std::map<std::pair<int, int>, Sent> Standing(const std::vector<simulator::Delivery>& deliveries,
                                             double until) {
  std::map<std::pair<int, int>, Sent> out;
  for (const auto& d : deliveries) {
    if (d.at >= until || !d.rows.contains("ReceivedData")) continue;
    for (const json& row : d.rows["ReceivedData"]) {
      const std::pair<int, int> at{row["Board"].get<int>(), row["Table"].get<int>()};
      if (row["Erased"].get<bool>()) {
        out.erase(at);
      } else if (row["Remarks"] == "Not played") {
        out[at] = {"", "", "", "", true};
      } else {
        out[at] = {row["Contract"], row["NS/EW"], row["Result"], row["Remarks"]};
      }
    }
  }
  return out;
}

// The tables the movement gives each board.
std::map<int, std::set<int>> TablesOfBoards(const SessionOptions& o) {
  std::map<int, std::set<int>> out;
  for (const simulator::Seating& s : simulator::MovementOf(o)) {
    if (s.ns == 0 || s.ew == 0) continue;
    for (int b = s.low_board; b <= s.high_board; ++b) out[b].insert(s.table);
  }
  return out;
}

// One entry of a ranking list: position, pair, names, percentage as shown.
struct Ranked {
  std::string position;
  int pair;
  std::string names;
  double percent;
  bool operator==(const Ranked&) const = default;
};
void PrintTo(const Ranked& r, std::ostream* out) {
  *out << r.position << "|" << r.pair << "|" << r.names << "|" << r.percent;
}

// The page's lists: north-south and east-west in two fields, or the one list
// (left half, then right half) in one.
std::vector<std::vector<Ranked>> PageLists(const std::vector<std::vector<std::string>>& rows,
                                           bool two_fields) {
  std::vector<Ranked> left, right;
  for (const auto& row : rows) {
    EXPECT_EQ(row.size(), 9u);
    if (row.size() != 9) continue;
    if (!row[0].empty()) left.push_back({row[0], std::stoi(row[1]), row[2], std::stod(row[3])});
    if (!row[5].empty()) right.push_back({row[5], std::stoi(row[6]), row[7], std::stod(row[8])});
  }
  if (two_fields) return {left, right};
  left.insert(left.end(), right.begin(), right.end());
  return {left};
}

std::vector<std::vector<Ranked>> JsonLists(const json& section) {
  std::vector<std::vector<Ranked>> lists;
  for (const json& field : section["rankings"]) {
    std::vector<Ranked> list;
    for (const json& r : field["rows"])
      list.push_back({r["position"], r["pair"], r["names"], r["percent"]});
    lists.push_back(list);
  }
  return lists;
}

double Number(const CellValue& v) {
  if (const auto* i = std::get_if<int32_t>(&v)) return *i;
  if (const auto* f = std::get_if<float>(&v)) return static_cast<double>(*f);
  ADD_FAILURE() << "not a number";
  return 0;
}

const CellValue* CellAt(const Sheet& sheet, int row, int column) {
  const auto found = sheet.find({row, column});
  return found == sheet.end() || std::holds_alternative<std::monostate>(found->second.value)
             ? nullptr
             : &found->second.value;
}

// The appendix's ranking rows, list by list (a gap of rows starts the next).
struct AppendixRow {
  int position, pair;
  std::string name;
  double percent, won, available;
};
std::vector<std::vector<AppendixRow>> AppendixLists(const Sheet& one) {
  std::vector<std::vector<AppendixRow>> lists;
  int last = -10;
  for (int r = 2; r <= 200; ++r) {
    const CellValue* name = CellAt(one, r, 3);
    if (!CellAt(one, r, 1) || !name) continue;
    if (r != last + 1) lists.emplace_back();
    last = r;
    lists.back().push_back({static_cast<int>(Number(*CellAt(one, r, 1))),
                            static_cast<int>(Number(*CellAt(one, r, 2))),
                            std::get<std::string>(*name), Number(*CellAt(one, r, 4)),
                            Number(*CellAt(one, r, 5)), Number(*CellAt(one, r, 6))});
  }
  return lists;
}

// One result on the appendix's second sheet.
struct Printed {
  int ns, ew;
  std::optional<int> score;  // north-south's; absent when the sheet has none
  double ns_mp, ew_mp;
};
std::optional<Printed> PrintedResult(const Sheet& two, int board, int table) {
  const int band = board <= 9 ? 0 : board <= 18 ? 1 : 2;
  const int row = 2 + 26 * band + table, c = (board - 9 * band - 1) * 6 + 1;
  if (!CellAt(two, row, c)) return std::nullopt;
  Printed p{static_cast<int>(Number(*CellAt(two, row, c))),
            static_cast<int>(Number(*CellAt(two, row, c + 1))), std::nullopt,
            Number(*CellAt(two, row, c + 4)), Number(*CellAt(two, row, c + 5))};
  if (const CellValue* plus = CellAt(two, row, c + 2)) p.score = static_cast<int>(Number(*plus));
  if (const CellValue* minus = CellAt(two, row, c + 3)) p.score = -static_cast<int>(Number(*minus));
  return p;
}

const char* const kHidden[] = {"contract", "declarer", "result", "remarks", "score", "matchpoints"};

// Every figure of ranking.json against the page, the grid and the appendix
// of the same pass, and its texts against what the terminals sent.
void ExpectAgrees(Display& d, const SessionOptions& o,
                  const std::map<std::pair<int, int>, Sent>& sent, bool final) {
  const json doc = d.Live();
  ASSERT_EQ(doc["sections"].size(), 1u);
  const json& a = doc["sections"][0];
  const bool two_fields = o.movement == Movement::kMitchell;
  ASSERT_EQ(a["twoFields"], two_fields);
  EXPECT_EQ(doc["final"], final);

  // The rankings as the page and the grid show them.
  const auto page = d.PageRows();
  EXPECT_EQ(page, d.GridRows());
  const auto lists = JsonLists(a);
  ASSERT_EQ(lists.size(), two_fields ? 2u : 1u);
  EXPECT_EQ(lists, PageLists(page, two_fields));

  // Each pair's figures as the appendix prints them.
  const auto [one, two] = d.Appendix();
  const auto printed = AppendixLists(one);
  ASSERT_EQ(printed.size(), lists.size());
  std::map<std::pair<std::string, int>, const json*> pairs;
  for (const json& p : a["pairs"]) pairs[{p["direction"], p["pair"]}] = &p;
  std::size_t listed = 0;
  for (std::size_t k = 0; k < printed.size(); ++k) {
    const std::string direction = !two_fields ? "all" : k == 0 ? "NS" : "EW";
    for (const AppendixRow& row : printed[k]) {
      SCOPED_TRACE(direction + " pair " + std::to_string(row.pair));
      ASSERT_TRUE(pairs.count({direction, row.pair}));
      const json& p = *pairs.at({direction, row.pair});
      EXPECT_EQ(p["names"], row.name);
      EXPECT_EQ(p["percent"], Round2(row.percent));
      EXPECT_EQ(p["won"], Round2(row.won));
      EXPECT_EQ(p["available"], Round2(row.available));
      const auto at = std::find_if(lists[k].begin(), lists[k].end(), [&](const Ranked& r) {
        return r.position == std::to_string(row.position);
      });
      ASSERT_NE(at, lists[k].end()) << row.position;
      EXPECT_EQ(at->pair, row.pair);
      ++listed;
    }
  }
  std::size_t available = 0;
  for (const json& p : a["pairs"]) available += p["available"] > 0 ? 1 : 0;
  EXPECT_EQ(listed, available);

  // Each board: its traveller once complete, what was played otherwise.
  const auto tables = TablesOfBoards(o);
  for (const json& board : a["boards"]) {
    const int b = board["board"];
    SCOPED_TRACE("board " + std::to_string(b));
    int played = 0, done = 0, not_played = 0;
    for (int t : tables.at(b)) {
      played += PrintedResult(two, b, t) ? 1 : 0;
      done += sent.count({b, t}) ? 1 : 0;
      not_played += sent.count({b, t}) && sent.at({b, t}).not_played ? 1 : 0;
    }
    EXPECT_EQ(board["tables"], static_cast<int>(tables.at(b).size()));
    EXPECT_EQ(board["played"], played);
    EXPECT_EQ(board["notPlayed"], not_played);
    EXPECT_EQ(played + not_played, done);
    // Complete once every table has played it or been told not to.
    EXPECT_EQ(board["complete"], done == static_cast<int>(tables.at(b).size()));
    if (!board["complete"]) {
      EXPECT_FALSE(board.contains("results"));
      continue;
    }
    ASSERT_EQ(board["results"].size(), static_cast<std::size_t>(played));
    for (const json& r : board["results"]) {
      const int t = r["table"];
      const auto p = PrintedResult(two, b, t);
      ASSERT_TRUE(p) << "table " << t;
      EXPECT_EQ(r["ns"], p->ns);
      EXPECT_EQ(r["ew"], p->ew);
      if (!r["score"].is_null()) {
        EXPECT_EQ(r["score"], p->score.value_or(0));
      }
      EXPECT_EQ(r["nsMatchpoints"], Round2(p->ns_mp));
      EXPECT_EQ(r["ewMatchpoints"], Round2(p->ew_mp));
      const Sent& s = sent.at({b, t});
      EXPECT_EQ(r["contract"], s.contract);
      EXPECT_EQ(r["declarer"], s.declarer);
      EXPECT_EQ(r["result"], s.result);
      EXPECT_EQ(r["remarks"], s.remarks);
      // An adjusted score has no contract score: null, never its code.
      EXPECT_EQ(r["score"].is_null(), s.remarks.find('%') != std::string::npos);
    }
  }

  // Each scorecard row, from the pair's side.
  for (const json& p : a["pairs"]) {
    double won = 0;
    for (const json& row : p["scorecard"]) {
      const int b = row["board"], t = row["table"];
      SCOPED_TRACE(std::string(p["direction"]) + " pair " + std::to_string(p["pair"].get<int>()) +
                   ", board " + std::to_string(b));
      const auto printed_row = PrintedResult(two, b, t);
      EXPECT_EQ(row["played"], printed_row.has_value());
      const bool ns = row["direction"] == "NS";
      EXPECT_EQ(row.contains("notPlayed"), sent.count({b, t}) && sent.at({b, t}).not_played);
      if (printed_row) {
        EXPECT_EQ(ns ? printed_row->ns : printed_row->ew, p["pair"]);
        EXPECT_EQ(ns ? printed_row->ew : printed_row->ns, row["opponents"]);
      }
      if (!row["complete"] || !printed_row) {
        for (const char* hidden : kHidden) EXPECT_FALSE(row.contains(hidden)) << hidden;
        continue;
      }
      if (!row["score"].is_null()) {
        const int score = printed_row->score.value_or(0);
        EXPECT_EQ(row["score"], ns ? score : -score);
      }
      EXPECT_EQ(row["matchpoints"], Round2(ns ? printed_row->ns_mp : printed_row->ew_mp));
      EXPECT_EQ(row["contract"], sent.at({b, t}).contract);
      won += row["matchpoints"].get<double>();
    }
    // At the end every board is in the scorecard: it adds up to the total.
    if (final) {
      EXPECT_NEAR(won, p["won"].get<double>(), 0.011) << p["pair"];
    }
  }
}

// A few results of the simulated session turned into `remarks` adjusted scores.
void Adjust(std::vector<simulator::Delivery>& deliveries, const std::vector<std::string>& remarks) {
  std::size_t k = 0;
  for (auto& d : deliveries) {
    if (k == remarks.size()) return;
    if (!d.rows.contains("ReceivedData")) continue;
    for (json& row : d.rows["ReceivedData"]) {
      if (row["Erased"] || row["Contract"] == "" || row["Board"].get<int>() % 3 != 0) continue;
      row["Contract"] = "";
      row["Result"] = "";
      row["NS/EW"] = "";
      row["Remarks"] = remarks[k++];
      if (k == remarks.size()) return;
    }
  }
}

// The last row of each of `boards`, if it comes after `from`, turned into
// the director's "Not played": that table will never play it.
void Cancel(std::vector<simulator::Delivery>& deliveries, double from, std::set<int> boards) {
  for (auto d = deliveries.rbegin(); d != deliveries.rend() && d->at >= from; ++d) {
    if (!d->rows.contains("ReceivedData")) continue;
    json& row = d->rows["ReceivedData"][0];
    if (row["Erased"] || !boards.erase(row["Board"].get<int>())) continue;
    row["Contract"] = "";
    row["Result"] = "";
    row["Remarks"] = "Not played";
  }
}

// Every fourth result erased and entered again with another contract.
void Erase(std::vector<simulator::Delivery>& deliveries) {
  std::vector<simulator::Delivery> out;
  int n = 0;
  for (const auto& d : deliveries) {
    out.push_back(d);
    if (!d.rows.contains("ReceivedData")) continue;
    const json row = d.rows["ReceivedData"][0];
    if (row["Erased"] || row["Contract"] == "" || ++n % 4 != 0) continue;
    json erased = row;
    erased["Erased"] = true;
    erased["ID"] = 100000 + 2 * n;
    json again = row;
    again["ID"] = 100001 + 2 * n;
    again["Contract"] = "1 NT";
    again["NS/EW"] = "S";
    again["Result"] = "=";
    out.push_back({d.at, d.round, json{{"ReceivedData", {erased, again}}}});
  }
  deliveries = std::move(out);
}

struct AgreeCase {
  const char* name;
  Movement movement;
  int tables;
  bool sit_out;
  std::vector<std::string> adjusted;  // results turned into these adjusted scores
  bool erased;
  std::set<int> cancelled = {};  // boards one table is told not to play
};

void PrintTo(const AgreeCase& c, std::ostream* out) {
  *out << c.name;
}

class LiveJsonAgrees : public ::testing::TestWithParam<AgreeCase> {};

TEST_P(LiveJsonAgrees, WithThePageAndTheAppendixMidSessionAndAtTheEnd) {
  const AgreeCase& c = GetParam();
  SessionOptions o;
  o.movement = c.movement;
  o.tables = c.tables;
  o.sit_out = c.sit_out;
  o.boards_per_round = c.movement == Movement::kHowell ? 2 : 3;
  o.seed = 7;
  o.title = "Club Pairs";
  o.date = "2026-12-11";
  auto deliveries = simulator::PlaySession(o);
  if (!c.adjusted.empty()) Adjust(deliveries, c.adjusted);
  if (c.erased) Erase(deliveries);
  const double middle = simulator::Rounds(o) / 2 + 0.5;
  if (!c.cancelled.empty()) Cancel(deliveries, middle, c.cancelled);

  Display d(WithRows(simulator::SessionStart(o), RowsOf(deliveries, 0, middle)));
  {
    SCOPED_TRACE("mid-session");
    ExpectAgrees(d, o, Standing(deliveries, middle), false);
  }
  d.Append(RowsOf(deliveries, middle, 1e9));
  {
    SCOPED_TRACE("at the end");
    ExpectAgrees(d, o, Standing(deliveries, 1e9), true);
  }
  // The case is what it says it is.
  const json end = d.Live();
  const std::string text = end.dump();
  for (const std::string& a : c.adjusted) EXPECT_NE(text.find(a), std::string::npos) << a;
  bool sits_out = false;
  for (const json& table : end["sections"][0]["seated"])
    sits_out = sits_out || table["ns"] == 0 || table["ew"] == 0;
  EXPECT_EQ(sits_out, c.sit_out);
  for (int b : c.cancelled) {
    EXPECT_EQ(end["sections"][0]["boards"][static_cast<std::size_t>(b - 1)]["notPlayed"], 1) << b;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, LiveJsonAgrees,
    ::testing::Values(
        AgreeCase{"OneFieldHowell", Movement::kHowell, 4, false, {}, false},
        AgreeCase{"TwoFieldMitchell", Movement::kMitchell, 5, false, {}, false},
        AgreeCase{"MitchellWithASitOut", Movement::kMitchell, 5, true, {}, false},
        AgreeCase{"AdjustedScores",
                  Movement::kMitchell,
                  4,
                  false,
                  {"60%-40%", "40%-60%", "50%-50%"},
                  false},
        AgreeCase{"ErasedResults", Movement::kHowell, 4, false, {}, true},
        AgreeCase{
            "BoardsNotPlayedAtOneTable", Movement::kMitchell, 5, false, {}, false, {2, 9, 14}}),
    [](const auto& info) { return std::string(info.param.name); });

// What `node` shows of a board still to be played, as paths: every object
// is taken as of the board of its nearest object that names one.
void Leaks(const json& node, const std::set<int>& pending, int board, const std::string& where,
           std::vector<std::string>& out) {
  if (node.is_array()) {
    for (std::size_t i = 0; i < node.size(); ++i)
      Leaks(node[i], pending, board, where + "/" + std::to_string(i), out);
    return;
  }
  if (!node.is_object()) return;
  if (node.contains("board")) board = node["board"];
  for (const char* hidden : {"contract", "declarer", "result", "remarks", "score", "matchpoints",
                             "nsMatchpoints", "ewMatchpoints", "results"}) {
    if (node.contains(hidden) && (board == 0 || pending.count(board)))
      out.push_back(where + "/" + hidden + " (board " + std::to_string(board) + ")");
  }
  for (const auto& [key, value] : node.items())
    Leaks(value, pending, board, where + "/" + key, out);
}

class NoLeak : public ::testing::TestWithParam<Movement> {};

TEST_P(NoLeak, RoundByRoundNothingOfABoardStillToBePlayedIsInTheFile) {
  SessionOptions o;
  o.movement = GetParam();
  o.tables = GetParam() == Movement::kMitchell ? 7 : 6;
  o.boards_per_round = GetParam() == Movement::kMitchell ? 3 : 2;
  o.seed = 11;
  o.title = "Club Pairs";
  o.date = "2026-12-11";
  const auto deliveries = simulator::PlaySession(o);
  const auto tables = TablesOfBoards(o);
  const int rounds = simulator::Rounds(o);

  Display d(simulator::SessionStart(o));
  double read = 0;
  bool some_board_half_played = false;
  for (int r = 1; r <= rounds; ++r) {
    for (const double until : {r - 0.5, static_cast<double>(r)}) {
      SCOPED_TRACE("after " + std::to_string(until) + " rounds");
      // The last round's late rows come after its end: read them all at the end.
      const double to = r == rounds && until == r ? 1e9 : until;
      d.Append(RowsOf(deliveries, read, to));
      read = to;
      const auto sent = Standing(deliveries, to);
      std::set<int> pending;
      for (const auto& [b, at] : tables) {
        int played = 0;
        for (int t : at) played += sent.count({b, t}) ? 1 : 0;
        if (played < static_cast<int>(at.size())) pending.insert(b);
        if (played > 0 && played < static_cast<int>(at.size())) some_board_half_played = true;
      }
      const json doc = d.Live();
      const json& a = doc["sections"][0];
      std::vector<std::string> leaks;
      Leaks(doc, pending, 0, "", leaks);
      EXPECT_TRUE(leaks.empty()) << leaks.size() << " leaks, the first " << leaks.front();
      for (const json& board : a["boards"])
        EXPECT_EQ(board["complete"], !pending.count(board["board"])) << board["board"];
      // The rankings and percentages are there all the same.
      ASSERT_FALSE(a["rankings"].empty());
      ASSERT_FALSE(a["rankings"][0]["rows"].empty());
      EXPECT_TRUE(a["rankings"][0]["rows"][0]["percent"].is_number());
      for (const json& p : a["pairs"]) EXPECT_TRUE(p["percent"].is_number());
      EXPECT_EQ(doc["final"], pending.empty());
    }
  }
  EXPECT_TRUE(some_board_half_played);
  // At the end everything is there.
  const json a = d.Live()["sections"][0];
  EXPECT_TRUE(d.Live()["final"]);
  for (const json& board : a["boards"]) {
    EXPECT_EQ(board["results"].size(), tables.at(board["board"]).size()) << board["board"];
  }
  for (const json& p : a["pairs"]) {
    for (const json& row : p["scorecard"]) {
      for (const char* shown : {"contract", "declarer", "result", "score", "matchpoints"})
        EXPECT_TRUE(row.contains(shown)) << shown;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Movements, NoLeak,
                         ::testing::Values(Movement::kMitchell, Movement::kHowell),
                         [](const auto& info) {
                           return std::string(info.param == Movement::kMitchell ? "Mitchell"
                                                                                : "Howell");
                         });

}  // namespace
}  // namespace tallix
