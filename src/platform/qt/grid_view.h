#pragma once
// The ranking grid on screen: a table widget that follows a Grid model
// (columns, cells as displayed, fonts, even-row colours, row height and
// geometry in twips) and reports its key presses as virtual-key codes.
#include <QTableWidget>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/grid/grid.h"
#include "platform/qt/room_layout.h"

namespace tallix::qt {

class QtForm;

QColor ToQColor(Colour c);

// The font, narrowed if need be so that the text fits in `width` pixels.
QFont FittedFont(const QFont& font, const QString& text, int width);

class GridView : public QTableWidget {
 public:
  // Placed in `form` (the model's lengths convert through its factors).
  GridView(Grid& model, QtForm& form);

  // Takes everything from the model; runs on each Changed of the model and
  // does nothing when the model shows what is on screen already.
  void Sync();
  int Syncs() const { return syncs_; }  // the syncs that changed the screen

  // Key code and shift mask as the original grid passed them.
  std::function<void(int16_t key_code, int16_t shift)> KeyDown;

  // From now on the grid fills `area` (in the form's pixels) for the room:
  // rows, columns and fonts scaled from `design` (the model's fonts keep
  // their family and style, the size follows the area); rows that do not
  // fit scroll slowly down and back up, the headings staying in place.
  void FitToRoom(RoomDesign design, std::function<QRect()> area, bool scroll = true);
  bool FitsRoom() const { return static_cast<bool>(area_); }
  // Lays the grid out again for a new area (the window moved or resized).
  void Relayout();
  const RoomLayout& Layout() const { return layout_; }
  // One step of the automatic scrolling (the timer's tick); false when the
  // rows fit and nothing moves.
  bool ScrollStep();
  bool Scrolling() const { return scroll_timer_.isActive(); }
  // Runs after each layout for the room, for the views placed by the grid.
  std::function<void()> LaidOut;
  // Coloured rectangles (in the viewport's pixels) painted over the rows,
  // where they stay while the rows scroll under them: the clock bars. A
  // widget over the grid would make every scroll step repaint the whole grid.
  struct Overlay {
    QRect rect;
    QColor colour;
  };
  std::function<std::vector<Overlay>()> Overlays;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void FitRoom();

  Grid& model_;
  QtForm& form_;
  Grid shown_;  // what the last sync put on screen, at these twips per pixel
  double shown_x_ = 0, shown_y_ = 0;
  int syncs_ = 0;
  RoomDesign design_;
  std::function<QRect()> area_;
  QRect shown_area_;
  RoomLayout layout_;
  bool scroll_ = true;
  QTimer scroll_timer_;
  int scroll_direction_ = 1;
  int scroll_pause_ = 0;
};

}  // namespace tallix::qt
