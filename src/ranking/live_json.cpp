/*
 * Builds the live results page's JSON from one or more sections. For each section it lists the
 * seating, the rankings, every pair's scorecard and every board. A board's results and matchpoints
 * appear only once the board is complete, meaning each table that plays it has a result or was
 * told not to play it. LiveJson works out completeness once per board and hands that vector to
 * Pairs, Scorecard and Boards. A section on hold with withheld set is built fully and then
 * stripped of anything a result could be inferred from. The top-level round is the highest round
 * read, and final is true only when there is at least one section and every section is final.
 */
#include "ranking/live_json.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "core/number_text.h"
#include "platform/grid/grid.h"

namespace tallix {
namespace {

using nlohmann::json;

// A percentage as the page shows it (two decimals, halves away from zero).
double ShownPercent(float percent) {
  // The percentage goes through the same text formatting the page uses and is parsed back, so the
  // JSON number equals the shown text; if the text does not parse, 0 is used.
  const std::string shown = FormatPercent(NumberText(percent));
  double value = 0;
  return ParseNumber(shown, value) ? value : 0.0;
}

// Matchpoints as two-decimal numbers, not a float's long tail.
double Points(float value) {
  // Rounds to hundredths, halves away from zero: a stored 7.349999 becomes 7.35.
  return std::round(static_cast<double>(value) * 100.0) / 100.0;
}

// Score codes -33..-1 are adjusted scores and stray codes, not contract scores.
bool IsCode(int16_t score) {
  return score >= -33 && score <= -1;
}

bool HasResult(const SessionState& s, int board, int table) {
  // A table has a result for a board when its recorded north-south pair is nonzero.
  return s.ResultNSPair(board, table) != 0;
}

// The director told this table not to play the board: it never will.
bool NotPlayed(const SessionState& s, int board, int table) {
  return s.NotPlayed.count({board, table}) != 0;
}

const ResultDetail* Detail(const SessionState& s, int board, int table) {
  const auto found = s.ResultDetails.find({board, table});
  return found == s.ResultDetails.end() ? nullptr : &found->second;
}

// The movement's rows that play `board` (both pairs seated).
std::vector<const MovementRow*> Plays(const SessionState& s, int board) {
  std::vector<const MovementRow*> plays;
  for (const MovementRow& m : s.Movement) {
    if (m.ns != 0 && m.ew != 0 && m.low <= board && board <= m.high) plays.push_back(&m);
  }
  // Sorting by round, then table, keeps the output order independent of the order of the Movement
  // rows.
  std::sort(plays.begin(), plays.end(), [](const MovementRow* a, const MovementRow* b) {
    return a->round != b->round ? a->round < b->round : a->table < b->table;
  });
  return plays;
}

bool SectionFinal(const SessionState& s) {
  // A section with no boards is never final.
  if (s.NumBoards == 0) return false;
  for (int b = 1; b <= s.NumBoards; ++b) {
    if (!BoardComplete(s, b)) return false;
  }
  return true;
}

// A pair as the rankings and scorecards know it: in two fields the
// north-south and east-west pairs of one number are different pairs.
struct PairKey {
  int pair = 0;
  bool north_south = true;  // also every pair of a one-field session
  // North-south pairs first, each field by number.
  bool operator<(const PairKey& o) const {
    // true sorts before false, so {3, NS} comes before {1, EW}.
    return north_south != o.north_south ? north_south : pair < o.pair;
  }
};

std::string NamesOf(const SessionState& s, const PairKey& k) {
  return k.north_south ? s.NSPairName(k.pair) : s.EWPairName(k.pair);
}

json Rankings(const SessionState& s) {
  json rankings = json::array();
  if (s.NSRankOrder.Size() == 0) return rankings;  // nothing ranked yet
  const auto list = [&](const char* field, const WorkList<int16_t>& order, bool north_south) {
    json rows = json::array();
    // Rank orders are read from index 1. The position is the index itself, so a zero entry that is
    // skipped leaves its position number unused.
    for (int r = 1; r < order.Size(); ++r) {
      const int pair = order(r);
      if (pair == 0) continue;
      const PairKey key{pair, north_south};
      rows.push_back(
          {{"position", NumberText(static_cast<long long>(r))},
           {"pair", pair},
           {"names", NamesOf(s, key)},
           {"percent", ShownPercent(north_south ? s.NSPercent(pair) : s.EWPercent(pair))}});
    }
    return json{{"field", field}, {"rows", rows}};
  };
  if (s.TwoFields) {
    rankings.push_back(list("NS", s.NSRankOrder, true));
    // In two fields the east-west ranking appears only once its order holds entries.
    if (s.EWRankOrder.Size() > 0) rankings.push_back(list("EW", s.EWRankOrder, false));
  } else {
    rankings.push_back(list("all", s.NSRankOrder, true));
  }
  return rankings;
}

// A result's texts, score and matchpoints from one side's point of view.
void AddResult(json& row, const SessionState& s, int board, int table, bool north_south) {
  if (const ResultDetail* d = Detail(s, board, table)) {
    row["contract"] = d->contract;
    row["declarer"] = d->declarer;
    row["result"] = d->result;
    row["remarks"] = d->remarks;
  }
  const int16_t score = s.ResultScore(board, table);
  // The score is stored from north-south's side and negated for east-west: 420 becomes -420.
  // Adjusted and stray codes become null.
  row["score"] = IsCode(score) ? json(nullptr) : json(north_south ? score : -score);
  if (s.BoardScored(board)) {
    row["matchpoints"] =
        Points(north_south ? s.NSBoardMP(board, table) : s.EWBoardMP(board, table));
  }
}

json Scorecard(const SessionState& s, const PairKey& k, const std::vector<bool>& complete) {
  json card = json::array();
  std::vector<const MovementRow*> rows;
  for (const MovementRow& m : s.Movement) {
    if (m.ns == 0 || m.ew == 0) continue;  // a sit-out plays no board
    // In one field a pair's number matches either seat; in two fields only the seat of the pair's
    // own direction counts.
    const bool sits_ns = m.ns == k.pair && (k.north_south || !s.TwoFields);
    const bool sits_ew = m.ew == k.pair && (!k.north_south || !s.TwoFields);
    if (sits_ns || sits_ew) rows.push_back(&m);
  }
  std::sort(rows.begin(), rows.end(), [](const MovementRow* a, const MovementRow* b) {
    return a->round != b->round ? a->round < b->round : a->table < b->table;
  });
  for (const MovementRow* m : rows) {
    const bool ns = m->ns == k.pair && (k.north_south || !s.TwoFields);
    // In one field the opponents also take the north_south key, as every one-field pair does; in
    // two fields they take the other direction.
    const PairKey opponents{ns ? m->ew : m->ns, !ns || !s.TwoFields};
    // The kMaxBoard bound keeps b inside the completeness vector, which has kMaxBoard + 1 entries.
    for (int b = m->low; b <= m->high && b <= kMaxBoard; ++b) {
      json row = {
          {"board", b},
          {"round", m->round},
          {"table", m->table},
          {"direction", ns ? "NS" : "EW"},
          {"opponents", opponents.pair},
          {"opponentNames", ns ? s.EWPairName(opponents.pair) : s.NSPairName(opponents.pair)},
          {"played", HasResult(s, b, m->table)}};
      if (NotPlayed(s, b, m->table)) row["notPlayed"] = true;
      // Contract, score and top are given only when the whole board is complete and this table has
      // a result, so a partly played board shows nothing.
      const bool shown = complete[static_cast<std::size_t>(b)] && HasResult(s, b, m->table);
      row["complete"] = complete[static_cast<std::size_t>(b)];
      if (shown) {
        AddResult(row, s, b, m->table, ns);
        row["top"] = static_cast<double>(s.Top);
      }
      card.push_back(std::move(row));
    }
  }
  return card;
}

json Pairs(const SessionState& s, const std::vector<bool>& complete) {
  std::set<PairKey> keys;
  for (const MovementRow& m : s.Movement) {
    if (m.ns != 0) keys.insert({m.ns, true});
    // In one field an east-west seat is stored with the north-south key, so the set lists a pair
    // that sits both ways only once.
    if (m.ew != 0) keys.insert({m.ew, !s.TwoFields});
  }
  json pairs = json::array();
  for (const PairKey& k : keys) {
    const bool ns = k.north_south;
    pairs.push_back({{"pair", k.pair},
                     {"direction", !s.TwoFields ? "all"
                                   : ns         ? "NS"
                                                : "EW"},
                     {"names", NamesOf(s, k)},
                     {"percent", ShownPercent(ns ? s.NSPercent(k.pair) : s.EWPercent(k.pair))},
                     {"won", Points(ns ? s.NSTotalMP(k.pair) : s.EWTotalMP(k.pair))},
                     {"available", Points(ns ? s.NSMaxMP(k.pair) : s.EWMaxMP(k.pair))},
                     {"scorecard", Scorecard(s, k, complete)}});
  }
  return pairs;
}

json Boards(const SessionState& s, const std::vector<bool>& complete) {
  json boards = json::array();
  for (int b = 1; b <= s.NumBoards; ++b) {
    const auto plays = Plays(s, b);
    int played = 0, not_played = 0;
    for (const MovementRow* m : plays) {
      played += HasResult(s, b, m->table) ? 1 : 0;
      not_played += NotPlayed(s, b, m->table) ? 1 : 0;
    }
    json board = {{"board", b},
                  {"tables", static_cast<int>(plays.size())},
                  {"played", played},
                  {"notPlayed", not_played},
                  {"complete", static_cast<bool>(complete[static_cast<std::size_t>(b)])}};
    if (complete[static_cast<std::size_t>(b)]) {
      json results = json::array();
      for (const MovementRow* m : plays) {
        if (!HasResult(s, b, m->table)) continue;
        json row = {{"table", m->table},
                    {"round", m->round},
                    {"ns", s.ResultNSPair(b, m->table)},
                    {"ew", s.ResultEWPair(b, m->table)}};
        AddResult(row, s, b, m->table, true);
        // The one-sided matchpoints from AddResult are replaced by both sides' figures.
        row.erase("matchpoints");
        if (s.BoardScored(b)) {
          row["nsMatchpoints"] = Points(s.NSBoardMP(b, m->table));
          row["ewMatchpoints"] = Points(s.EWBoardMP(b, m->table));
        }
        results.push_back(std::move(row));
      }
      board["results"] = std::move(results);
    }
    boards.push_back(std::move(board));
  }
  return boards;
}

json Seated(const SessionState& s) {
  json seated = json::array();
  for (int t = 1; t <= s.NumTables; ++t) {
    // A pair number of 0 means the seat is empty, and its names are left blank.
    const int ns = s.TableNSPair(t), ew = s.TableEWPair(t);
    seated.push_back({{"table", t},
                      {"ns", ns},
                      {"ew", ew},
                      {"nsNames", ns ? s.NSPairName(ns) : ""},
                      {"ewNames", ew ? s.EWPairName(ew) : ""}});
  }
  return seated;
}

json HeldJson(const Hold& hold) {
  return {{"afterRound", hold.after_round},
          {"fromRound", hold.from_round},
          {"withheld", hold.withheld},
          {"text", hold.note}};
}

// Before the standings may be seen: the seating and the pairs' names, and
// nothing a result could be worked out from.
void Withhold(json& section) {
  section["rankings"] = json::array();
  section["final"] = false;
  for (json& pair : section["pairs"]) {
    for (const char* figure : {"percent", "won", "available", "scorecard"}) pair.erase(figure);
  }
  for (json& board : section["boards"]) {
    for (const char* figure : {"played", "complete", "results"}) board.erase(figure);
  }
}

}  // namespace

bool BoardComplete(const SessionState& s, int board) {
  const auto plays = Plays(s, board);
  if (plays.empty()) return false;
  return std::all_of(plays.begin(), plays.end(), [&](const MovementRow* m) {
    return HasResult(s, board, m->table) || NotPlayed(s, board, m->table);
  });
}

std::string LiveJson(const std::vector<LiveSection>& sections, const std::string& written) {
  json doc = {{"version", kLiveJsonVersion},
              {"title", ""},
              {"written", written},
              {"round", 0},
              {"final", false},
              {"held", nullptr}};
  json list = json::array();
  int round = 0;
  bool final = !sections.empty();
  for (const LiveSection& section : sections) {
    const SessionState& s = *section.s;
    // Once every board is complete nothing is left to hide.
    const bool section_final = SectionFinal(s);
    // Indexed by board number from 1; entry 0 stays false and unused.
    std::vector<bool> complete(kMaxBoard + 1, false);
    for (int b = 1; b <= s.NumBoards; ++b)
      complete[static_cast<std::size_t>(b)] = BoardComplete(s, b);
    round = std::max<int>(round, s.RoundRead);
    list.push_back({{"letter", section.letter},
                    {"title", section.title.empty() ? s.SessionTitle : section.title},
                    {"round", s.RoundRead},
                    {"twoFields", s.TwoFields},
                    {"final", section_final},
                    {"waiting", s.ResultDetails.empty()},
                    {"tables", s.NumTables},
                    {"top", static_cast<double>(s.Top)},
                    {"seated", Seated(s)},
                    {"rankings", Rankings(s)},
                    {"pairs", Pairs(s, complete)},
                    {"boards", Boards(s, complete)}});
    if (section.hold && section.hold->on) {
      list.back()["held"] = HeldJson(*section.hold);
      // The document-level hold is the first held section's.
      if (doc["held"].is_null()) doc["held"] = list.back()["held"];
      // Withhold runs after the section is built and sets its final to false, so the check below
      // also makes the whole document not final.
      if (section.hold->withheld) Withhold(list.back());
    }
    final = final && list.back()["final"].get<bool>();
  }
  if (!list.empty()) doc["title"] = list.front()["title"];
  doc["round"] = round;
  doc["final"] = final;
  doc["sections"] = std::move(list);
  // Compact output. Non-ASCII text is kept as it is, and invalid UTF-8 is replaced rather than
  // raising an exception.
  return doc.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace tallix
