#pragma once
// The windowed program: the window FmTallix on its Qt controls. Load, then
// the grid's column initialisation, then the window is shown; start-up runs
// when it is first activated. A failed start-up is reported with the error's
// number and description and ends the program with status 1.
#include <QScreen>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/fm_tallix.h"
#include "platform/files/files.h"
#include "platform/screens/screens.h"

namespace tallix {

namespace qt {
class BarView;
class GridView;
class QrCorner;
class RoomBand;
class WaitingPanel;
struct RoomFacts;
class QtDialog;
class QtForm;
class QtTimer;
}  // namespace qt

// How the program's window meets the room (the tests' windows keep the
// grid's design look unless they ask for this).
struct RoomSettings {
  std::string screen;  // "N" (from 1) or a screen's name; "" for the usual choice
  std::string
      operator_screen;   // where dialogs open; "" for the primary when the window is not on it
  bool scroll = true;    // rows that do not fit scroll by themselves
  std::string page_url;  // the room's server's page; "" when not serving (no QR corner)
  bool qr = false;       // the QR corner shown from the start (else Alt+Q shows it)
};

// The screen a "N" or name stands for among the application's screens;
// nullptr when there is none such.
QScreen* FindScreen(const std::string& which);

// The window's parts around the two Qt controls the window is made with.
using PartsFactory = std::function<FmTallixParts(FormControl& form, CommonDialog& dialog)>;

class TallixWindow {
 public:
  // Needs a QApplication. Runs the load step and the column initialisation;
  // a failure there is a start-up failure too (see Failed).
  TallixWindow(const files::PathMap& paths, const PartsFactory& make, screens::Screens& screens);
  ~TallixWindow();

  // Shows the window (unless loading failed); start-up follows from the
  // event loop. `Finished` runs once start-up has succeeded or failed.
  void Show();

  // The report of a failed start-up, "" while there is none.
  const QString& Failure() const { return failure_; }
  bool StartedUp() const { return started_; }

  // Shows the report to the operator; by default a message box. The report
  // also goes to standard error.
  std::function<void(const QString& report)> ShowReport;
  std::function<void(bool ok)> Finished;

  // The ranking fills the screen the window is on (or `settings.screen`,
  // full screen) under a band with the title, round and time left; before
  // the first result a waiting screen stands in the grid's place. Before
  // Show; an unknown screen is a start-up failure.
  void FitToRoom(const RoomSettings& settings);
  // What the band and the waiting screen show now.
  qt::RoomFacts Facts() const;
  // Brings the band and the waiting screen up to date (each second).
  void UpdateRoom();
  qt::RoomBand* Band() { return band_; }
  // The page's address and QR code (nullptr when not serving) and whether it shows.
  qt::QrCorner* Qr() { return qr_; }
  bool QrShown() const { return qr_ != nullptr && qr_shown_; }
  qt::WaitingPanel* Waiting() { return waiting_; }

  FmTallix& Window() { return *fm_; }
  qt::QtForm& Form() { return *form_; }
  qt::GridView& Grid() { return *grid_; }

 private:
  void StartUp();
  void Fail(const QString& report);
  // Runs an event handler of the window; what escapes it is reported on
  // standard error, for an exception must not cross Qt's event loop.
  template <typename F>
  void Guarded(const char* what, F&& f);

  std::unique_ptr<qt::QtForm> form_;
  std::unique_ptr<qt::QtDialog> dialog_;
  std::unique_ptr<FmTallix> fm_;
  qt::GridView* grid_ = nullptr;
  qt::BarView* elapsed_ = nullptr;
  qt::BarView* remain_ = nullptr;
  std::unique_ptr<qt::QtTimer> timer_;
  QTimer* watch_ = nullptr;  // looks at the database between the ticks
  void LayOutRoom();
  qt::RoomBand* band_ = nullptr;
  qt::WaitingPanel* waiting_ = nullptr;
  qt::QrCorner* qr_ = nullptr;
  bool qr_shown_ = false;
  int QrWidth() const;
  QTimer room_timer_;
  std::unique_ptr<qt::QtTimer> turn_timer_;  // the sections' turns on screen
  QString failure_;
  bool started_ = false;
};

// The whole windowed run: QApplication, the window, the event loop. Returns
// the program's exit status.
int RunWindow(int& argc, char** argv, const files::PathMap& paths, const PartsFactory& make,
              const RoomSettings& room = {});

// Why no window can be opened here ("" when a display seems to be there):
// no DISPLAY for the X platform, or one that does not answer.
std::string MissingDisplay();

}  // namespace tallix
