// tallix_snapshot: starts the real window, laid out for the room as the
// program lays it out, on a session under a drive C:, with two offscreen
// monitors side by side (a 1920 x 1080 primary, or --primary WxH, and a
// second one to its right; or the primary alone with --second none), or on
// the display the environment names (--x11, e.g. Xvfb), lets start-up and
// the first pass run, and saves what the window draws as a PNG. --qr URL
// shows the room's QR corner for that address (nothing is served).
//   tallix_snapshot --drive-c DIR [--primary WxH] [--second WxH|none] [--x11] [--qr URL] OUT.png
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QScreen>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "app/options.h"
#include "app/program_parts.h"
#include "app/run_window.h"
#include "platform/qt/qt_form.h"
#include "platform/screens/qt_screens.h"

namespace {

const char kUsage[] =
    "usage: tallix_snapshot --drive-c DIR [--primary WxH] [--second WxH|none] [--x11] [--qr URL] "
    "OUT.png\n";

// The offscreen platform's monitors (Xvfb would show Qt only one); no
// second one when its width is 0.
std::filesystem::path WriteScreens(int primary_width, int primary_height, int second_width,
                                   int second_height) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("tallix_snapshot_screens_" + std::to_string(getpid()) + ".json");
  std::ofstream out(path);
  out << R"({"screens": [
    {"name": "Primary", "x": 0, "y": 0, "width": )"
      << primary_width << R"(, "height": )" << primary_height << R"(,
     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1})";
  if (second_width > 0) {
    out << R"(,
    {"name": "Second", "x": )"
        << primary_width << R"(, "y": 0, "width": )" << second_width << R"(, "height": )"
        << second_height << R"(,
     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1})";
  }
  out << "]}";
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::string drive_c, out, qr;
  int primary_width = 1920, primary_height = 1080, second_width = 1920, second_height = 1080;
  bool x11 = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--drive-c" && i + 1 < argc) {
      drive_c = argv[++i];
    } else if (a == "--second" && i + 1 < argc && std::string(argv[i + 1]) == "none") {
      ++i;
      second_width = second_height = 0;
    } else if (a == "--qr" && i + 1 < argc) {
      qr = argv[++i];
    } else if (a == "--x11") {
      x11 = true;
    } else if (a == "--primary" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &primary_width, &primary_height) != 2 ||
          primary_width <= 0 || primary_height <= 0) {
        std::cerr << kUsage;
        return 2;
      }
    } else if (a == "--second" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &second_width, &second_height) != 2 ||
          second_width <= 0 || second_height <= 0) {
        std::cerr << kUsage;
        return 2;
      }
    } else if (out.empty() && !a.empty() && a[0] != '-') {
      out = a;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (drive_c.empty() || out.empty()) {
    std::cerr << kUsage;
    return 2;
  }

  if (!x11) {
    const auto screens_json =
        WriteScreens(primary_width, primary_height, second_width, second_height);
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens_json.string()).c_str(), 1);
  }
  QApplication app(argc, argv);
  if (!x11) {
    std::filesystem::remove(std::filesystem::temp_directory_path() /
                            ("tallix_snapshot_screens_" + std::to_string(getpid()) + ".json"));
  }

  using namespace tallix;
  // The program's own parts; publishing stays off, so nothing is uploaded.
  std::string failure;
  const auto program =
      BuildProgramParts(Options{.drive_c = drive_c,
                                .log = (std::filesystem::path(drive_c) / "TallixLog.txt").string()},
                        failure, {.reader = TALLIX_READER});
  screens::QtScreens screens;
  TallixWindow window(
      program->paths(),
      [&](FormControl& form, CommonDialog& dialog) { return program->For(form, dialog); }, screens);
  window.ShowReport = nullptr;  // the failure goes to standard error alone
  tallix::RoomSettings room;
  room.page_url = qr;
  room.qr = !qr.empty();
  window.FitToRoom(room);
  window.Show();
  QDeadlineTimer deadline(30000);
  while (!window.StartedUp() && window.Failure().isEmpty() && !deadline.hasExpired())
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  if (!window.StartedUp()) {
    std::cerr << "tallix_snapshot: the window did not start"
              << (window.Failure().isEmpty() ? std::string(" in time")
                                             : ": " + window.Failure().toStdString())
              << std::endl;
    return 1;
  }
  // The last layout and paint requests, and the window manager's answer.
  QDeadlineTimer settle(1000);
  while (!settle.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);

  qt::QtForm& form = window.Form();
  const QImage picture = form.grab().toImage();
  if (!picture.save(QString::fromStdString(out), "PNG")) {
    std::cerr << "tallix_snapshot: cannot write " << out << std::endl;
    return 1;
  }
  const QRect g = form.frameGeometry();
  std::cout << "tallix_snapshot: " << out << ": " << picture.width() << " x " << picture.height()
            << ", window at " << g.x() << "," << g.y() << " on screen "
            << (form.screen() ? form.screen()->name().toStdString() : std::string("?"))
            << ", caption \"" << form.windowTitle().toStdString() << "\"" << std::endl;
  return 0;
}
