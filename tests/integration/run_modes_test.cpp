// The program itself, started as a user starts it: --headless runs the
// refresh cycle until a stop signal; --once says what became of the page and
// exits 0 only when it was written and, with publishing on, uploaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "session_files.h"
#include "support/child_process.h"
#include "support/ftp_server.h"
#include "support/not_regular.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace tallix {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::DriveC;
using testing::Eventually;
using testing::json;

// Path of the built program under the build folder given at compile time; every test launches this
// binary, and the maps test compares the mappings against its canonical path.
const std::string kTallix = std::string(TALLIX_BINARY_DIR) + "/src/app/tallix";

// Gives the current local date as day/month/year, the form the log line written by WriteSession
// carries, so the session opening it names falls on the day of the run.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  char today[16];
  // Sixteen bytes hold the ten characters of dd/mm/yyyy plus the terminator.
  std::strftime(today, sizeof today, "%d/%m/%Y", std::localtime(&now));
  return today;
}

// Each test gets its own DriveC and output folder. WriteSession has to run before the program
// starts, because the database and the control software's log it writes are what start-up reads.
class RunModesTest : public ::testing::Test {
 protected:
  // A three-table Mitchell opened today, with `rounds` rounds of results.
  void WriteSession(int rounds, bool names = true) {
    // Kept in the fixture so a case can change it and write it again, as the every-result-left-out
    // case does when it nulls each contract.
    session_ = testing::SessionJson(3, "Live Pairs Session 4", testing::Mitchell3());
    // With names off, PlayerNumbers is absent altogether rather than empty.
    if (names)
      session_["PlayerNumbers"] = {testing::Name(1, "N", "Ann Smith", "2026-12-11 19:01:00")};
    // Zero rounds leaves ReceivedData out, which is how the no-results-yet case gets a page that
    // is not written.
    if (rounds > 0) session_["ReceivedData"] = testing::MitchellResults(1, rounds);
    // The database is written before the log line naming it. Both lie under the drive root that
    // Command passes with --drive-c.
    jetwriter::WriteBws(drive_.Host("BridgeData/Club/live.bws"), session_);
    drive_.WriteLog({Today() + " 09:00:00 Opening database C:\\BridgeData\\Club\\live.bws"});
  }
  // Argument order is binary, mode, drive root, the fixture's activity log, then the extra
  // arguments. A case that passes its own --log therefore puts it after the default one.
  std::vector<std::string> Command(const std::string& mode, std::vector<std::string> more = {}) {
    std::vector<std::string> argv = {kTallix, mode, "--drive-c", drive_.Root().string(),
                                     "--log", Log()};
    argv.insert(argv.end(), more.begin(), more.end());
    return argv;
  }
  // Publishing is off unless these arguments are given; the headless start-up line says so with
  // "no --ftp-host".
  std::vector<std::string> Publish(int port) {
    return {"--ftp-host", "127.0.0.1", "--ftp-port", std::to_string(port)};
  }
  // Runs --once to its end: exit status and output.
  std::pair<int, std::string> Once(std::vector<std::string> more = {}) {
    // Output goes to once.out in the test folder. Wait below bounds the whole run at ninety
    // seconds before the status is taken.
    ChildProcess once(Command("--once", more), (out_.Path() / "once.out").string());
    const int code = once.Wait(90s);
    return {code, once.Output()};
  }
  // Reads the page the program writes, RankingTable.htm under Bridgemate; it is empty until the
  // first pass has written one.
  std::string Page() const { return drive_.ReadPage(); }
  std::string Log() const { return (out_.Path() / "TallixLog.txt").string(); }

  // A scratch drive C that the program sees through --drive-c; Host maps a path under it to a real
  // file path.
  DriveC drive_;
  json session_;
  testing::TempFolder out_{"tallix_program"};
};

// Starts with one round, then appends two more while the program runs. Each new round must reach
// the page on its own, which shows the cycle keeps reading the growing database.
TEST_F(RunModesTest, HeadlessFollowsTheSessionPassByPassAndStopsOnSigterm) {
  WriteSession(1);
  ChildProcess headless(Command("--headless"), (out_.Path() / "headless.out").string());
  // Polls the page for up to thirty seconds until it contains the given caption text.
  auto shows = [&](const char* round) {
    return Eventually([&] { return Page().find(round) != std::string::npos; }, 30s);
  };
  ASSERT_TRUE(shows("Live Pairs ; Round 1")) << headless.Output();
  // Said once: what it reads, where it writes, how it is stopped.
  const std::string said = "Tallix runs without a window: it reads " +
                           drive_.Host("BridgeData/Club/live.bws") + ", writes the page " +
                           drive_.Host("Bridgemate/RankingTable.htm") +
                           " after every pass and publishing is off (no --ftp-host); the "
                           "activity log is ";
  // The line follows the start-up pass, whose page may be read first.
  EXPECT_TRUE(Eventually([&] { return headless.Output().find(said) != std::string::npos; }, 10s))
      << headless.Output();
  // The stop hint names the child's real process id, so the check builds it from Pid.
  EXPECT_NE(headless.Output().find("Stop it with Ctrl+C or kill " + std::to_string(headless.Pid()) +
                                   " (SIGTERM)."),
            std::string::npos)
      << headless.Output();
  // A name was read, so the next passes come every ten seconds, not 65.
  jetwriter::AppendBws(
      drive_.Host("BridgeData/Club/live.bws"),
      {{"ReceivedData", testing::MitchellResults(2, 2)},
       {"PlayerNumbers", {testing::Name(2, "N", "Eve Ray", "2026-12-11 19:05:00")}}});
  // Round 2 here also brings a second name, and that name must appear on the page.
  ASSERT_TRUE(shows("Live Pairs ; Round 2")) << headless.Output();
  EXPECT_NE(Page().find("Eve Ray"), std::string::npos);
  // This append carries results only, with no new names.
  jetwriter::AppendBws(drive_.Host("BridgeData/Club/live.bws"),
                       {{"ReceivedData", testing::MitchellResults(3, 3)}});
  ASSERT_TRUE(shows("Live Pairs ; Round 3")) << headless.Output();

  // SIGTERM must end the cycle with status 0 within five seconds.
  headless.Signal(SIGTERM);
  EXPECT_EQ(headless.Wait(5s), 0) << headless.Output();
  const std::string out = headless.Output();
  // Searching again from just past the first hit must find nothing, so the start-up line was
  // printed exactly once across all the passes.
  EXPECT_EQ(out.find("without a window", out.find("without a window") + 1), std::string::npos)
      << out;
}

// The window's process holds the program's code once: the toolkit is loaded
// into it, and of the files this build made it maps the executable alone,
// which defines the ranking itself.
TEST_F(RunModesTest, TheWindowProcessMapsTheProgramsCodeOnce) {
  // Launched with no mode argument, which opens the window.
  WriteSession(1);
  // The offscreen platform lets the window run without a display; the variable is set in the test
  // process, so the child takes it from there.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ChildProcess window(
      {kTallix, "--drive-c", drive_.Root().string(), "--log", (out_.Path() / "log.txt").string()},
      (out_.Path() / "window.out").string());
  ASSERT_TRUE(
      Eventually([&] { return Page().find("Live Pairs ; Round 1") != std::string::npos; }, 30s))
      << window.Output();

  // Each line of the maps file is one mapping: address range, permissions, offset, device, inode
  // and, for file-backed mappings, a path.
  std::ifstream maps("/proc/" + std::to_string(window.Pid()) + "/maps");
  // The trailing slash keeps the prefix test from matching a sibling folder whose name merely
  // starts with the build folder's name.
  const std::string build = std::filesystem::canonical(TALLIX_BINARY_DIR).string() + "/";
  std::set<std::string> ours;
  bool toolkit = false;
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode, file;
    // Anonymous mappings have no sixth field, so file stays empty and matches neither test below.
    fields >> range >> perms >> offset >> device >> inode >> file;
    // rfind with position 0 is a prefix test. The set collapses the several segments of one file
    // into a single entry.
    if (file.rfind(build, 0) == 0) ours.insert(file);
    if (file.find("libQt6Widgets") != std::string::npos) toolkit = true;
  }
  EXPECT_TRUE(toolkit);
  // The only build file mapped must be the executable itself, with no shared library built by this
  // project.
  EXPECT_EQ(ours, std::set<std::string>{std::filesystem::canonical(kTallix).string()});
  const testing::Outcome symbols = testing::RunCommand("nm -C " + kTallix);
  // nm -C demangles names, and " T " marks a symbol defined in the text section, so the ranking
  // code is compiled into the executable.
  EXPECT_NE(symbols.out.find(" T tallix::CalculateRankings("), std::string::npos);
}

TEST_F(RunModesTest, HeadlessEndsAtOnceWithAnUploadInFlight) {
  WriteSession(1);
  // The server accepts connections but never greets, so the upload started after the first pass
  // hangs.
  testing::SilentServer silent;  // the upload waits for a greeting that never comes
  ChildProcess headless(Command("--headless", Publish(silent.Port())),
                        (out_.Path() / "headless.out").string());
  // A non-empty page means the first pass is done and its upload is under way.
  ASSERT_TRUE(Eventually([&] { return !Page().empty(); }, 30s)) << headless.Output();
  headless.Signal(SIGINT);
  // Two seconds is far shorter than any upload timeout could be, so SIGINT must end the run
  // without waiting for the upload.
  EXPECT_EQ(headless.Wait(2s), 0) << headless.Output();
}

TEST_F(RunModesTest, OnceSaysWhatBecameOfThePageAndExitsZeroOnlyWhenItWentOut) {
  enum Server { kNone, kUp, kDown };
  struct Case {
    const char* name;
    int rounds;
    bool template_present;
    Server server;
    std::vector<std::string> more;
    int code;
    std::vector<std::string> said;
    bool every_row_left_out = false;  // a damaged definition reads each contract as Null
  };
  // Written with CRLF and a second line. The case using it passes against a server whose password
  // is the first line alone, so neither the line ending nor the second line may reach the login.
  const std::string password_file = (out_.Path() / "password").string();
  std::ofstream(password_file) << "club-secret\r\nsecond line\n";
  const Case cases[] = {
      {"uploaded", 3, true, kUp, {}, 0, {"Page: written", "Upload: done"}},
      {"publishing off", 3, true, kNone, {}, 0, {"Page: written", "Upload: off"}},
      {"server down", 3, true, kDown, {}, 3, {"Upload: failed", "Couldn't connect"}},
      {"template missing", 3, false, kUp, {}, 3, {"Page: not written: ", "Error 53"}},
      {"no results yet", 0, true, kUp, {}, 3, {"Page: not written: no results"}},
      {"TLS tried, plain server", 3, true, kUp, {"--ftp-tls", "try"}, 0, {"Upload: done"}},
      {"TLS off, plain server", 3, true, kUp, {"--ftp-tls", "off"}, 0, {"Upload: done"}},
      {"TLS required, plain server",
       3,
       true,
       kUp,
       {"--ftp-tls", "require"},
       3,
       {"Upload: failed", "SSL"}},
      {"the club's password",
       3,
       true,
       kUp,
       {"--ftp-password-file", password_file},
       0,
       {"Upload: done"}},
      {"every result left out",
       3,
       true,
       kUp,
       {},
       3,
       {"Page: not written: every one of the ", "the last good page stays"},
       true},
      {"no password file",
       3,
       true,
       kUp,
       {"--ftp-password-file", password_file + ".missing"},
       1,
       {"Tallix could not start: error 53", "password.missing"}},
  };
  // All cases share one fixture. Each iteration first undoes what the previous one could leave
  // behind: the page, the server's home and the log, while the template is moved back at the end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSession(c.rounds);
    const auto template_path = drive_.Root() / "Bridgemate" / "SPOOLTEMPL.HTM";
    const auto kept = drive_.Root() / "kept.htm";
    // The template is renamed aside rather than deleted, so it can be put back after the checks.
    // Those checks are EXPECTs, so the restore still runs when one fails.
    if (!c.template_present) std::filesystem::rename(template_path, kept);
    std::filesystem::remove(drive_.Root() / "Bridgemate" / "RankingTable.htm");
    // Writing again after WriteSession makes every row's contract Null. The page planted next
    // stands in as the last good one, which must survive the run.
    if (c.every_row_left_out) {
      for (auto& row : session_["ReceivedData"]) row["Contract"] = nullptr;
      jetwriter::WriteBws(drive_.Host("BridgeData/Club/live.bws"), session_);
      std::ofstream(drive_.Root() / "Bridgemate" / "RankingTable.htm") << "the last good page";
    }
    const auto home = out_.Path() / "home";
    std::filesystem::remove_all(home);
    // Only a case whose first extra argument is --ftp-password-file logs in with the club's own
    // password; every other case uses the default one.
    const bool own_password = !c.more.empty() && c.more[0] == "--ftp-password-file";
    std::unique_ptr<testing::FtpServer> server;
    if (c.server == kUp) {
      server = std::make_unique<testing::FtpServer>(
          home, testing::FtpServer::Options{.password = own_password ? "club-secret" : "qoradu"});
    }
    std::vector<std::string> more;
    // For kDown, a free port with nothing listening makes the connection fail, which gives exit
    // status 3 and "Couldn't connect".
    if (c.server != kNone) more = Publish(server ? server->Port() : testing::FreePort());
    more.insert(more.end(), c.more.begin(), c.more.end());
    // The table is about the page: the live page's own files stay off.
    more.insert(more.end(), {"--live-page", "off"});

    // Removing the log means the check below sees only this run's lines.
    std::filesystem::remove(Log());
    const auto [code, out] = Once(more);
    EXPECT_EQ(code, c.code) << out;
    for (const auto& s : c.said) EXPECT_NE(out.find(s), std::string::npos) << s << " in\n" << out;
    // Trying TLS (the default) and going on without it is said once, there and in the log.
    const bool tried = c.server == kUp && c.code == 0 &&
                       std::find(c.more.begin(), c.more.end(), "off") == c.more.end() &&
                       std::find(c.more.begin(), c.more.end(), "require") == c.more.end();
    // The port part is empty only when there is no server, and then tried is false, so the text is
    // never expected.
    const std::string plain =
        "Upload to ftp://127.0.0.1:" + (server ? std::to_string(server->Port()) : "") +
        ": the server offers no TLS, so the password and the page go unencrypted; --ftp-tls "
        "require refuses a server without TLS";
    const std::size_t at = out.find(plain);
    EXPECT_EQ(at != std::string::npos, tried) << out;
    if (tried) {
      EXPECT_EQ(out.find(plain, at + 1), std::string::npos) << out;
      EXPECT_NE(testing::ReadFile(Log()).find(plain), std::string::npos)
          << testing::ReadFile(Log());
    }
    // Whatever the outcome, the default password must not show in the program's output.
    EXPECT_EQ(out.find("qoradu"), std::string::npos) << out;
    if (c.code == 0 && server) {
      // A successful upload must deliver exactly the page written locally.
      EXPECT_EQ(testing::ReadFile(home / "www" / "RankingTable.htm"), Page());
    }
    if (c.every_row_left_out) {
      // With no row ranked, the planted page stays as it was and nothing is uploaded.
      EXPECT_EQ(Page(), "the last good page");
      EXPECT_FALSE(std::filesystem::exists(home / "www" / "RankingTable.htm"));
    }
    if (!c.template_present) std::filesystem::rename(kept, template_path);
  }
}

// With the live page on, --once sends five files and says what became of
// each; one that did not land fails the run, whichever upload ended last.
TEST_F(RunModesTest, OnceSaysWhatBecameOfEachFileItSent) {
  WriteSession(3);
  struct Case {
    const char* name;
    bool json_blocked;  // a folder stands where ranking.json goes: its rename fails
    int code;
  };
  // Both cases upload to a fresh home, so the blocked folder from the second case cannot leak into
  // the first.
  for (const Case& c : {Case{"all land", false, 0}, Case{"ranking.json refused", true, 3}}) {
    SCOPED_TRACE(c.name);
    const auto home = out_.Path() / "home";
    std::filesystem::remove_all(home);
    if (c.json_blocked) {
      // The folder holds a file, so ranking.json cannot be put in its place.
      std::filesystem::create_directories(home / "www" / "ranking.json");
      std::ofstream(home / "www" / "ranking.json" / "keep") << "x";
    }
    testing::FtpServer server(home, {});
    const auto [code, out] = Once(Publish(server.Port()));
    EXPECT_EQ(code, c.code) << out;
    // The trailing newline after each name in the checks below rules out matching a longer file
    // name that merely starts with it.
    const std::string at = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/www/";
    EXPECT_NE(out.find("Upload: done: " + at + "RankingTable.htm\n"), std::string::npos) << out;
    for (const char* asset : {"live.html", "live.css", "live.js"}) {
      EXPECT_NE(out.find("Upload: done: " + at + asset + "\n"), std::string::npos) << out;
      EXPECT_TRUE(std::filesystem::exists(home / "www" / asset)) << asset;
    }
    // For ranking.json exactly one of done or failed must appear, depending on the case.
    EXPECT_EQ(out.find("Upload: done: " + at + "ranking.json") == std::string::npos, c.json_blocked)
        << out;
    EXPECT_EQ(out.find("Upload: failed: " + at + "ranking.json: ") != std::string::npos,
              c.json_blocked)
        << out;
    // Five outcome lines in all: the page, the three assets and ranking.json, with a failure still
    // counted.
    EXPECT_EQ(testing::Occurrences(out, "Upload: "), 5) << out;
    EXPECT_EQ(testing::ReadFile(home / "www" / "RankingTable.htm"), Page());
    if (!c.json_blocked) {
      // The uploaded ranking.json must match the one the program wrote beside the page.
      EXPECT_EQ(testing::ReadFile(home / "www" / "ranking.json"),
                testing::ReadFile(drive_.Root() / "Bridgemate" / "ranking.json"));
    }
  }
}

TEST_F(RunModesTest, OnceUploadsOverTlsToAServerWithTheClubsOwnCertificate) {
  const auto home = out_.Path() / "tls" / "home";
  testing::TlsFtpServer tls(home);
  // When the local TLS server cannot be set up, the test is skipped with its reason rather than
  // failed.
  if (!tls.WhyNot().empty()) GTEST_SKIP() << tls.WhyNot();
  WriteSession(3);
  auto more = Publish(tls.Port());
  // --ftp-ca makes the server's own certificate trusted, so TLS succeeds although no public
  // authority signed it.
  more.insert(more.end(), {"--ftp-tls", "try", "--ftp-ca", tls.CertFile()});
  const auto [code, out] = Once(more);
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(testing::ReadFile(home / "www" / "RankingTable.htm"), Page());
  // PROT Private in the server's log shows the data channel, not only the login, went encrypted.
  EXPECT_NE(tls.Log().find("200 PROT now Private."), std::string::npos) << tls.Log();
  EXPECT_EQ(out.find("offers no TLS"), std::string::npos) << out;
}

// No file the program opens can hold it: a FIFO (whose open would block
// for a writer), a directory or a socket in a file's place is refused at
// once, naming the file and what stands there.
TEST_F(RunModesTest, WhatIsNotAFileIsRefusedAtOnceWhereverAFileIsOpened) {
  enum Mode { kOnce, kAppendix };
  struct Case {
    const char* file;
    std::string path;  // what is replaced
    std::vector<std::string> more;
    Mode mode;
    int code;
    const char* said;  // before the path
    bool kind_said;    // the kind follows the path
  };
  const std::string password = (out_.Path() / "password").string();
  const std::string ca = (out_.Path() / "ca.pem").string();
  const std::string log = (out_.Path() / "log.txt").string();
  // A free port is enough, since the CA bundle is refused at start-up before any connection is
  // attempted.
  const int nobody = testing::FreePort();  // start-up refuses before any connection
  const Case cases[] = {
      {"page template",
       drive_.Host("Bridgemate/SPOOLTEMPL.HTM"),
       {},
       kOnce,
       3,
       "Page: not written: Page failed: Error 53: File not found: ",
       true},
      {"page",
       drive_.Host("Bridgemate/RankingTable.htm"),
       {},
       kOnce,
       3,
       "Page: not written: Page failed: Error 75: Path/File access error: cannot replace ",
       true},
      {"activity log",
       log,
       {"--log", log},
       kOnce,
       0,
       "Tallix: cannot write the activity log ",
       true},
      {"password file",
       password,
       {"--ftp-password-file", password},
       kOnce,
       1,
       "Tallix could not start: error 53: File not found or its first line empty: ",
       true},
      {"CA bundle",
       ca,
       {"--ftp-host", "127.0.0.1", "--ftp-port", std::to_string(nobody), "--ftp-ca", ca},
       kOnce,
       1,
       "Tallix could not start: --ftp-ca ",
       true},
      {"appendix template",
       drive_.Host("Bridge/GridAppendix.xls"),
       {},
       kAppendix,
       4,
       "Appendix failed: error 53: File not found: ",
       true},
      {"control software's log",
       drive_.Host("Bridgemate/BMProLog.log"),
       {},
       kOnce,
       1,
       "Tallix could not start: error 53: File not found: ",
       true},
      // How the database names what stands there is the database's own message.
      {"database",
       drive_.Host("BridgeData/Club/live.bws"),
       {},
       kOnce,
       1,
       "Tallix could not start: error 3024: Could not open the database file '",
       false},
  };
  // Every kind of non-regular file is tried in every file's place, so each combination runs as a
  // separate traced case.
  for (const auto& what : testing::kNotRegular) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(what.label) + " as the " + c.file);
      WriteSession(3);
      // The page is removed, so a page left over from an earlier combination cannot stand in for
      // this run's.
      std::filesystem::remove(drive_.Host("Bridgemate/RankingTable.htm"));
      std::filesystem::remove_all(c.path);
      // remove_all just above clears whatever stood at the path, including a directory left by the
      // previous kind.
      testing::MakeNotRegular(what, c.path);
      std::vector<std::string> more = c.more;
      // The appendix template is opened only when --print-appendix asks for one, which exits with
      // status 4 when that fails.
      if (c.mode == kAppendix) more.push_back("--print-appendix");
      ChildProcess once(Command("--once", more), (out_.Path() / "once.out").string());
      // Ten seconds is the bound: an open that blocked on a FIFO would never return, and the wait
      // would fail.
      const int code = once.Wait(10s);
      const std::string out = once.Output();
      EXPECT_EQ(code, c.code) << out;
      // Most messages give the path and then the kind after ": ". The database's message ends with
      // the path, so no kind is expected.
      const std::string expected = c.said + c.path + (c.kind_said ? ": " : "");
      EXPECT_NE(out.find(expected + (c.kind_said ? what.kind : "")), std::string::npos)
          << expected << what.kind << " in\n"
          << out;
      std::filesystem::remove_all(c.path);
      // The template is copied back from the source tree only when missing, which is after the
      // template case or a failure to write it. skip_existing leaves an intact template alone.
      std::filesystem::copy_file(
          std::filesystem::path(TALLIX_SOURCE_DIR) / "share" / "SPOOLTEMPL.HTM",
          drive_.Host("Bridgemate/SPOOLTEMPL.HTM"), std::filesystem::copy_options::skip_existing);
    }
  }
}

TEST_F(RunModesTest, HeadlessWithAFifoForTemplateAndLogRunsOnAndEndsOnSigterm) {
  WriteSession(3);
  const auto template_path = drive_.Root() / "Bridgemate" / "SPOOLTEMPL.HTM";
  const auto log = out_.Path() / "log.fifo";
  std::filesystem::remove(template_path);
  // Both the template and the activity log are replaced by the same kind of non-regular file.
  testing::MakeNotRegular(testing::kNotRegular[0], template_path);
  testing::MakeNotRegular(testing::kNotRegular[0], log);
  // A fifty-millisecond refresh makes many passes meet the unusable template and log before the
  // signal arrives.
  ChildProcess headless(Command("--headless", {"--log", log.string(), "--refresh-ms", "50"}),
                        (out_.Path() / "headless.out").string());
  ASSERT_TRUE(Eventually(
      [&] { return headless.Output().find("cannot write the activity log") != std::string::npos; },
      10s))
      << headless.Output();
  headless.Signal(SIGTERM);
  // With every pass failing to read the template and write the log, SIGTERM must still end the run
  // with status 0.
  EXPECT_EQ(headless.Wait(5s), 0) << headless.Output();
}

}  // namespace
}  // namespace tallix
