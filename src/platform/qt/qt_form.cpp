/*
 * Converts between the window's twips and its screen's pixels through the screen's logical dots
 * per inch. It moves or resizes the outer frame by taking the window manager's decorations off the
 * requested size. Maximising records the normal frame and then fills the available area of the
 * screen most under it, so returning to Normal restores that frame. A process-wide screen pointer
 * decides where dialogs are centred. Resizes are forwarded to the Resized callback at once, while
 * Activated is deferred to the event loop and runs at most once.
 */
#include "platform/qt/qt_form.h"

#include <QEvent>
#include <QGuiApplication>
#include <QInputDialog>
#include <QScreen>
#include <QTimer>
#include <cmath>

namespace tallix::qt {
namespace {

// At 96 dots per inch a pixel is 1440 / 96 = 15 twips.
constexpr double kTwipsPerInch = 1440;
// The client area's starting size, in twips.
constexpr double kStartWidth = 11745, kStartHeight = 8910;

// Picks the screen that shares the largest area with `frame`; on a tie the first in Qt's list
// wins. With no overlap, it falls back to the screen at the frame's corner, then to the primary
// screen.
QScreen* ScreenMostUnder(const QRect& frame) {
  QScreen* best = nullptr;
  long long best_area = 0;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect overlap = s->geometry().intersected(frame);
    // Widened to 64 bits before multiplying, so large screens cannot overflow an int.
    const long long area = overlap.isEmpty() ? 0 : 1LL * overlap.width() * overlap.height();
    if (area > best_area) {
      best = s;
      best_area = area;
    }
  }
  if (best) return best;
  if (QScreen* s = QGuiApplication::screenAt(frame.topLeft())) return s;
  return QGuiApplication::primaryScreen();
}

// Where the primary screen's corner lies among Qt's coordinates (not always
// at 0, 0: X places its leftmost screen there).
QPoint Origin() {
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary ? primary->geometry().topLeft() : QPoint();
}

// A QPointer becomes null when its screen object is destroyed, so an unplugged monitor makes
// PlaceDialog leave dialogs where they are.
QPointer<QScreen>& DialogScreen() {
  static QPointer<QScreen> screen;
  return screen;
}

}  // namespace

void SetDialogScreen(QScreen* screen) {
  DialogScreen() = screen;
}

void PlaceDialog(QWidget& dialog) {
  QScreen* screen = DialogScreen();
  if (!screen) return;
  // Sizes the dialog to its contents first, so the centring uses its final size.
  dialog.adjustSize();
  const QRect area = screen->availableGeometry();
  QRect frame(QPoint(), dialog.size());
  frame.moveCenter(area.center());
  dialog.move(frame.topLeft());
}

QtForm::QtForm(QWidget* parent) : QWidget(parent) {
  // At 96 dots per inch this is 11745 / 15 = 783 by 8910 / 15 = 594 pixels of client area.
  resize(PixelsX(kStartWidth), PixelsY(kStartHeight));
}

std::string QtForm::Caption() const {
  return windowTitle().toStdString();
}

void QtForm::SetCaption(const std::string& caption) {
  setWindowTitle(QString::fromStdString(caption));
}

// The outer rectangle: before the window is shown (or with no window
// manager) it is the client rectangle itself.
QRect QtForm::Frame() const {
  return frameGeometry();
}

void QtForm::SetFrame(const QRect& frame) {
  // The difference between the frame and the client rectangle is the decorations' size. For
  // example, an 800x600 frame around a 784x562 client leaves 16 and 38 pixels to take off the
  // requested frame.
  const QRect outer = frameGeometry(), inner = geometry();
  const int extra_w = outer.width() - inner.width(), extra_h = outer.height() - inner.height();
  move(frame.topLeft());
  resize(std::max(0, frame.width() - extra_w), std::max(0, frame.height() - extra_h));
}

void QtForm::SetWindowState(WindowState state) {
  if (state == state_) return;
  // Only a window leaving Normal records its frame, so Maximized then Normal restores the size it
  // had before maximising.
  if (state_ == WindowState::Normal) normal_frame_ = Frame();
  if (state == WindowState::Maximized) {
    SetFrame(ScreenMostUnder(normal_frame_)->availableGeometry());
  } else if (state == WindowState::Normal) {
    SetFrame(normal_frame_);
  }
  // Minimising is the platform's business; the program never asks for it.
  state_ = state;
}

double QtForm::TwipsPerPixelX() const {
  const QScreen* s = screen();
  // With no screen yet, 96 dots per inch is assumed, which gives 15 twips a pixel.
  return kTwipsPerInch / (s ? s->logicalDotsPerInchX() : 96.0);
}

double QtForm::TwipsPerPixelY() const {
  const QScreen* s = screen();
  return kTwipsPerInch / (s ? s->logicalDotsPerInchY() : 96.0);
}

int QtForm::PixelsX(double twips) const {
  return static_cast<int>(std::lround(twips / TwipsPerPixelX()));
}

int QtForm::PixelsY(double twips) const {
  return static_cast<int>(std::lround(twips / TwipsPerPixelY()));
}

double QtForm::Left() const {
  // Counted from the primary screen's corner, so a screen placed left of it gives a negative Left.
  return (Frame().x() - Origin().x()) * TwipsPerPixelX();
}
double QtForm::Top() const {
  return (Frame().y() - Origin().y()) * TwipsPerPixelY();
}
double QtForm::Width() const {
  return Frame().width() * TwipsPerPixelX();
}
double QtForm::Height() const {
  return Frame().height() * TwipsPerPixelY();
}

void QtForm::SetLeft(double twips) {
  QRect f = Frame();
  f.moveLeft(PixelsX(twips) + Origin().x());
  SetFrame(f);
}

void QtForm::SetTop(double twips) {
  QRect f = Frame();
  f.moveTop(PixelsY(twips) + Origin().y());
  SetFrame(f);
}

void QtForm::SetWidth(double twips) {
  QRect f = Frame();
  f.setWidth(PixelsX(twips));
  SetFrame(f);
}

void QtForm::SetHeight(double twips) {
  QRect f = Frame();
  f.setHeight(PixelsY(twips));
  SetFrame(f);
}

double QtForm::ScaleWidth() const {
  // The client area without decorations, unlike Width and Height, which measure the frame.
  return width() * TwipsPerPixelX();
}
double QtForm::ScaleHeight() const {
  return height() * TwipsPerPixelY();
}

std::string QtForm::InputBox(const std::string& prompt, const std::string& title,
                             const std::string& default_text) {
  QInputDialog dialog(this);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(QString::fromStdString(title));
  dialog.setLabelText(QString::fromStdString(prompt));
  dialog.setTextValue(QString::fromStdString(default_text));
  PlaceDialog(dialog);
  // Cancel gives an empty string, the same as an accepted empty entry.
  if (dialog.exec() != QDialog::Accepted) return std::string();
  return dialog.textValue().toStdString();
}

bool QtForm::event(QEvent* e) {
  // Both events are watched because some platforms show a window without activating it.
  if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) ActivateOnce();
  return QWidget::event(e);
}

void QtForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (Resized) Resized();
}

void QtForm::ActivateOnce() {
  // The flag is never cleared, so later activations and shows do nothing.
  if (activation_queued_) return;
  activation_queued_ = true;
  // Start-up may open dialogs and run for a while: not inside this event.
  QTimer::singleShot(0, this, [this] {
    if (Activated) Activated();
  });
}

}  // namespace tallix::qt
