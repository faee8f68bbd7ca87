// The scorer's reveal keys through the real window: Alt+R shows the
// standings as they stand, Alt+H holds them back again, and the band, the
// caption and the waiting screen say what is held.
#include <gtest/gtest.h>

#include <QTest>

#include "platform/qt/grid_view.h"
#include "platform/qt/qt_form.h"
#include "platform/qt/room_band.h"
#include "window_fixture.h"

namespace tallix::qt {
namespace {

// Each row becomes its display texts with "|" after every cell, so whole rankings compare as
// strings; cells "1" and "7" give "1|7|".
std::vector<std::string> Rows(const tallix::Grid& grid) {
  std::vector<std::string> rows;
  for (int r = 0; r < grid.Rows(); ++r) {
    std::string row;
    for (int c = 0; c < grid.ColumnCount(); ++c) row += grid.DisplayText(r, c) + "|";
    rows.push_back(row);
  }
  return rows;
}

class WindowRevealTest : public testing_window::SessionWindowTest {
 protected:
  void Press(TallixWindow& window, Qt::Key key) {
    QTest::keyClick(&window.Grid(), key, Qt::AltModifier);
    // UpdateRoom follows every key so the caption and band facts read next reflect it.
    window.UpdateRoom();
  }
};

TEST_F(WindowRevealTest, AltRRevealsTheLastRoundsAndAltHHoldsThemAgain) {
  hide_last_rounds = 6;  // of seven: the ranking after round 1 stays
  const RoomSettings room;
  auto window = StartWindow(2, &room);
  ASSERT_TRUE(window->StartedUp());
  window->UpdateRoom();
  const QtForm& form = window->Form();
  const RoomFacts& facts = window->Band()->Facts();
  // The held caption is the plain caption with "; " and the band's hold note appended.
  const QString held = "Rankings:  Tuesday Pairs ; Round 2; standings held after round 1";
  EXPECT_EQ(form.windowTitle(), held);
  EXPECT_EQ(facts.round, "Round 2");
  EXPECT_EQ(facts.held, "standings held after round 1");
  // Kept to compare twice: once revealed the rows must differ, and after Alt+H they must come back
  // exactly.
  const std::vector<std::string> after_one = Rows(window->Window().GridRank);
  ASSERT_EQ(after_one.size(), 7u);

  Press(*window, Qt::Key_R);
  EXPECT_EQ(form.windowTitle(), "Rankings:  Tuesday Pairs ; Round 2");
  EXPECT_EQ(facts.held, "");
  EXPECT_NE(Rows(window->Window().GridRank), after_one);
  // Revealing changes the figures or order, not the count of rows.
  EXPECT_EQ(window->Window().GridRank.Rows(), 7);

  Press(*window, Qt::Key_H);
  EXPECT_EQ(form.windowTitle(), held);
  EXPECT_EQ(facts.held, "standings held after round 1");
  EXPECT_EQ(Rows(window->Window().GridRank), after_one);
}

TEST_F(WindowRevealTest, BeforeTheRoundTheRoomSeesTitleRoundAndClockButNoStandings) {
  // At round 2 with standings allowed only from round 3, the grid stays empty and the waiting
  // screen shows instead.
  reveal_from_round = 3;
  const RoomSettings room;
  auto window = StartWindow(2, &room);
  ASSERT_TRUE(window->StartedUp());
  window->UpdateRoom();
  EXPECT_EQ(window->Window().GridRank.Rows(), 0);
  ASSERT_TRUE(window->Waiting()->isVisible());
  const QStringList lines = window->Waiting()->Lines();
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines[0], "Tuesday Pairs");
  EXPECT_EQ(lines[1], "standings from round 3");
  // The waiting screen's last line is the band's seconds left, formatted by ClockText.
  EXPECT_EQ(lines.back(), ClockText(window->Band()->Facts().seconds_left));
  EXPECT_EQ(window->Band()->Facts().round, "Round 2");

  // Alt+R reveals even before the reveal round: the waiting screen goes and all seven rows appear.
  Press(*window, Qt::Key_R);
  EXPECT_FALSE(window->Waiting()->isVisible());
  EXPECT_EQ(window->Window().GridRank.Rows(), 7);
}

}  // namespace
}  // namespace tallix::qt
