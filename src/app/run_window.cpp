#include "app/run_window.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "app/start_up_report.h"
#include "core/date_time.h"
#include "core/run_time_error.h"
#include "engine/refresh_pass.h"
#include "platform/qt/bar_view.h"
#include "platform/qt/grid_view.h"
#include "platform/qt/qr_corner.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_form.h"
#include "platform/qt/qt_timer.h"
#include "platform/qt/room_band.h"
#include "platform/qt/room_layout.h"
#include "platform/qt/virtual_keys.h"
#include "platform/screens/qt_screens.h"
#include "ranking/ranking_columns.h"

namespace tallix {
using namespace qt;
namespace {

// Runs a start-up step; the report of its failure, "" when it succeeded.
template <typename F>
QString Attempt(F&& f) {
  try {
    f();
    return QString();
  } catch (const std::exception& e) {
    return QString::fromStdString(StartUpReport(e));
  }
}

// The twips the design converts at: 15 to the pixel.
constexpr double kDesignTwipsPerPixel = 15;

qt::RoomDesign RankingDesign() {
  qt::RoomDesign design;
  for (const RankingColumn& column : RankingColumns())
    design.widths.push_back(column.width / kDesignTwipsPerPixel);
  design.stretch = NameColumns();
  return design;
}

// "Round 3" from the caption, "" when it names none.
QString RoundOf(const std::string& caption) {
  const std::size_t at = caption.rfind("; Round ");
  if (at == std::string::npos) return QString();
  const std::size_t end = caption.find(';', at + 2);
  return QString::fromStdString(
      caption.substr(at + 2, end == std::string::npos ? end : end - at - 2));
}

// The seconds left as the refresh pass counts them, at `now`.
int SecondsLeft(const SessionState& s, DateTime now) {
  long long elapsed = WholeSecondsBetween(s.RoundStart, now);
  if (elapsed > s.RoundSeconds) elapsed = (elapsed - 1) % s.RoundSeconds + 1;
  return static_cast<int>(s.RoundSeconds - elapsed);
}

}  // namespace

QScreen* FindScreen(const std::string& which) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  bool number = !which.empty();
  for (char c : which) number = number && c >= '0' && c <= '9';
  if (number) {
    const long n = std::strtol(which.c_str(), nullptr, 10);
    return n >= 1 && n <= screens.size() ? screens[n - 1] : nullptr;
  }
  for (QScreen* s : screens)
    if (s->name().toStdString() == which) return s;
  return nullptr;
}

namespace {

std::string ScreenList() {
  std::string list;
  int n = 0;
  for (const QScreen* s : QGuiApplication::screens()) {
    const QRect g = s->geometry();
    list += n > 0 ? ", " : "";
    list += std::to_string(++n) + " " + s->name().toStdString() + " (" + std::to_string(g.width()) +
            "x" + std::to_string(g.height()) + ")";
  }
  return list;
}

}  // namespace

TallixWindow::TallixWindow(const files::PathMap& paths, const PartsFactory& make,
                           screens::Screens& screens)
    : form_(std::make_unique<QtForm>()), dialog_(std::make_unique<QtDialog>(paths, form_.get())) {
  form_->setAttribute(Qt::WA_QuitOnClose);
  fm_ = std::make_unique<FmTallix>(make(*form_, *dialog_));
  ShowReport = [this](const QString& report) {
    QMessageBox::critical(form_.get(), "Tallix", report);
  };
  QString failed = Attempt([&] { fm_->Form_Load(screens); });

  grid_ = new GridView(fm_->GridRank, *form_);
  elapsed_ = new BarView(fm_->PicElapsed, *form_);
  remain_ = new BarView(fm_->PicRemain, *form_);  // in front of the elapsed bar
  timer_ = std::make_unique<QtTimer>(
      fm_->Timer1, [this] { Guarded("Timer1_Timer", [this] { fm_->Timer1_Timer(); }); });
  turn_timer_ = std::make_unique<QtTimer>(
      fm_->TurnTimer, [this] { Guarded("TurnTimer_Timer", [this] { fm_->TurnTimer_Timer(); }); });
  grid_->KeyDown = [this](int16_t code, int16_t shift) {
    // Alt+Q: the page's address and QR code on the room's screen, and off again.
    if (code == 'Q' && shift == kAltMask && qr_ != nullptr) {
      qr_shown_ = !qr_shown_;
      LayOutRoom();
      return;
    }
    Guarded("GridRank_KeyDown", [&] { fm_->GridRank_KeyDown(code, shift); });
  };
  form_->Activated = [this] { StartUp(); };
  // The upload tells its outcome from its own thread: the line is written
  // on the window's thread, as every other line of the log.
  fm_->NoteArrived = [form = form_.get(), fm = fm_.get()] {
    QMetaObject::invokeMethod(
        form, [fm] { fm->DeliverNotes(); }, Qt::QueuedConnection);
  };

  if (failed.isEmpty()) failed = Attempt([&] { fm_->GridRank_InitColProps(); });
  if (!failed.isEmpty()) failure_ = failed;
}

TallixWindow::~TallixWindow() {
  // The views hold the models' callbacks: drop them before the models go.
  fm_->GridRank.Changed = nullptr;
  fm_->PicElapsed.Changed = nullptr;
  fm_->PicRemain.Changed = nullptr;
  fm_->Timer1.Changed = nullptr;
  fm_->TurnTimer.Changed = nullptr;
  timer_.reset();
  delete watch_;
  watch_ = nullptr;
  turn_timer_.reset();
  delete grid_;
  delete elapsed_;
  delete remain_;
}

void TallixWindow::FitToRoom(const RoomSettings& settings) {
  if (!failure_.isEmpty()) return;
  QScreen* chosen = nullptr;
  if (!settings.screen.empty()) {
    chosen = FindScreen(settings.screen);
    if (!chosen) {
      failure_ =
          QString::fromStdString("Tallix could not start: there is no screen " + settings.screen +
                                 "\nThe screens are: " + ScreenList() +
                                 ".\nNext: name one of them with --screen N or --screen NAME.");
      return;
    }
  } else if (QGuiApplication::screens().size() == 1) {
    chosen = QGuiApplication::primaryScreen();
  }
  if (chosen) {
    form_->setGeometry(chosen->geometry());
    form_->setWindowState(form_->windowState() | Qt::WindowFullScreen);
  }
  // Dialogs open on the operator's screen, not on the one the room watches.
  QScreen* room = chosen ? chosen : form_->screen();
  QScreen* desk = settings.operator_screen.empty() ? QGuiApplication::primaryScreen()
                                                   : FindScreen(settings.operator_screen);
  if (!settings.operator_screen.empty() && !desk) {
    failure_ = QString::fromStdString(
        "Tallix could not start: there is no screen " + settings.operator_screen +
        "\nThe screens are: " + ScreenList() +
        ".\nNext: name one of them with --operator-screen N or --operator-screen NAME.");
    return;
  }
  qt::SetDialogScreen(desk != room || !settings.operator_screen.empty() ? desk : nullptr);

  band_ = new RoomBand(form_.get());
  waiting_ = new WaitingPanel(form_.get());
  if (!settings.page_url.empty()) {
    qr_ = new QrCorner(form_.get(), QString::fromStdString(settings.page_url));
    qr_shown_ = settings.qr;
  }
  grid_->FitToRoom(
      RankingDesign(),
      [this] {
        return QRect(0, band_->height(), form_->width() - QrWidth(),
                     form_->height() - band_->height());
      },
      settings.scroll);
  grid_->LaidOut = [this] {
    elapsed_->Sync();
    remain_->Sync();
    UpdateRoom();
  };
  // The bars stand over the filler column, the rows' height, in the grid's
  // viewport: painted by the grid, so that scrolling moves only the rows.
  auto place = [this](const PictureBox& bar) {
    const double design = fm_->GridRank.Height();
    const int height = grid_->viewport()->height();
    auto y = [&](double twips) {
      return design > 0 ? static_cast<int>(std::lround(twips / design * height)) : 0;
    };
    const int y0 = y(bar.Top()), y1 = y(bar.Top() + bar.Height());
    grid_->viewport()->update();
    return QRect(grid_->columnViewportPosition(FillerColumn()), y0,
                 grid_->columnWidth(FillerColumn()), std::max(0, y1 - y0));
  };
  elapsed_->Place = place;
  remain_->Place = place;
  elapsed_->hide();
  remain_->hide();
  grid_->Overlays = [this] {
    return std::vector<GridView::Overlay>{
        {elapsed_->geometry(), ToQColor(fm_->PicElapsed.BackColor())},
        {remain_->geometry(), ToQColor(fm_->PicRemain.BackColor())}};
  };
  form_->Resized = [this] { LayOutRoom(); };
  room_timer_.setInterval(1000);
  QObject::connect(&room_timer_, &QTimer::timeout, form_.get(), [this] { UpdateRoom(); });
  room_timer_.start();
  LayOutRoom();
}

int TallixWindow::QrWidth() const {
  return QrShown() ? QrCorner::WidthFor(form_->size()) : 0;
}

void TallixWindow::LayOutRoom() {
  if (!band_) return;
  const int h = form_->height();
  band_->setGeometry(0, 0, form_->width(), std::clamp(h / 12, 32, 160));
  const int qr = QrWidth();
  waiting_->setGeometry(0, band_->height(), form_->width() - qr, h - band_->height());
  if (qr_ != nullptr) {
    qr_->setGeometry(form_->width() - qr, band_->height(), qr, h - band_->height());
    qr_->setVisible(qr_shown_);
  }
  grid_->Relayout();
  elapsed_->Sync();
  remain_->Sync();
  UpdateRoom();
}

RoomFacts TallixWindow::Facts() const {
  // The room's clock is the first section's; titles, seats and names are
  // those of the section on screen.
  const SessionState& room = fm_->s;
  const Sections& sections = fm_->SectionsFollowed();
  const int on_screen = std::clamp(fm_->SectionOnScreen(), 0, sections.Count() - 1);
  const SessionState& s = *sections[on_screen].s;
  RoomFacts f;
  if (sections.Several()) {
    f.section = QString::fromStdString("Section " + sections[on_screen].Letter) +
                (fm_->SectionHeld() ? " (held)" : "");
  }
  f.title = QString::fromStdString(s.SessionTitle).trimmed();
  f.waiting = fm_->GridRank.Rows() == 0;
  const Hold& hold = fm_->StandingsHeld();
  if (!f.waiting || hold.on) f.round = RoundOf(form_->Caption());
  if (hold.on) f.held = QString::fromStdString(hold.note);
  f.clock_on = room.RoundSeconds > 0;
  if (f.clock_on) {
    f.seconds_left = SecondsLeft(room, fm_->GetClock().Now());
    f.clock_back = ToQColor(ClockColour(f.seconds_left));
  }
  if (f.waiting) {
    auto names = [](const std::string& a, const std::string& b) {
      if (a.empty() && b.empty()) return QString();
      return " " + QString::fromStdString(a) + " & " + QString::fromStdString(b);
    };
    for (int t = 1; t <= s.NumTables && t <= kMaxTable; ++t) {
      const int ns = s.TableNSPair(t), ew = s.TableEWPair(t);
      if (ns == 0 && ew == 0) continue;
      f.seated << QString("Table %1:  %2%3  –  %4%5")
                      .arg(t)
                      .arg(ns)
                      .arg(names(s.NorthName(ns), s.SouthName(ns)))
                      .arg(ew)
                      .arg(names(s.EastName(ew), s.WestName(ew)));
    }
  }
  return f;
}

void TallixWindow::UpdateRoom() {
  if (!band_) return;
  const RoomFacts facts = Facts();
  band_->Show(facts);
  waiting_->Show(facts);
  if (waiting_->isVisible() != facts.waiting) {
    waiting_->setVisible(facts.waiting);
    if (facts.waiting) waiting_->raise();
  }
}

void TallixWindow::Show() {
  if (!failure_.isEmpty()) {
    // Nothing of a half-made window is shown.
    QTimer::singleShot(0, form_.get(), [this] { Fail(failure_); });
    return;
  }
  form_->show();
  grid_->setFocus();
  UpdateRoom();
}

void TallixWindow::StartUp() {
  const QString failed = Attempt([&] { fm_->Form_Activate(); });
  if (!failed.isEmpty()) {
    Fail(failed);
    return;
  }
  started_ = true;
  // The database is looked at on the window's thread between the timer's
  // ticks; a stat costs microseconds.
  if (fm_->NextLook().count() > 0) {
    watch_ = new QTimer(form_.get());
    watch_->setSingleShot(true);
    QObject::connect(watch_, &QTimer::timeout, form_.get(), [this] {
      Guarded("LookForChange", [this] { fm_->LookForChange(); });
      if (watch_) watch_->start(static_cast<int>(fm_->NextLook().count()));
    });
    watch_->start(static_cast<int>(fm_->NextLook().count()));
  }
  UpdateRoom();
  if (Finished) Finished(true);
}

void TallixWindow::Fail(const QString& report) {
  failure_ = report;
  // The timer may have been armed before the failure: nothing runs after it.
  fm_->Timer1.Changed = nullptr;
  fm_->TurnTimer.Changed = nullptr;
  timer_.reset();
  delete watch_;
  watch_ = nullptr;
  turn_timer_.reset();
  std::cerr << report.toStdString() << std::endl;
  if (ShowReport) ShowReport(report);
  if (Finished) Finished(false);
}

template <typename F>
void TallixWindow::Guarded(const char* what, F&& f) {
  try {
    f();
  } catch (const RunTimeError& e) {
    std::cerr << "Tallix: " << what << ": error " << e.Number << ": " << e.Description << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "Tallix: " << what << ": " << e.what() << std::endl;
  }
}

std::string MissingDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform && std::string(platform).rfind("xcb", 0) != 0) return "";
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return "no display (DISPLAY is not set)";
  // A local display ":N" is a socket of the X server; one that is not there
  // does not answer. Remote displays are left to the toolkit.
  const std::string d = display;
  if (d[0] != ':') return "";
  const std::string number =
      d.substr(1, d.find('.') == std::string::npos ? std::string::npos : d.find('.') - 1);
  const std::string path = "/tmp/.X11-unix/X" + number;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  path.copy(addr.sun_path, sizeof addr.sun_path - 1);
  const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return answers ? "" : "no display (the display " + d + " does not answer)";
}

namespace {

// The toolkit ends a start without a display with an abort of its own; the
// program says what went wrong and what to do, as for every other start-up failure.
void NoDisplayHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // While the application starts, the toolkit's own lines about the display
  // are the program's line below, with the toolkit's first reason after it
  // (its last word only advises reinstalling).
  static std::string reason;
  if (type != QtFatalMsg && reason.empty()) reason = message.toStdString();
  if (type == QtFatalMsg) {
    std::cerr << "Tallix could not start: no display (the window system cannot be reached); use "
                 "--headless or --once to run without a window"
              << std::endl;
    if (!reason.empty()) std::cerr << "The window system said: " << reason << std::endl;
    std::_Exit(1);
  }
}

}  // namespace

int RunWindow(int& argc, char** argv, const files::PathMap& paths, const PartsFactory& make,
              const RoomSettings& room) {
  if (const std::string missing = MissingDisplay(); !missing.empty()) {
    std::cerr << "Tallix could not start: " << missing
              << "; use --headless or --once to run without a window" << std::endl;
    return 1;
  }
  const QtMessageHandler before = qInstallMessageHandler(NoDisplayHandler);
  QApplication app(argc, argv);
  qInstallMessageHandler(before);
  QApplication::setApplicationName("Tallix");
  screens::QtScreens screens;
  TallixWindow window(paths, make, screens);
  window.FitToRoom(room);
  window.Finished = [](bool ok) {
    if (!ok) QApplication::exit(1);
  };
  window.Show();
  return app.exec();
}

}  // namespace tallix
