/*
 * Paints the band and the waiting screen from a RoomFacts value that each Show call replaces;
 * identical facts cause no repaint. The band is laid out from the right: the clock box at the
 * edge, then section, round and held notice together, capped at half the width left, then the
 * title in what remains. Text too wide for its box is narrowed to no less than 60% stretch and
 * then elided. The waiting panel divides its height into line units shared by the title, the
 * notice, the seated pairs in up to two columns and the clock.
 */
#include "platform/qt/room_band.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace tallix::qt {
namespace {

const QColor kBandBack(192, 255, 255);  // the elapsed-time bar's colour
const QColor kBandText(0, 0, 128);

// Pixel sizes are kept at least 1, since a tiny widget can give 0.
QFont PixelFont(int px, bool bold) {
  QFont f("Liberation Sans");
  f.setPixelSize(std::max(1, px));
  f.setBold(bold);
  return f;
}

// Draws `text` in `box`, narrowed or cut with an ellipsis only when it
// cannot fit at all.
void DrawFitted(QPainter& p, const QRect& box, int flags, const QString& text, QFont font) {
  QFontMetrics m(font);
  // The non-zero test keeps the division below safe for text with no width.
  if (m.horizontalAdvance(text) > box.width() && m.horizontalAdvance(text) > 0) {
    // For example, text 300 wide in a 200 box gets stretch 66; in a 100 box the 33 is raised to 60
    // and the rest is elided.
    font.setStretch(std::max(60, 100 * box.width() / m.horizontalAdvance(text)));
    m = QFontMetrics(font);
  }
  p.setFont(font);
  p.drawText(box, flags, m.elidedText(text, Qt::ElideRight, box.width()));
}

}  // namespace

QString ClockText(int seconds_left) {
  const int s = std::max(0, seconds_left);
  // For example, 425 gives "7:05", and -3 gives "0:00".
  return QString("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
}

RoomBand::RoomBand(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
}

void RoomBand::Show(const RoomFacts& facts) {
  if (facts == facts_) return;
  // The old facts with the new clock fields swapped in; if they then equal the new facts, only the
  // clock changed.
  RoomFacts ticked = facts_;
  ticked.seconds_left = facts.seconds_left;
  ticked.clock_back = facts.clock_back;
  const bool clock_only = ticked == facts;
  facts_ = facts;
  // Each second only the clock's box is painted again.
  update(clock_only ? ClockBox() : rect());
}

QRect RoomBand::ClockBox() const {
  const int h = height(), pad = h / 4;
  // Measured on "00:00" rather than the current time, so the box keeps one width as the seconds
  // tick. At height 40 this is a 24-pixel bold font with 10 pixels of padding on each side.
  const int w = QFontMetrics(PixelFont(h * 6 / 10, true)).horizontalAdvance("00:00") + 2 * pad;
  return QRect(width() - w, 0, w, h);
}

void RoomBand::paintEvent(QPaintEvent* e) {
  // Counted for Paints(), which shows how often the band was actually repainted.
  ++paints_;
  QPainter p(this);
  const int h = height(), pad = h / 4;
  const QFont font = PixelFont(h * 6 / 10, true);
  int right = width() - pad;
  if (facts_.clock_on) {
    // The clock in the remaining-time bar's colour, white figures.
    const QRect box = ClockBox();
    p.fillRect(box, facts_.clock_back);
    p.setPen(Qt::white);
    p.setFont(font);
    p.drawText(box, Qt::AlignCenter, ClockText(facts_.seconds_left));
    right = box.left() - pad;
    // A repaint confined to the clock box needs nothing else drawn.
    if (box.contains(e->rect())) return;
  }
  // The fill ends at the clock box's left edge, or at the widget's right edge when the clock is
  // off.
  p.fillRect(QRect(0, 0, right + pad, h), kBandBack);
  p.setPen(kBandText);
  QString middle = facts_.round;
  // The order is section, round, then the held notice, joined by " · ".
  if (!facts_.held.isEmpty()) middle += (middle.isEmpty() ? "" : "  ·  ") + facts_.held;
  if (!facts_.section.isEmpty())
    middle = facts_.section + (middle.isEmpty() ? QString() : "  ·  " + middle);
  int round_width = 0;
  if (!middle.isEmpty()) {
    // At most half the width left of the clock, so a long notice cannot crowd out the title.
    round_width = std::min(QFontMetrics(font).horizontalAdvance(middle), (right - pad) / 2);
    DrawFitted(p, QRect(right - round_width, 0, round_width, h), Qt::AlignVCenter | Qt::AlignRight,
               middle, font);
    // Two paddings of space separate the title from the round text.
    right -= round_width + 2 * pad;
  }
  DrawFitted(p, QRect(pad, 0, std::max(0, right - pad), h), Qt::AlignVCenter | Qt::AlignLeft,
             facts_.title, font);
}

WaitingPanel::WaitingPanel(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
}

void WaitingPanel::Show(const RoomFacts& facts) {
  if (facts == facts_) return;
  facts_ = facts;
  update();
}

QString WaitingPanel::Notice() const {
  return facts_.held.isEmpty() ? QString("waiting for the first results") : facts_.held;
}

QStringList WaitingPanel::Lines() const {
  QStringList lines{facts_.title, Notice()};
  lines << facts_.seated;
  if (facts_.clock_on) lines << ClockText(facts_.seconds_left);
  return lines;
}

void WaitingPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const int h = height(), w = width(), pad = w / 30;
  const QStringList seated = facts_.seated;
  // Title, the notice, the pairs (up to two columns) and the clock share the height.
  const int pair_rows = std::max(1, static_cast<int>((seated.size() + 1) / 2));
  // For example, height 800 with 6 pairs gives 3 rows and a line of 800 / 11 = 72 pixels.
  const int line = std::clamp(h / (pair_rows + 8), 12, h / 8);
  int y = line / 2;
  p.setPen(kBandText);
  DrawFitted(p, QRect(pad, y, w - 2 * pad, line * 2), Qt::AlignCenter, facts_.title,
             PixelFont(line * 3 / 2, true));
  y += line * 2;
  p.setPen(Qt::black);
  DrawFitted(p, QRect(pad, y, w - 2 * pad, line * 3 / 2), Qt::AlignCenter, Notice(),
             PixelFont(line, false));
  y += line * 2;
  const int columns = seated.size() > 1 ? 2 : 1, column_width = (w - 2 * pad) / columns;
  for (int i = 0; i < seated.size(); ++i) {
    // Filled column by column: with 5 pairs and 3 rows, pair index 3 starts column 1 at row 0.
    const int c = seated.size() > 1 ? i / pair_rows : 0, r = seated.size() > 1 ? i % pair_rows : i;
    DrawFitted(p, QRect(pad + c * column_width, y + r * line, column_width - pad / 2, line),
               Qt::AlignVCenter | Qt::AlignLeft, seated[i], PixelFont(line * 7 / 10, false));
  }
  if (facts_.clock_on) {
    const QFont font = PixelFont(line * 3 / 2, true);
    const QString clock = ClockText(facts_.seconds_left);
    const int cw = QFontMetrics(font).horizontalAdvance("00:00") + line;
    // The clock box sits half a line above the panel's bottom edge.
    const QRect box((w - cw) / 2, h - line * 2 - line / 2, cw, line * 2);
    p.fillRect(box, facts_.clock_back);
    p.setPen(Qt::white);
    p.setFont(font);
    p.drawText(box, Qt::AlignCenter, clock);
  }
}

}  // namespace tallix::qt
