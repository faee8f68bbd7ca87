#include "platform/qt/qr_corner.h"

#include <qrencode.h>

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace tallix::qt {
namespace {

// Readers want four light modules around the code.
constexpr int kQuiet = 4;

int Margin(int width) {
  return std::max(4, width / 24);
}

}  // namespace

std::vector<std::vector<bool>> QrModules(const std::string& text) {
  std::vector<std::vector<bool>> rows;
  QRcode* code = QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M);
  if (code == nullptr) return rows;
  rows.assign(code->width, std::vector<bool>(code->width));
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x) rows[y][x] = (code->data[y * code->width + x] & 1) != 0;
  QRcode_free(code);
  return rows;
}

QrCorner::QrCorner(QWidget* parent, const QString& url)
    : QWidget(parent), url_(url), modules_(QrModules(url.toStdString())) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

int QrCorner::WidthFor(const QSize& window) {
  // A quarter of the height, at most a sixth of the width.
  return std::clamp(std::min(window.height() / 4, window.width() / 6), 120, 720);
}

QRect QrCorner::CodeRect() const {
  const int n = static_cast<int>(modules_.size()) + 2 * kQuiet;
  const int side = width() - 2 * Margin(width());
  const int module = std::max(1, side / std::max(n, 1));  // whole pixels: crisp edges
  const int drawn = module * n;
  return QRect((width() - drawn) / 2, Margin(width()), drawn, drawn);
}

void QrCorner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  if (modules_.empty()) return;
  const QRect code = CodeRect();
  const int n = static_cast<int>(modules_.size());
  const int module = code.width() / (n + 2 * kQuiet);
  const QPoint origin = code.topLeft() + QPoint(kQuiet * module, kQuiet * module);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      if (modules_[y][x])
        p.fillRect(origin.x() + x * module, origin.y() + y * module, module, module, Qt::black);
    }
  }
  // The address under the code, as a person types it (a browser adds the
  // scheme), as large as the column allows and never cut.
  QString typed = url_;
  if (typed.startsWith("http://")) typed.remove(0, 7);
  if (typed.endsWith('/')) typed.chop(1);
  const int margin = Margin(width());
  const QRect text(margin, code.bottom() + 1, width() - 2 * margin,
                   std::max(0, height() - code.bottom() - 1 - margin));
  QFont font = p.font();
  font.setBold(true);
  int px = std::max(8, width() / 9);
  for (; px > 8; --px) {
    font.setPixelSize(px);
    if (QFontMetrics(font).horizontalAdvance(typed) <= text.width()) break;
  }
  font.setPixelSize(px);
  p.setFont(font);
  p.setPen(QColor(0, 0, 128));
  p.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, typed);
}

}  // namespace tallix::qt
