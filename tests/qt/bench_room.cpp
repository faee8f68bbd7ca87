// The window's cost while the room watches: CPU per minute of the grid, the
// band and its clock with nothing changing (7 tables on 1920 x 1080, all
// rows fit), and with 40 tables scrolling on 1280 x 720; with the longest
// frame (a repaint of the window) while scrolling. Offscreen platform, so
// the figures are the program's drawing, not a display server's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_app.h"
#include "platform/qt/bar_view.h"
#include "platform/qt/grid_view.h"
#include "platform/qt/qt_form.h"
#include "platform/qt/room_band.h"
#include "ranking/ranking_columns.h"

namespace tallix::qt {
namespace {

// Only the first call's screen list counts, because bench::App builds one static QApplication; S2
// sits right of S1 at x 1920, so the two screens never overlap.
QApplication& App() {
  return bench::App("bench_room", R"(
      {"name": "S1", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96,
       "logicalBaseDpi": 96, "dpr": 1},
      {"name": "S2", "x": 1920, "y": 0, "width": 1280, "height": 720, "logicalDpi": 96,
       "logicalBaseDpi": 96, "dpr": 1})");
}

using bench::CpuMs;

// The window, timing each repaint it makes.
class TimedForm : public QtForm {
 public:
  // Milliseconds spent handling each UpdateRequest, in arrival order; Watch clears it at the start
  // of every measured stretch.
  std::vector<double> frames_ms;

 protected:
  // Only UpdateRequest, the event on which the window repaints, is timed; every other event goes
  // straight to QtForm.
  bool event(QEvent* e) override {
    if (e->type() != QEvent::UpdateRequest) return QtForm::event(e);
    QElapsedTimer t;
    t.start();
    const bool done = QtForm::event(e);
    // Nanoseconds to milliseconds, e.g. 2,500,000 ns is recorded as 2.5.
    frames_ms.push_back(t.nsecsElapsed() / 1e6);
    return done;
  }
};

// Redraw is off while rows go in so the grid is not redrawn per row; each row has nine
// tab-separated fields with an empty fifth, e.g. r 3 of 7 tables gives "3, 3, names, 67.25, empty,
// 3, 10, names, 57.50".
void Fill(Grid& grid, int tables) {
  grid.SetRedraw(false);
  for (int r = 1; r <= tables; ++r)
    grid.AddItem(std::to_string(r) + "\t" + std::to_string(r) + "\tAlice Archer & Bernard Baker\t" +
                 std::to_string(70 - r % 40) + ".25\t\t" + std::to_string(r) + "\t" +
                 std::to_string(tables + r) + "\tChloe Carter & Dennis Dawson\t" +
                 std::to_string(60 - r % 40) + ".50");
  grid.SetRedraw(true);
}

void Watch(benchmark::State& state, int tables, const char* screen_name) {
  QApplication& app = App();
  QScreen* screen = nullptr;
  // The screen whose name matches; with duplicate names the last one wins.
  for (QScreen* s : QGuiApplication::screens())
    if (s->name() == screen_name) screen = s;
  TimedForm form;
  form.setGeometry(screen->geometry());
  Grid grid(RankingGridColumns());
  Fill(grid, tables);
  RoomBand band(&form);
  // The band takes the top twelfth of the form, 90 px on the 1080-high S1.
  band.setGeometry(0, 0, form.width(), form.height() / 12);
  GridView view(grid, form);
  RoomDesign design;
  for (const RankingColumn& c : RankingColumns()) design.widths.push_back(c.width / 15);
  design.stretch = NameColumns();
  view.FitToRoom(
      design, [&] { return QRect(0, band.height(), form.width(), form.height() - band.height()); });
  PictureBox bar_model;
  bar_model.SetHeight(grid.Height());
  bar_model.SetBackColor(RGB(0, 0, 128));
  BarView bar(bar_model, form);
  // The clock bar as the window paints it for the room: by the grid.
  bar.Place = [&](const PictureBox&) {
    // Column 4 is the empty fifth field of each row, so the bar covers that column's full viewport
    // height.
    return QRect(view.columnViewportPosition(4), 0, view.columnWidth(4), view.viewport()->height());
  };
  bar.Sync();
  // The bar widget itself stays hidden; the view paints its rectangle in navy through Overlays
  // instead.
  bar.hide();
  view.Overlays = [&] {
    return std::vector<GridView::Overlay>{{bar.geometry(), QColor(0, 0, 128)}};
  };
  // The band's clock ticks each second, as the window's does.
  int seconds = 900;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    RoomFacts facts;
    facts.title = "Tuesday Pairs Session 1";
    facts.round = "Round 3";
    facts.clock_on = true;
    facts.seconds_left = --seconds;
    facts.clock_back = QColor(128, 0, 0);
    band.Show(facts);
  });
  tick.start(1000);
  form.show();
  // Half a second of event processing lets the first show and layout settle before any measuring.
  QDeadlineTimer settle(500);
  while (!settle.hasExpired()) app.processEvents(QEventLoop::AllEvents, 20);

  const int window_ms = 6000;
  for (auto _ : state) {
    form.frames_ms.clear();
    const double before = CpuMs();
    QEventLoop loop;
    // Each iteration runs the event loop for six seconds; e.g. 30 ms of CPU then gives
    // cpu_ms_per_min 300 and core_percent 0.5.
    QTimer::singleShot(window_ms, &loop, &QEventLoop::quit);
    loop.exec();
    const double used = CpuMs() - before;
    state.counters["cpu_ms_per_min"] = used * 60000.0 / window_ms;
    state.counters["core_percent"] = 100.0 * used / window_ms;
    state.counters["frames"] = static_cast<double>(form.frames_ms.size());
    std::vector<double> frames = form.frames_ms;
    std::sort(frames.begin(), frames.end());
    state.counters["max_frame_ms"] = frames.empty() ? 0 : frames.back();
    // Index size / 2 of the sorted copy, the upper middle when the count is even.
    state.counters["median_frame_ms"] = frames.empty() ? 0 : frames[frames.size() / 2];
    state.counters["frames_over_20ms"] = static_cast<double>(
        std::count_if(frames.begin(), frames.end(), [](double f) { return f > 20; }));
  }
  // Read once after the loop, so each result records whether that layout scrolled.
  state.counters["scrolling"] = view.Scrolling();
}

void BM_Idle7TablesOn1920x1080(benchmark::State& state) {
  Watch(state, 7, "S1");
}
void BM_Scrolling40TablesOn1280x720(benchmark::State& state) {
  Watch(state, 40, "S2");
}

// Google Benchmark calls Watch once per repetition, so each of the five builds a fresh form on the
// shared QApplication for one six-second stretch.
BENCHMARK(BM_Idle7TablesOn1920x1080)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scrolling40TablesOn1280x720)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tallix::qt
