#pragma once
// The scorer's say over what the room sees: no standings before a given
// round, and the last rounds played blind, the ranking shown staying the one
// after the round before them until the scorer reveals it.
#include <memory>

#include "session/sections.h"
#include "session/session_state.h"

namespace tallix {

struct RevealSettings {
  int from_round = 0;        // no standings before this round's first result; 0: from the first
  int hide_last_rounds = 0;  // the last N rounds played blind; 0: none
  bool operator==(const RevealSettings&) const = default;
};

// The movement's last round (0 with no movement).
int LastRound(const SessionState& s);

// What of the standings the room sees with results up to `current_round`
// read; `revealed`: the scorer has shown the ranking as it stands.
Hold HoldFor(const RevealSettings& settings, bool revealed, const SessionState& s,
             int current_round);

// "; standings held after round 4", "" when nothing is held: what the
// caption adds.
std::string HoldCaption(const Hold& hold);

// A copy of `s` holding only the results of rounds 1..after_round,
// matchpointed and ranked by itself (no log lines: the log keeps the
// full figures). The round read stays the one of `s`.
std::shared_ptr<SessionState> HeldState(const SessionState& s, int after_round);

}  // namespace tallix
