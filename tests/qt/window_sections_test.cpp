// A room of two sections in the real window on the offscreen platform: the
// window takes turns between them on its own timer, the caption and the
// grid's rows following, and Alt+F3 holds the section on screen.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <fstream>

#include "platform/qt/grid_view.h"
#include "platform/qt/qt_form.h"
#include "window_fixture.h"

namespace tallix::qt {
namespace {

using testing_app::ProcessUntil;

class WindowSectionsTest : public testing_window::SessionWindowTest {
 protected:
  // A 4-table and a 3-table Mitchell, two rounds played, named in today's log.
  void WriteRoom() {
    const std::string make = SIMULATE " --drive-c " + drive_c.string() +
                             " --sections 2 --tables 4,3 --round-seconds 0 --until-round 2 > " +
                             (drive_c / "simulate.out").string();
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
  }

  std::unique_ptr<TallixWindow> StartRoom() {
    WriteRoom();
    auto window = std::make_unique<TallixWindow>(paths, Factory(), screens);
    window->ShowReport = [](const QString& report) { ADD_FAILURE() << report.toStdString(); };
    window->Show();
    EXPECT_TRUE(ProcessUntil([&] { return window->StartedUp() || !window->Failure().isEmpty(); }));
    EXPECT_TRUE(window->StartedUp()) << window->Failure().toStdString();
    return window;
  }

  static bool Shows(TallixWindow& w, const char* letter, int rows) {
    return w.Form().windowTitle().contains(QString("; Section ") + letter + "; Round ") &&
           w.Grid().rowCount() == rows;
  }
};

TEST_F(WindowSectionsTest, TakesTurnsOnItsOwnTimerAndHoldsOnAltF3) {
  auto window = StartRoom();
  ASSERT_TRUE(window && window->StartedUp());
  FmTallix& fm = window->Window();
  fm.Timer1.SetInterval(600000);  // no refresh during the test
  EXPECT_TRUE(Shows(*window, "A", 4)) << window->Form().windowTitle().toStdString();
  EXPECT_EQ(fm.TurnTimer.Interval(), 10000);

  fm.TurnTimer.SetInterval(50);
  EXPECT_TRUE(ProcessUntil([&] { return Shows(*window, "B", 3); }));
  EXPECT_TRUE(ProcessUntil([&] { return Shows(*window, "A", 4); }));
  EXPECT_TRUE(ProcessUntil([&] { return Shows(*window, "B", 3); }));

  QTest::keyClick(&window->Grid(), Qt::Key_F3, Qt::AltModifier);
  EXPECT_TRUE(fm.SectionHeld());
  EXPECT_FALSE(ProcessUntil([&] { return !Shows(*window, "B", 3); }, 400));

  QTest::keyClick(&window->Grid(), Qt::Key_F3, Qt::AltModifier);
  EXPECT_FALSE(fm.SectionHeld());
  EXPECT_TRUE(ProcessUntil([&] { return Shows(*window, "A", 4); }));
}

}  // namespace
}  // namespace tallix::qt
