#pragma once
// The window's controls without a toolkit. The form and the common dialog
// are interfaces (a toolkit decides sizes and runs dialogs); the picture
// boxes and the timer are plain models that a toolkit view follows.
#include <cstdint>
#include <functional>
#include <string>

namespace tallix {

// Colours: red in the low byte, blue in the high byte.
using Colour = uint32_t;
constexpr Colour RGB(int r, int g, int b) {
  return static_cast<Colour>(r) | static_cast<Colour>(g) << 8 | static_cast<Colour>(b) << 16;
}

enum class WindowState { Normal = 0, Minimized = 1, Maximized = 2 };

// The window itself. Lengths in twips.
class FormControl {
 public:
  virtual ~FormControl() = default;
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual WindowState GetWindowState() const = 0;
  virtual void SetWindowState(WindowState state) = 0;
  // The outer edges, from the primary display's top-left corner.
  virtual double Left() const = 0;
  virtual void SetLeft(double twips) = 0;
  virtual double Top() const = 0;
  virtual void SetTop(double twips) = 0;
  virtual double Width() const = 0;
  virtual void SetWidth(double twips) = 0;
  virtual double Height() const = 0;
  virtual void SetHeight(double twips) = 0;
  // The inner (client) size.
  virtual double ScaleWidth() const = 0;
  virtual double ScaleHeight() const = 0;
  virtual double TwipsPerPixelX() const = 0;
  virtual double TwipsPerPixelY() const = 0;
  // A modal input box; the typed text, empty on Cancel.
  virtual std::string InputBox(const std::string& prompt, const std::string& title,
                               const std::string& default_text) = 0;
};

// A picture box used as a plain coloured bar. `Changed` runs after every set.
class PictureBox {
 public:
  double Left() const { return left_; }
  double Top() const { return top_; }
  double Width() const { return width_; }
  double Height() const { return height_; }
  Colour BackColor() const { return back_; }
  void SetLeft(double v) {
    left_ = v;
    Notify();
  }
  void SetTop(double v) {
    top_ = v;
    Notify();
  }
  void SetWidth(double v) {
    width_ = v;
    Notify();
  }
  void SetHeight(double v) {
    height_ = v;
    Notify();
  }
  void SetBackColor(Colour c) {
    back_ = c;
    Notify();
  }

  std::function<void()> Changed;

 private:
  void Notify() {
    if (Changed) Changed();
  }
  double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  Colour back_ = 0;
};

// The refresh timer. A toolkit view starts and stops a real timer as the
// model says and calls `Tick` when it fires; tests call `Tick` themselves.
class Timer {
 public:
  bool Enabled() const { return enabled_; }
  int Interval() const { return interval_; }
  void SetEnabled(bool on) {
    enabled_ = on;
    Notify();
  }
  void SetInterval(int ms) {
    interval_ = ms;
    Notify();
  }

  std::function<void()> Changed;

 private:
  void Notify() {
    if (Changed) Changed();
  }
  bool enabled_ = false;
  int interval_ = 0;
};

struct FontChoice {
  std::string Name;
  float Size = 0;
  bool Bold = false;
  bool Italic = false;
};

// The open-file and font dialogs.
class CommonDialog {
 public:
  virtual ~CommonDialog() = default;
  std::string InitDir;
  std::string Filter;
  int Flags = 0;
  std::string FileName;  // the chosen file's full path after ShowOpen
  FontChoice Font;       // the chosen font after ShowFont
  // Each returns false when the operator cancels (FileName is then empty).
  virtual bool ShowOpen() = 0;
  virtual bool ShowFont() = 0;
};

}  // namespace tallix
