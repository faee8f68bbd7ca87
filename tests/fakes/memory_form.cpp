/*
 * Carries out the test form's window-state changes and input box, and the test dialog's open and
 * font choices, each answer taken in turn from the front of a queue the test fills. Maximising
 * keeps the current size and takes the size of the display under the window's top-left corner.
 * Going back to Normal from Maximized puts the kept size back.
 */
#include "fakes/memory_form.h"

namespace tallix {

void MemoryForm::SetWindowState(WindowState s) {
  // The size is kept only when the window is not already maximised, so maximising twice does not
  // overwrite the normal size with the maximised one.
  if (s == WindowState::Maximized && state_ != WindowState::Maximized) {
    normal_width_ = width_;
    normal_height_ = height_;
    // A window whose corner lies on the second display maximises there,
    // anywhere else on the primary.
    const double x = secondary_left.value_or(primary_width);
    // With secondary_left unset and primary_width 28800, a second display 9600 wide spans 28800 up
    // to 38400. A window at left 30000, with its top inside that display, therefore takes the
    // second display's size.
    const bool on_secondary = secondary_width > 0 && left_ >= x && left_ < x + secondary_width &&
                              top_ >= secondary_top && top_ < secondary_top + secondary_height;
    width_ = on_secondary ? secondary_width : primary_width;
    height_ = on_secondary ? secondary_height : primary_height;
  } else if (s == WindowState::Normal && state_ == WindowState::Maximized) {
    width_ = normal_width_;
    height_ = normal_height_;
  }
  state_ = s;
}

std::string MemoryForm::InputBox(const std::string& prompt, const std::string& title,
                                 const std::string& default_text) {
  // Every call is recorded, even once the answers have run out.
  asked.push_back({prompt, title, default_text});
  if (answers.empty()) return std::string();
  std::string a = answers.front();
  answers.erase(answers.begin());
  return a;
}

bool MemoryDialog::ShowOpen() {
  ++opens;
  // Cleared first, so a cancel or an exhausted queue leaves no name from an earlier call.
  FileName.clear();
  if (files_to_choose.empty()) return false;
  FileName = files_to_choose.front();
  files_to_choose.erase(files_to_choose.begin());
  return !FileName.empty();
}

bool MemoryDialog::ShowFont() {
  ++font_dialogs;
  if (fonts_to_choose.empty()) return false;
  FontChoice f = fonts_to_choose.front();
  fonts_to_choose.erase(fonts_to_choose.begin());
  // An empty-named entry is used up as a cancel and leaves Font as it was.
  if (f.Name.empty()) return false;
  Font = f;
  return true;
}

}  // namespace tallix
