#include "platform/files/change_watch.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_folder.h"

namespace tallix {
namespace {

using namespace std::chrono_literals;
using Clock = ChangeWatch::Clock;

class ChangeWatchTest : public ::testing::Test {
 protected:
  void Append(const std::string& text) { std::ofstream(file_, std::ios::app) << text; }
  // The wall clock as the file's change time plus `age`.
  std::timespec Wall(std::chrono::milliseconds age) const {
    struct stat st {};
    ::stat(file_.c_str(), &st);
    std::timespec t = st.st_ctim;
    const long long ns = t.tv_nsec + age.count() * 1000000LL;
    t.tv_sec += static_cast<time_t>(ns / 1000000000LL);
    t.tv_nsec = static_cast<long>(ns % 1000000000LL);
    return t;
  }

  testing::TempFolder temp_{"tallix_watch"};
  const std::string file_ = (temp_.Path() / "session.bws").string();
  const Clock::time_point t0_ = Clock::now();
};

TEST_F(ChangeWatchTest, AChangeCountsOnceTheFileHasStayedStill) {
  Append("a");
  ChangeWatch watch(file_, {.interval = 500ms, .still = 150ms, .coarse = 2000ms});
  EXPECT_FALSE(watch.Look(t0_, Wall(5000ms)));  // nothing new since it was first seen
  Append("bb");
  EXPECT_FALSE(watch.Look(t0_ + 500ms, Wall(5000ms)));  // changed: wait for it to stay still
  EXPECT_EQ(watch.NextLook(), 150ms);
  Append("c");  // the append goes on
  EXPECT_FALSE(watch.Look(t0_ + 650ms, Wall(5000ms)));
  EXPECT_TRUE(watch.Look(t0_ + 800ms, Wall(5000ms)));
  EXPECT_EQ(watch.NextLook(), 500ms);
  EXPECT_FALSE(watch.Look(t0_ + 1300ms, Wall(5000ms)));  // told once
}

TEST_F(ChangeWatchTest, AFreshChangeIsReadOnceMoreWhenItsStampIsOldEnough) {
  Append("a");
  ChangeWatch watch(file_, {.interval = 500ms, .still = 150ms, .coarse = 2000ms});
  Append("b");
  EXPECT_FALSE(watch.Look(t0_, Wall(100ms)));
  EXPECT_TRUE(watch.Look(t0_ + 200ms, Wall(300ms)));
  // A write in the same tick would leave the same stamp: look again later.
  EXPECT_FALSE(watch.Look(t0_ + 700ms, Wall(800ms)));
  EXPECT_TRUE(watch.Look(t0_ + 2200ms, Wall(2300ms)));
  EXPECT_FALSE(watch.Look(t0_ + 2700ms, Wall(2800ms)));
}

TEST_F(ChangeWatchTest, AFileReplacedOrRemovedIsAChangeAndAPassOfTheTimerCountsAsSeen) {
  Append("a");
  ChangeWatch watch(file_, {.interval = 500ms, .still = 150ms, .coarse = 2000ms});
  std::filesystem::remove(file_);
  EXPECT_FALSE(watch.Look(t0_, Wall(5000ms)));
  EXPECT_TRUE(watch.Look(t0_ + 200ms, Wall(5000ms)));
  Append("a");  // the same size again, another inode
  EXPECT_FALSE(watch.Look(t0_ + 400ms, Wall(5000ms)));
  watch.Seen();
  EXPECT_FALSE(watch.Look(t0_ + 900ms, Wall(5000ms)));
}

}  // namespace
}  // namespace tallix
