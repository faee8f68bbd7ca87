/*
 * Decides what the room may see of a session's standings and builds the held ranking. HoldFor
 * turns the scorer's settings and the round read into a Hold. HeldState copies the state, drops
 * later rounds' results and reranks the copy. The ranking runs through NoLog, so it writes no log
 * lines.
 */
#include "ranking/reveal.h"

#include <algorithm>

#include "ranking/matchpoints.h"

namespace tallix {
namespace {

class NoLog : public LogWriter {
 public:
  void WriteLog(const std::string&) override {}
};

}  // namespace

int LastRound(const SessionState& s) {
  int last = 0;
  for (const MovementRow& m : s.Movement) last = std::max(last, m.round);
  return last;
}

Hold HoldFor(const RevealSettings& settings, bool revealed, const SessionState& s,
             int current_round) {
  Hold hold;
  if (revealed) return hold;
  const int last = LastRound(s);
  // Example: a last round of 7 with 2 rounds hidden gives after 5, so a current round of 6 or 7 is
  // blind. A from_round of 0 or 1 is never early.
  const int after = last - settings.hide_last_rounds;
  const bool early = settings.from_round > 1 && current_round < settings.from_round;
  const bool blind = settings.hide_last_rounds > 0 && last > 0 && current_round > after;
  if (!early && !blind) return hold;
  hold.on = true;
  // A held ranking from before the first round allowed would show what
  // the scorer wants kept back: nothing is shown then either.
  hold.withheld = early || after < 1 || after < settings.from_round;
  if (hold.withheld) {
    hold.from_round = early ? settings.from_round : 0;
    hold.note = hold.from_round > 0 ? "standings from round " + std::to_string(hold.from_round)
                                    : "standings held";
  } else {
    hold.after_round = after;
    hold.note = "standings held after round " + std::to_string(after);
  }
  return hold;
}

std::string HoldCaption(const Hold& hold) {
  return hold.on ? "; " + hold.note : "";
}

std::shared_ptr<SessionState> HeldState(const SessionState& s, int after_round) {
  auto held = std::make_shared<SessionState>(s);
  for (auto it = held->ResultDetails.begin(); it != held->ResultDetails.end();) {
    if (it->second.round <= after_round) {
      ++it;
      continue;
    }
    // Clearing the pairs, score and matchpoints of this (board, table) makes the matchpointing
    // treat it as unplayed. erase returns the next entry, so no entry is skipped.
    const auto [board, table] = it->first;
    held->ResultNSPair(board, table) = 0;
    held->ResultEWPair(board, table) = 0;
    held->ResultScore(board, table) = 0;
    held->NSBoardMP(board, table) = 0;
    held->EWBoardMP(board, table) = 0;
    it = held->ResultDetails.erase(it);
  }
  // A pair with no result left keeps no percentage of the full ranking.
  held->NSPercent.Fill(0);
  held->EWPercent.Fill(0);
  NoLog quiet;
  CalculateRankings(*held, quiet);
  return held;
}

}  // namespace tallix
