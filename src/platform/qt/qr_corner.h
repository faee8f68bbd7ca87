#pragma once
// The live page's address and its QR code in a column at the screen's right
// edge, under the band, so that a player points a phone at the projector and
// follows the session. The ranking gives up the column's width while it
// shows: no row is ever behind it.
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

namespace tallix::qt {

// The code's modules, row by row, true for dark (libqrencode, error
// correction level M); empty when the text cannot be encoded.
std::vector<std::vector<bool>> QrModules(const std::string& text);

class QrCorner : public QWidget {
 public:
  QrCorner(QWidget* parent, const QString& url);
  const QString& Url() const { return url_; }
  // The column's width on a window this size: the code large enough to be
  // scanned from the room, the ranking keeping most of the width.
  static int WidthFor(const QSize& window);
  // Where the code is drawn, quiet zone included, in the widget's pixels.
  QRect CodeRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString url_;
  std::vector<std::vector<bool>> modules_;
};

}  // namespace tallix::qt
