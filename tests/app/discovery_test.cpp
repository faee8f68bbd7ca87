/*
 * Checks how FindDatabase sets the session's database path, either from a log on an in-memory file
 * system or from a file dialog. The dialog is used when the command line holds a "?" switch or the
 * log gives no usable path. The fixture fixes today at 5 March 2026, so log lines dated 05/03/2026
 * are today's. Each test runs Find, then checks the session state, the file system's lookup count
 * and the dialog's open count and settings. On every route, a throw included, the state's file and
 * stream handles must end up null.
 */
#include "app/discovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_time_error.h"
#include "core/text.h"
#include "fakes/manual_clock.h"
#include "fakes/memory_files.h"
#include "fakes/memory_form.h"

namespace tallix {
namespace {

// The log's name as the program sees it. A test that stores nothing here gets error 53.
constexpr const char* kLog = "C:\\Bridgemate\\BMProLog.log";

class Discovery : public ::testing::Test {
 protected:
  // Today is 5 March 2026.
  ManualClock clock{MakeDateTime(2026, 3, 5, 19, 30, 0)};
  files::MemoryFileSystem fs;
  MemoryDialog dialog;
  SessionState s;

  // The separator must match the one in the log's dates for a line to be recognised as today's.
  // The "host date separator" case passes '-' against dashed dates.
  void Find(const std::string& command_line = "", char separator = '/') {
    FindDatabase(s, command_line, fs, dialog, clock, separator);
  }
  // Checks the three handles FindDatabase holds on the state while it reads the log.
  void ExpectReleased() {
    EXPECT_EQ(s.FileSys, nullptr);
    EXPECT_EQ(s.BMLogFile, nullptr);
    EXPECT_EQ(s.BMLogStream, nullptr);
  }
};

// Ends every line, the last one too, with CRLF. An empty list gives an empty log.
std::string Log(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// The "?" inside "-x/?y" is enough. With a zero lookup count the log is never even looked for, so
// its absence raises no error.
TEST_F(Discovery, QuestionSwitchAnywhereAsksWithoutReadingTheLog) {
  dialog.files_to_choose = {"C:\\BridgeData\\Orvel\\Bridgemate\\Club.bws"};
  Find("-x/?y");  // no log exists: it is not looked for
  EXPECT_EQ(fs.lookups, 0);
  EXPECT_EQ(dialog.opens, 1);
  EXPECT_EQ(dialog.InitDir, "C:\\BridgeData\\Orvel\\Bridgemate");
  EXPECT_EQ(dialog.Filter, "Bridgemate database files (*.bws)|*.bws");
  EXPECT_EQ(dialog.Flags, 2);
  EXPECT_EQ(s.BWSPath, "C:\\BridgeData\\Orvel\\Bridgemate\\Club.bws");
  ExpectReleased();
}

// Today's only line opens no database, so the dialog is asked. With no file to choose, the fake
// acts as a cancel.
TEST_F(Discovery, CancelledDialogLeavesThePathEmpty) {
  fs.Put(kLog, Log({"05/03/2026 19:00:00 Started"}));
  Find();
  EXPECT_EQ(dialog.opens, 1);
  EXPECT_EQ(s.BWSPath, "");
}

// Error 53 is raised before any dialog. The handles are still released on the way out.
TEST_F(Discovery, MissingLogIsFileNotFound) {
  try {
    Find("");
    FAIL();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.Number, 53);
  }
  EXPECT_EQ(dialog.opens, 0);
  ExpectReleased();
}

struct LogCase {
  const char* name;
  std::vector<std::string> lines;
  // Also fixes the dialog count: an empty path means exactly one dialog, any other path means
  // none.
  std::string path;  // "" means the dialog is asked
  char separator = '/';
};

// From today's first line on, the last "Opening database" line wins, and its path ends at ".bws"
// ("(shared)" is dropped). The dates of later lines are not checked. If no line is today's, only
// the last line is tested. A last such line ending in ".BWS" or with no extension leads to the
// dialog, with no fallback to an earlier line.
TEST_F(Discovery, LogCases) {
  const LogCase cases[] = {
      {"last of several of today wins",
       {"04/03/2026 22:00:00 Opening database C:\\Old.bws", "05/03/2026 18:00:00 Started",
        "05/03/2026 18:01:00 Opening database C:\\A.bws",
        "05/03/2026 18:30:00 Opening database C:\\B.bws (shared)",
        "05/03/2026 18:31:00 Tables connected"},
       "C:\\B.bws"},
      {"earlier day before today ignored, after today's first line taken",
       {"04/03/2026 22:00:00 Opening database C:\\Old.bws", "05/03/2026 18:00:00 Started",
        "01/01/1999 00:00:00 Opening database C:\\Any Date.bws", "trailing text"},
       "C:\\Any Date.bws"},
      {"no line of today: the last line is tested",
       {"04/03/2026 22:00:00 Opening database C:\\Old.bws", "04/03/2026 23:00:00 Closing",
        "04/03/2026 23:10:00 Opening database C:\\Yesterday.bws"},
       "C:\\Yesterday.bws"},
      {"no line of today and a last line without the phrase",
       {"04/03/2026 22:00:00 Opening database C:\\Old.bws", "04/03/2026 23:00:00 Closing"},
       ""},
      {"capital extension on the last such line",
       {"05/03/2026 18:00:00 Opening database C:\\A.bws",
        "05/03/2026 18:10:00 Opening database C:\\B.BWS"},
       ""},
      {"no extension on the last such line",
       {"05/03/2026 18:00:00 Opening database C:\\A.bws",
        "05/03/2026 18:10:00 Opening database C:\\B"},
       ""},
      {"host date separator",
       {"05/03/2026 18:00:00 Opening database C:\\Slash.bws", "05-03-2026 18:00:00 Started",
        "05-03-2026 18:10:00 Opening database C:\\Dash.bws"},
       "C:\\Dash.bws",
       '-'},
      {"first line of a short log is read",
       {"05/03/2026 18:00:00 Opening database C:\\Clubs\\Caf\xE9.bws", "05/03/2026 18:01:00 Ready"},
       "C:\\Clubs\\Caf\xC3\xA9.bws"},
      {"empty log", {}, ""},
  };
  // Each case starts from a fresh state and a zeroed dialog count. Put replaces the previous
  // case's log.
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.name);
    s = SessionState{};
    dialog.opens = 0;
    fs.Put(kLog, Log(c.lines));
    Find("", c.separator);
    EXPECT_EQ(s.BWSPath, c.path);
    EXPECT_EQ(dialog.opens, c.path.empty() ? 1 : 0);
    ExpectReleased();
  }
}

// The cut line is 149 characters long, and the tail is built from 37-character lines up to 540 ×
// 37 = 19980. The last 20000 characters therefore start 20 characters into the cut line's end. The
// early line lies wholly outside this window, and none of the whole lines inside it opens a
// database.
TEST_F(Discovery, OnlyWholeLinesOfTheLastTwentyThousandCharactersCount) {
  // The tail starts inside a line naming a database: that part-line is dropped.
  const std::string cut =
      "05/03/2026 17:00:00 Opening database C:\\Cut.bws" + std::string(100, 'x') + "\r\n";
  std::string tail;
  while (tail.size() < 20000 - 50) tail += "05/03/2026 17:30:00 Round 1 started\r\n";
  fs.Put(kLog, "05/03/2026 16:00:00 Opening database C:\\Early.bws\r\n" + cut + tail);
  Find();
  EXPECT_EQ(s.BWSPath, "");
  EXPECT_EQ(dialog.opens, 1);
}

// Mid counts from 1, so the path starts at character 38, the 'C'. With 3 + (length − 7) + 4
// characters, the path is exactly `length` long. BWSPathEnd is the line's last character.
TEST_F(Discovery, APathOfAnyLengthIsTakenWhole) {
  const std::string head = "05/03/2026 18:00:00 Opening database C:\\";
  for (const std::size_t length : {218u, 219u, 300u, 4000u}) {
    const std::string line = head + std::string(length - 7, 'a') + ".bws";
    s = SessionState{};
    fs.Put(kLog, Log({line}));
    Find();
    EXPECT_EQ(s.BWSPathEnd, static_cast<int32_t>(line.size())) << length;
    EXPECT_EQ(s.BWSPath, Mid(line, 38)) << length;
    EXPECT_EQ(s.BWSPath.size(), length);
    ExpectReleased();
  }
}

}  // namespace
}  // namespace tallix
