#pragma once
// What the room reads besides the ranking: a band above the grid with the
// session's title, the round and the time left in the round (in the clock
// bar's colours), and before the first result a waiting screen in the
// grid's place with the title, the pairs seated at round 1 and the clock.
#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace tallix::qt {

struct RoomFacts {
  QString title;
  QString section;  // "" in a one-section session
  QString round;    // "Round 3", "" before the first result
  QString held;     // "standings held after round 4", "" when nothing is held back
  bool clock_on = false;
  int seconds_left = 0;
  QColor clock_back;     // the remaining-time bar's colour
  QStringList seated;    // "Table 1: NS 1 Ann & Bob – EW 8 Cy & Di", as typed
  bool waiting = false;  // no result yet
  bool operator==(const RoomFacts&) const = default;
};

// Minutes and seconds, "7:05"; a round run over shows "0:00".
QString ClockText(int seconds_left);

class RoomBand : public QWidget {
 public:
  explicit RoomBand(QWidget* parent);
  // Repaints only when something shown has changed.
  void Show(const RoomFacts& facts);
  const RoomFacts& Facts() const { return facts_; }
  int Paints() const { return paints_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QRect ClockBox() const;
  RoomFacts facts_;
  int paints_ = 0;
};

class WaitingPanel : public QWidget {
 public:
  explicit WaitingPanel(QWidget* parent);
  void Show(const RoomFacts& facts);
  // The lines drawn, top to bottom.
  QStringList Lines() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  // Under the title: waiting for results, or the standings held back.
  QString Notice() const;
  RoomFacts facts_;
};

}  // namespace tallix::qt
