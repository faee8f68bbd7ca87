// The ranking laid out for the room on the screens ctest configures
// (TALLIX_TEST_SCREEN_SIZES): rows and fonts fill the screen, rows that do
// not fit scroll through, names and headings are drawn whole, and the band
// above the grid and the waiting screen say what the room needs to know.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <set>

#include "engine/refresh_pass.h"
#include "platform/qt/bar_view.h"
#include "platform/qt/grid_view.h"
#include "platform/qt/qt_form.h"
#include "platform/qt/room_band.h"
#include "platform/qt/room_layout.h"
#include "ranking/ranking_columns.h"
#include "window_fixture.h"

namespace tallix::qt {
namespace {

// The screen the window goes to: the second when there are two.
QScreen* RoomScreen() {
  const QList<QScreen*> screens = QGuiApplication::screens();
  return screens.size() > 1 ? screens[1] : screens[0];
}

RoomDesign Design() {
  RoomDesign d;
  for (const RankingColumn& c : RankingColumns()) d.widths.push_back(c.width / 15);
  d.stretch = NameColumns();
  return d;
}

// The demo's players, two to a pair, as its session names them.
std::string PairName(int i) {
  static const char* first[] = {"Alice", "Bernard", "Chloe", "Dennis", "Edith",   "Frank",
                                "Grace", "Hugh",    "Irene", "James",  "Karen",   "Leo",
                                "Maud",  "Nigel",   "Olive", "Percy",  "Queenie", "Ralph"};
  static const char* last[] = {"Archer", "Baker",  "Carter", "Dawson", "Ellis",  "Fisher",
                               "Gray",   "Harper", "Irwin",  "Jones",  "Knight", "Lowe",
                               "Mason",  "North",  "Owen",   "Price",  "Quinn",  "Reed"};
  const int a = (2 * i) % 18, b = (2 * i + 1) % 18;
  return std::string(first[a]) + " " + last[a] + " & " + first[b] + " " + last[b];
}

// A two-field ranking of `tables` rows, as the refresh pass fills it.
void Fill(Grid& grid, int tables) {
  grid.SetRedraw(false);
  grid.RemoveAll();
  for (int r = 1; r <= tables; ++r) {
    grid.AddItem(std::to_string(r) + "\t" + std::to_string(r) + "\t" + PairName(r) + "\t" +
                 std::to_string(70 - r) + ".25\t\t" + std::to_string(r) + "\t" +
                 std::to_string(tables + r) + "\t" + PairName(tables + r) + "\t" +
                 std::to_string(60 - r) + ".5");
  }
  grid.SetRedraw(true);
}

// The rows wholly in view at the grid's present scroll position.
std::set<int> WholeRowsInView(const GridView& view) {
  std::set<int> rows;
  const int height = view.viewport()->height();
  for (int r = 0; r < view.rowCount(); ++r) {
    const int top = view.rowViewportPosition(r);
    if (top >= 0 && top + view.rowHeight(r) <= height) rows.insert(r);
  }
  return rows;
}

class RoomGridTest : public ::testing::TestWithParam<int> {};

TEST_P(RoomGridTest, RowsFillTheScreenOrScrollThroughAndNothingIsCut) {
  const int tables = GetParam();
  QScreen* screen = RoomScreen();
  QtForm form;
  form.setGeometry(screen->geometry());
  form.show();
  Grid grid(RankingGridColumns());
  Fill(grid, tables);
  GridView view(grid, form);
  const int band = form.height() / 12;
  view.FitToRoom(Design(), [&] { return QRect(0, band, form.width(), form.height() - band); });
  const RoomLayout& layout = view.Layout();
  const int area = form.height() - band;

  EXPECT_EQ(view.geometry(), QRect(0, band, form.width(), area));
  EXPECT_GE(layout.font_px, LegibleFontPx(area));
  EXPECT_LE(layout.font_px, LargestFontPx(area));
  EXPECT_EQ(view.font().pixelSize(), layout.font_px);
  // The columns run exactly to the screen's right edge.
  EXPECT_EQ(view.columnViewportPosition(8) + view.columnWidth(8), form.width());

  const int shown = view.horizontalHeader()->height() + tables * view.rowHeight(0);
  if (!layout.scrolls) {
    // All rows in view, and together they cover the height within one row.
    EXPECT_LE(shown, area);
    EXPECT_LT(area - shown, view.rowHeight(0));
    EXPECT_EQ(WholeRowsInView(view).size(), static_cast<std::size_t>(tables));
    EXPECT_FALSE(view.Scrolling());
    EXPECT_FALSE(view.ScrollStep());  // nothing moves
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
  } else {
    // One cycle, down and back up, shows every row, and the headings stay.
    EXPECT_GT(shown, area);
    EXPECT_TRUE(view.Scrolling());
    const int heading_y = view.horizontalHeader()->y();
    std::set<int> seen = WholeRowsInView(view);
    bool went_down = false;
    for (int step = 0; step < 100000; ++step) {
      ASSERT_TRUE(view.ScrollStep());
      seen.merge(WholeRowsInView(view));
      went_down = went_down || view.verticalScrollBar()->value() > 0;
      if (went_down && view.verticalScrollBar()->value() == 0) break;
    }
    EXPECT_TRUE(went_down);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(tables));
    EXPECT_EQ(view.horizontalHeader()->y(), heading_y);
  }

  // "Posn" and every heading drawn whole in its column.
  const int header_margins =
      2 * view.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view.horizontalHeader());
  for (int k = 0; k < 9; ++k) {
    const QTableWidgetItem* heading = view.horizontalHeaderItem(k);
    const QFont font = heading->font().resolve(view.horizontalHeader()->font());
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(heading->text()),
              view.columnWidth(k) - header_margins)
        << heading->text().toStdString();
  }
  // Positions, pairs and percentages are always drawn whole; at 7 tables
  // every name too.
  const int cell_margins =
      2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
  const QFontMetrics metrics(view.font());
  for (int r = 0; r < tables; ++r) {
    for (int k = 0; k < 9; ++k) {
      if ((k == 2 || k == 7) && tables != 7) continue;
      EXPECT_LE(metrics.horizontalAdvance(view.item(r, k)->text()),
                view.columnWidth(k) - cell_margins)
          << r << "," << k << ": " << view.item(r, k)->text().toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, RoomGridTest, ::testing::Values(3, 7, 15, 27, 40));

class RoomWindowTest : public testing_window::SessionWindowTest {};

TEST_F(RoomWindowTest, TheBandShowsTitleRoundAndTimeLeftAboveTheGrid) {
  const RoomSettings room;
  auto window = StartWindow(2, &room);
  ASSERT_TRUE(window->StartedUp());
  QtForm& form = window->Form();
  EXPECT_EQ(form.screen(), RoomScreen());
  EXPECT_EQ(form.size(), RoomScreen()->geometry().size());
  // The caption keeps its text.
  EXPECT_EQ(form.windowTitle(), "Rankings:  Tuesday Pairs ; Round 2");

  const RoomBand* band = window->Band();
  ASSERT_NE(band, nullptr);
  const RoomFacts& facts = band->Facts();
  EXPECT_EQ(facts.title, "Tuesday Pairs");
  EXPECT_EQ(facts.round, "Round 2");
  EXPECT_FALSE(facts.waiting);
  ASSERT_TRUE(facts.clock_on);
  const SessionState& s = window->Window().s;
  EXPECT_EQ(facts.seconds_left, s.SecondsRemaining);
  EXPECT_EQ(ClockText(facts.seconds_left), QString("%1:%2")
                                               .arg(s.SecondsRemaining / 60)
                                               .arg(s.SecondsRemaining % 60, 2, 10, QChar('0')));
  EXPECT_FALSE(window->Waiting()->isVisible());

  // The band across the top, the grid under it to the foot of the screen,
  // the clock bars over the filler column from the headings to the foot.
  GridView& grid = window->Grid();
  EXPECT_EQ(band->geometry(), QRect(0, 0, form.width(), band->height()));
  EXPECT_EQ(grid.geometry(),
            QRect(0, band->height(), form.width(), form.height() - band->height()));
  const QImage shot = form.grab().toImage();
  // The clock's box at the band's right end, in the remaining-time bar's colour.
  const double dpr = shot.devicePixelRatio();  // 2 on the 4K screen
  EXPECT_EQ(shot.pixelColor(QPoint(form.width() - 3, band->height() / 2) * dpr),
            ToQColor(ClockColour(s.SecondsRemaining)));
  // The remaining-time bar at the foot of the filler column.
  EXPECT_EQ(shot.pixelColor(QPoint(grid.columnViewportPosition(4) + 2, form.height() - 3) * dpr),
            ToQColor(window->Window().PicRemain.BackColor()));

  // A minute on, the band's clock counts down with the pass's own count.
  clock.Advance(61);
  window->UpdateRoom();
  EXPECT_EQ(band->Facts().seconds_left, s.SecondsRemaining - 61);
  window->Window().Timer1_Timer();
  EXPECT_EQ(band->Facts().seconds_left, window->Window().s.SecondsRemaining);
}

TEST_F(RoomWindowTest, BeforeTheFirstResultTheRoomSeesTitleSeatedPairsAndClock) {
  const RoomSettings room;
  auto window = StartWindow(0, &room);
  ASSERT_TRUE(window->StartedUp());
  window->UpdateRoom();
  const WaitingPanel* waiting = window->Waiting();
  ASSERT_TRUE(waiting->isVisible());
  const QStringList lines = waiting->Lines();
  ASSERT_GE(lines.size(), 2 + 7 + 1);
  EXPECT_EQ(lines[0], "Tuesday Pairs");
  EXPECT_EQ(lines[1], "waiting for the first results");
  // The pairs at round 1, with the names as typed at the tables.
  EXPECT_EQ(lines[2],
            "Table 1:  1 Alice Archer & Bernard Baker  –  1 Chloe Carter & Dennis Dawson");
  EXPECT_EQ(lines.size(), 2 + 7 + 1);
  EXPECT_EQ(lines.back(), ClockText(window->Band()->Facts().seconds_left));
  EXPECT_TRUE(window->Band()->Facts().waiting);
  EXPECT_EQ(window->Band()->Facts().round, "");
  // The panel stands where the grid will be; the grid keeps the keys.
  EXPECT_EQ(waiting->geometry(), window->Grid().geometry());
  EXPECT_TRUE(window->Grid().hasFocus() || !window->Form().isActiveWindow());
}

}  // namespace
}  // namespace tallix::qt
