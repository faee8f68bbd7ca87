#pragma once
// A picture box on screen: a plain coloured widget over the grid that
// follows its model's rectangle (twips) and background colour.
#include <QWidget>
#include <functional>

#include "platform/window/controls.h"

namespace tallix::qt {

class QtForm;

class BarView : public QWidget {
 public:
  BarView(PictureBox& model, QtForm& form);
  void Sync();
  // Where the bar stands in the form's pixels, when something other than
  // the model's twips decides it (the grid fitted to the room).
  std::function<QRect(const PictureBox&)> Place;

 private:
  PictureBox& model_;
  QtForm& form_;
};

}  // namespace tallix::qt
