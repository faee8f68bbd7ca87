#pragma once
// The window's form and common dialog for tests: sizes the test sets, and
// answers it puts in.
#include <optional>
#include <string>
#include <vector>

#include "platform/window/controls.h"

namespace tallix {

// A form whose sizes tests set: maximising takes the size of the display
// the window is on.
class MemoryForm : public FormControl {
 public:
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& c) override { caption_ = c; }
  WindowState GetWindowState() const override { return state_; }
  void SetWindowState(WindowState s) override;
  double Left() const override { return left_; }
  void SetLeft(double v) override { left_ = v; }
  double Top() const override { return top_; }
  void SetTop(double v) override { top_ = v; }
  double Width() const override { return width_; }
  void SetWidth(double v) override { width_ = v; }
  double Height() const override { return height_; }
  void SetHeight(double v) override { height_ = v; }
  double ScaleWidth() const override { return width_ - border_x; }
  double ScaleHeight() const override { return height_ - border_y; }
  double TwipsPerPixelX() const override { return twips_per_pixel_x; }
  double TwipsPerPixelY() const override { return twips_per_pixel_y; }
  std::string InputBox(const std::string& prompt, const std::string& title,
                       const std::string& default_text) override;

  // Test settings: the maximised size on the primary display and on the
  // second display (twips; the second lies right of the primary unless its
  // corner is set), the frame's share of the size, and the answers the
  // input box gives in turn (empty once they run out).
  double primary_width = 28800, primary_height = 16200;
  double secondary_width = 0, secondary_height = 0;
  std::optional<double> secondary_left;
  double secondary_top = 0;
  double border_x = 120, border_y = 420;
  double twips_per_pixel_x = 15, twips_per_pixel_y = 15;
  std::vector<std::string> answers;
  struct Asked {
    std::string prompt, title, default_text;
  };
  std::vector<Asked> asked;

 private:
  std::string caption_;
  WindowState state_ = WindowState::Normal;
  double left_ = 0, top_ = 0, width_ = 11745 + 120, height_ = 8910 + 420;
  double normal_width_ = 0, normal_height_ = 0;
};

// A dialog that answers from what the test put in.
class MemoryDialog : public CommonDialog {
 public:
  bool ShowOpen() override;
  bool ShowFont() override;
  std::vector<std::string> files_to_choose;  // "" means cancel
  std::vector<FontChoice> fonts_to_choose;   // an empty name means cancel
  int opens = 0, font_dialogs = 0;
};

}  // namespace tallix
