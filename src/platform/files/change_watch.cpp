/*
 * Polls a file's stat stamp and reports a change only once the stamp has stayed the same for
 * `still`. `seen_` is the file as the last pass read it and `last_` is the file at the last look,
 * so a change that returns to `seen_` cancels the wait. After a settled change whose change time
 * is still recent, one further pass is reported when that time becomes `coarse` old.
 */
#include "platform/files/change_watch.h"

#include <sys/stat.h>

namespace tallix {
namespace {

double Seconds(const std::timespec& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::timespec WallNow() {
  std::timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

}  // namespace

bool ChangeWatch::Stamp::operator==(const Stamp& o) const {
  return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
         modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
         changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
}

ChangeWatch::ChangeWatch(std::string path, Timing timing)
    : path_(std::move(path)), timing_(timing) {
  // The file as it stands at construction counts as seen, so no pass is reported until it changes.
  seen_ = last_ = Take();
}

ChangeWatch::Stamp ChangeWatch::Take() const {
  struct stat st {};
  // A file that cannot be stat'ed gives an empty stamp, so its removal or reappearance counts as a
  // change.
  if (::stat(path_.c_str(), &st) != 0) return {};
  return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool ChangeWatch::Look() {
  return Look(Clock::now(), WallNow());
}

bool ChangeWatch::Look(Clock::time_point now, std::timespec wall) {
  const Stamp stamp = Take();
  if (!(stamp == last_)) {
    last_ = stamp;
    last_change_ = now;
    settling_ = !(stamp == seen_);
    return false;  // still being written, perhaps: wait until it stays still
  }
  if (settling_ && now - last_change_ >= timing_.still) {
    settling_ = false;
    seen_ = stamp;
    const double age = Seconds(wall) - Seconds(stamp.changed);
    // Example with coarse at 2000 ms: a change time 0.4 s behind the wall clock sets recheck_, and
    // the first look after that time is 2 s old returns true once more.
    recheck_ = stamp.exists && age * 1000.0 < static_cast<double>(timing_.coarse.count());
    return true;
  }
  if (recheck_ && !settling_) {
    const double age = Seconds(wall) - Seconds(seen_.changed);
    if (age * 1000.0 >= static_cast<double>(timing_.coarse.count())) {
      recheck_ = false;
      return true;
    }
  }
  return false;
}

std::chrono::milliseconds ChangeWatch::NextLook() const {
  return settling_ ? std::min(timing_.still, timing_.interval) : timing_.interval;
}

void ChangeWatch::Seen() {
  seen_ = last_ = Take();
  settling_ = false;
}

}  // namespace tallix
