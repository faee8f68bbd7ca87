#pragma once
// Where the program reads Now from, so tests can set the time.
#include "core/date_time.h"

namespace tallix {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() const = 0;
};

// The host's local time.
class SystemClock : public Clock {
 public:
  DateTime Now() const override;
};

}  // namespace tallix
