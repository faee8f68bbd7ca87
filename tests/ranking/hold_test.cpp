// What of the standings is held back, by the options, the round read and
// the scorer's keys, on a seven-round movement.
#include <gtest/gtest.h>

#include "ranking/reveal.h"

namespace tallix {
namespace {

// One case: the reveal settings, whether the scorer has revealed, the round the session has
// reached, and the Hold that HoldFor must give.
struct HoldCase {
  const char* name;
  RevealSettings settings;
  bool revealed;
  int round;
  Hold expected;
};

// Failure messages name the case by its name alone.
void PrintTo(const HoldCase& c, std::ostream* out) {
  *out << c.name;
}

class HoldTest : public ::testing::TestWithParam<HoldCase> {};

TEST_P(HoldTest, HoldsBackWhatTheOptionsSay) {
  SessionState s;
  // Seven rounds in the movement give HoldFor a last round of 7 to count hidden rounds back from.
  for (int round = 1; round <= 7; ++round) s.Movement.push_back({round, 1, 1, 1, round, round});
  const HoldCase& c = GetParam();
  EXPECT_EQ(HoldFor(c.settings, c.revealed, s, c.round), c.expected);
}

const Hold kOff{};
// Withheld is used when no standings may be shown yet; `from` is the first round allowed, 0 when
// no round will show them.
Hold Withheld(int from, const char* note) {
  return {true, true, 0, from, note};
}
// After shows the standings as they stood after `round`; with seven rounds and two hidden that is
// After(5), both at round 6 and at round 7.
Hold After(int round) {
  return {true, false, round, 0, "standings held after round " + std::to_string(round)};
}

// Settings read {reveal round, hidden rounds}; e.g. BothOptionsBetween at round 4 has passed
// reveal round 2 and is before the hidden rounds 6 and 7, so nothing is held.
INSTANTIATE_TEST_SUITE_P(
    Rounds, HoldTest,
    ::testing::Values(
        HoldCase{"NoOptions", {}, false, 7, kOff},
        HoldCase{"BeforeTheRevealRound", {3, 0}, false, 2, Withheld(3, "standings from round 3")},
        HoldCase{"AtTheRevealRound", {3, 0}, false, 3, kOff},
        HoldCase{"FromTheFirstRoundIsNoHold", {1, 0}, false, 0, kOff},
        HoldCase{"BeforeTheHiddenRounds", {0, 2}, false, 5, kOff},
        HoldCase{"InTheHiddenRounds", {0, 2}, false, 6, After(5)},
        HoldCase{"EveryResultIn", {0, 2}, false, 7, After(5)},
        HoldCase{"RevealedByTheScorer", {3, 2}, true, 6, kOff},
        HoldCase{"EveryRoundHidden", {0, 7}, false, 1, Withheld(0, "standings held")},
        // The ranking after round 3 comes before the first round allowed (5).
        HoldCase{"HeldRoundBeforeTheRevealRound", {5, 4}, false, 6, Withheld(0, "standings held")},
        HoldCase{"BothOptionsBetween", {2, 2}, false, 4, kOff},
        HoldCase{"BothOptionsEarly", {2, 2}, false, 1, Withheld(2, "standings from round 2")}),
    [](const auto& info) { return std::string(info.param.name); });

// With no movement there is no last round to count back from, so even two hidden rounds hold
// nothing at round 3.
TEST(Hold, AMovementOfNoRoundsHoldsNothingBack) {
  EXPECT_EQ(HoldFor({0, 2}, false, SessionState{}, 3), kOff);
}

}  // namespace
}  // namespace tallix
