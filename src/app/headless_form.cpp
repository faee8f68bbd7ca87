/*
 * Maximising saves the normal size and takes the primary display's size; going back to Normal
 * restores the saved size. Other changes only record the state.
 */
#include "app/headless_form.h"

namespace tallix {

void HeadlessForm::SetWindowState(WindowState state) {
  if (state == WindowState::Maximized && state_ != WindowState::Maximized) {
    normal_width_ = width_;
    normal_height_ = height_;
    width_ = kPrimaryWidth;
    height_ = kPrimaryHeight;
  } else if (state == WindowState::Normal && state_ == WindowState::Maximized) {
    width_ = normal_width_;
    height_ = normal_height_;
  }
  state_ = state;
}

}  // namespace tallix
