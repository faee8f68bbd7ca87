/*
 * Checks ActivityLog's line format, its on/off switch and how it handles a log file it cannot
 * write, then checks where ChooseActivityLog puts the log and when it says so. Each fixture test
 * gets a temporary folder, a log path in it, a switch the log sees by reference and a manual clock
 * set to a fixed time.
 */
#include "app/activity_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/log_location.h"
#include "fakes/manual_clock.h"
#include "support/temp_folder.h"

namespace tallix {
namespace {
namespace fs = std::filesystem;

class ActivityLogFile : public ::testing::Test {
 protected:
  void SetUp() override { path_ = (folder_ / "TallixLog.txt").string(); }
  std::string Contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  tallix::testing::TempFolder temp_{"tallix_log"};
  const fs::path folder_ = temp_.Path();
  std::string path_;
  bool enabled_ = true;
  ManualClock clock_{MakeDateTime(2026, 3, 5, 14, 5, 9)};
};

TEST_F(ActivityLogFile, AppendsOneQuotedLinePerCall) {
  // Lines are appended after what the file already holds. Each is quoted whole, with inner quotes
  // left as they are, and ends in CRLF. An empty message still writes a line.
  std::ofstream(path_, std::ios::binary) << "earlier\r\n";
  ActivityLog log(enabled_, path_, clock_, HostDateFormat{});
  log.WriteLog("Remaining: 300 \"bar\" 1200");
  log.WriteLog("");
  // Moves the clock one second, which only the third line shows.
  clock_.Advance(1);
  log.WriteLog("InitColProps: FormHeight: 16200");
  EXPECT_EQ(Contents(),
            "earlier\r\n"
            "\"05/03/2026 14:05:09: Remaining: 300 \"bar\" 1200\"\r\n"
            "\"05/03/2026 14:05:09: \"\r\n"
            "\"05/03/2026 14:05:10: InitColProps: FormHeight: 16200\"\r\n");
}

TEST_F(ActivityLogFile, UsesTheHostsGeneralDate) {
  // The date and time follow the host's formats that are passed in, here with a 12-hour clock.
  ActivityLog log(enabled_, path_, clock_, HostDateFormat{"%m-%d-%Y", "%I:%M:%S %p"});
  log.WriteLog("x");
  EXPECT_EQ(Contents(), "\"03-05-2026 02:05:09 PM: x\"\r\n");
}

TEST_F(ActivityLogFile, SwitchedOffTouchesNothingAndIsReadEachCall) {
  enabled_ = false;
  ActivityLog log(enabled_, path_, clock_, HostDateFormat{});
  log.WriteLog("dropped");
  EXPECT_FALSE(fs::exists(path_));
  // Switching on after construction takes effect at the next call, so the flag is read at each
  // write.
  enabled_ = true;
  log.WriteLog("kept");
  EXPECT_EQ(Contents(), "\"05/03/2026 14:05:09: kept\"\r\n");
}

TEST_F(ActivityLogFile, UnwritableLogDropsLinesAndSaysSoOnce) {
  // Tests may run as root, which writes anywhere: use paths no one can open.
  for (const std::string& path :
       {(folder_ / "missing" / "TallixLog.txt").string(), folder_.string()}) {
    ActivityLog log(enabled_, path, clock_, HostDateFormat{});
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(log.WriteLog("one"));
    EXPECT_NO_THROW(log.WriteLog("two"));
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The first and last matches coincide only for a single match, or for none, which the next
    // check rules out.
    EXPECT_EQ(said.find(path), said.rfind(path)) << said;  // exactly once
    EXPECT_NE(said.find(path), std::string::npos) << said;
  }
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

// A program whose folder cannot be written keeps its log in the state
// folder; said unasked only when that is not what an installed program does.
TEST(LogLocation, AnInstalledProgramsLogInTheStateFolderGoesUnsaid) {
  tallix::testing::TempFolder state("tallix_state");
  const char* before = std::getenv("XDG_STATE_HOME");
  const std::string kept = before ? before : "";
  ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
  const std::string log = (state.Path() / "tallix" / "TallixLog.txt").string();
  struct Case {
    const char* folder;
    bool unexpected;
  };
  // The same path and note are expected for both folders, but only the build folder's fallback
  // counts as unexpected.
  for (const Case& c : {Case{"/nonexistent/usr/bin", false}, Case{"/nonexistent/build", true}}) {
    const LogLocation where = ChooseActivityLog(c.folder, "");
    EXPECT_EQ(where.path, log) << c.folder;
    EXPECT_NE(where.note.find("the activity log is " + log), std::string::npos) << where.note;
    EXPECT_EQ(where.unexpected, c.unexpected) << c.folder;
  }
  // A log path given by name is never flagged as unexpected.
  EXPECT_FALSE(ChooseActivityLog("/nonexistent/build", "/tmp/named.txt").unexpected);
  if (before) {
    ::setenv("XDG_STATE_HOME", kept.c_str(), 1);
  } else {
    ::unsetenv("XDG_STATE_HOME");
  }
}

}  // namespace
}  // namespace tallix
