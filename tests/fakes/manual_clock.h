#pragma once
// A clock that stands still unless the test sets or moves it.
#include "core/clock.h"
#include "core/date_time.h"

namespace tallix {

class ManualClock : public Clock {
 public:
  explicit ManualClock(DateTime t = {}) : now_(t) {}
  DateTime Now() const override { return now_; }
  void Set(DateTime t) { now_ = t; }
  void Advance(double seconds) { now_ = AddSeconds(now_, seconds); }

 private:
  DateTime now_;
};

}  // namespace tallix
