// The whole window's CPU per minute while nothing changes: a 7-table session
// (two rounds played, names in) made by the project's writer, the window on
// the offscreen platform with its 10 s timer, its clock and its passes, with
// the change watch on (a stat twice a second) and off, and off with an empty
// timer at the watch's pace (what the wake alone costs). Measured as bench_room
// measures: getrusage of this process over a stretch of the event loop.
// TALLIX_BENCH_SECONDS sets the stretch (20 s by default).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/program_parts.h"
#include "app/run_window.h"
#include "bench_app.h"
#include "core/clock.h"
#include "platform/screens/qt_screens.h"

namespace tallix::qt {
namespace {

namespace fs = std::filesystem;

QApplication& App() {
  return bench::App("bench_window_watch", R"(
      {"name": "A", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96,
       "logicalBaseDpi": 96, "dpr": 1},
      {"name": "B", "x": 1920, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96,
       "logicalBaseDpi": 96, "dpr": 1})");
}

using bench::CpuMs;

// Runs the event loop for about `ms`; the milliseconds it really ran.
double Run(QApplication& app, int ms) {
  QElapsedTimer ran;
  ran.start();
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
  app.processEvents();
  return static_cast<double>(ran.nsecsElapsed()) / 1e6;
}

enum class Look { kWatch, kOff, kBareTimer };

void Idle(benchmark::State& state, Look look) {
  const bool watch = look == Look::kWatch;
  QApplication& app = App();
  const fs::path drive =
      fs::temp_directory_path() / ("tallix_bench_watch_" + std::to_string(getpid()));
  fs::remove_all(drive);
  fs::create_directories(drive / "Bridgemate");
  fs::copy_file(fs::path(TALLIX_SOURCE_DIR) / "share" / "SPOOLTEMPL.HTM",
                drive / "Bridgemate" / "SPOOLTEMPL.HTM");
  const std::string make =
      "/usr/bin/python3 " TALLIX_SOURCE_DIR "/scripts/demo_session --rounds 2 > " +
      (drive / "session.json").string() + " && " BWSBUILD " " +
      (drive / "Bridgemate" / "Club.bws").string() + " " + (drive / "session.json").string();
  if (std::system(make.c_str()) != 0) {
    state.SkipWithError("the session could not be made");
    return;
  }
  std::ofstream(drive / "Bridgemate" / "BMProLog.log")
      << FormatDayMonthYear(SystemClock().Now(), '/')
      << " 19:00:01 Opening database C:\\Bridgemate\\Club.bws\r\n";

  files::PathMap paths(drive.string());
  screens::QtScreens screens;
  std::unique_ptr<ProgramParts> program;
  const PartsFactory factory = [&](FormControl& form, CommonDialog& dialog) {
    std::string failure;
    program = BuildProgramParts(
        Options{.drive_c = drive.string(), .log = (drive / "TallixLog.txt").string()}, failure,
        {.reader = TALLIX_READER});
    FmTallixParts parts = program->For(form, dialog);
    parts.watch_interval = std::chrono::milliseconds(watch ? 500 : 0);
    return parts;
  };
  {
    TallixWindow window(paths, factory, screens);
    window.ShowReport = [&](const QString& report) {
      state.SkipWithError(report.toStdString().c_str());
    };
    window.Show();
    QDeadlineTimer started(20000);
    while (!window.StartedUp() && window.Failure().isEmpty() && !started.hasExpired())
      app.processEvents(QEventLoop::AllEvents, 20);
    if (!window.StartedUp()) {
      state.SkipWithError("the window did not start");
      return;
    }
    Run(app, 1000);  // the first paint and the start-up's reading settle
    // What the event loop's wake alone costs at the watch's pace.
    QTimer bare;
    if (look == Look::kBareTimer) {
      QObject::connect(&bare, &QTimer::timeout, [] {});
      bare.start(500);
    }

    const char* seconds = std::getenv("TALLIX_BENCH_SECONDS");
    const int ms = (seconds ? std::atoi(seconds) : 20) * 1000;
    for (auto _ : state) {
      const double before = CpuMs();
      const double ran = Run(app, ms);
      const double used = CpuMs() - before;
      state.counters["cpu_ms_per_min"] = used * 60000.0 / ran;
    }
  }
  fs::remove_all(drive);
}

void BM_Idle7TablesWatchOn(benchmark::State& state) {
  Idle(state, Look::kWatch);
}
void BM_Idle7TablesWatchOff(benchmark::State& state) {
  Idle(state, Look::kOff);
}
// Watch off, an empty timer at the watch's pace in its place.
void BM_Idle7TablesWatchOffBareTimer(benchmark::State& state) {
  Idle(state, Look::kBareTimer);
}

BENCHMARK(BM_Idle7TablesWatchOn)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Idle7TablesWatchOff)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Idle7TablesWatchOffBareTimer)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tallix::qt
