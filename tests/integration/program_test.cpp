// The program as a person runs it: its options, what a failed start-up
// says, and where the activity log goes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "session_files.h"
#include "support/ftp_server.h"
#include "support/run_command.h"

namespace tallix {
namespace {

namespace fs = std::filesystem;
using testing::DriveC;
using testing::json;

// Path of the built program under the build folder; every test runs it as a child process through
// RunCommand and searches the text in r.out.
const std::string kTallix = std::string(TALLIX_BINARY_DIR) + "/src/app/tallix";

using testing::Outcome;
using testing::RunCommand;

// Formats the local date as day/month/year, so 11 December 2026 gives "11/12/2026". This is the
// prefix the log lines need for a database to count as opened today. The 16-byte buffer holds the
// 10 characters and the terminator.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  char today[16];
  std::strftime(today, sizeof today, "%d/%m/%Y", std::localtime(&now));
  return today;
}

// A one-table session the log names today.
void WriteSession(const DriveC& drive) {
  json session = testing::SessionJson(1, "Evening Session 1", {{1, 1, 1, 1, 1, 2}});
  // A single received result gives the run a row to rank; the log tests later look for its
  // "1,NS1," line.
  session["ReceivedData"] = {testing::Result(1, 1, 1, 1, 1, 1, "N", "4 S", "=")};
  jetwriter::WriteBws(drive.Host("BridgeData/Club/evening.bws"), session);
  // The log line must carry Today(): a line with another date leaves no database opened today, and
  // start-up then fails with error 3024, as the start-up test shows.
  drive.WriteLog({Today() + " 19:00:00 Opening database C:\\BridgeData\\Club\\evening.bws"});
}

// A substring test. Output is checked piece by piece, never as a whole, so wording around each
// fragment may change.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Informational options exit 0; a bad command line exits 2 and repeats the usage text.
TEST(ProgramOptions, VersionHelpAndUnknownOptions) {
  struct Case {
    std::string args;
    int code;
    std::vector<std::string> says;
  };
  // The spellings --help must print, each checked on its own.
  const std::vector<std::string> every_option = {"--once",
                                                 "--headless",
                                                 "--drive-c DIR",
                                                 "--ftp-host HOST",
                                                 "--ftp-port N",
                                                 "--ftp-account NAME",
                                                 "--ftp-password-file FILE",
                                                 "--ftp-tls MODE",
                                                 "--ftp-ca FILE",
                                                 "--log FILE",
                                                 "--version",
                                                 "--help",
                                                 "/?"};
  // Adjacent literals join, so TALLIX_VERSION must be a string-literal macro. The "/? -x" case
  // shows that an unknown option after /? still fails with 2. Port 0 and "21x" both fail the 1 to
  // 65535 check.
  for (const Case& k : {Case{"--version", 0, {"tallix " TALLIX_VERSION "\n"}},
                        Case{"--help", 0, every_option}, Case{"-h", 0, {"usage: tallix"}},
                        Case{"--log /tmp/where.txt -h", 0, {"The activity log: /tmp/where.txt\n"}},
                        Case{"--onse", 2, {"unknown option --onse", "usage: tallix"}},
                        Case{"/? -x", 2, {"unknown option -x", "usage: tallix"}},
                        Case{"--once --drive-c", 2, {"--drive-c needs a value", "usage:"}},
                        Case{"--once --ftp-port 0", 2, {"port number from 1 to 65535, not 0"}},
                        Case{"--once --ftp-port 21x", 2, {"port number from 1 to 65535"}},
                        Case{"--once --ftp-tls maybe", 2, {"try, require or off, not maybe"}},
                        Case{"--once --headless", 2, {"exclude each other"}}}) {
    // Labels any failure in this loop with the argument string that caused it.
    SCOPED_TRACE(k.args);
    const Outcome r = RunCommand(kTallix + " " + k.args);
    EXPECT_EQ(r.code, k.code) << r.out;
    for (const std::string& s : k.says) EXPECT_TRUE(Has(r.out, s)) << s << "\n" << r.out;
  }
}

// Every start-up failure must exit 1, print "Tallix could not start: error N", give a "Next:"
// line, and name the folder it was given.
TEST(ProgramStartUp, EachFailureNamesThePathAndTheNextStep) {
  struct Case {
    const char* what;
    bool drive_exists;
    std::vector<std::string> log;  // no log file when empty
    std::vector<std::string> says;
  };
  const std::string today = Today();
  DriveC drive;
  // The control software's log path inside the drive folder; some cases expect it quoted in the
  // message.
  const std::string log_path = drive.Host("Bridgemate/BMProLog.log");
  for (const Case& k : {
           Case{"no drive C: folder", false, {}, {"error 76: Path not found", "does not exist"}},
           Case{"no log", true, {}, {"error 53: File not found", log_path, "--drive-c", "/?"}},
           Case{"no database opened today",
                true,
                {"01/01/2001 18:00:00 Opening database C:\\Old.bws", today + " 18:55:00 Started"},
                {"error 3024", "opened no database today", log_path, today, "/?"}},
           Case{"a line without .bws",
                true,
                {today + " 19:00:00 Opening database C:\\Club\\evening.mdb"},
                {"error 3024", "opened no database today", "/?"}},
       }) {
    SCOPED_TRACE(k.what);
    // Removing the log before each case keeps the previous case's log from leaking in. Because
    // WriteLog is skipped when the list is empty, the "no log" case really has no file.
    fs::remove(log_path);
    if (!k.log.empty()) drive.WriteLog(k.log);
    // "missing" is a path under the drive that is never created, giving error 76.
    const std::string folder = k.drive_exists ? drive.Root().string() : drive.Host("missing");
    // LC_ALL=C keeps the program's output from following the caller's locale.
    const Outcome r = RunCommand("LC_ALL=C " + kTallix + " --once --drive-c " + folder);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Has(r.out, "Tallix could not start: error ")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nNext: ")) << r.out;
    EXPECT_TRUE(Has(r.out, folder)) << r.out;
    for (const std::string& s : k.says) EXPECT_TRUE(Has(r.out, s)) << s << "\n" << r.out;
  }
}

// A room of two sections: --section follows one of them, an unknown letter
// stops start-up naming the letters the database has.
TEST(ProgramStartUp, SectionLetters) {
  DriveC drive;
  // Copies section 0 as ID 2, letter B, then copies one seat and one result into it, so both
  // sections hold one table with one result.
  json session = testing::SessionJson(1, "Evening Session 1", {{1, 1, 1, 1, 1, 2}});
  json b = session["Section"][0];
  b["ID"] = 2;
  b["Letter"] = "B";
  session["Section"].push_back(b);
  json seat = session["RoundData"][0];
  seat["Section"] = 2;
  session["RoundData"].push_back(seat);
  json result = testing::Result(2, 1, 1, 1, 1, 1, "N", "4 S", "=");
  result["Section"] = 2;
  session["ReceivedData"] = {testing::Result(1, 1, 1, 1, 1, 1, "N", "4 S", "="), result};
  jetwriter::WriteBws(drive.Host("BridgeData/Club/evening.bws"), session);
  drive.WriteLog({Today() + " 19:00:00 Opening database C:\\BridgeData\\Club\\evening.bws"});
  const std::string once = "LC_ALL=C " + kTallix + " --once --drive-c " + drive.Root().string();

  // With no --section, the caption names section A, the first one.
  const Outcome room = RunCommand(once);
  EXPECT_EQ(room.code, 0) << room.out;
  EXPECT_TRUE(Has(room.out, "Caption: Rankings:  Evening ; Section A; Round 1")) << room.out;
  // The lower-case "b" is accepted, and with one section followed the caption drops its section
  // part.
  const Outcome b_alone = RunCommand(once + " --section b");
  EXPECT_EQ(b_alone.code, 0) << b_alone.out;
  EXPECT_TRUE(Has(b_alone.out, "Caption: Rankings:  Evening ; Round 1")) << b_alone.out;
  // An unknown letter exits 1 with error 3265 and lists the letters the database has.
  const Outcome unknown = RunCommand(once + " --section C");
  EXPECT_EQ(unknown.code, 1) << unknown.out;
  EXPECT_TRUE(Has(unknown.out,
                  "Tallix could not start: error 3265: Item not found in this "
                  "collection: the database has no section C; its sections are A, B"))
      << unknown.out;
  EXPECT_TRUE(Has(unknown.out, "\nNext: start with --section")) << unknown.out;
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, so a check on
// it fails instead of throwing.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program is one file: a copy of it alone in a folder runs, with
// publishing off and on (the upload then fails, for no server listens).
TEST(ProgramStartUp, ACopyOfTheProgramAloneRunsWithPublishingOffAndOn) {
  DriveC drive;
  WriteSession(drive);
  const fs::path bin = drive.Root() / "bin";
  fs::create_directories(bin);
  // The copy sits alone in bin, with nothing else beside it.
  fs::copy_file(kTallix, bin / "tallix");
  const std::string once = "LC_ALL=C " + (bin / "tallix").string() + " --log " +
                           (drive.Root() / "log.txt").string() + " --once --drive-c " +
                           drive.Root().string();
  const Outcome off = RunCommand(once);
  EXPECT_EQ(off.code, 0) << off.out;
  EXPECT_TRUE(Has(off.out, "Upload: off")) << off.out;
  // No server is started on this free port, so the connection fails. The page is still written
  // first, and the run exits 3.
  const std::string port = std::to_string(testing::FreePort());  // nobody listens there
  const Outcome on = RunCommand(once + " --ftp-host 127.0.0.1 --ftp-port " + port);
  EXPECT_EQ(on.code, 3) << on.out;
  EXPECT_TRUE(Has(on.out, "Page: written: ")) << on.out;
  EXPECT_TRUE(Has(on.out, "Upload: failed: ftp://127.0.0.1:" + port + ": ")) << on.out;
}

TEST(ProgramLog, LogOptionNamesTheFile) {
  DriveC drive;
  WriteSession(drive);
  // The log's folder is created first; the test only checks that the run writes the named file.
  const fs::path log = drive.Root() / "logs" / "evening.txt";
  fs::create_directories(log.parent_path());
  const Outcome r = RunCommand("LC_ALL=C " + kTallix + " --once --drive-c " +
                               drive.Root().string() + " --log " + log.string());
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(ReadFile(log), "1,NS1,")) << ReadFile(log);
}

// Run by an unprivileged user (root may write anywhere): the program in a
// folder it cannot write keeps its log under the user's state folder.
TEST(ProgramLog, FallsBackToTheStateFolderWhenTheProgramFolderIsReadOnly) {
  DriveC drive;
  WriteSession(drive);
  const fs::path bin = drive.Root() / "bin", home = drive.Root() / "home";
  fs::create_directories(bin);
  fs::create_directories(home);
  fs::copy_file(kTallix, bin / "tallix");
  std::string as_user;
  // As root, the run drops to uid and gid 65534 through setpriv. The home folder is handed to that
  // user so it can create its state folder there.
  if (::geteuid() == 0) {
    as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
  }
  // The drive is the control software's and the page's: open to the user.
  fs::permissions(drive.Root() / "Bridgemate", fs::perms::all, fs::perm_options::add);
  fs::permissions(drive.Root(), fs::perms::all, fs::perm_options::add);
  fs::permissions(bin, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

  struct Case {
    std::string state;  // XDG_STATE_HOME, "" for unset
    fs::path log;
  };
  // With XDG_STATE_HOME unset, the log goes to HOME/.local/state/tallix/TallixLog.txt. When it is
  // set, the log goes to its value plus tallix/TallixLog.txt.
  for (const Case& k : {Case{"", home / ".local/state/tallix/TallixLog.txt"},
                        Case{(home / "state").string(), home / "state/tallix/TallixLog.txt"}}) {
    SCOPED_TRACE(k.log);
    // env -u first drops any inherited XDG_STATE_HOME and sets it again only when the case gives
    // one. This keeps the test's own environment from choosing the path.
    const std::string env = "env -u XDG_STATE_HOME HOME=" + home.string() + " LC_ALL=C " +
                            (k.state.empty() ? "" : "XDG_STATE_HOME=" + k.state + " ");
    const Outcome r = RunCommand(env + as_user + (bin / "tallix").string() + " --once --drive-c " +
                                 drive.Root().string());
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "the activity log is " + k.log.string())) << r.out;
    EXPECT_TRUE(Has(ReadFile(k.log), "1,NS1,")) << ReadFile(k.log);
    EXPECT_FALSE(fs::exists(bin / "TallixLog.txt"));
    struct stat written {};
    // ASSERT, so st_uid is never read after a failed stat. The owner must be 65534 when privileges
    // were dropped, otherwise the test's own effective uid.
    ASSERT_EQ(::stat(k.log.c_str(), &written), 0);
    // Written by the user, not by root.
    EXPECT_EQ(written.st_uid, as_user.empty() ? ::geteuid() : 65534u);
  }
}

}  // namespace
}  // namespace tallix
