// The FTP upload against real servers on loopback: pyftpdlib with the
// program's user name and password, vsftpd offering TLS.
#include "platform/transfer/curl_transfer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "core/run_time_error.h"
#include "support/ftp_server.h"
#include "support/sftp_server.h"
#include "support/temp_folder.h"

namespace tallix {
namespace {

using namespace std::chrono_literals;
using testing::FtpServer;

constexpr const char* kRemote = "www/RankingTable.htm";

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class CurlTransferTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(drive_ / "Bridgemate"); }

  // settings.port always overrides the port passed in settings. Each report line is stored under
  // mutex_, which Lines() also takes to copy them.
  std::unique_ptr<CurlTransfer> Make(int port, FtpSettings settings = {}) {
    settings.port = port;
    auto t = std::make_unique<CurlTransfer>(settings);
    t->URL = "FTP://127.0.0.1";
    t->UserName = testing::kFtpUser;
    t->Password = testing::kFtpPassword;
    t->SetReport([this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    });
    return t;
  }
  void WritePage(const std::string& text) { std::ofstream(Page(), std::ios::binary) << text; }
  std::string Page() const { return (drive_ / "Bridgemate" / "RankingTable.htm").string(); }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::filesystem::path Landed() const { return home_ / "www" / "RankingTable.htm"; }

  testing::TempFolder temp_{"tallix_upload"};
  const std::filesystem::path drive_ = temp_.Path() / "c";
  const std::filesystem::path home_ = temp_.Path() / "home";
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// pyftpdlib has no TLS: these uploads ask for none, so that what they tell is
// only the uploads' own outcome (trying TLS there is told once, below).
const FtpSettings kPlain{.tls = FtpTls::Off};

TEST_F(CurlTransferTest, ThePageLandsWholeInAFolderMadeForItAndTheNextReplacesIt) {
  FtpServer server(home_, {});
  auto inet = Make(server.Port(), kPlain);
  // An escaped ampersand, a two-byte UTF-8 letter, CRLF and 70000 more bytes, compared byte for
  // byte, so nothing may change line ends or encoding.
  const std::string first =
      "<p>Ann &amp; Bob \xC3\x98"
      "berg</p>\r\n" +
      std::string(70000, 'x');
  WritePage(first);
  inet->Put(Page(), kRemote);
  ASSERT_TRUE(inet->WaitIdle(30s));
  EXPECT_TRUE(inet->LastOutcome().ok) << inet->LastOutcome().error;
  EXPECT_EQ(Read(Landed()), first);

  WritePage("<p>round 2</p>\n");
  inet->Put(Page(), kRemote);
  ASSERT_TRUE(inet->WaitIdle(30s));
  EXPECT_EQ(Read(Landed()), "<p>round 2</p>\n");
  // Two uploads that worked add no report lines.
  EXPECT_TRUE(Lines().empty());  // uploads that work are not told
}

TEST_F(CurlTransferTest, WhileASlowUploadRunsOnlyTheNewestPutWaits) {
  // stor_delay 1 keeps the first upload busy. The second Put is replaced by the third while it
  // waits, so the server stores two files: the first page and then the third.
  FtpServer server(home_, {.stor_delay = 1});
  auto inet = Make(server.Port());
  for (const char* page : {"first ", "second ", "third "}) {
    WritePage(page + std::string(100000, '.'));
    inet->Put(Page(), kRemote);
    std::this_thread::sleep_for(100ms);  // the first upload is under way
  }
  ASSERT_TRUE(inet->WaitIdle(60s));
  EXPECT_TRUE(inet->LastOutcome().ok) << inet->LastOutcome().error;
  // The server notes a file just after the client hears it arrived.
  testing::Eventually([&] { return server.Received("www/RankingTable.htm") >= 2; }, 5s);
  // Eventually only waits for the count; this then requires exactly two stores.
  EXPECT_EQ(server.Received("www/RankingTable.htm"), 2) << server.Output();
  EXPECT_EQ(Read(Landed()).substr(0, 6), "third ");
}

TEST_F(CurlTransferTest, AFailureIsToldOnceAndSoIsTheRecovery) {
  struct Case {
    const char* name;
    std::string expected;  // in the one line told
  };
  // Nothing listens on this port, so the connection is refused.
  const int down_port = testing::FreePort();
  // This server expects a different password, so it refuses the program's login.
  FtpServer refusing(home_ / "refusing", {.password = "another"});
  testing::SilentServer silent;
  const std::pair<Case, int> cases[] = {
      {{"server down", "Couldn't connect to server"}, down_port},
      {{"login refused", "Login denied"}, refusing.Port()},
      {{"no answer", "Timeout was reached"}, silent.Port()},
  };
  WritePage("page");
  for (const auto& [c, port] : cases) {
    lines_.clear();
    // Short timeouts keep the silent-server case from holding up the test.
    auto inet = Make(port, {.tls = FtpTls::Off, .connect_timeout_s = 1, .stall_timeout_s = 5});
    // Two failing passes but only one line: the same failure is not reported again.
    for (int pass = 0; pass < 2; ++pass) {
      inet->Put(Page(), kRemote);
      ASSERT_TRUE(inet->WaitIdle(30s)) << c.name;
    }
    EXPECT_FALSE(inet->LastOutcome().ok) << c.name;
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u) << c.name << ": " << ::testing::PrintToString(lines);
    // The line names the server by scheme, address and port; the password must not appear in it.
    EXPECT_NE(lines[0].find("ftp://127.0.0.1:" + std::to_string(port)), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find(c.expected), std::string::npos) << c.name << ": " << lines[0];
    EXPECT_EQ(lines[0].find(testing::kFtpPassword), std::string::npos) << lines[0];
  }

  // The server that was down comes up: one line, and the page lands.
  lines_.clear();
  // The first Put fails while the port is down. The server then comes up on that port, and the
  // second Put works: two lines in all, the failure and "works again".
  auto inet = Make(down_port, kPlain);
  inet->Put(Page(), kRemote);
  ASSERT_TRUE(inet->WaitIdle(30s));
  FtpServer back(home_, {.port = down_port});
  WritePage("page after the outage");
  inet->Put(Page(), kRemote);
  ASSERT_TRUE(inet->WaitIdle(30s));
  EXPECT_EQ(Read(Landed()), "page after the outage");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Upload to ftp://127.0.0.1:" + std::to_string(down_port) + " works again");
}

// The default tries TLS and goes on in plain FTP with a server that answers
// AUTH with 500: said once, however many uploads follow, and only then.
TEST_F(CurlTransferTest, GoingOnWithoutTlsIsToldOnceNamingTheServerAndTheCure) {
  // Only Try reports, once after three uploads; both modes log in in plain text with this server
  // on the first pass.
  FtpServer server(home_, {});
  for (const FtpTls tls : {FtpTls::Try, FtpTls::Off}) {
    SCOPED_TRACE(tls == FtpTls::Try ? "try" : "off");
    lines_.clear();
    auto inet = Make(server.Port(), {.tls = tls});
    for (int pass = 0; pass < 3; ++pass) {
      WritePage("page " + std::to_string(pass));
      inet->Put(Page(), kRemote);
      ASSERT_TRUE(inet->WaitIdle(30s));
      EXPECT_TRUE(inet->LastOutcome().ok) << inet->LastOutcome().error;
      if (pass == 0) {
        EXPECT_TRUE(inet->LastOutcome().plain_login);
      }
    }
    EXPECT_EQ(Read(Landed()), "page 2");
    if (tls == FtpTls::Off) {
      EXPECT_TRUE(Lines().empty()) << ::testing::PrintToString(Lines());
      continue;
    }
    EXPECT_EQ(Lines(), std::vector<std::string>{
                           "Upload to ftp://127.0.0.1:" + std::to_string(server.Port()) +
                           ": the server offers no TLS, so the password and the page go "
                           "unencrypted; --ftp-tls require refuses a server without TLS"});
  }
}

TEST_F(CurlTransferTest, PutWantsBothALocalFileAndARemoteName) {
  // Port 21 is never contacted: Put throws before any upload starts.
  auto inet = Make(21);
  EXPECT_THROW(inet->Put("", kRemote), RunTimeError);
  EXPECT_THROW(inet->Put(Page(), ""), RunTimeError);
  // With nothing started, WaitIdle with zero time succeeds at once.
  EXPECT_TRUE(inet->WaitIdle(0s));  // nothing was started
}

TEST_F(CurlTransferTest, TlsWhenOfferedWithTheClubsCertificateAndRequiredTlsRefusesAPlainServer) {
  testing::TlsFtpServer tls(home_);
  // Skipped with the reason when the TLS server could not start.
  if (!tls.WhyNot().empty()) GTEST_SKIP() << tls.WhyNot();
  WritePage("secured page");
  auto inet = Make(tls.Port(), {.tls = FtpTls::Try, .ca_file = tls.CertFile()});
  inet->Put(Page(), kRemote);
  ASSERT_TRUE(inet->WaitIdle(30s));
  EXPECT_TRUE(inet->LastOutcome().ok) << inet->LastOutcome().error;
  EXPECT_EQ(Read(Landed()), "secured page");
  const std::string log = tls.Log();
  // The control connection before the password, and the data connection.
  EXPECT_LT(log.find("\"AUTH "), log.find("\"PASS ")) << log;
  EXPECT_NE(log.find("200 PROT now Private."), std::string::npos) << log;

  // A certificate the program cannot verify: refused, the password never sent.
  auto unverified = Make(tls.Port(), {.tls = FtpTls::Try});
  unverified->Put(Page(), kRemote);
  ASSERT_TRUE(unverified->WaitIdle(30s));
  EXPECT_FALSE(unverified->LastOutcome().ok);
  // PASS still appears only once: the client that could not verify the certificate never sent the
  // password.
  EXPECT_EQ(testing::Occurrences(tls.Log(), "\"PASS "), 1) << tls.Log();

  // Off never asks: plain FTP even to a server that offers TLS.
  const int asked = testing::Occurrences(tls.Log(), "\"AUTH ");
  auto off = Make(tls.Port(), {.tls = FtpTls::Off});
  off->Put(Page(), kRemote);
  ASSERT_TRUE(off->WaitIdle(30s));
  EXPECT_TRUE(off->LastOutcome().ok) << off->LastOutcome().error;
  EXPECT_EQ(testing::Occurrences(tls.Log(), "\"AUTH "), asked) << tls.Log();

  FtpServer plain(home_ / "plain", {});
  auto required = Make(plain.Port(), {.tls = FtpTls::Require});
  required->Put(Page(), kRemote);
  ASSERT_TRUE(required->WaitIdle(30s));
  EXPECT_FALSE(required->LastOutcome().ok);
  const auto lines = Lines();
  ASSERT_FALSE(lines.empty());
  // Require against a server without TLS fails, and the last report line names SSL.
  EXPECT_NE(lines.back().find("SSL"), std::string::npos) << lines.back();
}

// Every target replaces the file in one step: a server that dies during an
// upload leaves the old page whole, and no half page is ever visible.
TEST_F(CurlTransferTest, AServerKilledMidUploadLeavesTheOldPageWhole) {
  FtpServer first(home_, {});
  auto inet = Make(first.Port());
  WritePage("old page");
  inet->Put(Page(), kRemote);
  ASSERT_TRUE(inet->WaitIdle(30s));
  ASSERT_EQ(Read(Landed()), "old page");
  first.Stop();

  // The same home, so "old page" is already in place; the 5 s store delay exceeds the 3 s stall
  // timeout.
  FtpServer slow(home_, {.stor_delay = 5});
  inet = Make(slow.Port(), {.stall_timeout_s = 3});
  WritePage("new page " + std::string(200000, '.'));
  inet->Put(Page(), kRemote);
  // The server has seen STOR, and the 300 ms lets data start to flow before the kill.
  testing::Eventually([&] { return slow.Output().find("STOR") != std::string::npos; }, 10s);
  std::this_thread::sleep_for(300ms);
  slow.Kill();
  ASSERT_TRUE(inet->WaitIdle(30s));
  EXPECT_FALSE(inet->LastOutcome().ok);
  // The failed upload leaves the earlier page whole.
  EXPECT_EQ(Read(Landed()), "old page");
}

TEST_F(CurlTransferTest, AFolderTargetIsReplacedByARenameAndKeepsNoTemporaryFile) {
  const auto site = temp_.Path() / "site dir";
  auto inet = Make(0, {.site = "file://" + site.string()});
  for (const char* text : {"first", "second"}) {
    WritePage(text);
    inet->Put(Page(), kRemote);
    ASSERT_TRUE(inet->WaitIdle(30s));
    EXPECT_TRUE(inet->LastOutcome().ok) << inet->LastOutcome().error;
    EXPECT_EQ(Read(site / "RankingTable.htm"), text);
  }
  // The temporary file used for the rename does not remain after either upload.
  EXPECT_FALSE(std::filesystem::exists(site / ".RankingTable.htm.tmp"));
  // A file that cannot be read leaves the old one.
  inet->Put((temp_.Path() / "missing").string(), kRemote);
  ASSERT_TRUE(inet->WaitIdle(30s));
  EXPECT_FALSE(inet->LastOutcome().ok);
  EXPECT_EQ(Read(site / "RankingTable.htm"), "second");
}

// Page 1 is under way while the JSON file and two page-2 Puts wait. The two page-2 Puts collapse
// into one, so the JSON is stored once and the page twice.
TEST_F(CurlTransferTest, EachRemoteNameKeepsItsOwnNewestWaitingPut) {
  FtpServer server(home_, {.stor_delay = 1});
  auto inet = Make(server.Port());
  const auto json = drive_ / "Bridgemate" / "ranking.json";
  std::ofstream(json) << "{}";
  WritePage("page 1");
  inet->Put(Page(), kRemote);
  std::this_thread::sleep_for(100ms);  // under way
  inet->Put(json.string(), "www/ranking.json");
  WritePage("page 2");
  inet->Put(Page(), kRemote);
  inet->Put(Page(), kRemote);
  ASSERT_TRUE(inet->WaitIdle(60s));
  testing::Eventually([&] { return server.Received(kRemote) >= 2; }, 5s);
  EXPECT_EQ(server.Received("www/ranking.json"), 1);
  EXPECT_EQ(server.Received(kRemote), 2);
  EXPECT_EQ(Read(Landed()), "page 2");
}

class SftpTransferTest : public CurlTransferTest {
 protected:
  // The SFTP site is the absolute home_/www/ path on the local server, logged in as root with the
  // client key. The server's key is known either by fingerprint or through a known_hosts file.
  FtpSettings Sftp(std::string host_key, std::string known_hosts = {}) {
    return {.site = "sftp://root@127.0.0.1:" + std::to_string(server_.Port()) + home_.string() +
                    "/www/",
            .key_file = server_.ClientKey().string(),
            .host_key_sha256 = std::move(host_key),
            .known_hosts = std::move(known_hosts)};
  }
  // The FTP URL and credentials are cleared, so only the site and the key are used.
  std::unique_ptr<CurlTransfer> MakeSftp(FtpSettings settings) {
    auto inet = Make(0, std::move(settings));
    inet->URL.clear();
    inet->UserName.clear();
    inet->Password.clear();
    return inet;
  }
  void SetUp() override {
    CurlTransferTest::SetUp();
    // The whole fixture is skipped, with sshd's output, when the server did not start.
    if (!server_.Usable()) GTEST_SKIP() << "sshd needs root: " << server_.Output();
    std::filesystem::create_directories(home_ / "www");
  }
  testing::SftpServer server_;
};

TEST_F(SftpTransferTest, TheKeyAndTheServersKnownKeyPublishAndReplaceByRename) {
  // Once with the fingerprint, once with known_hosts. The first page of each pass differs from the
  // "second" page left by the pass before, so a leftover cannot pass the check.
  for (const FtpSettings& settings :
       {Sftp(server_.HostKeySha256()), Sftp({}, server_.KnownHosts().string())}) {
    auto inet = MakeSftp(settings);
    for (const std::string& text : {"first " + settings.known_hosts, std::string("second")}) {
      WritePage(text);
      inet->Put(Page(), kRemote);
      ASSERT_TRUE(inet->WaitIdle(30s));
      ASSERT_TRUE(inet->LastOutcome().ok) << inet->LastOutcome().error << server_.Output();
      EXPECT_EQ(Read(Landed()), text);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(home_ / "www" / ".RankingTable.htm.tmp"));
}

TEST_F(SftpTransferTest, AWrongHostKeyIsRefusedBeforeAnyKeyIsOffered) {
  WritePage("kept");
  // An existing page on the server, which the refused upload must leave in place.
  std::ofstream(Landed()) << "old";
  auto inet = MakeSftp(Sftp(server_.OtherKeySha256()));
  inet->Put(Page(), kRemote);
  ASSERT_TRUE(inet->WaitIdle(30s));
  EXPECT_FALSE(inet->LastOutcome().ok);
  EXPECT_EQ(Read(Landed()), "old");
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_NE(Lines()[0].find("sftp://127.0.0.1:"), std::string::npos) << Lines()[0];
  // The server never saw an authentication attempt.
  std::this_thread::sleep_for(300ms);
  const std::string log = server_.Output();
  EXPECT_NE(log.find("Connection from 127.0.0.1"), std::string::npos) << log;
  // None of these words may appear: the client left before any authentication step.
  for (const char* offered : {"publickey", "Accepted", "Failed", "Postponed"}) {
    EXPECT_EQ(log.find(offered), std::string::npos) << offered << "\n" << log;
  }
}

TEST(SiteProblemTest, UnknownSchemesAndAnSftpSiteWithoutAServerKeyAreRefused) {
  // No site, a file folder or an ftps site need nothing more. An http site is refused, and so is
  // an sftp site until a host key fingerprint is given.
  EXPECT_EQ(SiteProblem({}), "");
  EXPECT_EQ(SiteProblem({.site = "file:///srv/www"}), "");
  EXPECT_EQ(SiteProblem({.site = "ftps://h/www/"}), "");
  EXPECT_NE(SiteProblem({.site = "http://h/"}), "");
  EXPECT_NE(SiteProblem({.site = "sftp://u@h/www/"}), "");
  EXPECT_EQ(SiteProblem({.site = "sftp://u@h/www/", .host_key_sha256 = "abc"}), "");
}

}  // namespace
}  // namespace tallix
