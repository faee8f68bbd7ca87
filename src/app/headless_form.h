#pragma once
// The form of a run without a window (--once, --headless): it keeps the
// caption, the state and the size the window would have at its design size,
// and a maximised form takes the primary display's size. Nobody answers its
// input box.
#include <string>

#include "platform/window/controls.h"

namespace tallix {

class HeadlessForm : public FormControl {
 public:
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& caption) override { caption_ = caption; }
  WindowState GetWindowState() const override { return state_; }
  void SetWindowState(WindowState state) override;
  double Left() const override { return left_; }
  void SetLeft(double twips) override { left_ = twips; }
  double Top() const override { return top_; }
  void SetTop(double twips) override { top_ = twips; }
  double Width() const override { return width_; }
  void SetWidth(double twips) override { width_ = twips; }
  double Height() const override { return height_; }
  void SetHeight(double twips) override { height_ = twips; }
  double ScaleWidth() const override { return width_ - kBorderX; }
  double ScaleHeight() const override { return height_ - kBorderY; }
  double TwipsPerPixelX() const override { return kTwipsPerPixel; }
  double TwipsPerPixelY() const override { return kTwipsPerPixel; }
  std::string InputBox(const std::string&, const std::string&, const std::string&) override {
    return std::string();
  }

 private:
  // The frame's share of the size, and a 1920 x 1080 primary display.
  static constexpr double kBorderX = 120, kBorderY = 420, kTwipsPerPixel = 15;
  static constexpr double kPrimaryWidth = 28800, kPrimaryHeight = 16200;

  std::string caption_;
  WindowState state_ = WindowState::Normal;
  double left_ = 0, top_ = 0, width_ = 11745 + kBorderX, height_ = 8910 + kBorderY;
  double normal_width_ = 0, normal_height_ = 0;
};

}  // namespace tallix
