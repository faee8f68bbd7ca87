// The Qt views behind the window's controls, on the offscreen platform:
// the form's twips geometry, the grid following its model, keys as
// virtual-key codes, the refresh timer, the clock bars and the dialogs.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/qt/bar_view.h"
#include "platform/qt/grid_view.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_form.h"
#include "platform/qt/qt_timer.h"
#include "platform/qt/screen_fonts.h"
#include "platform/qt/virtual_keys.h"
#include "qt_test_app.h"
#include "ranking/ranking_columns.h"

namespace tallix::qt {
namespace {

using testing_app::ProcessUntil;
using testing_app::WhenModal;

// The design's client area is 11745 x 8910 twips, which at 15 twips per pixel is 783 x 594 pixels;
// this holds before the form is ever shown or resized.
TEST(QtFormTest, StartsWithTheClientAreaOfTheDesignAt15TwipsPerPixel) {
  QtForm form;
  EXPECT_EQ(form.TwipsPerPixelX(), 15);
  EXPECT_EQ(form.TwipsPerPixelY(), 15);
  EXPECT_EQ(form.ScaleWidth(), 11745);
  EXPECT_EQ(form.ScaleHeight(), 8910);
  EXPECT_EQ(form.GetWindowState(), WindowState::Normal);
}

// Left, width and height are the outer frame's; the inner size leaves the
// frame out (the offscreen platform draws a thin one once shown).
TEST(QtFormTest, LengthsInTwipsRoundToWholePixelsOfTheFrame) {
  QtForm form;
  form.show();
  // The frame's extra width and height can only be measured after show(). ScaleWidth and
  // ScaleHeight below are expected to leave exactly this much out.
  const int frame_x = form.frameGeometry().width() - form.width();
  const int frame_y = form.frameGeometry().height() - form.height();
  form.SetLeft(1500);
  // 3007 twips is 200.47 pixels and 2993 is 199.53; both round to 200, so Width and Height read
  // back as 200 * 15 = 3000. Left 1500 is exactly 100 pixels.
  form.SetWidth(3007);  // 200.47 pixels
  form.SetHeight(2993);
  // Only x, width and height are really checked here: SetLeft moves the frame sideways, and y is
  // compared with itself.
  EXPECT_EQ(form.frameGeometry(), QRect(100, form.frameGeometry().y(), 200, 200));
  EXPECT_EQ(form.Left(), 1500);
  EXPECT_EQ(form.Width(), 3000);
  EXPECT_EQ(form.Height(), 3000);
  EXPECT_EQ(form.ScaleWidth(), (200 - frame_x) * 15);
  EXPECT_EQ(form.ScaleHeight(), (200 - frame_y) * 15);
}

// The layout step's moves: maximise on the primary, read the width, go back
// to normal, step just past the primary's right edge and maximise again.
TEST(QtFormTest, MaximisingFillsTheScreenTheWindowIsOnAtOnce) {
  QtForm form;
  form.show();
  form.SetLeft(300);
  // The expectations assume a 1920 x 1080 primary screen at the origin and a 1280 x 1024 screen
  // named B to its right.
  form.SetWindowState(WindowState::Maximized);
  EXPECT_EQ(form.GetWindowState(), WindowState::Maximized);
  EXPECT_EQ(form.Left(), 0);
  EXPECT_EQ(form.Width(), 1920 * 15);
  EXPECT_EQ(form.Height(), 1080 * 15);
  // This is the maximised width in twips, 28800. It becomes the next left, so the window starts 5
  // twips past the primary's right edge.
  const double form_width = form.Width();

  form.SetWindowState(WindowState::Normal);
  // Going back to Normal restores the left and client area the form had before maximising, not the
  // maximised ones.
  EXPECT_EQ(form.Left(), 300);
  EXPECT_EQ(form.ScaleWidth(), 11745);  // the client area it had before

  // 28805 twips is 1920.33 pixels, which rounds to 1920, the first column of screen B. Maximising
  // therefore fills B and Left reads 1920 * 15.
  form.SetLeft(form_width + 5);
  form.SetWindowState(WindowState::Maximized);
  EXPECT_EQ(form.Left(), 1920 * 15);
  EXPECT_EQ(form.Width(), 1280 * 15);
  EXPECT_EQ(form.Height(), 1024 * 15);
  // The client height is the widget's own height, without the frame, at 15 twips per pixel.
  EXPECT_EQ(form.ScaleHeight(), form.height() * 15);
  EXPECT_EQ(form.screen()->name(), "B");
}

TEST(QtFormTest, InputBoxAsksWithPromptTitleAndDefaultAndGivesEmptyOnCancel) {
  QtForm form;
  form.show();
  QString prompt, title, shown_default;
  // The handler gets the QInputDialog that InputBox opens. It records what the box showed, then
  // answers 7.5 with OK.
  WhenModal<QInputDialog>([&](QInputDialog& d) {
    prompt = d.labelText();
    title = d.windowTitle();
    shown_default = d.textValue();
    d.setTextValue("7.5");
    d.accept();
  });
  EXPECT_EQ(form.InputBox("Minutes remaining: ", "Synchronising with clock", "15"), "7.5");
  EXPECT_EQ(prompt, "Minutes remaining: ");
  EXPECT_EQ(title, "Synchronising with clock");
  EXPECT_EQ(shown_default, "15");

  // The box holds typed text when it is cancelled, yet InputBox still gives the empty string.
  WhenModal<QInputDialog>([](QInputDialog& d) {
    d.setTextValue("typed, then cancelled");
    d.reject();
  });
  EXPECT_EQ(form.InputBox("Minutes per round: ", "Round Details", "15"), "");
}

TEST(QtFormTest, ActivationRunsOnceFromTheEventLoop) {
  QtForm form;
  int runs = 0;
  form.Activated = [&] { ++runs; };
  form.show();
  // Activated does not run inside show(); it runs later, once the event loop turns.
  EXPECT_EQ(runs, 0);  // not inside show()
  ASSERT_TRUE(ProcessUntil([&] { return runs > 0; }));
  form.hide();
  form.show();
  form.activateWindow();
  QApplication::processEvents();
  // Hiding, showing and activating again does not run the handler a second time, so it runs once
  // for the form.
  EXPECT_EQ(runs, 1);
}

// The requested point size and bold flag are kept. The family is only checked when the host lacks
// it, because then the substitute face is what gets drawn.
TEST(ScreenFontTest, MissingFacesBecomeTheirStandIns) {
  const QFont arial = ScreenFont("Arial", 12, true, false);
  EXPECT_EQ(arial.pointSizeF(), 12);
  EXPECT_TRUE(arial.bold());
  if (!QFontDatabase::hasFamily("Arial")) {
    EXPECT_EQ(QFontInfo(arial).family(), "Liberation Sans");
  }
  // Impact is asked for without bold, yet it resolves to the condensed bold style of DejaVu Sans.
  const QFont impact = ScreenFont("Impact", 17.25, false, false);
  EXPECT_EQ(impact.pointSizeF(), 17.25);
  if (!QFontDatabase::hasFamily("Impact")) {
    const QFontInfo info(impact);
    EXPECT_EQ(info.family(), "DejaVu Sans");
    EXPECT_TRUE(info.bold());
    EXPECT_EQ(info.styleName(), "Condensed Bold");
  }
  // A face this host has is taken as it is, as the font dialog gives it.
  const QFont serif = ScreenFont("DejaVu Serif", 10, false, true);
  // The fourth argument is italic, and a family the host has is not replaced.
  EXPECT_EQ(QFontInfo(serif).family(), "DejaVu Serif");
  EXPECT_TRUE(QFontInfo(serif).italic());
}

class GridViewTest : public testing::Test {
 protected:
  // The view is built from grid and form, and members are constructed in declaration order. That
  // is why it must stay declared after both of them.
  GridViewTest() : view(grid, form) {}
  QtForm form;
  Grid grid{RankingGridColumns()};
  GridView view;
};

TEST_F(GridViewTest, ShowsTheDesignColumnsInPixels) {
  // The nine columns are two halves of position, pair, names and percentage, with an
  // empty-captioned filler column between them.
  ASSERT_EQ(view.columnCount(), 9);
  const char* captions[] = {"Posn", "Pair", "Names", "%", "", "Posn", "Pair", "Names", "%"};
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(view.horizontalHeaderItem(k)->text(), captions[k]) << k;
  }
  // For example, the names columns are 5160 twips, which at 15 twips per pixel is 344 pixels.
  const int widths[] = {37, 37, 344, 66, 17, 37, 37, 344, 66};  // twips / 15
  for (int k = 0; k < 9; ++k) EXPECT_EQ(view.columnWidth(k), widths[k]) << k;
  // 115 twips is 7.67 pixels and rounds to 8. 14865 / 15 = 991 and 10935 / 15 = 729.
  EXPECT_EQ(view.geometry(), QRect(8, 0, 991, 729));  // 14865 x 10935 twips, 115 in
  EXPECT_EQ(view.horizontalHeader()->font().pointSizeF(), 12);
  EXPECT_TRUE(view.horizontalHeader()->font().bold());
  EXPECT_EQ(view.font().pointSizeF(), 17.25);
}

TEST_F(GridViewTest, ColumnEdgesFollowTheOffsetsWhenWidthsAreFractional) {
  // 6394.5 twips is 426.3 pixels. Each column edge must equal the rounded twips offset of that
  // column, so rounding of single widths does not add up across the row.
  grid.SetColumnWidth(2, 5160 + 1234.5);  // name columns grown by the layout step
  grid.SetColumnWidth(7, 5160 + 1234.5);
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(view.columnViewportPosition(k), form.PixelsX(grid.ColumnLeft(k))) << k;
  }
}

TEST_F(GridViewTest, ShowsTheCellsAsDisplayedWithTheEvenRowColours) {
  grid.SetForeColorEven(RGB(255, 255, 255));
  grid.SetBackColorEven(RGB(0, 128, 0));
  grid.SetRowHeight(600);
  // AddItem splits on tabs. The third row has only three fields, so its later cells are empty.
  grid.AddItem("1\t3\tAnn & Bob\t56.5\t\t2\t4\tCy & Di\t43.456");
  grid.AddItem("2\t1\tEd & Flo\t50\t\t1\t2\tGus & Hal\t0.5");
  grid.AddItem("3\t2\tIvy & Jo");
  ASSERT_EQ(view.rowCount(), 3);
  EXPECT_EQ(view.item(0, 2)->text(), "Ann & Bob");
  // Percentages show two decimals with no leading zero: 56.5 gives 56.50, 43.456 gives 43.46 and
  // 0.5 gives .50.
  EXPECT_EQ(view.item(0, 3)->text(), "56.50");
  EXPECT_EQ(view.item(0, 8)->text(), "43.46");
  EXPECT_EQ(view.item(1, 3)->text(), "50.00");
  EXPECT_EQ(view.item(1, 8)->text(), ".50");
  EXPECT_EQ(view.item(2, 8)->text(), "");
  // A 600-twip row height is 40 pixels.
  EXPECT_EQ(view.rowHeight(1), 40);

  // The second row on screen is the first even row.
  EXPECT_EQ(view.item(1, 2)->foreground().color(), QColor(255, 255, 255));
  EXPECT_EQ(view.item(1, 2)->background().color(), QColor(0, 128, 0));
  // Only the second row on screen takes the even colours; the first and third keep the default
  // background.
  EXPECT_NE(view.item(0, 2)->background().color(), QColor(0, 128, 0));
  EXPECT_NE(view.item(2, 2)->background().color(), QColor(0, 128, 0));
}

TEST_F(GridViewTest, WithRedrawOffRowsAreReplacedUnseenAndShownOnce) {
  grid.AddItem("1\t1\tOld");
  grid.SetRedraw(false);
  // Syncs counts how often the view has been rebuilt from the model.
  const int before = view.Syncs();
  grid.RemoveAll();
  for (int r = 1; r <= 20; ++r) grid.AddItem(std::to_string(r) + "\t" + std::to_string(r));
  grid.SetFontSize(12);
  // While redraw is off, the removal, twenty additions and font change neither rebuild nor touch
  // what is on screen.
  EXPECT_EQ(view.Syncs(), before);
  EXPECT_EQ(view.rowCount(), 1);
  EXPECT_EQ(view.item(0, 2)->text(), "Old");
  grid.SetRedraw(true);
  // Turning redraw back on brings all of these changes in a single rebuild.
  EXPECT_EQ(view.Syncs(), before + 1);
  EXPECT_EQ(view.rowCount(), 20);
  EXPECT_EQ(view.item(19, 0)->text(), "20");
  EXPECT_EQ(view.font().pointSizeF(), 12);
}

TEST_F(GridViewTest, ARefillWithTheSameRowsLeavesTheScreenAlone) {
  const auto fill = [&](const char* last) {
    grid.SetRedraw(false);
    grid.RemoveAll();
    grid.AddItem("1\t1\tAnn & Bob\t56.5");
    grid.AddItem(std::string("2\t2\t") + last);
    grid.SetRedraw(true);
  };
  fill("Cy & Di");
  const int before = view.Syncs();
  fill("Cy & Di");
  grid.SetHeight(grid.Height());
  // Refilling with identical rows and setting the unchanged height cause no rebuild.
  EXPECT_EQ(view.Syncs(), before);
  fill("Cy & Dot");
  // One changed name cell is enough to cause a rebuild.
  EXPECT_EQ(view.Syncs(), before + 1);
  EXPECT_EQ(view.item(1, 2)->text(), "Cy & Dot");
  grid.SetForeColorEven(RGB(255, 0, 0));
  // With redraw on, a colour change rebuilds at once.
  EXPECT_EQ(view.Syncs(), before + 2);
}

TEST_F(GridViewTest, FontObjectChangesShowAtTheNextRedraw) {
  // Writing to the font object directly does not reach the view; the redraw off/on pair below is
  // what pushes it across.
  GridFont& f = grid.MutableFont();
  f.Name = "DejaVu Serif";
  f.Size = 20;
  f.Italic = true;
  grid.SetRedraw(false);
  grid.SetRedraw(true);
  EXPECT_EQ(QFontInfo(view.font()).family(), "DejaVu Serif");
  EXPECT_EQ(view.font().pointSizeF(), 20);
  EXPECT_TRUE(view.font().italic());
}

TEST_F(GridViewTest, KeysReachTheHandlerAsVirtualKeyCodesWithTheShiftMask) {
  std::vector<std::pair<int, int>> got;
  // The shift mask adds 1 for Shift, 2 for Control and 4 for Alt; for example, Alt and Control
  // give 6.
  view.KeyDown = [&](int16_t code, int16_t shift) { got.emplace_back(code, shift); };
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int code, shift;
  };
  // The keypad modifier adds nothing to the mask. Letters and digits give their character codes: A
  // is 65 and 7 is 55.
  const Case cases[] = {
      {Qt::Key_F1, Qt::AltModifier, 112, 4},
      {Qt::Key_F2, Qt::AltModifier, 113, 4},
      {Qt::Key_F5, Qt::AltModifier, 116, 4},
      {Qt::Key_F7, Qt::AltModifier, 118, 4},
      {Qt::Key_F9, Qt::AltModifier, 120, 4},
      {Qt::Key_F11, Qt::AltModifier, 122, 4},
      {Qt::Key_F12, Qt::AltModifier, 123, 4},
      {Qt::Key_End, Qt::NoModifier, 35, 0},
      {Qt::Key_End, Qt::AltModifier, 35, 4},
      {Qt::Key_F2, Qt::AltModifier | Qt::ShiftModifier, 113, 5},
      {Qt::Key_F2, Qt::AltModifier | Qt::ControlModifier, 113, 6},
      {Qt::Key_F12, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 123, 7},
      {Qt::Key_F12, Qt::NoModifier, 123, 0},
      {Qt::Key_A, Qt::ControlModifier, 65, 2},
      {Qt::Key_7, Qt::NoModifier, 55, 0},
      {Qt::Key_Home, Qt::KeypadModifier, 36, 0},
  };
  for (const Case& c : cases) {
    got.clear();
    // The modifier keys go down first and are reported too (Alt is 18).
    QTest::keyClick(&view, c.key, c.mods);
    // Only the last report is compared, since the modifier keys report before the key itself.
    ASSERT_FALSE(got.empty()) << c.code;
    EXPECT_EQ(got.back(), std::make_pair(c.code, c.shift)) << c.code << " " << c.shift;
  }
  got.clear();
  QTest::keyClick(&view, Qt::Key_F5, Qt::AltModifier);
  // Alt's own press is already reported with the Alt bit set.
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{18, 4}, {116, 4}}));
}

TEST(VirtualKeyTest, FunctionKeysRunFrom112) {
  // F1 to F24 give 112 to 135, and a key with no code gives 0.
  for (int n = 0; n < 24; ++n) EXPECT_EQ(VirtualKeyCode(Qt::Key_F1 + n), 112 + n);
  EXPECT_EQ(VirtualKeyCode(Qt::Key_unknown), 0);
}

TEST(QtTimerTest, RunsWhileTheModelIsEnabledAndOneTickAtATime) {
  Timer model;
  model.SetInterval(65000);
  int ticks = 0;
  // The window's tick handler: disable first, then the pass re-enables.
  QtTimer timer(model, [&] {
    model.SetEnabled(false);
    ++ticks;
    QApplication::processEvents();  // a pass that lets events through sees no second tick
    QTest::qWait(30);
    if (ticks < 3) model.SetEnabled(true);
  });
  // The backing QTimer stays stopped until the model is enabled.
  EXPECT_FALSE(timer.Backing().isActive());

  model.SetEnabled(true);
  EXPECT_TRUE(timer.Backing().isActive());
  EXPECT_EQ(timer.Backing().interval(), 65000);

  model.SetInterval(10);  // the names step's shorter interval
  // An interval change on an enabled model reaches the running backing timer at once.
  EXPECT_EQ(timer.Backing().interval(), 10);
  ASSERT_TRUE(ProcessUntil([&] { return ticks == 3; }));
  EXPECT_FALSE(timer.Backing().isActive());
  QTest::qWait(60);
  // After the third tick the handler leaves the model disabled, so 60 ms, or six intervals, bring
  // no further tick.
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(timer.Ticks(), 3);
}

TEST(QtTimerTest, AnIntervalOfZeroStopsIt) {
  Timer model;
  QtTimer timer(model, [] {});
  model.SetInterval(0);
  model.SetEnabled(true);
  // An interval of zero keeps the backing timer stopped even while the model is enabled.
  EXPECT_FALSE(timer.Backing().isActive());
  model.SetInterval(500);
  // The model is still enabled, so a nonzero interval starts the timer.
  EXPECT_TRUE(timer.Backing().isActive());
  model.SetInterval(0);
  EXPECT_FALSE(timer.Backing().isActive());
}

TEST(BarViewTest, BarsFollowTheirModelsRemainingInFront) {
  QtForm form;
  form.show();
  PictureBox elapsed, remain;
  BarView elapsed_view(elapsed, form);
  // The remaining bar's view is created second, and the expectations show it drawn in front
  // wherever the two bars overlap.
  BarView remain_view(remain, form);
  for (PictureBox* b : {&elapsed, &remain}) {
    b->SetLeft(7375);
    b->SetTop(0);
    b->SetWidth(280);
    b->SetHeight(10935);
  }
  elapsed.SetBackColor(RGB(192, 255, 255));
  remain.SetBackColor(RGB(0, 0, 128));
  // The edges round separately: 7375 / 15 = 491.67 gives 492 and 7655 / 15 = 510.33 gives 510. The
  // width is therefore 18 pixels, not 280 / 15 = 18.67 rounded to 19.
  EXPECT_EQ(elapsed_view.geometry(), QRect(492, 0, 18, 729));  // edges 7375 and 7655 twips
  EXPECT_EQ(elapsed_view.palette().color(QPalette::Window), QColor(192, 255, 255));
  EXPECT_EQ(remain_view.palette().color(QPalette::Window), QColor(0, 0, 128));

  // The pass shrinks the remaining bar from the top as the round runs out.
  remain.SetTop(5460);
  remain.SetHeight(5475);
  remain.SetBackColor(RGB(255, 128, 0));
  // The top is 5460 / 15 = 364 and the bottom is (5460 + 5475) / 15 = 729, so the height is 365.
  EXPECT_EQ(remain_view.geometry(), QRect(492, 364, 18, 365));
  EXPECT_EQ(remain_view.palette().color(QPalette::Window), QColor(255, 128, 0));
  // At y 500 the point is below the remaining bar's top, so that bar is in front. At y 100 only
  // the elapsed bar covers the point.
  EXPECT_EQ(form.childAt(500, 500), &remain_view);
  EXPECT_EQ(form.childAt(500, 100), &elapsed_view);
}

TEST(QtDialogTest, FilterTextsBecomeQtFilters) {
  EXPECT_EQ(QtFileFilter("Bridgemate database files (*.bws)|*.bws"),
            "Bridgemate database files (*.bws)");
  // Filter texts alternate description and patterns. A description already showing its patterns is
  // kept as it is, while Databases gains its semicolon-separated patterns as (*.bws *.mdb). Pairs
  // are joined with ;;.
  EXPECT_EQ(QtFileFilter("Databases|*.bws;*.mdb|All files (*.*)|*.*"),
            "Databases (*.bws *.mdb);;All files (*.*)");
  EXPECT_EQ(QtFileFilter(""), "");
}

TEST(QtDialogTest, OpenStartsInTheMappedFolderAndGivesTheChosenPath) {
  namespace fs = std::filesystem;
  const fs::path drive_c =
      fs::temp_directory_path() / ("tallix_qt_dlg_" + std::to_string(getpid()));
  const fs::path folder = drive_c / "BridgeData" / "Orvel" / "Bridgemate";
  fs::create_directories(folder);
  std::ofstream(folder / "club.bws") << "x";
  QtDialog dialog{files::PathMap(drive_c.string())};
  dialog.InitDir = "C:\\BridgeData\\Orvel\\Bridgemate";
  dialog.Filter = "Bridgemate database files (*.bws)|*.bws";
  dialog.Flags = 2;

  QString shown_folder;
  QStringList filters;
  WhenModal<QFileDialog>([&](QFileDialog& d) {
    shown_folder = d.directory().absolutePath();
    filters = d.nameFilters();
    d.selectFile(QString::fromStdString((folder / "club.bws").string()));
    QMetaObject::invokeMethod(&d, "accept");
  });
  EXPECT_TRUE(dialog.ShowOpen());
  EXPECT_EQ(shown_folder.toStdString(), folder.string());
  EXPECT_EQ(filters, QStringList{"Bridgemate database files (*.bws)"});
  EXPECT_EQ(dialog.FileName, (folder / "club.bws").string());

  WhenModal<QFileDialog>([](QFileDialog& d) { d.reject(); });
  EXPECT_FALSE(dialog.ShowOpen());
  // A cancelled Open gives false and leaves FileName empty.
  EXPECT_EQ(dialog.FileName, "");
  fs::remove_all(drive_c);
}

TEST(QtDialogTest, FontDialogGivesNameSizeBoldAndItalic) {
  QtDialog dialog{files::PathMap("/tmp")};
  WhenModal<QFontDialog>([](QFontDialog& d) {
    QFont f("DejaVu Serif");
    f.setPointSizeF(14);
    f.setBold(true);
    f.setItalic(true);
    d.setCurrentFont(f);
    d.accept();
  });
  ASSERT_TRUE(dialog.ShowFont());
  EXPECT_EQ(dialog.Font.Name, "DejaVu Serif");
  EXPECT_EQ(dialog.Font.Size, 14);
  EXPECT_TRUE(dialog.Font.Bold);
  EXPECT_TRUE(dialog.Font.Italic);

  // Font is reset first, so after the cancel the name is empty whether ShowFont clears it or
  // leaves it.
  dialog.Font = {};
  WhenModal<QFontDialog>([](QFontDialog& d) { d.reject(); });
  EXPECT_FALSE(dialog.ShowFont());
  EXPECT_EQ(dialog.Font.Name, "");
}

}  // namespace
}  // namespace tallix::qt
