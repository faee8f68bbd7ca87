// The page's address and QR code on the room's screen: the code, grabbed
// from the real window and read back by zbar's reader, is the address of the
// room's server; Alt+Q shows and hides it; without --serve there is none;
// and the ranking gives up the corner's width rather than a row.
#include "platform/qt/qr_corner.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/qt/grid_view.h"
#include "platform/qt/qt_form.h"
#include "platform/qt/room_band.h"
#include "support/run_command.h"
#include "window_fixture.h"

namespace tallix::qt {
namespace {

namespace fs = std::filesystem;
using testing_app::ProcessUntil;

constexpr const char* kZbar = "/usr/bin/zbarimg";

// What zbar reads from the picture; "" when it finds no code.
std::string Decode(const QImage& image, const fs::path& folder) {
  const fs::path png = folder / "qr.png";
  if (!image.save(QString::fromStdString(png.string()))) return "not saved";
  // zbar talks of D-Bus on its error stream: only the code's text is wanted.
  const auto read = ::tallix::testing::RunCommand("{ " + std::string(kZbar) + " --quiet --raw " +
                                                  png.string() + " 2>/dev/null; }");
  if (read.code != 0) return "";
  return read.out.ends_with('\n') ? read.out.substr(0, read.out.size() - 1) : read.out;
}

class QrCornerTest : public testing_window::SessionWindowTest {
 protected:
  void SetUp() override {
    if (!fs::exists(kZbar)) GTEST_SKIP() << "no " << kZbar << " (zbar-tools)";
  }

  // The window on the program's own parts for `options` (the test's clock,
  // upload and workbook), laid out for the room as the program lays it out.
  std::unique_ptr<TallixWindow> StartServing(Options options) {
    WriteSession(2);
    auto window = std::make_unique<TallixWindow>(paths, Factory(options), screens);
    // The program's parts are made with the window, before its room settings.
    window->FitToRoom({.screen = "1",
                       .operator_screen = "",
                       .scroll = true,
                       .page_url = program ? program->PageUrl() : std::string(),
                       .qr = options.qr});
    window->ShowReport = [](const QString& report) { ADD_FAILURE() << report.toStdString(); };
    window->Show();
    EXPECT_TRUE(ProcessUntil([&] { return window->StartedUp() || !window->Failure().isEmpty(); }));
    return window;
  }

  static int FreePort() {
    serve::LiveServer probe{serve::ServerOptions{0, "127.0.0.1"}};
    probe.Start();
    return probe.Port();
  }
};

TEST_F(QrCornerTest, AltQShowsTheServersAddressAsACodeBesideTheRankingAndHidesIt) {
  Options options;
  options.serve_port = FreePort();
  options.serve_address = "127.0.0.1";
  auto window = StartServing(options);
  ASSERT_TRUE(window->StartedUp());
  const std::string url = "http://127.0.0.1:" + std::to_string(options.serve_port) + "/";
  ASSERT_EQ(program->PageUrl(), url);
  ASSERT_NE(window->Qr(), nullptr);
  QtForm& form = window->Form();
  GridView& grid = window->Grid();
  const QRect whole = grid.geometry();
  const RoomLayout before = grid.Layout();
  // Off until the key.
  EXPECT_FALSE(window->QrShown());
  EXPECT_FALSE(window->Qr()->isVisible());
  EXPECT_EQ(whole.right(), form.width() - 1);

  QTest::keyClick(&grid, Qt::Key_Q, Qt::AltModifier);
  ASSERT_TRUE(window->QrShown());
  const QrCorner& corner = *window->Qr();
  EXPECT_TRUE(corner.isVisible());
  // In the corner under the band, beside the ranking, never over a row.
  const int band = window->Band()->height();
  EXPECT_EQ(corner.geometry(), QRect(form.width() - QrCorner::WidthFor(form.size()), band,
                                     QrCorner::WidthFor(form.size()), form.height() - band));
  EXPECT_FALSE(grid.geometry().intersects(corner.geometry()));
  EXPECT_EQ(grid.geometry().right() + 1, corner.x());
  EXPECT_EQ(grid.geometry().height(), whole.height());
  // Every row still stands on the screen at once (the columns gave the width).
  ASSERT_FALSE(before.scrolls);
  EXPECT_FALSE(grid.Layout().scrolls);
  EXPECT_LE(grid.Layout().heading_height + grid.rowCount() * grid.Layout().row_height,
            grid.height());
  // The code as the room sees it reads back as the page's address.
  const QImage shot = form.grab().toImage();
  EXPECT_EQ(Decode(shot, drive_c), url);
  // Nothing of the code is left in the ranking's part of the screen.
  EXPECT_EQ(Decode(shot.copy(0, 0, corner.x(), form.height()), drive_c), "");

  QTest::keyClick(&grid, Qt::Key_Q, Qt::AltModifier);
  EXPECT_FALSE(window->QrShown());
  EXPECT_FALSE(corner.isVisible());
  EXPECT_EQ(grid.geometry(), whole);
  EXPECT_EQ(Decode(form.grab().toImage(), drive_c), "");
}

TEST_F(QrCornerTest, QrOnShowsItFromTheStart) {
  Options options;
  options.serve_port = FreePort();
  options.serve_address = "127.0.0.1";
  options.qr = true;
  auto window = StartServing(options);
  ASSERT_TRUE(window->StartedUp());
  EXPECT_TRUE(window->QrShown());
  EXPECT_EQ(Decode(window->Form().grab().toImage(), drive_c), program->PageUrl());
}

TEST_F(QrCornerTest, WithoutServeThereIsNoCornerAndTheKeyChangesNothing) {
  Options options;
  options.qr = true;  // asked for, but there is no page to point at
  auto window = StartServing(options);
  ASSERT_TRUE(window->StartedUp());
  EXPECT_EQ(program->PageUrl(), "");
  EXPECT_EQ(window->Qr(), nullptr);
  const QRect whole = window->Grid().geometry();
  QTest::keyClick(&window->Grid(), Qt::Key_Q, Qt::AltModifier);
  EXPECT_FALSE(window->QrShown());
  EXPECT_EQ(window->Grid().geometry(), whole);
  EXPECT_EQ(Decode(window->Form().grab().toImage(), drive_c), "");
}

// The corner alone, on the smallest and largest screens a room meets, with
// the longest addresses: the code still reads back whole.
TEST_F(QrCornerTest, TheCodeReadsBackOnSmallAndLargeScreens) {
  struct Case {
    QSize screen;
    const char* url;
  };
  const Case cases[] = {
      {{1024, 768}, "http://192.168.100.200:65535/"},
      {{800, 600}, "http://[2001:db8:1234:5678:9abc:def0:1234:5678]:8080/"},
      {{3840, 2160}, "http://10.0.0.2:8080/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    QrCorner corner(nullptr, c.url);
    corner.resize(QrCorner::WidthFor(c.screen), c.screen.height() * 11 / 12);
    ASSERT_GT(QrModules(c.url).size(), 20u);
    EXPECT_TRUE(QRect(QPoint(), corner.size()).contains(corner.CodeRect()));
    EXPECT_EQ(Decode(corner.grab().toImage(), drive_c), c.url);
  }
}

}  // namespace
}  // namespace tallix::qt
