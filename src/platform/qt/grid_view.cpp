/*
 * Keeps a table widget in step with a Grid model: each Changed of the model runs Sync, which
 * rebuilds geometry, columns, fonts and cells only when the model, the form's twips per pixel or
 * the room's area differ from the last snapshot in shown_. Once FitToRoom has given an area, every
 * Sync ends in FitRoom, which replaces the twip-based sizes with a RoomLayout computed from the
 * measured texts and starts or stops a timer that scrolls rows that do not fit. Overlays paint
 * over the viewport after the table and are repainted along a scroll's moved strip.
 */
#include "platform/qt/grid_view.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cstdlib>

#include "platform/qt/qt_form.h"
#include "platform/qt/screen_fonts.h"
#include "platform/qt/virtual_keys.h"

namespace tallix::qt {

// The low byte is red, then green, then blue: 0x0000FF gives pure red, 0xFF0000 pure blue.
QColor ToQColor(Colour c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

GridView::GridView(Grid& model, QtForm& form)
    : QTableWidget(&form), model_(model), form_(form), shown_(std::vector<GridColumn>{}) {
  setFrameShape(QFrame::NoFrame);  // column k starts exactly at its offset in the grid
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setHighlightSections(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::NoSelection);
  setFocusPolicy(Qt::StrongFocus);
  setWordWrap(false);
  // Any handler already on the model still runs first, so several views can follow one model.
  auto before = std::move(model_.Changed);
  model_.Changed = [this, before = std::move(before)] {
    if (before) before();
    Sync();
  };
  Sync();
  show();  // also when made after the window is on screen
}

void GridView::Sync() {
  const double x = form_.TwipsPerPixelX(), y = form_.TwipsPerPixelY();
  const QRect area = area_ ? area_() : QRect();
  // The early return keeps repeated Changed calls from rebuilding every item.
  if (x == shown_x_ && y == shown_y_ && area == shown_area_ && model_.LooksLike(shown_)) return;
  shown_area_ = area;
  shown_x_ = x;
  shown_y_ = y;
  shown_ = model_;
  // The snapshot is a copy of the model and would otherwise carry the handler that calls Sync.
  shown_.Changed = nullptr;
  ++syncs_;
  // Updates stay off until every item is set, so the rebuild paints once rather than cell by cell.
  setUpdatesEnabled(false);
  setGeometry(form_.PixelsX(model_.Left()), form_.PixelsY(model_.Top()),
              form_.PixelsX(model_.Width()), form_.PixelsY(model_.Height()));

  const int columns = model_.ColumnCount();
  setColumnCount(columns);
  QStringList captions;
  for (int k = 0; k < columns; ++k) {
    captions << QString::fromStdString(model_.Column(k).Caption);
    // Edges rounded, not widths, so the columns do not drift from the
    // offsets the clock bars are placed by.
    const double left = model_.ColumnLeft(k);
    // Each width is the difference of two converted edges, so column k's pixel left edge is the
    // converted twip offset of column k wherever the rounding falls.
    setColumnWidth(k, form_.PixelsX(left + model_.Column(k).Width) - form_.PixelsX(left));
  }
  setHorizontalHeaderLabels(captions);

  const GridFont& head = model_.HeadFont();
  const QFont head_font = ScreenFont(head.Name, head.Size, head.Bold, head.Italic);
  horizontalHeader()->setFont(head_font);
  // The header paints with its items' font where they have one; a caption
  // wider than its column is drawn narrower, in the same size and weight.
  const int margins =
      2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
  for (int k = 0; k < columns; ++k) {
    QTableWidgetItem* heading = horizontalHeaderItem(k);
    heading->setFont(FittedFont(head_font, heading->text(), columnWidth(k) - margins));
  }
  const GridFont& cell = model_.Font();
  const QFont cell_font = ScreenFont(cell.Name, cell.Size, cell.Bold, cell.Italic);
  setFont(cell_font);

  if (model_.RowHeight() > 0)
    verticalHeader()->setDefaultSectionSize(form_.PixelsY(model_.RowHeight()));

  const int rows = model_.Rows();
  setRowCount(rows);
  const QColor fore_even = ToQColor(model_.ForeColorEven());
  const QColor back_even = ToQColor(model_.BackColorEven());
  for (int r = 0; r < rows; ++r) {
    // Rows count from 1 on screen: the second, fourth, ... are the even ones.
    const bool even = r % 2 == 1;
    if (model_.RowHeight() > 0) setRowHeight(r, form_.PixelsY(model_.RowHeight()));
    for (int k = 0; k < columns; ++k) {
      QTableWidgetItem* it = item(r, k);
      if (!it) {
        it = new QTableWidgetItem;
        setItem(r, k, it);
      }
      it->setText(QString::fromStdString(model_.DisplayText(r, k)));
      it->setFont(cell_font);
      // Odd screen rows take the palette's text and base colours; only the even ones take the
      // model's.
      it->setForeground(even ? QBrush(fore_even) : QBrush(palette().color(QPalette::ButtonText)));
      it->setBackground(even ? QBrush(back_even) : QBrush(palette().color(QPalette::Base)));
    }
  }
  // In a room the twip sizes set above are replaced by the room layout.
  if (area_) FitRoom();
  // No cell of a display board stands out as the current one.
  setCurrentIndex(QModelIndex());
  setUpdatesEnabled(true);
  viewport()->update();
}

void GridView::FitToRoom(RoomDesign design, std::function<QRect()> area, bool scroll) {
  design_ = std::move(design);
  area_ = std::move(area);
  scroll_ = scroll;
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Slow enough to read: 25 pixels a second, three seconds' rest at each end.
  scroll_timer_.setInterval(40);
  // A fresh connection is made on every call.
  connect(&scroll_timer_, &QTimer::timeout, this, [this] { ScrollStep(); });
  Relayout();
}

void GridView::Relayout() {
  // Clearing the stored factor makes Sync's comparison fail, so the layout is redone even when
  // nothing else changed.
  shown_x_ = 0;  // whatever the model says, lay it out again
  Sync();
}

void GridView::FitRoom() {
  const QRect area = shown_area_;
  setGeometry(area);
  RoomDesign design = design_;
  const GridFont& cell = model_.Font();
  QFont cell_font = ScreenFont(cell.Name, cell.Size, cell.Bold, cell.Italic);
  cell_font.setPixelSize(static_cast<int>(design.font_px));
  const QFontMetrics design_metrics(cell_font);
  // Every row is measured at the design's pixel size, the size LayOutRoom scales from, not at the
  // model's font size.
  design.widest_text.assign(columnCount(), 0);
  for (int r = 0; r < model_.Rows(); ++r)
    for (int k = 0; k < columnCount(); ++k)
      design.widest_text[k] = std::max<double>(
          design.widest_text[k],
          design_metrics.horizontalAdvance(QString::fromStdString(model_.DisplayText(r, k))));
  layout_ = LayOutRoom(design, area.width(), area.height(), model_.Rows());

  cell_font.setPixelSize(layout_.font_px);
  setFont(cell_font);
  for (int r = 0; r < rowCount(); ++r) {
    setRowHeight(r, layout_.row_height);
    for (int k = 0; k < columnCount(); ++k)
      if (QTableWidgetItem* it = item(r, k)) it->setFont(cell_font);
  }
  verticalHeader()->setDefaultSectionSize(layout_.row_height);
  for (int k = 0; k < columnCount() && k < static_cast<int>(layout_.widths.size()); ++k)
    setColumnWidth(k, layout_.widths[k]);

  const GridFont& head = model_.HeadFont();
  QFont head_font = ScreenFont(head.Name, head.Size, head.Bold, head.Italic);
  head_font.setPixelSize(layout_.heading_font_px);
  horizontalHeader()->setFont(head_font);
  horizontalHeader()->setFixedHeight(layout_.heading_height);
  const int margins =
      2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
  for (int k = 0; k < columnCount(); ++k) {
    QTableWidgetItem* heading = horizontalHeaderItem(k);
    heading->setFont(FittedFont(head_font, heading->text(), columnWidth(k) - margins));
  }

  if (layout_.scrolls && scroll_) {
    // A running timer keeps its place and direction when the room is laid out again.
    if (!scroll_timer_.isActive()) {
      scroll_direction_ = 1;
      scroll_pause_ = 75;
      scroll_timer_.start();
    }
  } else {
    // Rows that fit, or a room without scrolling, start again from the top.
    scroll_timer_.stop();
    verticalScrollBar()->setValue(0);
  }
  if (LaidOut) LaidOut();
}

bool GridView::ScrollStep() {
  QScrollBar* bar = verticalScrollBar();
  // A maximum of zero means every row fits; the bar is put back to the top in case the rows shrank
  // while scrolled.
  if (bar->maximum() <= 0) {
    if (bar->value() != 0) bar->setValue(0);
    return false;
  }
  if (scroll_pause_ > 0) {
    --scroll_pause_;
    return true;
  }
  bar->setValue(bar->value() + scroll_direction_);
  // Reaching either end turns the direction and rests 75 ticks before the next move.
  if (bar->value() >= bar->maximum() || bar->value() <= 0) {
    scroll_direction_ = -scroll_direction_;
    scroll_pause_ = 75;
  }
  return true;
}

void GridView::paintEvent(QPaintEvent* e) {
  QTableWidget::paintEvent(e);
  if (!Overlays) return;
  QPainter p(viewport());
  for (const Overlay& o : Overlays()) p.fillRect(o.rect, o.colour);
}

void GridView::scrollContentsBy(int dx, int dy) {
  QTableWidget::scrollContentsBy(dx, dy);
  // The moved pixels carried the bars' edges along: paint them where they stand.
  if (Overlays)
    for (const Overlay& o : Overlays())
      viewport()->update(o.rect.adjusted(0, -abs(dy), 0, abs(dy)));
}

void GridView::keyPressEvent(QKeyEvent* e) {
  const int16_t code = VirtualKeyCode(e->key());
  // Code 0 is a key with no virtual-key code and is not reported; every key still goes on to the
  // table.
  if (code != 0 && KeyDown) KeyDown(code, ShiftMask(e->modifiers()));
  QTableWidget::keyPressEvent(e);
}

QFont FittedFont(const QFont& font, const QString& text, int width) {
  const int natural = QFontMetrics(font).horizontalAdvance(text);
  if (natural <= width || natural == 0) return font;
  QFont narrow = font;
  // Stretch goes by whole percent; step down until the text fits.
  for (int stretch = std::max(50, 100 * width / natural); stretch >= 50; --stretch) {
    narrow.setStretch(stretch);
    if (QFontMetrics(narrow).horizontalAdvance(text) <= width) break;
  }
  return narrow;
}

}  // namespace tallix::qt
