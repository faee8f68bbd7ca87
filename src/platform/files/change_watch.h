#pragma once
// Tells when a file has been written: its size, times and identity are
// looked at (a stat, microseconds) about twice a second, and a change counts
// once the file has stayed still for a moment, since one append writes
// several pages. It works on a folder mounted from another machine (CIFS),
// where change notifications miss the other machine's writes.
#include <sys/types.h>

#include <chrono>
#include <ctime>
#include <string>

namespace tallix {

class ChangeWatch {
 public:
  using Clock = std::chrono::steady_clock;
  struct Timing {
    std::chrono::milliseconds interval{500};  // between looks while nothing happens
    std::chrono::milliseconds still{150};     // unchanged this long after a change: settled
    // A file system's clock may be coarse: a second write in the tick of a
    // change looked at may leave the same stamp. Once the stamp is this old
    // the file is read once more (the same rule keeps the reader's copies).
    std::chrono::milliseconds coarse{2000};
  };

  explicit ChangeWatch(std::string path) : ChangeWatch(std::move(path), Timing{}) {}
  ChangeWatch(std::string path, Timing timing);

  // Looks at the file; true when a pass should run now. `wall` is the real
  // time, to compare with the file's change time.
  bool Look(Clock::time_point now, std::timespec wall);
  bool Look();
  // How long until the next look: short while a change settles.
  std::chrono::milliseconds NextLook() const;
  // A pass ran for another reason (the timer): what it read counts as seen.
  void Seen();

 private:
  struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::timespec modified{}, changed{};
    bool operator==(const Stamp& o) const;
  };
  Stamp Take() const;

  std::string path_;
  Timing timing_;
  Stamp seen_;  // the file as the last pass read it
  Stamp last_;  // the file at the last look
  Clock::time_point last_change_{};
  bool settling_ = false;
  bool recheck_ = false;  // one more pass once the seen stamp is `coarse` old
};

}  // namespace tallix
